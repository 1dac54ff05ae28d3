// Drives coming and going in the running window: a disk plugged in, an image mounted and
// mounted again, a disk unplugged (also while one of its partitions is being analysed). The
// window shows My Computer with the drive in question selected, its list agrees with the
// drive list, and no drive leaves while its analysis still runs.
#include "tests/ui/WindowOnFakeMachine.h"

#include "engine/e_uAnalysisFileSave.h"
#include "engine/fat/e_uFAT.h"
#include "engine/ntfs/e_uNTFS.h"
#include "ui/uAnalyseProgress.h"

#include <functional>

namespace {

using plendor::test::fixturePath;
using plendor::test::WaitUntil;

// Expected selection in the drives list after a step: None means no row is selected (GetSelected
// gives -1), Image means the mounted image's row is selected, and Any leaves the selection
// unchecked.
enum class TSelected { None, Image, Any };

TEST_F(WindowOnFakeMachine, DrivesAddedMountedAndRemovedAreShownInMyComputer)
{
    Open();
    int image = -1;
    // Each step runs its action, then the checks below run against the drive count it should leave
    // and the selection it names.
    const struct {
        const char *What;
        std::function<void()> Do;
        int Drives;
        TSelected Selected;
    } steps[] = {
        {"a disk is plugged in", [&] { ASSERT_TRUE(PlugDisk()); }, 3, TSelected::None},
        {"an image is mounted", [&] { image = Mount(QStringLiteral("fat16.img")); }, 4, TSelected::Image},
        {"the image is mounted again while its own folder shows",
         [&] {
             // Selecting the image's own root first means the check below can only pass if the
             // repeated mount moves the selection back to My Computer; the next assert makes sure
             // the selection really moved away.
             w->SelectNode(Folders.GetDriveRootNode(image));
             ASSERT_NE(w->SelectedNode(), Folders.GetRootGroupNode(ncMyComputer));
             // Cleared so that the repeated mount must produce exactly one message, which names
             // the image's path, while Mount returns the index the image already had.
             messages.clear();
             EXPECT_EQ(Mount(QStringLiteral("fat16.img")), image);
             ASSERT_EQ(messages.size(), 1);  // "already mounted"
             EXPECT_TRUE(messages.front().contains(fixturePath(QStringLiteral("fat16.img"))));
         },
         4, TSelected::Image},
        {"the disk is unplugged while nothing runs", [&] { UnplugDisk(); }, 1, TSelected::Any},
    };
    // Steps run in order and share image: the remount step and every Image check rely on the mount
    // step having set it.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        // Polled rather than checked at once, and asserted, so a count that never arrives stops
        // the test before the view checks.
        ASSERT_TRUE(WaitUntil([&] { return Drives.Count() == step.Drives; }));
        ASSERT_NE(Folders.GetRootGroupNode(ncMyComputer), nullptr);
        EXPECT_EQ(w->SelectedNode(), Folders.GetRootGroupNode(ncMyComputer));
        EXPECT_EQ(CurrentViewCategory, vcDrives);
        // Sorted so that only the set of captions is compared with DriveCaptions, not the list's
        // row order.
        QStringList rows = RowCaptions();
        rows.sort();
        EXPECT_EQ(rows, DriveCaptions());
        if (step.Selected == TSelected::None)
            EXPECT_EQ(List()->GetSelected(), -1);
        if (step.Selected == TSelected::Image)
            EXPECT_EQ(SelectedRowCaption(), Drives.List[size_t(image)].Caption);
    }
}

TEST_F(WindowOnFakeMachine, UnpluggedDiskLeavesOnceTheAnalysisOfItsPartitionReturned)
{
    Open();
    ASSERT_TRUE(PlugDisk());
    const int fat = Partition(dsFAT32);
    ASSERT_GE(fat, 0);
    TTreeNode *root = Folders.GetDriveRootNode(fat);
    ASSERT_NE(root, nullptr);

    // The disk goes as the analysis adds its first file.
    bool unplugged = false, analysingAfterReport = true;
    int drivesAfterReport = -1, deleted = 0, deletedWhileRunning = 0;
    // Fires for every file the analysis adds; the flag makes the unplug happen only on the first
    // one, and the count and analysing state are read right after UnplugDisk returns.
    MasterHooks.OnFileAdded = [&](int) {
        if (unplugged)
            return;
        unplugged = true;
        UnplugDisk();
        drivesAfterReport = Drives.Count();
        analysingAfterReport = blnAnalysing;
    };
    // Counts every deletion, and separately those that happen while the analysis or its progress
    // window still runs; the test expects none of the latter.
    MasterHooks.OnDriveDeleted = [&](int) {
        ++deleted;
        if (blnAnalysing || fAnalyseProgress->IsRunning())
            ++deletedWhileRunning;
    };
    messages.clear();
    // Expanding the partition's root starts its analysis, so the unplug hook fires from inside
    // that run.
    w->tvFolders->expand(w->FolderModel->IndexOf(root));
    // First waits for the analysis and its progress window to finish, then for the unplugged
    // disk's drives to be gone.
    ASSERT_TRUE(WaitUntil([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }));
    ASSERT_TRUE(WaitUntil([&] { return Drives.Count() == 0; }));

    EXPECT_TRUE(unplugged);
    // Still 3 right after the unplug: the drives stay until the analysis has returned.
    EXPECT_EQ(drivesAfterReport, 3) << "a drive left while its analysis ran";
    EXPECT_FALSE(analysingAfterReport) << "the analysis of a drive that went was not stopped";
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(deletedWhileRunning, 0);
    EXPECT_EQ(fAnalyseProgress->LastResult, TAnalyseResult::arCancelled);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Nothing of the disk is left in the tree or the list: only the system folders remain.
    for (const TFolder &f : Folders.List) {
        ASSERT_FALSE(Files.IsWrongNumber(f.Id));
        EXPECT_TRUE(Files.IsLibrary(f.Id)) << Files.List[size_t(f.Id)].FileInfo.strName.toStdString();
    }
    // Every tree node that carries a number must still map to a folder.
    w->FolderModel->ForEach([&](TTreeNode *n) {
        if (n->Data >= 0)
            EXPECT_GE(Folders.FolderOfNode(n), 0) << n->Text.toStdString();
    });
    EXPECT_EQ(w->SelectedNode(), Folders.GetRootGroupNode(ncMyComputer));
    EXPECT_TRUE(RowCaptions().isEmpty());
}

// The engine's questions and reports reach the window while it lives and nothing after.
TEST_F(WindowOnFakeMachine, EngineHooksLiveAndDieWithTheWindow)
{
    Open();
    const struct {
        const char *Hook;
        std::function<bool()> IsSet;
    } hooks[] = {
        {"TDrives.OnAdded", [] { return bool(Drives.OnAdded); }},
        {"TDrives.OnBeforeDeleted", [] { return bool(Drives.OnBeforeDeleted); }},
        {"TDrives.OnDeleted", [] { return bool(Drives.OnDeleted); }},
        {"TDrives.OnShowMounted", [] { return bool(Drives.OnShowMounted); }},
        {"TDrives.OnPartRecDriveCaptionChanged", [] { return bool(Drives.OnPartRecDriveCaptionChanged); }},
        {"TFiles.OnAdded", [] { return bool(Files.OnAdded); }},
        {"TFiles.OnBeforeCleared", [] { return bool(Files.OnBeforeCleared); }},
        {"TFiles.OnBeforeDeepCleared", [] { return bool(Files.OnBeforeDeepCleared); }},
        {"TFiles.OnRefreshFileList", [] { return bool(Files.OnRefreshFileList); }},
        {"TNTFS.OnGetRecoveryADS", [] { return bool(NTFS.OnGetRecoveryADS); }},
        {"TFAT.OnShowChangeFirstClusterForm", [] { return bool(FAT.OnShowChangeFirstClusterForm); }},
        {"TSaveAnalysisInfo.OnLoaded", [] { return bool(SaveAnalysisInfo.OnLoaded); }},
        {"TSaveAnalysisInfo.OnCollapseDriveNode", [] { return bool(SaveAnalysisInfo.OnCollapseDriveNode); }},
        {"TSaveAnalysisInfo.OnFillDriveNodes", [] { return bool(SaveAnalysisInfo.OnFillDriveNodes); }},
        {"TSaveAnalysisInfo.OnAddNil", [] { return bool(SaveAnalysisInfo.OnAddNil); }},
        {"TSaveAnalysisInfo.OnSetDeepAnalyseDirAdded", [] { return bool(SaveAnalysisInfo.OnSetDeepAnalyseDirAdded); }},
        {"OnChangeAnalysingStatus", [] { return bool(OnChangeAnalysingStatus); }},
        {"OnAnalyseProgress", [] { return bool(OnAnalyseProgress); }},
    };
    // Every listed hook must be set while the window exists.
    for (const auto &h : hooks)
        EXPECT_TRUE(h.IsSet()) << h.Hook << " is not set by the window";
    // The NTFS reader's question is answered by the recovery setting.
    for (bool ads : {false, true}) {
        Master_Recovery_ADS = ads;
        EXPECT_EQ(NTFS.OnGetRecoveryADS(), ads);
    }
    // Destroying the window must clear every hook, so the engine cannot call into a window that is
    // gone.
    w.reset();
    for (const auto &h : hooks)
        EXPECT_FALSE(h.IsSet()) << h.Hook << " outlives the window";
}

}  // namespace
