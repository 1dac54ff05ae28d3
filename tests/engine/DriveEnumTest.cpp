// The drive list built from a fake system: a sysfs tree, device nodes that are image files and
// a mount table, all in a temporary folder.
#include "engine/e_uDrives.h"
#include "engine/e_uSectors.h"
#include "platform/BlockDevices.h"
#include "platform/DiskRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr Int64 DiskSectors = 64 * 2048;  // 64 MiB

void Put(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

bool Sfdisk(const QString &image, const QByteArray &script)
{
    if (QStandardPaths::findExecutable("sfdisk").isEmpty())
        return false;
    QProcess p;
    p.start("sfdisk", {"-q", "--no-reread", "--no-tell-kernel", image});
    p.write(script);
    p.closeWriteChannel();
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

struct FakeSystem {
    QTemporaryDir Dir;
    QString Root = Dir.path();

    QString Node(const QString &name) const { return Root + "/dev/" + name; }

    void AddDisk(const QString &name, int major, int minor, const QString &serial)
    {
        const QString sys = Root + "/sys/block/" + name;
        Put(sys + "/dev", QString("%1:%2\n").arg(major).arg(minor).toUtf8());
        Put(sys + "/size", QByteArray::number(DiskSectors) + "\n");
        Put(sys + "/removable", "0\n");
        Put(sys + "/queue/logical_block_size", "512\n");
        Put(sys + "/device/model", "Fake Disk\n");
        Put(sys + "/device/serial", serial.toUtf8() + "\n");
        QFile img(Node(name));
        QDir().mkpath(Root + "/dev");
        ASSERT_TRUE(img.open(QIODevice::WriteOnly));
        ASSERT_TRUE(img.resize(DiskSectors * 512));
    }
    void AddPartition(const QString &disk, const QString &name, int number, int major, int minor, Int64 start, Int64 size)
    {
        const QString sys = Root + "/sys/block/" + disk + "/" + name;
        Put(sys + "/dev", QString("%1:%2\n").arg(major).arg(minor).toUtf8());
        Put(sys + "/partition", QByteArray::number(number) + "\n");
        Put(sys + "/start", QByteArray::number(start) + "\n");
        Put(sys + "/size", QByteArray::number(size) + "\n");
    }
    void Use()
    {
        plendor::ClearDiskRegistry();
        plendor::CurrentSystemRoot().Prefix = Root.toStdString();
        plendor::CurrentSystemRoot().MountInfo = (Root + "/mountinfo").toStdString();
        CloseDriveHandle();
    }
    ~FakeSystem()
    {
        plendor::CurrentSystemRoot() = plendor::SystemRoot{};
        plendor::ClearDiskRegistry();
        CloseDriveHandle();
    }
};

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
    fs.AddPartition("sdc", "sdc1", 1, 8, 33, 2048, 8192);
    {
        // The partition's node shows the same bytes as the disk at its start.
        QFile disk(fs.Node("sdc")), part(fs.Node("sdc1"));
        ASSERT_TRUE(disk.open(QIODevice::ReadWrite) && part.open(QIODevice::WriteOnly));
        disk.seek(2048 * 512);
        disk.write(QByteArray(512, 'V'));
        part.write(QByteArray(512, 'V'));
    }
    QDir().mkpath(fs.Root + "/mnt/data");
    Put(fs.Root + "/mountinfo",
        ("36 1 8:33 / " + fs.Root + "/mnt/data rw,relatime shared:1 - ext4 /dev/sdc1 rw\n"
         "40 1 0:22 / /proc rw - proc proc rw\n").toUtf8());
    Put(fs.Root + "/run/udev/data/b8:33", "E:ID_FS_TYPE=ext4\nE:ID_FS_LABEL=DATA\n");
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
    Put(fs.Root + "/sys/block/sdc/device/serial", "OTHER\n");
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
    Put(fs.Root + "/mountinfo", "");
    fs.Use();

    TDrives d;
    d.GetVolumes();
    EXPECT_EQ(d.Volumes.size(), 2u);  // both logical drives, once each
}

}  // namespace
