// A card whose first FAT copy was damaged while the second stayed whole
// (tests/fixtures/make_fat_copies.py, made at test time with mkfs.vfat and mcopy): a sector of
// the first copy zeroed at a live chain's start, in its middle, the FAT16 copy's first sector
// zeroed, a sector that cannot be read (a compressed image with a block garbled), and single
// entries on which the copies disagree. Every live file stays live and is written with the
// bytes it was copied in with; where the copies still disagree on its chain it is named.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

struct TCopiesCase {
    const char *Layout;   // make_fat_copies.py's layout
    bool Unreadable;      // the first copy's first 64 KiB read from a compressed image fail
    TDriveSystem System;
    TFileDoubtKind Doubt;  // what is said of KEEP1.BIN
    const char *Says;      // ... in its reason
};

void PrintTo(const TCopiesCase &c, std::ostream *os) { *os << c.Layout << (c.Unreadable ? " unreadable" : ""); }

const TCopiesCase kCases[] = {
    {"fat32-start", false, dsFAT32, TFileDoubtKind::None, ""},
    {"fat32-middle", false, dsFAT32, TFileDoubtKind::None, ""},
    {"fat16-first", false, dsFAT16, TFileDoubtKind::None, ""},
    {"fat32-whole", true, dsFAT32, TFileDoubtKind::None, ""},
    // The first copy's chain ends early: the second's reaches the size.
    {"fat32-short", false, dsFAT32, TFileDoubtKind::CopiesDiffer,
     "the two copies of the FAT differ on its chain (at cluster 0x180): it is written from the second copy's chain, "
     "which reaches its size"},
    // The first copy's chain goes on past the file's clusters: it reaches the size, and is read.
    {"fat32-long", false, dsFAT32, TFileDoubtKind::CopiesDiffer,
     "the two copies of the FAT differ on its chain (at cluster 0x28f): it is written from the first copy's chain, "
     "which reaches its size"},
};

class FatCopies : public ::testing::TestWithParam<TCopiesCase> {};

// The compressed copy of Image whose block holding the first FAT copy's first sector does not
// decode, as a failing card's sectors read; empty on failure.
QString withUnreadableFATStart(const QString &Image, const QString &Folder)
{
    Int64 fatByte = 0, fatBytes = 0;
    QString packedImage;
    {
        const TAnalysedImage plain(Image);
        if (plain.Volumes.size() != 1)
            return {};
        const TDriveInfo &d = Drives.List[size_t(plain.Volumes.front())];
        fatByte = Int64(d.FATInfo.FATFirstSector) * d.BytesPerSector;
        fatBytes = Int64(d.FATInfo.FATSize) * d.BytesPerSector;
        Drives.CanSave = true;
        const TSaveResult saved = Drives.Save(plain.Volumes.front(), 0, d.SectorsCount, Folder + QStringLiteral("/packed"), true);
        if (saved.Status != TSaveStatus::Done)
            return {};
        packedImage = saved.FileName;
    }
    // The second copy lies in other blocks than the garbled one.
    const Int64 block = fatByte / 65536;
    if ((fatByte + fatBytes) / 65536 == block)
        return {};
    std::vector<Int64> table;
    {
        const TAnalysedImage packed(packedImage);
        if (packed.Volumes.empty())
            return {};
        table = Drives.List[size_t(packed.Volumes.front())].DiskImage.Table;
    }
    if (Int64(table.size()) <= block || table[size_t(block)] <= 0)
        return {};  // stored raw: garbage would be read as it is
    QFile f(packedImage);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(table[size_t(block)]) || f.write(QByteArray(64, char(0xFF))) != 64)
        return {};
    return packedImage;
}

TEST_P(FatCopies, LiveFilesStayLiveAndWhole)
{
    const TCopiesCase &c = GetParam();
    if (!HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("python3")}))
        GTEST_SKIP() << "mkfs.vfat, mcopy or python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString image = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_fat_copies.py")),
                                                              image, QString::fromUtf8(c.Layout)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    if (c.Unreadable) {
        image = withUnreadableFATStart(image, dir.path());
        ASSERT_FALSE(image.isEmpty());
    }

    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    const TDriveInfo &d = Drives.List[size_t(volume)];
    ASSERT_EQ(d.DriveSystem, c.System);
    EXPECT_TRUE(d.ReadProblem.isEmpty()) << d.ReadProblem.toStdString();
    const auto files = a.FilesOf(volume);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    int rows = 0;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        ++rows;
        const QString name = f[0];
        SCOPED_TRACE(name.toStdString());
        const int n = files.value(LoosePathKey(name), -1);
        ASSERT_GE(n, 0);
        const TFileInfo &info = Files.List[size_t(n)].FileInfo;
        EXPECT_FALSE(info.blnDeleted);
        EXPECT_EQ(info.FirstCluster, f[3].toLongLong());
        EXPECT_EQ(info.aSize, f[1].toLongLong());
        const TFileDoubt doubt = FoundFileDoubt(n);
        if (name == QLatin1String("KEEP1.BIN")) {
            EXPECT_EQ(doubt.Kind, c.Doubt) << doubt.Reason.toStdString();
            EXPECT_EQ(doubt.Reason, QString::fromUtf8(c.Says));
        } else {
            EXPECT_EQ(doubt.Kind, TFileDoubtKind::None) << doubt.Reason.toStdString();
        }
        const QString target = QDir(out).filePath(name);
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target, -1, -1, out);
        blnRecovering = false;
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(sha256(readWholeFile(target)), f[2]);
    }
    EXPECT_EQ(rows, c.System == dsFAT16 ? 2 : 3);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatCopies, ::testing::ValuesIn(kCases));

// With one copy of the table there is nothing to mend from: a zeroed sector in a live chain
// ends it there, and writing the file says where its data ended, never less.
TEST(FatCopies, OneCopyShortChainSaysWhereTheDataEnded)
{
    if (!HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("python3")}))
        GTEST_SKIP() << "mkfs.vfat, mcopy or python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_fat_copies.py")),
                                                              image, QStringLiteral("fat32-single")});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int n = a.FilesOf(a.Volumes.front()).value(LoosePathKey(QStringLiteral("KEEP1.BIN")), -1);
    ASSERT_GE(n, 0);
    EXPECT_FALSE(Files.List[size_t(n)].FileInfo.blnDeleted);
    const QString target = dir.filePath(QStringLiteral("KEEP1.BIN"));
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target, -1, -1, dir.path());
    blnRecovering = false;
    // Clusters 0x100 to 0x180 of the chain are left: 129 clusters of 512 bytes.
    EXPECT_EQ(r.Status, TFileSaveStatus::ShortData) << r.Message.toStdString();
    EXPECT_EQ(r.Message, target + QStringLiteral(": the data ended after 66048 of 204800 bytes"));
}

}  // namespace
