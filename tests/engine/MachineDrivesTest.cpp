// The machine's drives from a fake system without a udev daemon: which block devices are
// disks, loop devices backed by image files, where the user's folders lie, and a second look
// at the machine (refresh, device arrival) that keeps what analyses found.
#include "engine/e_uDriveEnum.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "tests/support/FakeSystem.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using plendor::test::FakeSystem;
using plendor::test::fixturePath;
using plendor::test::haveFixture;

std::set<QString> DiskNames(const TDrives &d)
{
    std::set<QString> names;
    for (const TVolumeInfo &disk : d.PhysicalDrives)
        names.insert(QFileInfo(disk.DeviceNode).fileName());
    return names;
}

int FindDrive(const TDrives &d, const std::function<bool(const TDriveInfo &)> &match)
{
    for (int i = 0; i < d.Count(); ++i)
        if (match(d.List[size_t(i)]))
            return i;
    return -1;
}

TEST(MachineDrives, WhichBlockDevicesAreDisks)
{
    if (!haveFixture("fat16.img"))
        GTEST_SKIP() << "fixture fat16.img missing";
    FakeSystem fs;
    const struct {
        const char *name;
        std::function<void()> make;
        bool disk;
    } cases[] = {
        {"sda", [&] { fs.AddDisk("sda", 8, 0, "SER-A"); }, true},
        {"nvme0n1", [&] { fs.AddDisk("nvme0n1", 259, 0, "SER-N"); }, true},
        {"loop0 backed by an image", [&] { fs.AddLoop("loop0", 0, fixturePath("fat16.img"), 32768); }, true},
        {"loop1 unused", [&] { fs.AddLoop("loop1", 1, QString(), 0); }, false},
        {"loop2 detached, file still named", [&] { fs.AddLoop("loop2", 2, fixturePath("fat16.img"), 0); }, false},
        {"zram0", [&] { fs.AddVirtualDevice("zram0", 252, 0, 8192); }, false},
        {"ram0", [&] { fs.AddVirtualDevice("ram0", 1, 0, 8192); }, false},
        {"dm-0", [&] { fs.AddVirtualDevice("dm-0", 253, 0, 8192); }, false},
        {"md127", [&] { fs.AddVirtualDevice("md127", 9, 127, 8192); }, false},
        {"sr0 (optical)",
         [&] {
             fs.AddDisk("sr0", 11, 0, "SER-CD");
             fs.Write("sys/block/sr0/device/type", "5\n");
         },
         false},
    };
    std::set<QString> expected;
    for (const auto &c : cases) {
        c.make();
        if (c.disk)
            expected.insert(QString::fromLatin1(c.name).section(u' ', 0, 0));
    }
    fs.Use();
    TDrives d;
    d.GetVolumes();
    EXPECT_EQ(DiskNames(d), expected);
    // The machine's own disks are numbered before the loop devices.
    ASSERT_FALSE(d.PhysicalDrives.empty());
    EXPECT_EQ(QFileInfo(d.PhysicalDrives.back().DeviceNode).fileName(), "loop0");
}

// A loop device is a disk like any other: its partitions are listed from its table, a file
// system on the whole loop is one volume over the whole disk (no gap beside it), and the
// loop's file is part of its identity.
TEST(MachineDrives, LoopDevices)
{
    if (!haveFixture("fat16.img") || !haveFixture("disk.img") || !haveFixture("fat12.img"))
        GTEST_SKIP() << "fixtures missing";
    FakeSystem fs;
    fs.AddLoop("loop0", 0, fixturePath("fat16.img"), 32768);
    fs.Mount("7:0", fs.Path("media/stick"), "vfat", "/dev/loop0");
    fs.AddLoop("loop1", 1, fixturePath("disk.img"), 126976);
    fs.AddPartition("loop1", "loop1p1", 1, 259, 0, 2048, 73728);
    fs.AddPartition("loop1", "loop1p2", 2, 259, 1, 75776, 49152);
    fs.Use();

    TDrives d;
    d.Fill();
    int stickDisk = -1, partitionedDisk = -1;
    for (const TVolumeInfo &disk : d.PhysicalDrives)
        (disk.DeviceNode == fs.Node("loop0") ? stickDisk : partitionedDisk) = disk.PhysicalDriveNumber;
    ASSERT_GE(stickDisk, 0);
    ASSERT_GE(partitionedDisk, 0);
    const QString stick = QString::number(stickDisk), partitioned = QString::number(partitionedDisk);

    const int volume = FindDrive(d, [&](const TDriveInfo &x) { return x.DriveLetter == fs.Node("loop0"); });
    ASSERT_GE(volume, 0);
    EXPECT_EQ(d.List[volume].Drive, stick);
    EXPECT_EQ(d.List[volume].FirstSector, 0);
    EXPECT_EQ(d.List[volume].SectorsCount, 32768);
    EXPECT_EQ(d.List[volume].DriveSystem, dsFAT16);
    EXPECT_TRUE(d.List[volume].Caption.endsWith(fs.Path("media/stick") + u')')) << d.List[volume].Caption.toStdString();
    EXPECT_EQ(FindDrive(d, [&](const TDriveInfo &x) {
                  return x.ReceivedType == rtByUnallocatedSpace && x.Drive == stick;
              }),
              -1)
        << "the whole loop is the volume: no unallocated space";

    const struct {
        Int64 first;
        TDriveSystem system;
    } partitions[] = {{2048, dsFAT32}, {75776, dsNTFS}};
    for (const auto &p : partitions) {
        const int n = FindDrive(d, [&](const TDriveInfo &x) {
            return x.ReceivedType == rtByMBR && x.Drive == partitioned && x.FirstSector == p.first;
        });
        ASSERT_GE(n, 0) << p.first;
        EXPECT_EQ(d.List[n].DriveSystem, p.system) << p.first;
    }
    for (const QString &disk : {stick, partitioned})
        EXPECT_GE(FindDrive(d, [&](const TDriveInfo &x) { return x.Drive == disk && x.DriveType == dkFixedDisk; }), 0);

    // The loop now shows another file of the same size: the drives listed for the first file
    // read nothing rather than the other file's bytes.
    QByteArray buf(512, '\0');
    ASSERT_EQ(ReadSectors(stick, 0, 1, buf.data(), 512, -1), 512);
    CloseDriveHandle();
    fs.AddLoop("loop0", 0, fixturePath("fat12.img"), 32768);
    EXPECT_EQ(ReadSectors(stick, 0, 1, buf.data(), 512, -1), 0);
}

// A folder lies on the file system mounted at the longest mount point that holds its path,
// links resolved; that file system is a listed volume or none.
TEST(MachineDrives, FoldersLieOnTheVolumeMountedAtTheLongestPrefix)
{
    FakeSystem fs;
    fs.AddDisk("sda", 8, 0, "SER-A");
    fs.AddPartition("sda", "sda1", 1, 8, 1, 2048, 40960);
    fs.AddPartition("sda", "sda2", 2, 8, 2, 43008, 40960);
    fs.AddDisk("sdb", 8, 16, "SER-B");
    fs.AddPartition("sdb", "sdb1", 1, 8, 17, 2048, 40960);
    fs.AddVirtualDevice("dm-0", 253, 0, 8192);
    fs.AddVirtualDevice("zram0", 252, 0, 8192);
    fs.Mount("253:0", "/", "ext4", "/dev/mapper/root");
    fs.Mount("8:1", fs.Path("mnt/data"), "ext4", "/dev/sda1");
    fs.Mount("8:2", fs.Path("mnt/data/inner"), "vfat", "/dev/sda2");
    fs.Mount("8:1", fs.Path("srv/shared"), "ext4", "/dev/sda1", "/shared");          // a bind mount
    fs.Mount("0:40", fs.Path("home/tmp"), "tmpfs", "tmpfs");                          // memory
    fs.Mount("0:55", fs.Path("home/btr"), "btrfs", "/dev/sdb1", "/@home");           // a subvolume
    fs.Mount("252:0", fs.Path("mnt/z"), "ext4", "/dev/zram0");                       // no listed volume
    fs.Mount("8:2", fs.Path("mnt/later"), "vfat", "/dev/sda2");
    fs.Mount("0:41", fs.Path("mnt/later"), "tmpfs", "tmpfs");                         // mounted over it
    QDir().mkpath(fs.Path("mnt/data/user/Documents"));
    QDir().mkpath(fs.Path("home"));
    ASSERT_TRUE(QFile::link(fs.Path("mnt/data/user"), fs.Path("home/link")));
    fs.Use();

    TDrives d;
    d.Fill();
    const QString rootPath = fs.Root.mid(1).replace(u'/', u'\\');
    const struct {
        QString folder;
        const char *volume;  // the volume's device, nullptr for none
        QString inVolume;
    } cases[] = {
        {fs.Path("mnt/data/user/Documents"), "sda1", "user\\Documents"},
        {fs.Path("home/link/Documents"), "sda1", "user\\Documents"},
        {fs.Path("mnt/data/inner/Music"), "sda2", "Music"},
        {fs.Path("mnt/data/inner"), "sda2", ""},
        {fs.Path("mnt/data/innerX"), "sda1", "innerX"},
        {fs.Path("srv/shared/Pictures"), "sda1", "shared\\Pictures"},
        {fs.Path("home/btr/user/Docs"), "sdb1", "@home\\user\\Docs"},
        {fs.Path("var/elsewhere"), "dm-0", rootPath + "\\var\\elsewhere"},
        {fs.Path("home/tmp/Docs"), nullptr, ""},
        {fs.Path("mnt/z/x"), nullptr, ""},
        {fs.Path("mnt/later/x"), nullptr, ""},
        {QString(), nullptr, ""},
    };
    for (const auto &c : cases) {
        const TPathOnDrive where = LocatePathOnDrives(d, c.folder);
        if (!c.volume) {
            EXPECT_EQ(where.DriveNumber, -1) << c.folder.toStdString();
            continue;
        }
        ASSERT_GE(where.DriveNumber, 0) << c.folder.toStdString();
        EXPECT_EQ(d.List[where.DriveNumber].DriveLetter, fs.Node(c.volume)) << c.folder.toStdString();
        EXPECT_EQ(where.RelativePath, c.inVolume) << c.folder.toStdString();
    }
}

// A second look at the machine: new disks join, gone ones leave with everything on them, and
// a drive that is still there keeps what its analysis found. A device arriving in place of
// one that went is found too, although the number of drives stays.
TEST(MachineDrives, RefreshAndDeviceArrivalKeepAnalysedDrives)
{
    if (!haveFixture("disk.img") || !haveFixture("fat16.img"))
        GTEST_SKIP() << "fixtures missing";
    InstallEngine();
    FakeSystem fs;
    fs.AddDisk("sda", 8, 0, "SER-A", 126976, fixturePath("disk.img"));
    fs.AddPartition("sda", "sda1", 1, 8, 1, 2048, 73728);
    fs.AddPartition("sda", "sda2", 2, 8, 2, 75776, 49152);
    fs.Use();
    Files.List.clear();
    Drives.Clear();
    int added = 0, deletedEvents = 0;
    Drives.OnAdded = [&](int) { ++added; };
    // Handlers skip the events of a batch (IsUpdating) and act on the one after it.
    Drives.OnDeleted = [&](int) { deletedEvents += Drives.IsUpdating ? 0 : 1; };

    Drives.Fill();
    auto fat32 = [] {
        return FindDrive(Drives, [](const TDriveInfo &x) { return x.ReceivedType == rtByMBR && x.FirstSector == 2048; });
    };
    auto filesOf = [](int drive) {
        return std::count_if(Files.List.begin(), Files.List.end(),
                             [&](const TFile &f) { return f.FileInfo.aDriveNumber == drive; });
    };
    ASSERT_GE(fat32(), 0);
    blnAnalysing = true;
    AnalyseDrive(fat32());
    blnAnalysing = false;
    ASSERT_EQ(Drives.List[fat32()].Analysed, aiFull);
    const auto found = filesOf(fat32());
    ASSERT_GT(found, 0);

    struct Step {
        const char *what;
        std::function<void()> change;
        bool refresh;  // else a device arrived
        std::vector<QString> disks;
    } steps[] = {
        {"a stick arrives", [&] { fs.AddDisk("sdb", 8, 16, "SER-B", 32768, fixturePath("fat16.img")); }, false,
         {"SER-A", "SER-B"}},
        {"the stick is swapped for another",
         [&] {
             QDir(fs.Path("sys/block/sdb")).removeRecursively();
             fs.AddDisk("sdc", 8, 32, "SER-C", 32768, fixturePath("fat16.img"));
         },
         false, {"SER-A", "SER-B", "SER-C"}},
        {"refresh", [] {}, true, {"SER-A", "SER-C"}},
        {"the second stick goes, refresh", [&] { QDir(fs.Path("sys/block/sdc")).removeRecursively(); }, true,
         {"SER-A"}},
    };
    for (const Step &s : steps) {
        s.change();
        added = deletedEvents = 0;
        const int before = Drives.Count();
        if (s.refresh)
            Drives.Refresh();
        else
            Drives.DeviceInserted();
        std::vector<QString> disks;
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.IsPhysical(i))
                disks.push_back(Drives.List[i].Serial);
        EXPECT_EQ(disks, s.disks) << s.what;
        // Each new drive reaches the tree; removals are reported once, after the last.
        if (Drives.Count() > before)
            EXPECT_EQ(added, Drives.Count() - before) << s.what;
        else
            EXPECT_EQ(deletedEvents, Drives.Count() < before ? 1 : 0) << s.what;
        EXPECT_FALSE(Drives.IsUpdating) << s.what;
        ASSERT_GE(fat32(), 0) << s.what;
        EXPECT_EQ(Drives.List[fat32()].Analysed, aiFull) << s.what;
        EXPECT_EQ(filesOf(fat32()), found) << s.what;
        for (const TFile &f : Files.List)
            EXPECT_FALSE(Drives.IsWrongNumber(f.FileInfo.aDriveNumber)) << s.what;
    }

    Drives.OnAdded = nullptr;
    Drives.OnDeleted = nullptr;
    while (Drives.Count() > 0)
        Drives.Delete(Drives.Count() - 1);
    Files.List.clear();
}

}  // namespace
