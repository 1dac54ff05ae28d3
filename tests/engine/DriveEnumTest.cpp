// The drive list built from a fake system: a sysfs tree, device nodes that are image files and
// a mount table, all in a temporary folder.
#include "engine/e_uDrives.h"
#include "engine/e_uSectors.h"
#include "tests/support/FakeSystem.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using plendor::test::FakeSystem;
using plendor::test::Sfdisk;

TEST(DriveEnum, GptAndMbrDisksWithVolumesGapsAndIdentity)
{
    FakeSystem fs;
    fs.AddDisk("sda", 8, 0, "SER-A");
    fs.AddDisk("sdc", 8, 32, "SER-C");  // no sdb: a gap in the kernel's naming
    // GPT: two partitions with a 20 MiB gap between them.
    if (!Sfdisk(fs.Node("sda"), "label: gpt\nstart=2048, size=20480, type=L\nstart=63488, size=20480, type=L\n"))
        GTEST_SKIP() << "sfdisk is not available";
    // MBR: primary, extended with many logical drives, primary.
    QByteArray mbr = "label: dos\nstart=2048, size=8192, type=83\nstart=10240, size=81920, type=5\n"
                     "start=100000, size=8192, type=83\n";
    for (int i = 0; i < 20; ++i)
        mbr += "size=2048, type=83\n";
    ASSERT_TRUE(Sfdisk(fs.Node("sdc"), mbr));
    {
        // The partition's node shows the same bytes as the disk at its start.
        QFile disk(fs.Node("sdc"));
        ASSERT_TRUE(disk.open(QIODevice::ReadWrite));
        disk.seek(2048 * 512);
        disk.write(QByteArray(512, 'V'));
    }
    fs.AddPartition("sdc", "sdc1", 1, 8, 33, 2048, 8192, QByteArray(512, 'V'));
    fs.Mount("8:33", fs.Path("mnt/data"), "ext4", "/dev/sdc1");
    fs.Mount("0:22", "/proc", "proc", "proc");
    fs.Udev("8:33", {{"ID_FS_TYPE", "ext4"}, {"ID_FS_LABEL", "DATA"}});
    fs.Use();

    TDrives d;
    d.Fill();
    ASSERT_EQ(d.PhysicalDrives.size(), 2u);
    EXPECT_EQ(d.PhysicalDrives[1].PhysicalDriveNumber, 1);

    std::vector<std::pair<Int64, Int64>> sda, sdc;
    for (const TPartInfo &p : d.Volumes)
        (p.DriveNumber == 0 ? sda : sdc).push_back({p.RelativeSector, p.SectorCount});
    EXPECT_EQ(sda, (std::vector<std::pair<Int64, Int64>>{{2048, 20480}, {63488, 20480}}));
    ASSERT_EQ(sdc.size(), 22u);  // primary, 20 logical drives in chain order, primary
    EXPECT_EQ(sdc.front(), (std::pair<Int64, Int64>{2048, 8192}));
    EXPECT_NE(std::find(sdc.begin(), sdc.end(), std::pair<Int64, Int64>{100000, 8192}), sdc.end());

    // The mounted volume is tied to its partition; gaps of 4 MiB and more are listed.
    int volume = -1, gaps = 0;
    for (int i = 0; i < d.Count(); ++i) {
        const TDriveInfo &x = d.List[i];
        if (x.ReceivedType == rtBySystemAndMBR)
            volume = i;
        if (x.ReceivedType == rtByUnallocatedSpace && x.Drive == "0" && x.FirstSector == 22528)
            ++gaps;
    }
    ASSERT_GE(volume, 0);
    EXPECT_EQ(d.List[volume].Drive, "1");
    EXPECT_EQ(d.List[volume].FirstSector, 2048);
    EXPECT_EQ(d.List[volume].VolumeName, "DATA");
    EXPECT_EQ(d.List[volume].DriveSystem, dsLinux);
    EXPECT_EQ(gaps, 1);
    int parent = -1;
    ASSERT_TRUE(d.GetParentPhysicalDriveNumber(volume, parent));
    EXPECT_EQ(d.List[parent].Drive, "1");
    EXPECT_TRUE(d.IsPhysical(parent));

    // The disk went away and another one now has its node: its drives read nothing.
    QByteArray buf(512, '\0');
    EXPECT_EQ(ReadSectors("1", 0, 1, buf.data(), 512, -1), 512);
    CloseDriveHandle();
    fs.Write("sys/block/sdc/device/serial", "OTHER\n");
    EXPECT_EQ(ReadSectors("1", 0, 1, buf.data(), 512, -1), 0);
}

TEST(DriveEnum, ExtendedChainThatLoopsIsCut)
{
    FakeSystem fs;
    fs.AddDisk("sda", 8, 0, "SER-A");
    if (!Sfdisk(fs.Node("sda"), "label: dos\nstart=2048, size=40960, type=5\nsize=4096, type=83\nsize=4096, type=83\n"))
        GTEST_SKIP() << "sfdisk is not available";
    // Point the second EBR's link back at the first EBR.
    QFile img(fs.Node("sda"));
    ASSERT_TRUE(img.open(QIODevice::ReadWrite));
    ASSERT_TRUE(img.seek(2048 * 512 + 446 + 16));
    QByteArray link = img.read(16);
    const Cardinal next = Cardinal(uchar(link[8])) | Cardinal(uchar(link[9])) << 8 | Cardinal(uchar(link[10])) << 16;
    ASSERT_TRUE(img.seek((2048 + Int64(next)) * 512 + 446 + 16));
    link[4] = 0x05;
    link[8] = link[9] = link[10] = link[11] = 0;  // relative 0: the first EBR again
    img.write(link);
    img.close();
    fs.Use();

    TDrives d;
    d.GetVolumes();
    EXPECT_EQ(d.Volumes.size(), 2u);  // both logical drives, once each
}

}  // namespace
