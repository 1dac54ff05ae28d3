// The hex viewer as the main window opens it: its Hex Viewer command, its colour scheme and
// the language switch reach the window the program made at start-up.
#include "tests/disktools/DiskToolsWindow.h"

#include "_shared_units/units/widgets/uATBinHex.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "_shared_units/units/uNumbers.h"
#include "disktools/uDiskChoice.h"
#include "disktools/uHexStructureModel.h"
#include "disktools/uHexViewer.h"
#include "disktools/uHexViewerFind.h"
#include "tests/support/Wait.h"
#include "ui/uFind.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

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

namespace {

// The value of the row whose caption is Caption in the shown sub-panel of the information panel.
QString InfoRow(QWidget *Panel, const QString &Caption)
{
    auto *form = qobject_cast<QFormLayout *>(Panel->layout());
    if (!form)
        return {};
    for (int row = 0; row < form->rowCount(); ++row) {
        auto *caption = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)
                                                   ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                                   : nullptr);
        auto *value = form->itemAt(row, QFormLayout::FieldRole)
                          ? qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::FieldRole)->widget())
                          : nullptr;
        if (caption && value && caption->text() == Caption)
            return value->text();
    }
    return {};
}

bool OnScreen(QWidget *W)
{
    const QRect area = W->screen()->availableGeometry();
    return W->isVisible() && area.contains(QRect(W->mapToGlobal(QPoint(0, 0)), W->size()));
}

}  // namespace

// An image of one volume is named by its file in the drive list; the Label row shows the
// label its file system holds.
TEST_F(HexViewerFromTheMainWindow, TheLabelRowOfAVolumeImageShowsItsFileSystemsLabel)
{
    const struct {
        const char *Fixture, *Label;
    } cases[] = {{"fat16.img", "VOLUME16"}, {"ntfs.img", "NTFSFIX"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fixture);
        if (!plendor::test::haveFixture(QString::fromLatin1(c.Fixture)))
            GTEST_SKIP() << "fixture " << c.Fixture << " missing";
        const int image = Mount(QString::fromLatin1(c.Fixture));
        ASSERT_GE(image, 0);
        // Analysis files match the image by its name: that stays.
        EXPECT_EQ(Drives.List[size_t(image)].VolumeName.toStdString(), c.Fixture);
        w->SelectNode(Folders.GetDriveRootNode(image));
        QString label, disk = QStringLiteral("not looked at");
        WhenShown<TfHexViewer>([&](TfHexViewer *v) {
            label = InfoRow(v->pnVolume, HexViewer[11]);
            auto *form = qobject_cast<QFormLayout *>(v->pnVolume->layout());
            for (int row = 0; row < form->rowCount(); ++row)
                if (auto *item = form->itemAt(row, QFormLayout::LabelRole))
                    if (auto *l = qobject_cast<QLabel *>(item->widget()); l && l->text() == HexViewer[22])
                        disk = form->isRowVisible(row) ? QStringLiteral("shown") : QStringLiteral("hidden");
            v->close();
        });
        w->acttvFoldersHexViewer->trigger();
        EXPECT_EQ(label.toStdString(), c.Label);
        // No disk holds an image of one volume: its row is not shown empty.
        EXPECT_EQ(disk.toStdString(), "hidden");
    }
}

// Under a font half as large again (a desktop's larger font setting) the window opens inside
// the screen and may be made as narrow as the screen: the go-to panel gives way, and the
// buttons, the find panel's buttons and the status bar stay on the screen.
TEST_F(HexViewerFromTheMainWindow, AtALargerFontTheWindowFitsTheScreen)
{
    const QFont designed = QApplication::font();
    QFont larger = designed;
    larger.setPointSizeF(designed.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    // Stored bounds wider than the screen, as a larger screen left them.
    HexViewer_Left = 40;
    HexViewer_Top = 40;
    HexViewer_Width = 3000;
    fHexViewer->ApplySettings(true);
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    w->SelectNode(Folders.GetDriveRootNode(image));
    struct {
        QRect Area, Frame;
        int Least = 0;
        QStringList OffScreen;
    } seen;
    WhenShown<TfHexViewer>([&](TfHexViewer *v) {
        // Closed whatever is seen, so that a failure cannot leave the window open.
        EXPECT_TRUE(plendor::test::WaitFor("the window to settle on the screen", [&] {
            return v->screen()->availableGeometry().contains(v->frameGeometry());
        })) << "the window lies off the screen";
        seen.Area = v->screen()->availableGeometry();
        seen.Frame = v->frameGeometry();
        seen.Least = std::max(v->minimumWidth(), v->minimumSizeHint().width());
        const auto look = [&](const QString &When) {
            for (QToolButton *b : v->cbMain->findChildren<QToolButton *>())
                if (b->defaultAction() && !OnScreen(b))
                    seen.OffScreen << When + u' ' + b->defaultAction()->text();
            if (!OnScreen(v->frmStatusBar))
                seen.OffScreen << When + QStringLiteral(" status bar");
            v->actFind->trigger();
            for (QPushButton *b : {v->frmFind->btnFind, v->frmFind->btnCancel})
                if (!OnScreen(b))
                    seen.OffScreen << When + u' ' + b->text();
            v->actFind->trigger();
        };
        look(QStringLiteral("opened:"));
        // As narrow as it may be made.
        v->resize(seen.Least, v->height());
        EXPECT_TRUE(plendor::test::WaitFor("the go-to panel to give way at the narrowest width",
                                           [&] { return !v->pnGoto->isVisible(); }));
        look(QStringLiteral("narrowest:"));
        // Wide again: the go-to panel comes back where the band has room for it.
        v->resize(seen.Area.width() * 2, v->height());
        EXPECT_TRUE(plendor::test::WaitFor("the go-to panel to come back in the wide window",
                                           [&] { return v->pnGoto->isVisible(); }));
        v->close();
    });
    w->acttvFoldersHexViewer->trigger();
    QApplication::setFont(designed);
    EXPECT_LE(seen.Least, seen.Area.width());
    EXPECT_TRUE(seen.Area.contains(seen.Frame));
    EXPECT_TRUE(seen.OffScreen.isEmpty()) << seen.OffScreen.join(QStringLiteral(", ")).toStdString();
}

namespace {

// What the find panel shows checked and what its options read.
struct TKindSeen {
    bool TextShown = false, HexShown = false, HexRead = false;
    bool operator==(const TKindSeen &) const = default;
};

void PrintTo(const TKindSeen &k, std::ostream *os)
{
    *os << "Text " << (k.TextShown ? "checked" : "unchecked") << ", Hex bytes " << (k.HexShown ? "checked" : "unchecked")
        << ", searches as " << (k.HexRead ? "hex bytes" : "text");
}

TKindSeen KindOf(TfrmHexViewerFind *Panel)
{
    return {Panel->rbtnText->isChecked(), Panel->rbtnHexData->isChecked(), Panel->FindOptions().HexData};
}

}  // namespace

// The find panel keeps its kind while the window closes and opens again, on another drive, on
// a virtual partition, after Find Files: what it shows checked is what it searches for, also
// when the user clicks the kind already checked. A hex pattern of a byte of the view's first
// line is found there, never as the text of its digits.
TEST_F(HexViewerFromTheMainWindow, TheFindPanelSearchesForTheKindItShows)
{
    ASSERT_TRUE(PlugDisk());
    const int fat32 = Partition(dsFAT32);
    const int ntfs = Partition(dsNTFS);
    ASSERT_GE(fat32, 0);
    ASSERT_GE(ntfs, 0);
    bool onVolume = false;
    const int disk = PhysicalDiskOf(ntfs, onVolume);
    ASSERT_TRUE(onVolume);
    // A virtual partition over the NTFS volume's sectors, as its dialog makes one.
    const int virtualPartition =
        Drives.CreateVirtual(disk, Drives.List[size_t(ntfs)].FirstSector, Drives.List[size_t(ntfs)].SectorsCount);
    ASSERT_GE(virtualPartition, 0);

    struct TRound {
        TKindSeen Before, AfterClick;
        bool Found = false;
        qint64 SelStart = -1, SelLength = 0;
        QByteArray FirstLine, Selected;
    };
    // Opens the viewer on the drive, opens the panel, clicks "Hex bytes" (checked already
    // from an earlier round, or not), and searches for the first line's first byte in hex.
    const auto round = [&](int Drive, const std::function<void(TfHexViewer *)> &Then) {
        TRound r;
        w->SelectNode(Folders.GetDriveRootNode(Drive));
        WhenShown<TfHexViewer>([&](TfHexViewer *v) {
            v->actFind->trigger();
            r.Before = KindOf(v->frmFind);
            QTest::mouseClick(v->frmFind->rbtnHexData, Qt::LeftButton);
            r.AfterClick = KindOf(v->frmFind);
            // The first byte of a boot sector (its jump, EB): the text "EB" lies nowhere near.
            const auto bytes = [&](qint64 From, qint64 Count) {
                QByteArray out;
                unsigned char b = 0;
                for (qint64 p = From; p < From + Count && v->HexViewer->ByteAt(p, b); ++p)
                    out += char(b);
                return out;
            };
            // The view reads its bytes after it opens.
            EXPECT_TRUE(plendor::test::WaitFor("the view to hold the drive's first line",
                                               [&] { return bytes(0, 16).size() == 16; }));
            r.FirstLine = bytes(0, 16);
            v->frmFind->cmbText->setEditText(QString::fromLatin1(r.FirstLine.left(1).toHex().toUpper()));
            QTest::mouseClick(v->frmFind->btnFind, Qt::LeftButton);
            r.Found = v->FFound;
            r.SelStart = v->HexViewer->SelStart();
            r.SelLength = v->HexViewer->SelLength();
            r.Selected = bytes(r.SelStart, r.SelLength);
            if (Then)
                Then(v);
            // Closed as the user closes it.
            QTest::keyClick(v, Qt::Key_Escape);
            if (v->isVisible())
                v->close();
        });
        w->acttvFoldersHexViewer->trigger();
        return r;
    };
    const auto expectFound = [&](const TRound &r) {
        EXPECT_TRUE(r.Found) << messages.join(u'|').toStdString();
        EXPECT_EQ(r.SelLength, 1);
        EXPECT_EQ(r.SelStart, 0);
        EXPECT_EQ(r.Selected, r.FirstLine.left(1));
        EXPECT_EQ(r.FirstLine.left(1), QByteArray("\xEB"));
    };

    // First round: "Text" is the kind at first; a search for "4G" as hex bytes is refused
    // with its message before the window closes.
    const TRound first = round(fat32, [&](TfHexViewer *v) {
        messages.clear();
        v->actFind->trigger();
        v->frmFind->cmbText->setEditText(QStringLiteral("4G"));
        QTest::mouseClick(v->frmFind->btnFind, Qt::LeftButton);
    });
    EXPECT_EQ(first.Before, (TKindSeen{true, false, false}));
    EXPECT_EQ(first.AfterClick, (TKindSeen{false, true, true}));
    expectFound(first);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("4D 5A"))) << messages[0].toStdString();

    // Find Files opened and closed in between.
    WhenShown<TfFind>([](TfFind *d) { d->reject(); });
    w->actFindFile->trigger();

    // Another drive, then the virtual partition: the panel shows "Hex bytes" still, and
    // clicking it again keeps it.
    for (const int drive : {ntfs, virtualPartition}) {
        SCOPED_TRACE(drive);
        const TRound again = round(drive, {});
        EXPECT_EQ(again.Before, (TKindSeen{false, true, true}));
        EXPECT_EQ(again.AfterClick, (TKindSeen{false, true, true}));
        expectFound(again);
    }
}
