// Which of the main window's actions are available: the rules worked out from one look at the
// window and the engine (ActionStates), and the actions shown and enabled by them.
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"
#include "ui/uMainActionsShared.h"

#include <QAction>

using namespace main_actions;

namespace {

int DriveOf(int n)
{
    return Files.IsWrongNumber(n) ? -1 : Files.List[size_t(n)].FileInfo.aDriveNumber;
}

bool DriveAnalysed(int d)
{
    if (Drives.IsWrongNumber(d))
        return false;
    const TDriveInfo &i = Drives.List[size_t(d)];
    return i.Analysed != aiNone || i.DeepAnalysed != aiNone;
}

// Reopen runs the deep scan of a whole disk or whole-disk image at any time: its node may
// show partitions instead of the placeholder that Open would scan through.
bool CanReopenDrive(int d)
{
    return DriveAnalysed(d) || Drives.IsPhysical(d);
}

bool DriveDeepAnalysed(int d)
{
    return !Drives.IsWrongNumber(d) && Drives.List[size_t(d)].DeepAnalysed != aiNone;
}

}  // namespace

TMainActionStates TfMain::ActionStates() const
{
    TMainActionStates s;
    s.Items = GetListSelection ? GetListSelection() : std::vector<int>{};
    s.View = CurrentViewCategory;
    const auto *list = dynamic_cast<const TfrFileList *>(frFileList);
    const int rows = list ? list->Model()->rowCount() : 0;
    TTreeNode *node = SelectedNode();

    const bool hasItem = !s.Items.empty();
    const int item = hasItem ? s.Items.front() : -1;
    const bool oneItem = s.Items.size() == 1;
    const bool itemValid = hasItem && !Files.IsWrongNumber(item);
    const bool itemFolder = itemValid && Files.List[size_t(item)].FileInfo.blnFolder;
    const int entry = node ? node->Data : -1;
    const bool entryValid = node && !Files.IsWrongNumber(entry);
    const bool groupNode = node && entry < 0;
    const bool drivesView = s.View == vcDrives || s.View == vcSubDrives;
    const bool idle = !blnAnalysing && !blnRecovering;
    // The drives view asks about the drive of its first selected item, every other view about
    // the drive it shows. Without an item a group of drives names none; a disk image listing
    // its partitions names itself, as its folders would.
    s.DriveInQuestion = drivesView ? (itemValid ? DriveOf(item) : entryValid ? DriveOf(entry) : -1) : Drives.Current;
    const int drive = s.DriveInQuestion;
    const bool driveValid = !Drives.IsWrongNumber(drive);

    s.Open = oneItem && itemFolder;
    s.Reopen = !blnAnalysing && oneItem && itemFolder
               && (drivesView ? CanReopenDrive(DriveOf(item))
                              : Files.IsDeepAnalyse(item) && DriveDeepAnalysed(Drives.Current));
    s.tvFoldersReopen = !blnAnalysing && entryValid;
    if (s.tvFoldersReopen && Files.IsRootDir(entry))
        s.tvFoldersReopen = CanReopenDrive(DriveOf(entry));
    else if (s.tvFoldersReopen && Files.IsDeepAnalyse(entry))
        s.tvFoldersReopen = DriveDeepAnalysed(DriveOf(entry));
    s.StopAnalyse = blnAnalysing;
    s.Master = idle;

    if (hasItem) {
        // A group lists drives and libraries, which are recovered from their own folders;
        // search results below a group are found files.
        s.Recovery = !(groupNode && s.View != vcSearchResults);
    } else if (node && entry >= 0) {
        const TSystemFolder *systemFolder = nullptr;
        for (int i = 0; i < 5 && !systemFolder; ++i)
            if (TSystemFolder *f = Folders.SystemFolders(i); f && f->TN == node)
                systemFolder = f;
        if (systemFolder)
            s.Recovery = !Folders.NodeCanBeAnalysed(node);
        else if (entryValid && Files.IsRootDir(entry))
            s.Recovery = rows > 0;  // a drive's root holds something to recover only once listed
        else
            s.Recovery = true;
    }
    s.AddToRecoveryList = s.Recovery && hasItem;
    s.Properties = hasItem ? oneItem : node != nullptr;
    for (int d = 0; d < Drives.Count() && !s.SaveAnalysisInfo; ++d)
        s.SaveAnalysisInfo = DriveAnalysed(d);
    s.FindPartitions = idle && node;
    s.CreateVirtualPartition = idle && node;
    s.CloseVirtualPartition = idle && node && driveValid && Drives.IsVirtual(drive);
    s.CreateImage = idle && node && driveValid && !Drives.IsMounted(drive);
    s.MountImage = idle;
    s.UnmountImage = idle && node && driveValid && Drives.IsMounted(drive);
    if (idle && node)
        s.HexViewer = hasItem ? s.Items.size() <= 1 && itemValid && (Files.IsRootDir(item) || !itemFolder)
                              : entryValid && Files.IsRootDir(entry);
    s.tvFoldersHexViewer = idle && entryValid && Files.IsRootDir(entry);
    s.FoundFileLocation = s.View == vcSearchResults && oneItem;
    s.FoundFileLocationOfFolder = itemFolder;
    s.PreviewFullScreen = s.View == vcFiles && itemValid && !itemFolder;
    return s;
}

void TfMain::CheckActionsEnabled()
{
    // Everything is worked out before anything is shown: a failure leaves every action as it was.
    TMainActionStates s;
    try {
        s = ActionStates();
    } catch (...) {
        return;
    }
    actOpen->setVisible(s.Open);
    actReopen->setVisible(s.Reopen);
    acttvFoldersReopen->setVisible(s.tvFoldersReopen);
    actStopAnalyse->setVisible(s.StopAnalyse);
    actMaster->setEnabled(s.Master);
    actRecovery->setEnabled(s.Recovery);
    acttvFoldersRecovery->setEnabled(s.Recovery);
    actAddToRecoveryList->setVisible(s.AddToRecoveryList);
    actProperties->setEnabled(s.Properties);
    acttvFoldersProperties->setEnabled(s.Properties);
    actSaveAnalysisInfo->setEnabled(s.SaveAnalysisInfo);
    actFindPartitions->setEnabled(s.FindPartitions);
    actCreateVirtualPartition->setEnabled(s.CreateVirtualPartition);
    actCloseVirtualPartition->setVisible(s.CloseVirtualPartition);
    actCreateVirtualPartition->setVisible(!s.CloseVirtualPartition);
    actCreateImage->setEnabled(s.CreateImage);
    actMountImage->setEnabled(s.MountImage);
    actUnmountImage->setEnabled(s.UnmountImage);
    actHexViewer->setEnabled(s.HexViewer);
    acttvFoldersHexViewer->setEnabled(s.tvFoldersHexViewer);
    actFoundFileLocation->setVisible(s.FoundFileLocation);
    if (s.FoundFileLocation)
        SetText(actFoundFileLocation, s.FoundFileLocationOfFolder ? Menu[80] : Menu[81]);
    actPreviewFullScreen->setVisible(s.PreviewFullScreen);
}
