// The main window over a machine of its own (a fake sysfs tree, a mount table, device nodes
// that are image files, a home with XDG user folders, no udev daemon): its first show lists
// the disks, partitions, mounted volumes, a loop device and a gap under their groups; the
// user's folders lead to the volumes that hold them; "drive_" hand-overs analyse a volume;
// Refresh on My Computer follows devices that came and went and keeps what was analysed.
#include "tests/support/FakeSystem.h"
#include "tests/support/TestSupport.h"

#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using plendor::test::FakeSystem;
using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::WaitUntil;

constexpr qint64 DiskSectors = 126976 + 16384;  // disk.img and 8 MiB that no partition uses

class MachineDrivesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *f : {"disk.img", "fat16.img", "fat12.img"})
            if (!haveFixture(f))
                GTEST_SKIP() << "fixture " << f << " missing";
        QApplication::setQuitOnLastWindowClosed(false);
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetMessageHandler([](const TMsgRequest &r) { return (r.Buttons & mbOK) ? mbOK : r.Default; });

        // sda: an MBR disk (FAT32 at 2048, NTFS at 75776) with space left at its end.
        fs.AddDisk("sda", 8, 0, "SER-A", DiskSectors);
        {
            QFile from(fixturePath("disk.img")), to(fs.Node("sda"));
            ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite));
            while (!from.atEnd())
                ASSERT_GT(to.write(from.read(1 << 20)), 0);
        }
        fs.AddPartition("sda", "sda1", 1, 8, 1, 2048, 73728, fs.NodeBytes("sda", 2048, 2048));
        fs.AddPartition("sda", "sda2", 2, 8, 2, 75776, 49152, fs.NodeBytes("sda", 75776, 2048));
        // loop0 shows a FAT16 volume image; loop1 is unused; zram and device-mapper are no disks.
        fs.AddLoop("loop0", 0, fixturePath("fat16.img"), 32768);
        fs.AddLoop("loop1", 1, QString(), 0);
        fs.AddVirtualDevice("zram0", 252, 0, 8192);
        fs.AddVirtualDevice("dm-0", 253, 0, 8192);
        fs.Mount("253:0", "/", "ext4", "/dev/mapper/root");
        fs.Mount("7:0", fs.Path("media/stick"), "vfat", "/dev/loop0");
        fs.Mount("8:1", fs.Path("mnt/win"), "vfat", "/dev/sda1");
        fs.Mount("0:40", fs.Path("home/user/Videos"), "tmpfs", "tmpfs");
        fs.Mount("0:22", "/proc", "proc", "proc");

        // Documents through a link into the FAT32 volume, Pictures there directly, Music and
        // the Desktop on the ext4 root, Videos on a memory file system.
        const QString home = fs.Path("home/user");
        for (const char *dir : {"mnt/win/Documents", "mnt/win/Pictures", "home/user/Music", "home/user/Desktop"})
            QDir().mkpath(fs.Path(dir));
        ASSERT_TRUE(QFile::link(fs.Path("mnt/win/Documents"), home + "/Documents"));
        fs.UserDirs(home, {{"DESKTOP", "$HOME/Desktop"},
                           {"DOCUMENTS", "$HOME/Documents"},
                           {"MUSIC", "$HOME/Music"},
                           {"PICTURES", fs.Path("mnt/win/Pictures")},
                           {"VIDEOS", "$HOME/Videos"}});
        fs.Use();

        w = std::make_unique<TfMain>();
        w->show();
        ASSERT_TRUE(WaitUntil([&] { return !w->FLoading; }));
    }

    void TearDown() override
    {
        w.reset();
        SetLanguageFolder(QString());
        SetMessageHandler(nullptr);
        while (Drives.Count() > 0)
            Drives.Delete(Drives.Count() - 1);
        Files.List.clear();
        Folders.List.clear();
    }

    // What a drive is, in words that do not depend on numbering: "volume dev/sda1",
    // "partition 75776", "gap 124928", "disk sda".
    QString Describe(int drive) const
    {
        const TDriveInfo &d = Drives.List[size_t(drive)];
        if (Drives.IsPhysical(drive))
            for (const TVolumeInfo &disk : Drives.PhysicalDrives)
                if (QString::number(disk.PhysicalDriveNumber) == d.Drive)
                    return "disk " + QFileInfo(disk.DeviceNode).fileName();
        switch (d.ReceivedType) {
        case rtBySystem:
        case rtBySystemAndMBR: return "volume " + QDir(fs.Root).relativeFilePath(d.DriveLetter);
        case rtByMBR: return "partition " + QString::number(d.FirstSector);
        case rtByUnallocatedSpace: return "gap " + QString::number(d.FirstSector);
        default: return "other " + d.Caption;
        }
    }

    std::set<std::string> Group(int code) const
    {
        std::set<std::string> out;
        if (TTreeNode *g = Folders.GetRootGroupNode(code))
            for (int i = 0; i < g->Count(); ++i)
                if (!Files.IsWrongNumber(g->Item(i)->Data))
                    out.insert(Describe(Files.List[size_t(g->Item(i)->Data)].FileInfo.aDriveNumber).toStdString());
        return out;
    }

    int DriveOf(const QString &description) const
    {
        for (int i = 0; i < Drives.Count(); ++i)
            if (Describe(i) == description)
                return i;
        return -1;
    }

    bool Idle() const { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }

    FakeSystem fs;
    std::unique_ptr<TfMain> w;
};

TEST_F(MachineDrivesWindowTest, FirstShowListsTheMachineAndMapsTheUserFolders)
{
    EXPECT_EQ(Group(ncMyComputer), (std::set<std::string>{"volume dev/dm-0", "volume dev/loop0", "volume dev/sda1",
                                                      "partition 75776", "gap 124928"}));
    EXPECT_EQ(Group(ncPhysicalDrives), (std::set<std::string>{"disk sda", "disk loop0"}));
    EXPECT_EQ(Folders.GetRootGroupNode(ncFoundPartitions), nullptr);
    EXPECT_EQ(Folders.GetRootGroupNode(ncMountedPartitions), nullptr);

    // A folder leads somewhere (an expand arrow) only on a volume that can be analysed.
    const int win = DriveOf("volume dev/sda1");
    const struct {
        const char *name;
        TSystemFolder *folder;
        int drive;
        bool arrow;
    } folders[] = {
        {"Documents", &Folders.sfMyDocuments, win, true},
        {"Pictures", &Folders.sfMyPictures, win, true},
        {"Music", &Folders.sfMyMusic, DriveOf("volume dev/dm-0"), false},
        {"Desktop", &Folders.sfDesktop, DriveOf("volume dev/dm-0"), false},
        {"Videos", &Folders.sfMyVideo, -1, false},
    };
    for (const auto &f : folders) {
        ASSERT_NE(f.folder->TN, nullptr) << f.name;
        EXPECT_EQ(f.folder->DriveNumber, f.drive) << f.name;
        EXPECT_EQ(f.folder->TN->HasChildren(), f.arrow) << f.name;
    }
    EXPECT_EQ(Drives.Libraries.size(), 4u) << "Videos lies on no listed drive";

    // Libraries lists the four library folders.
    w->SelectNode(Folders.GetRootGroupNode(ncLibraries));
    auto *list = static_cast<TfrFileList *>(w->frFileList);
    EXPECT_TRUE(WaitUntil([&] { return list->Model()->Items().size() == 4; }));

    // Opening Documents analyses the volume that holds it; the node then shows that folder.
    w->tvFolders->expand(w->FolderModel->IndexOf(Folders.sfMyDocuments.TN));
    ASSERT_TRUE(WaitUntil([&] { return Idle() && Drives.List[size_t(win)].Analysed == aiFull; }));
    QStringList files, subFolders;
    Folders.GetFilesInside(Folders.sfMyDocuments.FileIndex, true, true, files, subFolders);
    EXPECT_TRUE(files.contains(QStringLiteral("Quarterly report.txt"))) << files.join(u',').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("old letter.txt"))) << "the deleted file too";
    TTreeNode *root = Folders.GetDriveRootNode(win);
    ASSERT_NE(root, nullptr);
    QStringList top;
    for (int i = 0; i < root->Count(); ++i)
        top << root->Item(i)->Text;
    EXPECT_TRUE(top.contains(QStringLiteral("Pictures"))) << top.join(u',').toStdString();
}

TEST_F(MachineDrivesWindowTest, HandedOverDrivesAreAnalysed)
{
    ASSERT_TRUE(Drives.Mount(fixturePath("fat12.img")));
    const QString image = fixturePath("fat12.img");
    const struct {
        QString command;
        QString drive;  // Describe() of the volume, or the image path
    } cases[] = {
        {"drive_" + fs.Path("media/stick"), "volume dev/loop0"},  // by mount point
        {"drive_" + fs.Node("sda1"), "volume dev/sda1"},          // by device node
        {"drive_" + image, image},                                // a mounted image
    };
    for (const auto &c : cases) {
        w->RunCommand(c.command);
        ASSERT_TRUE(WaitUntil([&] { return Idle(); })) << c.command.toStdString();
        int drive = DriveOf(c.drive);
        for (int i = 0; i < Drives.Count() && drive < 0; ++i)
            if (Drives.List[size_t(i)].Drive == c.drive)
                drive = i;
        ASSERT_GE(drive, 0) << c.command.toStdString();
        EXPECT_EQ(Drives.List[size_t(drive)].Analysed, aiFull) << c.command.toStdString();
        EXPECT_EQ(w->SelectedNode(), Folders.GetDriveRootNode(drive)) << c.command.toStdString();
    }
}

TEST_F(MachineDrivesWindowTest, RefreshOnMyComputerFollowsTheMachine)
{
    // The FAT32 volume is analysed through Documents.
    const int win = DriveOf("volume dev/sda1");
    w->tvFolders->expand(w->FolderModel->IndexOf(Folders.sfMyDocuments.TN));
    ASSERT_TRUE(WaitUntil([&] { return Idle() && Drives.List[size_t(win)].Analysed == aiFull; }));
    const Int64 documents = Files.List[size_t(Folders.sfMyDocuments.FileIndex)].FileInfo.FirstCluster;

    // The stick (listed before the FAT32 volume) goes, another disk comes.
    QDir(fs.Path("sys/block/loop0")).removeRecursively();
    fs.Unmount(fs.Path("media/stick"));
    fs.AddDisk("sdb", 8, 16, "SER-B", 32768, fixturePath("fat16.img"));
    w->SelectNode(Folders.GetRootGroupNode(ncMyComputer));
    w->actRefresh->trigger();
    ASSERT_TRUE(WaitUntil([&] { return Group(ncPhysicalDrives).count("disk sdb") == 1; }));

    EXPECT_EQ(Group(ncPhysicalDrives), (std::set<std::string>{"disk sda", "disk sdb"}));
    EXPECT_EQ(Group(ncMyComputer), (std::set<std::string>{"volume dev/dm-0", "volume dev/sda1", "partition 75776",
                                                      "gap 124928", "gap 0"}));
    const int now = DriveOf("volume dev/sda1");
    ASSERT_GE(now, 0);
    EXPECT_EQ(Drives.List[size_t(now)].Analysed, aiFull) << "the analysis stays";
    ASSERT_NE(Folders.GetDriveRootNode(now), nullptr);
    EXPECT_TRUE(Folders.GetDriveRootNode(now)->HasChildren());
    // Documents follows its volume's new number.
    EXPECT_EQ(Folders.sfMyDocuments.DriveNumber, now);
    const TFileInfo &doc = Files.List[size_t(Folders.sfMyDocuments.FileIndex)].FileInfo;
    EXPECT_EQ(doc.aDriveNumber, now);
    EXPECT_EQ(doc.FirstCluster, documents);
    // No node or entry is left over from the drives that went.
    for (const TFolder &f : Folders.List) {
        ASSERT_FALSE(Files.IsWrongNumber(f.Id));
        if (f.TN)
            EXPECT_EQ(f.TN->Data, f.Id);
    }
    for (const TFile &f : Files.List)
        if (f.FileInfo.aDriveNumber >= 0)
            EXPECT_FALSE(Drives.IsWrongNumber(f.FileInfo.aDriveNumber));
}

}  // namespace
