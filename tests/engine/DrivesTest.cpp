// The drive list: predicates, boot-sector recognition, deleting with renumbering, and
// reading a drive's file system on demand.
#include "DriveTestImages.h"

#include "core/uLanguage.h"
#include "engine/e_uFileSystemHooks.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drivetest;

namespace {

// Builds a bare entry with only its kind, drive and caption set. Every other field keeps the
// TDriveInfo default.
TDriveInfo MakeDrive(int kind, const QString &drive = "0", const QString &caption = {})
{
    TDriveInfo d;
    d.DriveType = kind;
    d.Drive = drive;
    d.Caption = caption;
    return d;
}

// Kinds 0 to 11 are added in order, so entry k has kind k. Each array gives, per kind, the answer
// the predicate of the same name must return.
TEST(DrivePredicates, FollowTheKindTable)
{
    DrivesReset reset;
    for (int k = 0; k <= 11; ++k)
        Drives.Add(MakeDrive(k), false);
    // kind:                       0  1  2  3  4  5  6  7  8  9 10 11
    const int volume[] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    const int found[] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    const int deleted[] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    const int physical[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1};
    const int mounted[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};
    const int really[] = {1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    for (int k = 0; k <= 11; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Drives.IsVolume(k), bool(volume[k]));
        EXPECT_EQ(Drives.IsFound(k), bool(found[k]));
        EXPECT_EQ(Drives.IsDeleted(k), bool(deleted[k]));
        EXPECT_EQ(Drives.IsPhysical(k), bool(physical[k]));
        EXPECT_EQ(Drives.IsMounted(k), bool(mounted[k]));
        EXPECT_EQ(Drives.IsReally(k), bool(really[k]));
        EXPECT_EQ(Drives.IsVirtual(k), k == 10);
        EXPECT_EQ(Drives.IsVMware(k), k == 11);
        EXPECT_EQ(Drives.IsRemovable(k), k == 2);
    }
    // Invalid numbers answer false everywhere except IsLibrary.
    for (int n : {-1, 12, 1000}) {
        EXPECT_FALSE(Drives.IsVolume(n) || Drives.IsFound(n) || Drives.IsPhysical(n) || Drives.IsMounted(n) ||
                     Drives.IsReally(n) || Drives.IsFloppy(n) || Drives.CanBeAnalysed(n) || Drives.HasSubDrives(n));
        EXPECT_TRUE(Drives.IsWrongNumber(n));
    }
    // IsLibrary is static and judges the number alone, not the list, so -3 counts as a library
    // while 0 does not.
    EXPECT_TRUE(TDrives::IsLibrary(-3));
    EXPECT_FALSE(TDrives::IsLibrary(0));

    // Floppy needs kind 0 and the letter A or B; a sub-drive is never "really" a drive.
    Drives.List[0].DriveLetter = "A";
    EXPECT_TRUE(Drives.IsFloppy(0));
    Drives.List[0].DriveLetter = "C";
    EXPECT_FALSE(Drives.IsFloppy(0));
    // Kind 1 is "really" a drive in the table above, but the sub-drive flag alone turns that
    // answer false.
    Drives.List[1].IsSubDrive = true;
    EXPECT_FALSE(Drives.IsReally(1));
    // Only the four analysable systems can be analysed.
    for (int s = dsUnknown; s <= dsVmware; ++s) {
        Drives.List[1].DriveSystem = TDriveSystem(s);
        EXPECT_EQ(Drives.CanBeAnalysed(1), s >= dsFAT12 && s <= dsNTFS) << s;
    }
    EXPECT_EQ(Drives.GetSystemNameBySystem(1, false), "VMware");
}

TEST(BootSector, IsPartitionAndDetectFileSystem)
{
    // The unchanged floppy has 2880 sectors. From these, 1 reserved, 2×9 FAT and 224×32/512 = 14
    // root-directory sectors are taken away, which leaves 2847 data clusters of one sector: FAT12.
    // The 4084/4085 cases put the FAT12/FAT16 boundary exactly there. In the 32-bit case, byte 33
    // = 0x20 gives 8192 sectors, 8192 − 33 = 8159 clusters, so FAT16. Some edits fail IsPartition
    // yet still leave DetectFileSystem reporting FAT12.
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> change;
        bool isPartition;
        TDriveSystem system;
    } cases[] = {
        {"FAT12 floppy: 2847 data clusters", [](QByteArray &) {}, true, dsFAT12},
        {"6 sectors per cluster passes", [](QByteArray &s) { s[13] = 6; }, true, dsFAT12},
        {"3 sectors per cluster fails", [](QByteArray &s) { s[13] = 3; }, false, dsFAT12},
        {"0 sectors per cluster", [](QByteArray &s) { s[13] = 0; }, false, dsUnknown},
        {"1024 bytes per sector", [](QByteArray &s) { s[11] = 0; s[12] = 4; }, true, dsFAT12},
        {"bytes per sector not a multiple of 512", [](QByteArray &s) { s[11] = 0; s[12] = 3; }, false, dsFAT12},
        {"bytes per sector 0", [](QByteArray &s) { s[11] = 0; s[12] = 0; }, false, dsUnknown},
        {"no signature", [](QByteArray &s) { s[511] = 0; }, false, dsFAT12},
        {"4085 data clusters: FAT16",
         [](QByteArray &s) { const int total = 1 + 18 + 14 + 4085; s[19] = char(total & 0xFF); s[20] = char(total >> 8); },
         true, dsFAT16},
        {"4084 data clusters: FAT12",
         [](QByteArray &s) { const int total = 1 + 18 + 14 + 4084; s[19] = char(total & 0xFF); s[20] = char(total >> 8); },
         true, dsFAT12},
        {"32-bit total sectors count too",
         [](QByteArray &s) { s[19] = 0; s[20] = 0; s[33] = 0x20; }, true, dsFAT16},
        {"FAT size 0: FAT32", [](QByteArray &s) { s[22] = 0; s[23] = 0; }, true, dsFAT32},
        {"bytes 14..20 zero: NTFS whatever else",
         [](QByteArray &s) { for (int i = 14; i <= 20; ++i) s[i] = 0; s[22] = 0; }, true, dsNTFS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray s = FloppyBootSector();
        c.change(s);
        EXPECT_EQ(TDrives::IsPartition(s, 0), c.isPartition);
        EXPECT_EQ(TDrives::DetectFileSystem(s, 0), c.system);
        // The same sector further into a buffer; a buffer too short for it is no sector.
        const QByteArray inside = QByteArray(1000, '\0') + s;
        // At offset 1000 the buffer still holds the full 512 bytes, so the answers must match
        // offset 0.
        EXPECT_EQ(TDrives::IsPartition(inside, 1000), c.isPartition);
        EXPECT_EQ(TDrives::DetectFileSystem(inside, 1000), c.system);
        // At offset 1001 only 511 bytes remain, which is too few for a sector.
        EXPECT_FALSE(TDrives::IsPartition(inside, 1001));
        // A negative offset gives dsUnknown whatever the sector holds.
        EXPECT_EQ(TDrives::DetectFileSystem(inside, -1), dsUnknown);
    }
}

// All 256 type bytes are checked. Only the thirteen in the map name a system, and every other byte
// must give dsUnknown.
TEST(BootSector, PartitionTypes)
{
    std::map<int, TDriveSystem> known = {
        {0x01, dsFAT12}, {0x11, dsFAT12}, {0x04, dsFAT16}, {0x06, dsFAT16}, {0x0E, dsFAT16},
        {0x14, dsFAT16}, {0x16, dsFAT16}, {0x1E, dsFAT16}, {0x0B, dsFAT32}, {0x0C, dsFAT32},
        {0x1B, dsFAT32}, {0x1C, dsFAT32}, {0x07, dsNTFS},
    };
    for (int t = 0; t < 256; ++t) {
        const auto it = known.find(t);
        EXPECT_EQ(TDrives::PartitionTypeToSystem(t), it == known.end() ? dsUnknown : it->second) << t;
    }
}

// Entries 2 to 4 and the virtual at 6 share disk 1's Drive value "1", so they go with it. Entry 0
// ("/dev/sdz1") and entry 7 ("2") stay.
TEST(DriveList, DeletingADiskTakesItsDrivesAndRenumbers)
{
    DrivesReset reset;
    Drives.Add(MakeDrive(dkFixedVolume, "/dev/sdz1", "before"), false);  // 0
    Drives.Add(MakeDrive(dkFixedDisk, "1", "disk"), false);              // 1
    for (const char *p : {"p1", "p2", "p3"})
        Drives.Add(MakeDrive(dkFixedVolume, "1", p), false);              // 2..4
    Drives.Add(MakeDrive(dkFixedDisk, "2", "other disk"), false);        // 5
    Drives.Add(MakeDrive(dkVirtual, "1", "virtual"), false);             // 6
    Drives.Add(MakeDrive(dkFixedVolume, "2", "after"), false);           // 7
    // The 7 here is the owning drive number. Five entries are removed before it, so after the
    // deletion it must read 7 − 5 = 2.
    Drives.List[7].NTFSInfo.UnknownFirstClusterFiles = {{42, 7}};

    std::vector<int> deleted, cleared;
    Drives.OnDeleted = [&](int n) { deleted.push_back(n); };
    DriveHooks::ClearDriveFiles = [&](int n) { cleared.push_back(n); };
    // Numbers are reported from the highest down (6, 4, 3, 2, 1). That way each number is still
    // valid when its entry goes, and the file-clearing hook sees the same sequence.
    Drives.Delete(1);
    // The hook is reset so it no longer refers to the local vector once the test ends.
    DriveHooks::ClearDriveFiles = nullptr;

    EXPECT_EQ(deleted, (std::vector<int>{6, 4, 3, 2, 1}));
    EXPECT_EQ(cleared, deleted);
    ASSERT_EQ(Drives.Count(), 3);
    EXPECT_EQ(Drives.List[0].Caption, "before");
    EXPECT_EQ(Drives.List[1].Caption, "other disk");
    EXPECT_EQ(Drives.List[2].Caption, "after");
    EXPECT_EQ(Drives.List[2].NTFSInfo.UnknownFirstClusterFiles[0].aDriveNumber, 2);

    // A partition goes alone.
    Drives.Delete(2);
    EXPECT_EQ(Drives.Count(), 2);
    // With two entries, number 5 is out of range, so the list stays unchanged.
    Drives.Delete(5);  // invalid: nothing
    EXPECT_EQ(Drives.Count(), 2);
}

// Given {3, 5}, deletion runs from the highest number down. Given {5, 3}, it runs in the order
// given: deleting 3 shifts d5 down to 4, so 4 is reported second. Either way d3 and d5 are the
// ones gone. Cancel on the single message keeps every entry.
TEST(DriveList, CloseVirtualsKeepsNumbersRight)
{
    struct Case {
        std::vector<int> numbers;
        TMsgButton answer;
        std::vector<int> deletedOrder;
        std::vector<QString> left;
    } cases[] = {
        {{3, 5}, mbOK, {5, 3}, {"d0", "d1", "d2", "d4"}},
        {{5, 3}, mbOK, {3, 4}, {"d0", "d1", "d2", "d4"}},
        {{3, 5}, mbCancel, {}, {"d0", "d1", "d2", "d3", "d4", "d5"}},
        {{}, mbOK, {}, {"d0", "d1", "d2", "d3", "d4", "d5"}},
    };
    for (const Case &c : cases) {
        // The reset lives inside the loop, so each case starts from an empty list and its hooks
        // are cleared at the end of the iteration.
        DrivesReset reset;
        for (int i = 0; i < 6; ++i)
            Drives.Add(MakeDrive(dkVirtual, "0", QString("d%1").arg(i)), false);
        MessageRecorder messages(c.answer);
        std::vector<int> order;
        Drives.OnBeforeDeleted = [&](int n) { order.push_back(n); };
        Drives.CloseVirtuals(c.numbers);
        EXPECT_EQ(order, c.deletedOrder);
        // One confirmation is asked per call, and none at all when there is nothing to close.
        EXPECT_EQ(messages.Texts.size(), c.numbers.empty() ? 0 : 1);
        std::vector<QString> left;
        for (const auto &d : Drives.List)
            left.push_back(d.Caption);
        EXPECT_EQ(left, c.left);
    }
}

TEST(DriveList, UnmountAndClearFoundBatchTheirDeletions)
{
    DrivesReset reset;
    Drives.Add(MakeDrive(dkFixedVolume, "0"), false);
    Drives.Add(MakeDrive(dkFoundOnFixed, "0"), false);
    Drives.Add(MakeDrive(dkDiskImage, "/tmp/x.img"), false);
    Drives.Add(MakeDrive(dkFoundOnImage, "/tmp/x.img"), false);
    Drives.Add(MakeDrive(dkVMware, "/tmp/y.vmdk"), false);
    TVMwareInfo vm;
    vm.Drive = "/tmp/y.vmdk";
    Drives.VMwares.push_back(vm);
    // The count is set by hand to match the two found entries, 1 and 3, so ClearFound below has a
    // count to bring back to zero.
    Drives.FoundCount = 2;

    std::vector<std::pair<int, bool>> events;  // number, IsUpdating while fired
    Drives.OnDeleted = [&](int n) { events.emplace_back(n, Drives.IsUpdating); };
    MessageRecorder messages(mbOK);
    // Unmounting the image at 2 also removes its found partition at 3, and unmounting entry 4
    // empties the VMware list. Entries 0 and 1 are left. Every deletion but the last is reported
    // while IsUpdating is true.
    Drives.UnmountImages({2, 4});
    // The x.img image takes its found partition along; the VMware entry goes too.
    EXPECT_EQ(Drives.Count(), 2);
    EXPECT_TRUE(Drives.VMwares.empty());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::make_pair(2, false));
    for (size_t i = 0; i + 1 < events.size(); ++i)
        EXPECT_TRUE(events[i].second);

    events.clear();
    // Only entry 1 goes. Its deletion is reported twice: first while IsUpdating is true, then
    // again with it false.
    Drives.ClearFound();
    EXPECT_EQ(Drives.Count(), 1);
    EXPECT_EQ(Drives.FoundCount, 0);
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
}

TEST(DriveList, GetInfoAndGetDriveDataOnAnImage)
{
    DrivesReset reset;
    QTemporaryDir dir;
    // A disk whose partition at sector 100 lost its boot sector; the FAT32-style backup
    // six sectors on still holds one.
    QByteArray disk = MixedBytes(100 * 512, 2);
    // The image is 100 + 6 + 1 + 200 = 307 sectors. The partition starts at sector 100, which is
    // zeros, and its only boot sector is at 106.
    disk += QByteArray(6 * 512, '\0') + FloppyBootSector() + MixedBytes(200 * 512, 4);
    const QString path = dir.filePath("disk.img");
    ASSERT_TRUE(WriteFile(path, disk));
    ASSERT_TRUE(Drives.Mount(path));

    int fatCalls = 0;
    DriveHooks::FATGetDriveInfo = [&](TDriveInfo &d) { ++fatCalls; };
    // The boot sector six sectors in is recognised as FAT12, and the FAT info hook runs once. The
    // new virtual entry takes number 1, after the mounted image at 0.
    const int v = Drives.CreateVirtual(0, 100, 150);
    DriveHooks::FATGetDriveInfo = nullptr;
    ASSERT_EQ(v, 1);
    EXPECT_EQ(Drives.List[v].DriveSystem, dsFAT12);
    EXPECT_EQ(fatCalls, 1);
    EXPECT_EQ(Drives.GetSize(v, false), 150 * 512);

    // Bytes 100..999 of the partition: three sectors read, the slice returned.
    EXPECT_EQ(Drives.GetDriveData(v, 100, 900), disk.mid(100 * 512 + 100, 900));
    // Offset 150 × 512 is the partition's end, so nothing is read from there.
    EXPECT_EQ(Drives.GetDriveData(v, 150 * 512, 10), QByteArray());
    // A range the image cannot fill comes back short, never padded.
    const int tail = Drives.CreateVirtual(0, disk.size() / 512 - 2, 10);
    EXPECT_EQ(Drives.GetDriveData(tail, 512, 4096), disk.right(512));
    // There is no drive 7 to base a virtual partition on, so -1 comes back.
    EXPECT_EQ(Drives.CreateVirtual(7, 0, 1), -1);
}

TEST(DriveList, CaptionsComeFromTheLanguageTexts)
{
    DrivesReset reset;
    // Texts 19, 8 and 12 are swapped for known strings and restored at the end. Only EXPECT checks
    // come in between, so the restore is always reached.
    const QString saved19 = e_Drives[19], saved8 = e_Drives[8], saved12 = e_Drives[12];
    e_Drives.Set(19, "Virtual partition %d");
    e_Drives.Set(8, "Partition");
    e_Drives.Set(12, "VMware image");
    Drives.Add(MakeDrive(dkFoundOnImage), false);
    Drives.Add(MakeDrive(dkPartitionImage), false);
    Drives.Add(MakeDrive(42), false);
    // Entries 0 to 2 exist, so the two virtuals become 3 and 4. The %d in text 19 takes a running
    // count that starts at 0.
    EXPECT_EQ(Drives.CreateVirtual(0, 0, 0), 3);
    EXPECT_EQ(Drives.CreateVirtual(0, 0, 0), 4);
    EXPECT_EQ(Drives.List[3].Caption, "Virtual partition 0");
    EXPECT_EQ(Drives.List[4].Caption, "Virtual partition 1");
    EXPECT_EQ(Drives.GetDriveTypeCaption(0), "Partition");
    EXPECT_EQ(Drives.GetDriveTypeCaption(1), "Partition");
    // The unlisted kind 42 is expected to get text 12. Number 9 is outside the list and gets an
    // empty caption.
    EXPECT_EQ(Drives.GetDriveTypeCaption(2), "VMware image");
    EXPECT_EQ(Drives.GetDriveTypeCaption(9), "");
    Drives.Clear();
    // Clear also resets the virtual counter, so the next virtual caption would start again from 0.
    EXPECT_EQ(Drives.VirtualPartitionsCount, 0);
    e_Drives.Set(19, saved19);
    e_Drives.Set(8, saved8);
    e_Drives.Set(12, saved12);
}

}  // namespace
