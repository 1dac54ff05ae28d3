// The hex viewer window's find and structure panel on fixture images: what the user reaches
// through the find panel, F3, the structure tree and its keys.
#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "disktools/uHexStructureModel.h"
#include "disktools/uHexViewer.h"
#include "disktools/uHexViewerFind.h"
#include "disktools/uHexViewerSearch.h"
#include "disktools/uHexViewerSource.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "tests/support/MountAndAnalyse.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace plendor::test;
using Int64 = std::int64_t;

namespace {

class HexViewerFind : public ::testing::Test {
protected:
    void SetUp() override
    {
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
        // Every message is recorded and answered with OK, so no dialog waits for a user. The old
        // handler is kept to be put back in TearDown.
        FPrevious = SetMessageHandler([this](const TMsgRequest &r) {
            Messages << r.Text;
            return mbOK;
        });
        w = std::make_unique<TfHexViewer>();
    }
    void TearDown() override
    {
        // The window is destroyed before the old handler returns, so messages it raises while
        // closing still go to this test's handler.
        w.reset();
        SetMessageHandler(FPrevious);
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
    }
    bool Open(const QString &fixture)
    {
        if (!haveFixture(fixture) || !Drives.Mount(fixturePath(fixture)))
            return false;
        THexViewerInfo info;
        info.DriveNumber = Drives.Count() - 1;
        w->Prepare(info);
        // The whole image is held in memory so that offsets found in the viewer can be compared
        // with offsets in the file.
        Image = readWholeFile(fixturePath(fixture));
        return true;
    }
    // Mounts and analyses a fixture image; its drive, or -1 without the fixture.
    static int AnalyseFixture(const QString &fixture)
    {
        return haveFixture(fixture) ? MountAndAnalyse(fixturePath(fixture)) : -1;
    }
    void Find(const QString &Text, bool Hex, bool Backward = false)
    {
        // The options are reset first, so nothing from an earlier search carries over. FindNext
        // starts from the current selection.
        w->FFindOptions = THexViewerFindOptions();
        w->FFindOptions.Text = Text;
        w->FFindOptions.HexData = Hex;
        w->FFindOptions.CaseSensitive = true;
        w->FFindOptions.Backward = Backward;
        w->FindNext();
    }
    std::unique_ptr<TfHexViewer> w;
    QStringList Messages;
    QByteArray Image;
    TMsgHandler FPrevious;
};

}  // namespace

TEST_F(HexViewerFind, FourKilobyteSectorsAreSearchedToTheEnd)
{
    if (!Open(QStringLiteral("ntfs4k.img")))
        GTEST_SKIP() << "fixture missing";
    // The last bytes of the volume's data, far past its first eighth: a search that counted
    // 512-byte sectors against the count of 4096-byte ones would stop before them.
    const Int64 size = w->HexViewer->FileSize();
    // A 4096-byte-sector volume should span whole sectors.
    ASSERT_EQ(size % 4096, 0);
    QByteArray needle;
    Int64 at = -1;
    // The loop steps back 16 bytes at a time from the end, no lower than a quarter of the size. It
    // takes the first block with fewer than 8 zero bytes whose first occurrence in the image is
    // right there, so a forward search cannot stop at an earlier copy.
    for (Int64 p = size - 16; p > size / 4 && at < 0; p -= 16) {
        const QByteArray c = Image.mid(p, 16);
        if (c.count('\0') < 8 && Image.indexOf(c) == p) {
            needle = c;
            at = p;
        }
    }
    ASSERT_GE(at, 0);
    // The selection is put at the start, so the search has almost the whole volume to cover.
    w->HexViewer->SetSelection(0, 11, false, true, false);
    // toHex(' ') gives bytes as space-separated pairs, the form the hex field takes.
    Find(QString::fromLatin1(needle.toHex(' ')), true);
    EXPECT_TRUE(w->FFound);
    EXPECT_EQ(w->HexViewer->SelStart(), at);
    EXPECT_EQ(w->HexViewer->SelLength(), 16);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'|').toStdString();
}

TEST_F(HexViewerFind, FindNextGoesOnFromTheMatchInBothDirections)
{
    if (!Open(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture missing";
    const QByteArray needle("BIN");
    // These are the first two places of "BIN" in the image. The second is looked for from one byte
    // past the first.
    const Int64 first = Image.indexOf(needle);
    const Int64 second = Image.indexOf(needle, first + 1);
    ASSERT_GE(second, 0);
    Find(QString::fromLatin1(needle), false);
    EXPECT_EQ(w->HexViewer->SelStart(), first);
    // A second FindNext goes past the match it is on instead of finding it again.
    w->FindNext();
    EXPECT_EQ(w->HexViewer->SelStart(), second);
    w->FFindOptions.Backward = true;
    // Going backward from the second match lands on the first.
    w->FindNext();
    EXPECT_EQ(w->HexViewer->SelStart(), first);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(HexViewerFind, MessagesForNothingFoundAndForAnInvalidPattern)
{
    if (!Open(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture missing";
    // "4G" is not valid hex. It gives a single message that quotes a well-formed pattern, and
    // FFound stays false.
    Find(QStringLiteral("4G"), true);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("4D 5A"))) << Messages[0].toStdString();
    EXPECT_FALSE(w->FFound);
    Messages.clear();
    Find(QStringLiteral("no such text in this image, surely"), false);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], QStringLiteral("The data was not found."));
    // A search that runs without finding anything leaves NotFound in LastSearch.
    EXPECT_EQ(w->LastSearch.Status, THexSearchResult::TStatus::NotFound);
}

TEST_F(HexViewerFind, ThePanelKeepsItsHistoryAndEnablesFindNext)
{
    if (!Open(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture missing";
    // F3 stays disabled until a search has been made.
    EXPECT_FALSE(w->actFindNext->isEnabled());
    w->actFind->trigger();
    EXPECT_TRUE(w->frmFind->isVisibleTo(w.get()));
    w->frmFind->cmbText->setEditText(QStringLiteral("4D 5A"));
    w->frmFind->rbtnHexData->setChecked(true);
    // Whole words does not apply to hex data, so the box is disabled once hex is chosen.
    EXPECT_FALSE(w->frmFind->cbWholeWords->isEnabled());
    // Find closes the panel, enables F3 and puts the text at the top of the history.
    w->frmFind->btnFind->click();
    EXPECT_FALSE(w->frmFind->isVisibleTo(w.get()));
    EXPECT_TRUE(w->actFindNext->isEnabled());
    EXPECT_EQ(w->frmFind->cmbText->itemText(0), QStringLiteral("4D 5A"));
    EXPECT_TRUE(w->FFindOptions.HexData);
    const Int64 mz = Image.indexOf("MZ");
    // The position is checked only when the image holds "MZ" at all.
    if (mz >= 0)
        EXPECT_EQ(w->HexViewer->SelStart(), mz);
}

// The find panel drops over the window: its edge is the window's own pixels under it, shaded
// darker towards the panel (a 6-pixel shadow ramp), around an inner area in the menu colour.
TEST_F(HexViewerFind, ThePanelDropsOverTheWindowWithAShadow)
{
    if (!Open(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture missing";
    w->resize(900, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->actFind->trigger();
    ASSERT_TRUE(w->frmFind->isVisible());
    // The panel's place is recorded, then the panel is hidden and the window is grabbed over that
    // rectangle. This captures the pixels the panel covers, and the panel must open again at the
    // same place.
    const QRect at = w->frmFind->geometry();
    w->actFind->trigger();
    ASSERT_FALSE(w->frmFind->isVisible());
    const QImage under = w->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
    w->actFind->trigger();
    ASSERT_EQ(w->frmFind->geometry(), at);
    const QImage panel = w->frmFind->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(panel.size(), under.size());
    auto shaded = [&](int x, int y, int percent) {
        // The expected pixel is the covered pixel darkened by the given percentage.
        return ToQColor(DarkenColor(FromQColor(QColor(under.pixel(x, y))), percent)).rgb();
    };
    const int W = panel.width(), H = panel.height(), midX = W / 2, midY = H / 2;
    // Column j from either side and row i from the top or bottom darkened by (k + 1) x 8 %.
    for (int k : {0, 2, 5}) {
        const int percent = (k + 1) * 8;
        EXPECT_EQ(panel.pixel(k, midY), shaded(k, midY, percent)) << "left " << k;
        EXPECT_EQ(panel.pixel(W - 1 - k, midY), shaded(W - 1 - k, midY, percent)) << "right " << k;
        EXPECT_EQ(panel.pixel(midX, k), shaded(midX, k, percent)) << "top " << k;
        EXPECT_EQ(panel.pixel(midX, H - 1 - k), shaded(midX, H - 1 - k, percent)) << "bottom " << k;
    }
    // Inside the shadow, below the controls: the menu colour.
    EXPECT_EQ(QColor(panel.pixel(10, H - 10)), w->frmFind->palette().color(QPalette::Window));
}

TEST_F(HexViewerFind, StructureRowsMoveTheView)
{
    if (!Open(QStringLiteral("fat32.img")))
        GTEST_SKIP() << "fixture missing";
    THexStructureModel &m = *w->RightInfo;
    ASSERT_EQ(m.Mode(), THexStructureModel::rimFAT);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 2);  // FAT32: boot sector and its copy at 6
    const TDriveInfo &d = Drives.List[size_t(Drives.Count() - 1)];
    // The data-area row (after the boot sectors and the copies), by Enter.
    const QModelIndex data = m.index(1 + m.FATCopies(), 0);
    w->vstRightInfo->setCurrentIndex(m.index(0, 0));
    // The view goes back to byte 0 so that the check below shows Enter moved it. Setting the
    // current index with NoUpdate changes the current row without going to it.
    w->HexViewer->GoToByte(0);
    w->vstRightInfo->selectionModel()->setCurrentIndex(data, QItemSelectionModel::NoUpdate);
    QTest::keyClick(w->vstRightInfo, Qt::Key_Return);
    // Enter goes to the data area's first sector times 512.
    EXPECT_EQ(w->HexViewer->PosOffset(), Int64(d.FATInfo.DataFirstSector) * 512);
    // The copy of the boot sector, by selecting it.
    w->vstRightInfo->setCurrentIndex(m.index(1, 0, m.index(0, 0)));
    // Selecting a row alone moves the view: the copy at sector 6 is byte 3072.
    EXPECT_EQ(w->HexViewer->PosOffset(), 6 * 512);
    // Boot-sector rows offer no properties.
    EXPECT_FALSE(w->actRightInfoProperties->isVisible());
}

TEST_F(HexViewerFind, DiskVolumesAndTheirProperties)
{
    if (!haveFixture(QStringLiteral("disk.img")) || !Drives.Mount(fixturePath(QStringLiteral("disk.img"))))
        GTEST_SKIP() << "fixture missing";
    int disk = -1;
    // The last physical drive in the list is used.
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.IsPhysical(i))
            disk = i;
    ASSERT_GE(disk, 0);
    THexViewerInfo info;
    info.DriveNumber = disk;
    w->Prepare(info);
    THexStructureModel &m = *w->RightInfo;
    ASSERT_EQ(m.Mode(), THexStructureModel::rimDisk);
    ASSERT_EQ(m.DiskVolumes().size(), 2u);
    EXPECT_EQ(Drives.List[size_t(m.DiskVolumes()[0])].FirstSector, 2048);
    // The volumes are listed in partition order, at first sectors 2048 and 75776.
    EXPECT_EQ(Drives.List[size_t(m.DiskVolumes()[1])].FirstSector, 75776);
    std::vector<TPropertiesInfo> asked;
    // The handler records each request and returns false.
    w->OnShowProperties = [&](const TPropertiesInfo &i) {
        asked.push_back(i);
        return false;
    };
    w->vstRightInfo->setCurrentIndex(m.index(1, 0));
    // Selecting a volume row moves the view to that volume's first sector.
    EXPECT_EQ(w->HexViewer->PosOffset(), Int64(75776) * 512);
    // Alt+Return asks for the properties of the current row's volume.
    QTest::keyClick(w->vstRightInfo, Qt::Key_Return, Qt::AltModifier);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].PropertiesObject, poDrive);
    EXPECT_EQ(asked[0].DriveNumber, m.DiskVolumes()[1]);
}

TEST_F(HexViewerFind, MFTRecordsAndTheirProperties)
{
    if (!Open(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture missing";
    THexStructureModel &m = *w->RightInfo;
    ASSERT_EQ(m.Mode(), THexStructureModel::rimNTFS);
    ASSERT_GE(m.rowCount(), 2);
    const QModelIndex run = m.index(1, 0);
    ASSERT_GT(m.rowCount(run), 16);
    std::vector<TPropertiesInfo> asked;
    w->OnShowProperties = [&](const TPropertiesInfo &i) {
        asked.push_back(i);
        return true;
    };
    // Record 0 describes the MFT itself.
    const QModelIndex record = m.index(0, 0, run);
    w->vstRightInfo->setCurrentIndex(record);
    // Record 0 is at the first sector of the first MFT run.
    EXPECT_EQ(w->HexViewer->PosOffset(), m.MFTStructure()[0].FirstSector * 512);
    EXPECT_TRUE(w->actRightInfoProperties->isVisible());
    EXPECT_TRUE(w->actRightInfoProperties->isEnabled());
    QTest::keyClick(w->vstRightInfo, Qt::Key_Return, Qt::AltModifier);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].PropertiesObject, poFileByBuffer);
    EXPECT_EQ(asked[0].aFile.FileInfo.strName, QStringLiteral("$MFT"));
    // The location ends with the record number, 0.
    EXPECT_TRUE(asked[0].Location.endsWith(QStringLiteral(" 0"))) << asked[0].Location.toStdString();
    // Boot-sector rows have no properties.
    w->vstRightInfo->setCurrentIndex(m.index(1, 0, m.index(0, 0)));
    EXPECT_FALSE(w->actRightInfoProperties->isVisible());
}

TEST_F(HexViewerFind, CancelShowsNothingAndF3GoesOn)
{
    // A 1 TiB sparse image with one word at 600 GiB: a search from the start takes minutes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sparse.img"));
    // 600 GiB is 644,245,094,400 bytes from the start.
    const Int64 at = Int64(600) << 30;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize leaves the 1 TiB mostly unwritten. If it fails, the test is skipped rather than
        // failed.
        if (!f.resize(Int64(1) << 40))
            GTEST_SKIP() << "no room for a sparse file";
        f.seek(at);
        f.write("PLENDOR");
    }
    ASSERT_TRUE(Drives.Mount(path));
    THexViewerInfo info;
    info.DriveNumber = Drives.Count() - 1;
    w->Prepare(info);
    ASSERT_EQ(w->HexViewer->FileSize(), Int64(1) << 40);
    // The timer clicks the search dialog's Cancel after 300 ms. The Cancelled status checked below
    // shows the search stopped there.
    QTimer::singleShot(300, w.get(), [this] { w->fHexViewerSearch->btnCancel->click(); });
    Find(QStringLiteral("PLENDOR"), false);
    EXPECT_EQ(w->LastSearch.Status, THexSearchResult::TStatus::Cancelled);
    EXPECT_FALSE(w->FFound);
    // A cancelled search raises no message.
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'|').toStdString();
    // F3 searches again from the selection, with the same options.
    w->HexViewer->SetSelection(at - 5000, 1, true, true, true);
    w->actFindNext->setEnabled(true);
    // F3 repeats the search with FFindOptions as the cancelled one left them.
    w->actFindNext->trigger();
    EXPECT_TRUE(w->FFound);
    EXPECT_EQ(w->HexViewer->SelStart(), at);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(HexViewerFind, AFoundFileIsSearchedInItsOwnBytes)
{
    const int drive = AnalyseFixture(QStringLiteral("fat16.img"));
    if (drive < 0)
        GTEST_SKIP() << "fixture missing";
    const TFile *found = nullptr;
    for (const TFile &f : Files.List)
        if (!f.FileInfo.blnFolder && !f.FileInfo.blnDeleted &&
            f.FileInfo.strName.compare(QStringLiteral("fragmented.bin"), Qt::CaseInsensitive) == 0)
            found = &f;
    ASSERT_NE(found, nullptr);
    THexViewerInfo info;
    info.HexViewerObject = hvoFile;
    info.DriveNumber = drive;
    info.aFile = *found;
    w->Prepare(info);
    // Bytes of the file's last fragment, read as the window reads them: found at their
    // offset in the file, not where they lie on the volume.
    const Int64 size = found->FileInfo.aSize;
    QByteArray file(int(size), '\0');
    Int64 got = 0;
    // FileHexSources reads the file's bytes in file order. The buffer then holds exactly what the
    // window searches.
    ASSERT_FALSE(FileHexSources(*found).Read(0, file.data(), size, got).failed());
    ASSERT_EQ(got, size);
    Int64 at = -1;
    // The loop steps back 8 bytes from size - 24, no lower than half the size. It looks for a
    // 16-byte block whose first occurrence in the file is right there, so the match position is
    // unique.
    for (Int64 p = size - 24; p > size / 2 && at < 0; p -= 8)
        if (file.indexOf(file.mid(p, 16)) == p)
            at = p;
    ASSERT_GE(at, 0);
    Find(QString::fromLatin1(file.mid(at, 16).toHex(' ')), true);
    EXPECT_TRUE(w->FFound);
    EXPECT_EQ(w->HexViewer->SelStart(), at);
    // Backward from the end finds it too.
    w->HexViewer->SetSelection(size - 1, 1, false, true, false);
    w->FFindOptions.Backward = true;
    w->FindNext();
    EXPECT_EQ(w->HexViewer->SelStart(), at);
}

TEST_F(HexViewerFind, TextWithCaseIgnoredIsFoundInBothDirections)
{
    if (!Open(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture missing";
    // A file name as the directory holds it, looked for in lower case: the first and the last
    // of its places in the volume, whatever case each is written in.
    const QByteArray needle("BIN");
    // A lower-case copy of the image finds every place of the name, whatever its case.
    const Int64 first = Image.toLower().indexOf("bin");
    const Int64 last = Image.toLower().lastIndexOf("bin");
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first);
    for (bool backward : {false, true}) {
        w->HexViewer->SetSelection(0, 0, false, true, false);
        // Backward searches start from the image's last byte, forward ones from byte 0.
        if (backward)
            w->HexViewer->SetSelection(Image.size() - 1, 1, false, true, false);
        w->FFindOptions = THexViewerFindOptions();
        w->FFindOptions.Text = QStringLiteral("bin");
        w->FFindOptions.CaseSensitive = false;
        w->FFindOptions.Backward = backward;
        w->FindNext();
        EXPECT_TRUE(w->FFound) << (backward ? "backward" : "forward");
        EXPECT_EQ(w->HexViewer->SelStart(), backward ? last : first);
        // The selection covers the three matched bytes.
        EXPECT_EQ(w->HexViewer->SelLength(), needle.size());
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'|').toStdString();
    // PLENDOR_SCREENSHOT=FILE.png: the window with the last match selected.
    const QString shot = qEnvironmentVariable("PLENDOR_SCREENSHOT");
    if (!shot.isEmpty()) {
        w->resize(1000, 600);
        w->show();
        QTest::qWait(300);
        w->grab().save(shot);
    }
}

// At a large interface font the find panel and the information panel grow with their texts:
// the direction buttons and the Find and Cancel buttons keep their height side by side
// without overlapping, every control stays inside the panel, and a file's times show whole.
TEST_F(HexViewerFind, AtALargeFontThePanelsHoldTheirTextsWhole)
{
    const int drive = AnalyseFixture(QStringLiteral("fat16.img"));
    if (drive < 0)
        GTEST_SKIP() << "fixture missing";
    const TFile *found = nullptr;
    for (const TFile &f : Files.List)
        if (!f.FileInfo.blnFolder && f.FileInfo.TimeStamp.dtCreated != 0 && f.FileInfo.TimeStamp.dtModified != 0)
            found = &f;
    ASSERT_NE(found, nullptr);

    struct TFontBack {
        QFont Font = QApplication::font();
        // The destructor puts the old font back even when an ASSERT returns early.
        ~TFontBack() { QApplication::setFont(Font); }
    } back;
    for (int points : {16, 22}) {
        SCOPED_TRACE(points);
        QFont big = back.Font;
        big.setPointSize(points);
        QApplication::setFont(big);
        // A new window is built after the font changes, so its layout is made at the larger size.
        w = std::make_unique<TfHexViewer>();
        THexViewerInfo info;
        info.HexViewerObject = hvoFile;
        info.DriveNumber = drive;
        info.aFile = *found;
        w->Prepare(info);
        w->resize(1200, 800);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

        w->actFind->trigger();
        TfrmHexViewerFind *f = w->frmFind;
        ASSERT_TRUE(f->isVisible());
        const QRect inside = f->rect();
        // Only visible direct children are checked; widgets nested in group boxes are skipped.
        for (QWidget *c : f->findChildren<QWidget *>()) {
            if (!c->isVisible() || c->parentWidget() != f)
                continue;
            EXPECT_TRUE(inside.contains(c->geometry())) << c->metaObject()->className();
            EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->metaObject()->className();
        }
        // These four must reach their full sizeHint height, not just the minimum.
        for (QWidget *c : std::initializer_list<QWidget *>{f->rbDirectionUp, f->rbDirectionDown, f->btnFind, f->btnCancel})
            EXPECT_GE(c->height(), c->sizeHint().height()) << c->metaObject()->className();
        EXPECT_FALSE(f->rbDirectionUp->geometry().intersects(f->rbDirectionDown->geometry()));
        EXPECT_TRUE(f->gbDirection->contentsRect().contains(f->rbDirectionDown->geometry()));
        EXPECT_FALSE(f->btnFind->geometry().intersects(f->btnCancel->geometry()));
        // This closes the find panel before the information panel is checked.
        w->actFind->trigger();

        // The times as the panel shows them: whole, and inside the panel.
        const QStringList times = {FormatFileDateTime(QStringLiteral("c"), found->FileInfo.TimeStamp.dtCreated),
                                   FormatFileDateTime(QStringLiteral("c"), found->FileInfo.TimeStamp.dtModified)};
        int seen = 0;
        for (QLabel *l : w->pnFile->findChildren<QLabel *>()) {
            if (!times.contains(l->text()))
                continue;
            ++seen;
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
            EXPECT_GE(l->height(), l->fontMetrics().height()) << l->text().toStdString();
            // The label's rectangle is mapped into pnInfo's coordinates to test that it lies
            // inside.
            const QRect inPanel(l->mapTo(w->pnInfo, QPoint(0, 0)), l->size());
            EXPECT_TRUE(w->pnInfo->rect().contains(inPanel)) << l->text().toStdString();
        }
        // Exactly two labels must show the two times.
        EXPECT_EQ(seen, 2);
        // PLENDOR_SCREENSHOT=FILE.png: the window at the larger font with the find panel open.
        const QString shot = qEnvironmentVariable("PLENDOR_SCREENSHOT");
        if (!shot.isEmpty() && points == 16) {
            w->actFind->trigger();
            QTest::qWait(300);
            w->grab().save(shot);
            w->actFind->trigger();
        }
        // The window is hidden before the next font size replaces it.
        w->hide();
    }
}
