// The hex viewer as the main window opens it: its Hex Viewer command, its colour scheme and
// the language switch reach the window the program made at start-up.
#include "tests/disktools/DiskToolsWindow.h"

#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "_shared_units/units/uNumbers.h"
#include "disktools/uHexStructureModel.h"
#include "disktools/uHexViewer.h"
#include "disktools/uHexViewerFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class HexViewerFromTheMainWindow : public DiskToolsWindow {};

}  // namespace

TEST_F(HexViewerFromTheMainWindow, TheCommandOpensThePartitionWithItsStructure)
{
    ASSERT_TRUE(PlugDisk());
    const int fat32 = Partition(dsFAT32);
    ASSERT_GE(fat32, 0);
    TTreeNode *root = Folders.GetDriveRootNode(fat32);
    ASSERT_NE(root, nullptr);
    w->SelectNode(root);
    ASSERT_NE(fHexViewer, nullptr);
    THexStructureModel::TMode mode = THexStructureModel::rimNone;
    int bootSectors = 0;
    bool propertiesHook = false;
    WhenShown<TfHexViewer>([&](TfHexViewer *v) {
        mode = v->RightInfo->Mode();
        bootSectors = v->RightInfo->rowCount(v->RightInfo->index(0, 0));
        propertiesHook = bool(v->OnShowProperties);
        v->close();
    });
    w->acttvFoldersHexViewer->trigger();
    EXPECT_EQ(mode, THexStructureModel::rimFAT);
    EXPECT_EQ(bootSectors, 2);
    EXPECT_TRUE(propertiesHook);
}

TEST_F(HexViewerFromTheMainWindow, ColoursAndLanguageReachTheWindow)
{
    ASSERT_NE(fHexViewer, nullptr);
    fHexViewer->HexViewer->TextColorHex = QColor(1, 2, 3);
    w->ApplyColorScheme();
    EXPECT_EQ(fHexViewer->HexViewer->TextColorHex, ToQColor(DarkenColor(SystemColor(TSystemColor::WindowText), -30)));

    const QString before = HexViewer[0];
    HexViewer.Set(0, QStringLiteral("Hex test title"));
    ApplyLanguage();
    EXPECT_EQ(fHexViewer->windowTitle(), QStringLiteral("Hex test title"));
    HexViewer.Set(0, before);
    ApplyLanguage();
}

// An image of 1 MiB and 300 bytes: its last 300 bytes lie after the last whole sector. The
// window the main window opens on it shows them as a last, partial sector, finds a pattern
// there through its find panel and goes to that sector; its panels count it.
TEST_F(HexViewerFromTheMainWindow, TheBytesAfterAnImagesLastWholeSectorAreShownAndSearched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tail.img"));
    const qint64 size = (qint64(1) << 20) + 300;
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    const QByteArray needle("\xDE\xAD\xBE\xEF\x01\x02\x03\x04", 8);
    const qint64 at = size - 100;
    bytes.replace(at, needle.size(), needle);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), size);
    }
    w->RunCommand(QStringLiteral("dsk_file ") + path);
    int image = -1;
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.List[size_t(i)].Drive == path)
            image = i;
    ASSERT_GE(image, 0);
    TTreeNode *root = Folders.GetDriveRootNode(image);
    ASSERT_NE(root, nullptr);
    w->SelectNode(root);

    struct {
        qint64 FileSize = 0, SelStart = -1, SelLength = 0, TopAfterGoTo = -1;
        bool Found = false;
        QString SectorOfTail, Sectors, Total;
    } seen;
    WhenShown<TfHexViewer>([&](TfHexViewer *v) {
        seen.FileSize = v->HexViewer->FileSize();
        // The find panel, as the user fills it in.
        v->actFind->trigger();
        v->frmFind->cmbText->setEditText(QStringLiteral("DE AD BE EF 01 02 03 04"));
        v->frmFind->rbtnHexData->setChecked(true);
        v->frmFind->btnFind->click();
        seen.Found = v->FFound;
        seen.SelStart = v->HexViewer->SelStart();
        seen.SelLength = v->HexViewer->SelLength();
        // Go to sector 2048, the partial one.
        v->cmbBytes->setCurrentIndex(1);
        v->edGoto->setText(QStringLiteral("2048"));
        seen.TopAfterGoTo = v->HexViewer->PosOffset();
        seen.SectorOfTail = v->frmStatusBar->lblValue0->text();
        for (QLabel *l : v->pnPhysical->findChildren<QLabel *>()) {
            if (l->text().contains(QStringLiteral(" bytes")) && l->text().startsWith(FormatNumber(2048)))
                seen.Sectors = l->text();
            if (l->toolTip().startsWith(FormatNumber(size)))
                seen.Total = l->toolTip();
        }
        // PLENDOR_SCREENSHOT=FILE.png: the window with the match in the partial sector.
        const QString shot = qEnvironmentVariable("PLENDOR_SCREENSHOT");
        if (!shot.isEmpty()) {
            v->HexViewer->SetSelection(at, needle.size(), true, true, true);
            QTest::qWait(300);
            v->grab().save(shot);
        }
        v->close();
    });
    w->acttvFoldersHexViewer->trigger();
    EXPECT_EQ(seen.FileSize, size);
    EXPECT_TRUE(seen.Found);
    EXPECT_EQ(seen.SelStart, at);
    EXPECT_EQ(seen.SelLength, needle.size());
    // The view's last page, which holds the partial sector.
    EXPECT_GT(seen.TopAfterGoTo, 0);
    EXPECT_LE(seen.TopAfterGoTo, qint64(1) << 20);
    EXPECT_EQ(seen.SectorOfTail, FormatText(HexViewer[8], {FormatNumber(seen.TopAfterGoTo / 512), FormatNumber(2049)}));
    EXPECT_EQ(seen.Sectors, FormatNumber(2048) + QStringLiteral(" and 300 bytes"));
    EXPECT_TRUE(seen.Total.startsWith(FormatNumber(size))) << seen.Total.toStdString();
}
