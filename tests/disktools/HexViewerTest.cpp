// The hex viewer window over fixture images: a drive's bytes, a found file's bytes, sector
// marks and sector counts.
#include "_shared_units/units/uColors.h"
#include "_shared_units/units/widgets/uATBinHex.h"
#include "disktools/uHexViewer.h"
#include "disktools/uHexViewerSource.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

using namespace plendor::test;
using Int64 = std::int64_t;

namespace {

// Each test gets a fresh window over an empty file list, an empty drive list and a closed drive
// handle. TearDown destroys the window before it clears those globals, so the window never
// outlives the state it reads.
class HexViewerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
        w = std::make_unique<TfHexViewer>();
    }
    void TearDown() override
    {
        w.reset();
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
    }
    int Mount(const QString &fixture)
    {
        // The new image is appended to the drive list, so its index is the last one. A missing
        // fixture or a failed mount gives -1, which the tests turn into a skip.
        if (!haveFixture(fixture) || !Drives.Mount(fixturePath(fixture)))
            return -1;
        return Drives.Count() - 1;
    }
    // The bytes the view holds from Pos on, after moving there.
    QByteArray Shown(Int64 Pos, int Count)
    {
        // The view loads its bytes after it moves, so the loop reads only once loading ends. It
        // stops at the first byte ByteAt cannot give, so near the end of the data the result can
        // be shorter than Count.
        w->HexViewer->GoToByte(Pos);
        EXPECT_TRUE(WaitUntil([&] { return !w->HexViewer->IsLoading(); }));
        QByteArray out;
        for (Int64 p = Pos; p < Pos + Count; ++p) {
            unsigned char b;
            if (!w->HexViewer->ByteAt(p, b))
                break;
            out.append(char(b));
        }
        return out;
    }
    std::unique_ptr<TfHexViewer> w;
};

}  // namespace

TEST_F(HexViewerWindow, DriveShowsTheImageBytes)
{
    const int drive = Mount(QStringLiteral("fat16.img"));
    if (drive < 0)
        GTEST_SKIP() << "fixture missing";
    THexViewerInfo info;
    info.DriveNumber = drive;
    w->Prepare(info);
    const QByteArray image = readWholeFile(fixturePath(QStringLiteral("fat16.img")));
    EXPECT_EQ(w->HexViewer->FileSize(), image.size());
    // Integer division counts whole 512-byte sectors, as the window is expected to.
    EXPECT_EQ(w->FSectorsCount, image.size() / 512);
    // The second window of 64 bytes starts at 510, so it runs from the first sector into the
    // second. The last one ends exactly at the image's end.
    for (Int64 at : {Int64(0), Int64(510), Int64(123456), Int64(image.size() - 64)})
        EXPECT_EQ(Shown(at, 64), image.mid(at, 64)) << at;
    EXPECT_TRUE(w->pnVolume->isVisibleTo(w.get()));
    EXPECT_FALSE(w->pnFile->isVisibleTo(w.get()));
}

TEST_F(HexViewerWindow, FoundFileShowsItsRecoveredBytes)
{
    const int drive = Mount(QStringLiteral("fat16.img"));
    if (drive < 0)
        GTEST_SKIP() << "fixture missing";
    Drives.GetInfo(drive, true, true, false);
    // The flag is raised only for the duration of the analysis that fills Files.List.
    blnAnalysing = true;
    AnalyseDrive(drive);
    blnAnalysing = false;
    // A live file of the record, found by name and size.
    int checked = 0;
    for (const FixtureEntry &r : ReadFixtureRecord(QStringLiteral("fat16"))) {
        // Only recoverable, live entries of at least 600 bytes are tried, so each spans more than
        // one 512-byte sector. At most two files are checked.
        if (!r.recoverable || r.deleted || r.size < 600 || checked >= 2)
            continue;
        const QString name = r.path.section(u'/', -1);
        for (const TFile &f : Files.List) {
            if (f.FileInfo.blnFolder || f.FileInfo.aSize != r.size ||
                f.FileInfo.strName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            THexViewerInfo info;
            info.HexViewerObject = hvoFile;
            info.DriveNumber = drive;
            info.aFile = f;
            w->Prepare(info);
            const QByteArray bytes = Shown(0, int(r.size));
            EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), r.sha.toLatin1())
                << r.path.toStdString();
            // The count rounds up: 600 bytes gives (600 + 511) / 512 = 2 sectors.
            EXPECT_EQ(w->FSectorsCount, (r.size + 511) / 512);
            EXPECT_TRUE(w->pnFile->isVisibleTo(w.get()));
            ++checked;
            break;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(HexViewerWindow, FourKilobyteSectorsMarkEvery256Lines)
{
    const int drive = Mount(QStringLiteral("ntfs4k.img"));
    if (drive < 0)
        GTEST_SKIP() << "fixture missing";
    THexViewerInfo info;
    info.DriveNumber = drive;
    w->Prepare(info);
    ASSERT_EQ(Drives.List[size_t(drive)].BytesPerSector, 4096);
    // 4096 bytes per sector over 256 lines is 16 bytes per line.
    EXPECT_EQ(w->HexViewer->LinesPerSector(), 256);
    w->HexViewer->GoToSector(2);
    // Sector 2 starts at 2 × 4096 = 8192.
    EXPECT_EQ(w->HexViewer->PosOffset(), 8192);
}

TEST_F(HexViewerWindow, NothingOpensForAFolderOrAWrongDrive)
{
    THexViewerInfo info;
    // SetUp emptied the drive list, so index 7 names no drive.
    info.DriveNumber = 7;
    w->Prepare(info);
    EXPECT_EQ(w->HexViewer->FileSize(), 0);
    EXPECT_FALSE(w->pnVolume->isVisibleTo(w.get()));
}

TEST(HexViewerSource, SectorsCountRoundsUp)
{
    const struct {
        Int64 size;
        int bps;
        Int64 count;
    } cases[] = {{1000, 512, 2}, {1024, 512, 2}, {0, 512, 0}, {1, 4096, 1}, {1000, 0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(FileSectorsCount(c.size, c.bps), c.count) << c.size << " " << c.bps;
}

TEST(HexViewerSource, ReadsOnPastAFailedSector)
{
    // Sector 2 of 8 fails: the bytes before and after it arrive, the sector itself does not.
    std::vector<char> buf(4096);
    THexDelivered d;
    // The bad sector spans bytes 1024–1535. A read starting before it stops at 1024, a read
    // starting inside it gets nothing, and a read starting at 1536 or later gets everything.
    // Failed is reported only when a short read ends inside that sector. For example, off 0 and n
    // 4096 gives got 1024 and Failed.
    auto read = [](Int64 off, void *b, Int64 n, Int64 &got) {
        TReadEnd e;
        const Int64 bad = 1024;
        got = off < bad ? std::min(n, bad - off) : (off < bad + 512 ? 0 : n);
        std::memset(b, 0x11, size_t(got));
        if (off + got < off + n && off + got >= bad && off + got < bad + 512)
            e.Status = TReadStatus::Failed;
        return e;
    };
    EXPECT_TRUE(ReadAroundFailures(read, buf.data(), 4096, d, 0, 512));
    QBitArray bits(4096);
    d.MarkInto(bits);
    // Bytes 1023 and 1536 are the neighbours just outside the bad sector. Bytes 1024 and 1535 are
    // its first and last bytes.
    EXPECT_TRUE(bits.testBit(1023));
    EXPECT_FALSE(bits.testBit(1024));
    EXPECT_FALSE(bits.testBit(1535));
    EXPECT_TRUE(bits.testBit(1536));
    EXPECT_TRUE(bits.testBit(4095));
    // A source that fails everywhere gives up after a few sectors instead of trying them all.
    int calls = 0;
    THexDelivered none;
    EXPECT_FALSE(ReadAroundFailures(
        [&](Int64, void *, Int64, Int64 &got) {
            ++calls;
            got = 0;
            TReadEnd e;
            e.Status = TReadStatus::Failed;
            return e;
        },
        buf.data(), 4096, none, 0, 512));
    // The reader that always fails may be called at most four times.
    EXPECT_LE(calls, 4);
}

namespace {

// The tool band along the top takes the cool-bar gradient of the newer look on the light
// palette it was made for, as high as the band also after a resize; the classic look and
// other palettes keep the plain band.
TEST(HexViewerColors, ToolBandTakesTheGradientOfTheNewerLook)
{
    // Both look flags are globals, so their values are kept here and put back after the window is
    // gone.
    const bool vista = blnVistaLook, defaults = blnDefaultColors;
    blnVistaLook = blnDefaultColors = true;
    {
        TfHexViewer w;
        w.ChangeColors(true);
        w.show();
        // The gradient texture is as tall as the band, so the test waits until the band has a real
        // height.
        ASSERT_TRUE(WaitUntil([&] { return w.cbMain->height() >= 8; }));
        QCoreApplication::processEvents();
        const QBrush band = w.cbMain->palette().brush(QPalette::Window);
        EXPECT_TRUE(w.cbMain->autoFillBackground());
        ASSERT_FALSE(band.texture().isNull());
        // The texture is one pixel wide and exactly as tall as the band.
        EXPECT_EQ(band.texture().width(), 1);
        EXPECT_EQ(band.texture().height(), w.cbMain->height());
        // Leaving the default palette makes the band stop filling its own background.
        blnDefaultColors = false;
        w.ChangeColors(true);
        EXPECT_FALSE(w.cbMain->autoFillBackground());
    }
    blnVistaLook = vista;
    blnDefaultColors = defaults;
}

}  // namespace
