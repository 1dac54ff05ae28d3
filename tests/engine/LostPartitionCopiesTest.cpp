// Disks whose partition table lists nothing, over two volumes where the first holds a copy of
// the second's first bytes as a file (a boot-sector backup, an image of its start), made as
// users' disks are (sfdisk, mkfs.fat and mtools, mkntfs and ntfscp) by
// tests/fixtures/make_lost_partitions.sh. The search finds each volume where it lies, not
// where the copy puts it, and every file of both reads as icat gives it from the disk.
#include "DriveTestImages.h"
#include "tests/engine/SleuthKitVolume.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;
using namespace drivetest;

namespace {

struct TLayoutCase {
    const char *Layout;  // as make_lost_partitions.sh names it
    const char *What;
};

void PrintTo(const TLayoutCase &c, std::ostream *os)
{
    *os << c.Layout << " (" << c.What << ")";
}

class LostPartitionCopies : public ::testing::TestWithParam<TLayoutCase> {};

TDriveSystem SystemNamed(const QString &Name)
{
    return Name == QLatin1String("NTFS") ? dsNTFS : Name == QLatin1String("FAT16") ? dsFAT16 : dsFAT32;
}

TEST_P(LostPartitionCopies, EachVolumeIsFoundWhereItLiesAndReadsAsIcatGivesIt)
{
    const TLayoutCase &c = GetParam();
    if (!HaveTools({QStringLiteral("bash"), QStringLiteral("fls"), QStringLiteral("icat")}))
        GTEST_SKIP() << "bash or The Sleuth Kit is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TToolRun made = RunTool(QStringLiteral("bash"), {sourcePath(QStringLiteral("tests/fixtures/make_lost_partitions.sh")),
                                                           QString::fromLatin1(c.Layout), dir.path()});
    if (!made.Ok && made.Err.contains("not installed"))
        GTEST_SKIP() << made.Err.toStdString();
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    const QString disk = dir.filePath(QStringLiteral("disk.img"));

    // "P1|P2 START SECTORS SYSTEM" per volume.
    std::map<Int64, TDriveSystem> volumes;
    for (const QString &line : QString::fromUtf8(readWholeFile(dir.filePath(QStringLiteral("layout.txt")))).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        volumes[f[1].toLongLong()] = SystemNamed(f[3]);
    }
    ASSERT_EQ(volumes.size(), 2u);

    DrivesReset reset;
    InstallEngine();
    MessageRecorder messages(mbYes);
    ASSERT_TRUE(Drives.Mount(disk));
    ASSERT_EQ(Drives.Count(), 1) << "the table lists no partition";
    std::vector<int> reported;
    Drives.OnFound = [&](int n) { reported.push_back(n); };
    Drives.Find(0, 0, Drives.List[0].SectorsCount, {dsFAT12, dsFAT16, dsFAT32, dsNTFS});
    Drives.OnFound = nullptr;
    EXPECT_EQ(FoundPartitions(), volumes);
    std::sort(reported.begin(), reported.end());
    reported.erase(std::unique(reported.begin(), reported.end()), reported.end());
    EXPECT_EQ(reported.size(), volumes.size()) << "a copy was reported";

    for (int i = 0; i < Drives.Count(); ++i) {
        if (!Drives.IsFound(i))
            continue;
        const Int64 start = Drives.List[size_t(i)].FirstSector;
        SCOPED_TRACE(start);
        ExpectFlsFiles(AnalyseVolume(i), FlsFiles(QString(), disk, start));
    }
    EXPECT_TRUE(messages.Texts.isEmpty()) << messages.Texts.join(u'\n').toStdString();
    Files.List.clear();
}

const TLayoutCase kLayouts[] = {
    {"fat32-gap", "P1 holds P2's boot sector; P2 10 MiB after P1"},
    {"fat32-next", "P1 holds P2's boot sector; P2 right after P1"},
    {"fat16-gap", "FAT16, P2 10 MiB after P1"},
    {"fat16-next", "FAT16, P2 right after P1"},
    {"fat32-placed", "hidden sectors name each volume's start"},
    {"fat32-image", "P1 holds an image of P2's first 4 MiB older than P2's newest file"},
    {"ntfs", "NTFS P2, P1 holds its boot sector"},
    {"ddcopy", "P2 a dd copy of P1"},
    {"fat32-start", "P1 holds P2's first 32 KiB early on; the volume they describe ends short of P2"},
};
INSTANTIATE_TEST_SUITE_P(Layouts, LostPartitionCopies, ::testing::ValuesIn(kLayouts));

}  // namespace
