// Volumes whose first boot sector is damaged (zeroed, or its closing 55 AA gone), read through
// the copy their file system keeps: FAT32 at sector 6, NTFS at the volume's last sector. Bare
// volume images (a dd of one partition, an image the program saved) open as volumes, and the
// lost-partition search places such a copy at its volume's start. The volumes are made as
// users' are (mkfs.vfat and mtools, mkntfs and ntfs-3g); what the program finds is compared
// with The Sleuth Kit's listing of the same volume.
#include "DriveTestImages.h"
#include "tests/engine/SleuthKitVolume.h"
#include "tests/support/TestSupport.h"

#include "engine/e_uFoundFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace plendor::test;
using namespace drivetest;

namespace {

// disk.img's partitions (make_disk.sh).
constexpr Int64 kFatStart = 2048, kFatSectors = 73728;
constexpr Int64 kNtfsStart = 75776, kNtfsSectors = 49152;

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Overwrites bytes of a file in place.
bool patch(const QString &path, Int64 at, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

QByteArray diskSectors(Int64 first, Int64 count)
{
    QFile f(fixturePath(QStringLiteral("disk.img")));
    if (!f.open(QIODevice::ReadOnly) || !f.seek(first * 512))
        return {};
    return f.read(count * 512);
}

const TDriveSystems kAll = {dsFAT12, dsFAT16, dsFAT32, dsNTFS};

enum class TDamage { ZeroedSector, NoSignature };

struct TVolumeCase {
    const char *Volume;  // "stick" (mkfs.vfat + mtools), or "disk.p1" / "disk.p2" of disk.img
    TDamage Damage;
    bool SavedByTheProgram;  // the damaged image saved compressed by the program, then opened
};

void PrintTo(const TVolumeCase &c, std::ostream *os)
{
    *os << c.Volume << (c.Damage == TDamage::ZeroedSector ? ", sector 0 zeroed" : ", 55 AA gone")
        << (c.SavedByTheProgram ? ", saved as .dsk" : "");
}

class DamagedVolumeImage : public ::testing::TestWithParam<TVolumeCase> {};

TEST_P(DamagedVolumeImage, IsReadThroughItsBackupBootSector)
{
    const TVolumeCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString image = dir.filePath(QStringLiteral("volume.img"));
    const bool stick = QLatin1String(c.Volume) == QLatin1String("stick");
    const bool ntfs = QLatin1String(c.Volume) == QLatin1String("disk.p2");
    if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat")}))
        GTEST_SKIP() << "The Sleuth Kit is not installed";
    if (stick) {
        std::vector<TStickFile> record;
        const QString why = MakeStickImage(image, record);
        if (why.contains(QLatin1String("not installed")))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    } else {
        if (!haveFixture(QStringLiteral("disk.img")))
            GTEST_SKIP() << "disk.img fixture not built";
        ASSERT_TRUE(writeFile(image, ntfs ? diskSectors(kNtfsStart, kNtfsSectors) : diskSectors(kFatStart, kFatSectors)));
    }
    if (c.Damage == TDamage::ZeroedSector)
        ASSERT_TRUE(patch(image, 0, QByteArray(512, '\0')));
    else
        ASSERT_TRUE(patch(image, 510, QByteArray(2, '\0')));
    // The Sleuth Kit reads a FAT volume through its backup as well; not an NTFS one, whose
    // listing is that of the intact partition.
    const std::map<QString, QString> listed = FlsFiles(stick ? QString() : QString::fromLatin1(c.Volume), image);

    if (c.SavedByTheProgram) {
        DrivesReset reset;
        ASSERT_TRUE(Drives.Mount(image));
        Drives.CanSave = true;
        const TSaveResult r = Drives.Save(0, 0, QFileInfo(image).size() / 512, dir.filePath(QStringLiteral("saved")), true);
        ASSERT_EQ(r.Status, TSaveStatus::Done) << r.Message.toStdString();
        image = r.FileName;
    }

    const TAnalysedImage o(image);
    ASSERT_EQ(o.Volumes.size(), 1u) << o.Messages.join(u'\n').toStdString();
    const int v = o.Volumes.front();
    const TDriveInfo &d = Drives.List[size_t(v)];
    EXPECT_EQ(d.DriveType, dkPartitionImage);
    EXPECT_EQ(d.DriveSystem, ntfs ? dsNTFS : dsFAT32);
    EXPECT_EQ(d.Analysed, aiFull);
    EXPECT_EQ(d.MissingBytes, 0);
    ExpectFlsFiles(o.FilesOf(v), listed);
}

const TVolumeCase kVolumes[] = {
    {"stick", TDamage::ZeroedSector, false},
    {"stick", TDamage::NoSignature, false},
    {"disk.p1", TDamage::ZeroedSector, true},
    {"disk.p2", TDamage::ZeroedSector, false},
    {"disk.p2", TDamage::NoSignature, false},
    {"disk.p2", TDamage::ZeroedSector, true},
};
INSTANTIATE_TEST_SUITE_P(Volumes, DamagedVolumeImage, ::testing::ValuesIn(kVolumes));

// A disk whose partition table is gone and whose volumes lost their first sectors: the
// search finds each volume at its real start through its backup boot sector, and each then
// reads as fls lists it. The FAT32 copy is told from a boot sector of its own by its
// hidden-sectors field, or, where that field was written for another place (a volume made
// apart and copied in), by where its first FAT lies.
TEST(DriveSearch, LostVolumesAreFoundAtTheirStartsThroughTheirBackups)
{
    if (!haveFixture(QStringLiteral("disk.img")))
        GTEST_SKIP() << "disk.img fixture not built";
    for (const bool hiddenSectorsKept : {true, false}) {
        SCOPED_TRACE(hiddenSectorsKept ? "hidden sectors as a partitioner writes them" : "hidden sectors 0");
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("lost.img"));
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("disk.img")), copy));
        ASSERT_TRUE(patch(copy, 446, QByteArray(64, '\0')));
        ASSERT_TRUE(patch(copy, kFatStart * 512, QByteArray(512, '\0')));
        ASSERT_TRUE(patch(copy, kNtfsStart * 512, QByteArray(512, '\0')));
        if (!hiddenSectorsKept)
            ASSERT_TRUE(patch(copy, (kFatStart + 6) * 512 + 28, QByteArray(4, '\0')));

        DrivesReset reset;
        InstallEngine();
        MessageRecorder messages(mbYes);
        ASSERT_TRUE(Drives.Mount(copy));
        ASSERT_EQ(Drives.Count(), 1) << "no table lists a partition";
        Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
        EXPECT_EQ(FoundPartitions(), (std::map<Int64, TDriveSystem>{{kFatStart, dsFAT32}, {kNtfsStart, dsNTFS}}));

        for (int i = 0; i < Drives.Count(); ++i) {
            if (!Drives.IsFound(i))
                continue;
            const bool fat = Drives.List[size_t(i)].FirstSector == kFatStart;
            SCOPED_TRACE(fat ? "FAT32" : "NTFS");
            ExpectFlsFiles(AnalyseVolume(i), FlsFiles(fat ? QStringLiteral("disk.p1") : QStringLiteral("disk.p2"), copy));
        }
        Files.List.clear();
    }
}

// A disk that holds hundreds of copies of a lost volume's boot sector after its volumes, each
// naming a volume that begins six sectors before itself (stray backups): the copies that
// overlap a volume found before are that volume's, so the search reports the lost volumes and
// the first copy once each. Looking at the found partitions' sizes, as the dialog's rows do,
// reads no allocation table; the lost FAT32 volume still reads as fls lists it.
TEST(DriveSearch, StrayCopiesOfABootSectorAreReportedOnce)
{
    if (!haveFixture(QStringLiteral("disk.img")))
        GTEST_SKIP() << "disk.img fixture not built";
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copies.img"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("disk.img")), copy));
    const QByteArray boot = diskSectors(kFatStart, 1);
    ASSERT_EQ(boot.size(), 512);
    ASSERT_TRUE(patch(copy, 446, QByteArray(64, '\0')));
    ASSERT_TRUE(patch(copy, kFatStart * 512, QByteArray(512, '\0')));
    constexpr Int64 kCopiesAt = 128000, kCopies = 300, kStep = 8;
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize((kCopiesAt + kCopies * kStep + 40960) * 512));
    }
    for (Int64 k = 0; k < kCopies; ++k) {
        const Int64 at = kCopiesAt + k * kStep;
        QByteArray c = boot;
        plendor::PutLE32(reinterpret_cast<std::uint8_t *>(c.data()) + 28, quint32(at - 6));
        ASSERT_TRUE(patch(copy, at * 512, c));
    }

    DrivesReset reset;
    InstallEngine();
    MessageRecorder messages(mbYes);
    ASSERT_TRUE(Drives.Mount(copy));
    ASSERT_EQ(Drives.Count(), 1);
    std::vector<int> reported;
    Drives.OnFound = [&](int n) { reported.push_back(n); };
    Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
    Drives.OnFound = nullptr;
    EXPECT_EQ(FoundPartitions(), (std::map<Int64, TDriveSystem>{
                                     {kFatStart, dsFAT32}, {kNtfsStart, dsNTFS}, {kCopiesAt - 6, dsFAT32}}));
    std::sort(reported.begin(), reported.end());
    reported.erase(std::unique(reported.begin(), reported.end()), reported.end());
    EXPECT_EQ(reported.size(), 3u);

    for (int i = 0; i < Drives.Count(); ++i) {
        if (!Drives.IsFound(i))
            continue;
        SCOPED_TRACE(Drives.List[size_t(i)].FirstSector);
        EXPECT_GT(Drives.GetSize(i, false), 0);
        EXPECT_TRUE(Drives.List[size_t(i)].FATInfo.FATTable.empty()) << "a table read for a look at the size";
    }
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.IsFound(i) && Drives.List[size_t(i)].FirstSector == kFatStart) {
            ExpectFlsFiles(AnalyseVolume(i), FlsFiles(QStringLiteral("disk.p1"), copy));
            EXPECT_FALSE(Drives.List[size_t(i)].FATInfo.FATTable.empty());
        }
    Files.List.clear();
}

// A card formatted without a partition table (its volume begins at the disk's first sector)
// whose boot sector was zeroed, as a VMware image of it brings it: the disk is no volume
// itself, and the search finds the volume at sector 0 through its copy at sector 6.
TEST(DriveSearch, CardWithoutATableIsFoundAtSectorZeroThroughItsBackup)
{
    if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat")}))
        GTEST_SKIP() << "The Sleuth Kit is not installed";
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.img"));
    std::vector<TStickFile> record;
    const QString why = MakeStickImage(card, record);
    if (why.contains(QLatin1String("not installed")))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    ASSERT_TRUE(patch(card, 0, QByteArray(512, '\0')));
    const QString vmdk = dir.filePath(QStringLiteral("card.vmdk"));
    ASSERT_TRUE(writeFile(vmdk, QStringLiteral("# Extent description\nRW %1 FLAT \"card.img\" 0\n")
                                    .arg(QFileInfo(card).size() / 512)
                                    .toUtf8()));

    DrivesReset reset;
    InstallEngine();
    MessageRecorder messages(mbYes);
    ASSERT_TRUE(Drives.Mount(vmdk));
    ASSERT_EQ(Drives.Count(), 1);
    ASSERT_TRUE(Drives.IsPhysical(0));
    Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
    EXPECT_EQ(FoundPartitions(), (std::map<Int64, TDriveSystem>{{0, dsFAT32}}));
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.IsFound(i))
            ExpectFlsFiles(AnalyseVolume(i), FlsFiles(QString(), card));
    Files.List.clear();
}

}  // namespace
