// Volumes the system recognises but we do not read (swap, encrypted containers, exFAT) keep
// the system's type name, and a partition type never overrides what the system found.
#include "engine/e_uDriveEnum.h"
#include "engine/e_uDrives.h"
#include "tests/support/FakeSystem.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using plendor::test::FakeSystem;

// Four partitions are laid out with sfdisk and described to the fake system. Only the first three
// get a udev file-system type, and the third is also mounted. Each one must keep exactly the type
// name udev gave (empty for the fourth) and still come out as dsUnknown.
TEST(DriveTypeName, SystemsTypeKeptForVolumesWeDoNotRead)
{
    FakeSystem fs;
    const QString image = fs.Path(QStringLiteral("disk.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The image is resized, so it holds only zeros, and no partition in it starts with a
        // readable boot sector.
        ASSERT_TRUE(f.resize(FakeSystem::DiskSectors * 512));
    }
    // A false return skips the test instead of failing it.
    if (!plendor::test::Sfdisk(image, "start=2048, size=20480, type=82\n"
                                      "start=22528, size=20480, type=83\n"
                                      "start=43008, size=20480, type=7\n"
                                      "start=63488, size=20480, type=83\n"))
        GTEST_SKIP() << "sfdisk missing";
    fs.AddDisk("sda", 8, 0, "SER-A", FakeSystem::DiskSectors, image);
    const qint64 starts[] = {2048, 22528, 43008, 63488};
    for (int i = 0; i < 4; ++i)
        fs.AddPartition("sda", QStringLiteral("sda%1").arg(i + 1), i + 1, 8, i + 1, starts[i], 20480,
                        fs.NodeBytes("sda", starts[i], 1));
    // The "8:N" keys match the numbers passed for sda1 to sda3 above, so each udev entry lands on
    // one partition.
    fs.Udev("8:1", {{"ID_FS_TYPE", "swap"}});
    fs.Udev("8:2", {{"ID_FS_TYPE", "crypto_LUKS"}});
    fs.Udev("8:3", {{"ID_FS_TYPE", "exfat"}, {"ID_FS_LABEL", "STICK"}});
    // The exFAT volume sits on a type 07 partition, which PartitionTypeToSystem maps to NTFS, and
    // it is mounted too. It must still not become NTFS.
    fs.Mount("8:3", fs.Path("media/stick"), "exfat", "/dev/sda3");
    fs.Use();

    TDrives d;
    d.Fill();
    const struct {
        qint64 start;
        const char *typeName;
        TDriveSystem system;
    } cases[] = {
        {2048, "swap", dsUnknown},
        {22528, "crypto_LUKS", dsUnknown},
        {43008, "exfat", dsUnknown},  // mounted on a type 07 partition: still not NTFS
        {63488, "", dsUnknown},       // nothing recognisable
    };
    for (const auto &c : cases) {
        int found = -1;
        // Physical entries are skipped so that only the partition entry itself can match. If
        // several entries match, the last one wins.
        for (int i = 0; i < d.Count(); ++i)
            if (!d.IsPhysical(i) && d.List[size_t(i)].FirstSector == c.start && d.List[size_t(i)].SectorsCount == 20480)
                found = i;
        ASSERT_GE(found, 0) << c.start;
        EXPECT_EQ(d.List[size_t(found)].SystemTypeName, QString::fromLatin1(c.typeName)) << c.start;
        EXPECT_EQ(d.List[size_t(found)].DriveSystem, c.system) << c.start;
    }
}

// Type names map to families: vfat goes to FAT32, ntfs3 to NTFS, and ext4 and btrfs to Linux.
// Every other name, the empty one included, gives dsUnknown.
TEST(DriveTypeName, FamiliesOfTypeNames)
{
    const struct {
        const char *name;
        TDriveSystem system;
    } cases[] = {
        {"vfat", dsFAT32}, {"ntfs3", dsNTFS}, {"ext4", dsLinux}, {"btrfs", dsLinux}, {"exfat", dsUnknown},
        {"swap", dsUnknown}, {"crypto_LUKS", dsUnknown}, {"", dsUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DriveSystemOfTypeName(QString::fromLatin1(c.name)), c.system) << c.name;
}

}  // namespace
