#include "ui/uMainEvents.h"

#include "_shared_units/units/uPump.h"
#include "core/uSettings.h"
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "engine/ntfs/e_uNTFS.h"
#include "ui/uFileList.h"

#include <QThread>
#include <QTimer>
#include <algorithm>

TMasterHooks MasterHooks;

namespace {

template <class F, class... A> void call(const F &f, A &&...args)
{
    if (f)
        f(std::forward<A>(args)...);
}

}  // namespace

TMainEvents::TMainEvents(QObject *parent) : QObject(parent)
{
    // A list showing a growing carved-type folder is refreshed at most every ten seconds.
    tmrContentAnalyseRefresh = new QTimer(this);
    tmrContentAnalyseRefresh->setSingleShot(true);
    tmrContentAnalyseRefresh->setInterval(10000);
    connect(tmrContentAnalyseRefresh, &QTimer::timeout, this, [this] { call(Host.actRefresh); });
    tmrPendingDeletes = new QTimer(this);
    tmrPendingDeletes->setInterval(50);
    connect(tmrPendingDeletes, &QTimer::timeout, this, &TMainEvents::RunPendingDeletes);
}

TMainEvents::~TMainEvents()
{
    Unwire();
}

void TMainEvents::Wire()
{
    Drives.OnDeleted = [this](int n) { OnDriveDeleted(n); };
    Files.OnAdded = [this](int n) { OnFileAdded(n); };
    Files.OnBeforeCleared = [this](int n) { OnBeforeFilesCleared(n); };
    Files.OnBeforeDeepCleared = [this](int n) { OnBeforeDeepFilesCleared(n); };
    Files.OnAfterCleared = [this](int n) { OnFilesCleared(n); };
    Files.OnRefreshFileList = [this] {
        if (Host.FileList)
            Host.FileList->OnRefreshFileList();
    };
    Drives.OnPartRecDriveCaptionChanged = [](int n, const QString &name) { Folders.PartRecChangeDriveCaption(n, name); };
    SaveAnalysisInfo.OnLoaded = [this](const std::vector<int> &drives) { OnAnalysisLoaded(drives); };
    NTFS.OnGetRecoveryADS = &TMainEvents::GetRecoveryADS;
}

void TMainEvents::Unwire()
{
    Drives.OnDeleted = nullptr;
    Files.OnAdded = nullptr;
    Files.OnBeforeCleared = nullptr;
    Files.OnBeforeDeepCleared = nullptr;
    Files.OnAfterCleared = nullptr;
    Files.OnRefreshFileList = nullptr;
    Drives.OnPartRecDriveCaptionChanged = nullptr;
    SaveAnalysisInfo.OnLoaded = nullptr;
    NTFS.OnGetRecoveryADS = nullptr;
}

void TMainEvents::NotifyMasterDriveAdded(int aDriveNumber)
{
    call(MasterHooks.OnDriveAdded, aDriveNumber);
}

void TMainEvents::NotifyMasterDriveDeleted(int aDriveNumber)
{
    call(MasterHooks.OnDriveDeleted, aDriveNumber);
}

void TMainEvents::OnDriveAdded(int aDriveNumber, int RootEntry)
{
    try {
        const bool wizard = Host.IsMasterShowing && Host.IsMasterShowing();
        const int d = aDriveNumber;
        // A mounted whole-disk image counts as a mounted image, not as a disk. Volumes and the
        // machine's disks leave the tree alone while an analysis runs; found partitions and
        // mounted images do not.
        const bool foundOrMounted = Drives.IsFound(d) || Drives.IsMounted(d);
        if (!foundOrMounted && (Drives.IsVolume(d) || Drives.IsPhysical(d))) {
            if (blnAnalysing || wizard)
                call(Host.RefreshFileListKeepSelection, 0);
            else
                call(Host.SelectMyComputerNode, 0);
        } else if (foundOrMounted) {
            if (wizard)
                call(Host.RefreshFileListKeepSelection, 0);
            else
                call(Host.SelectMyComputerNode, Drives.IsMounted(d) ? RootEntry : 0);
        }
    } catch (...) {
    }
    NotifyMasterDriveAdded(aDriveNumber);
}

void TMainEvents::OnShowMounted(int aDriveNumber)
{
    try {
        for (const TFolder &f : Folders.List) {
            if (!f.TN || !f.TN->Parent() || Files.IsWrongNumber(f.Id) || !Files.IsRootDir(f.Id)
                || Files.List[size_t(f.Id)].FileInfo.aDriveNumber != aDriveNumber)
                continue;
            call(Host.SelectMyComputerNode, f.Id);
            return;
        }
    } catch (...) {
    }
}

void TMainEvents::OnDriveDeleted(int)
{
    try {
        if (Drives.IsUpdating)
            return;
        int entry = -1, drive = -1;
        Int64 firstCluster = 0;
        // The node shown may have gone with its drive: then the address box, the list, the
        // status bar and the commands follow the node the tree selects in its place.
        const bool followed = Host.ShowNodeSelectedInstead && Host.ShowNodeSelectedInstead();
        if (!followed && !(Host.GetSelectedNode && Host.GetSelectedNode(entry, drive, firstCluster)))
            call(Host.SelectMyComputerNode, 0);
        if (!followed && CurrentViewCategory == vcDrives && Host.FileList) {
            const int selected = Host.FileList->GetSelected();
            call(Host.RefreshFileListKeepSelection, selected < 0 ? 0 : selected);
        }
        if (!(Host.IsLoading && Host.IsLoading()))
            call(Host.UpdateDrives, -1);
        // What the status bar and the preview were told may be of the drive gone.
        if (Host.FileList)
            Host.FileList->SettleSelectionAfresh();
    } catch (...) {
    }
}

void TMainEvents::OnFileAdded(int FileNumber)
{
    try {
        if (!Files.IsWrongNumber(FileNumber)) {
            const TFile &f = Files.List[size_t(FileNumber)];
            int entry = -1, drive = -1;
            Int64 firstCluster = 0;
            if (f.FileInfo.aDeepAnalyse && !(Host.IsMasterShowing && Host.IsMasterShowing())
                && CurrentViewCategory == vcFiles && Host.GetSelectedNode
                && Host.GetSelectedNode(entry, drive, firstCluster) && !Files.IsWrongNumber(entry)
                && drive == f.FileInfo.aDriveNumber && firstCluster == f.ParentCluster) {
                if (firstCluster == pcDeepScanRoot) {
                    if (Host.FileList)
                        Host.FileList->AddFileToList(FileNumber, !Host.ShowExisting || Host.ShowExisting(),
                                                     !Host.ShowDeleted || Host.ShowDeleted(), true, -1);
                } else if (!tmrContentAnalyseRefresh->isActive()) {
                    tmrContentAnalyseRefresh->start();
                }
            }
        }
    } catch (...) {
    }
    call(MasterHooks.OnFileAdded, FileNumber);
}

void TMainEvents::OnBeforeFilesCleared(int aDriveNumber)
{
    // The list lets go of every file number before the engine renumbers them, and a search
    // holding numbers stops.
    if (blnSearching)
        call(Host.ChangeSearchingStatus, false);
    if (Host.FileList)
        Host.FileList->BeginFilesChange();
    call(Host.RecoveryClearFiles, aDriveNumber);
}

void TMainEvents::OnBeforeDeepFilesCleared(int aDriveNumber)
{
    if (blnSearching)
        call(Host.ChangeSearchingStatus, false);
    if (Host.FileList)
        Host.FileList->BeginFilesChange();
    call(Host.RecoveryClearDeepFiles, aDriveNumber);
}

void TMainEvents::OnFilesCleared(int aDriveNumber)
{
    // The engine asks for its own refresh right after when the current drive was cleared.
    const bool refreshFollows = aDriveNumber == Drives.Current && Files.OnRefreshFileList != nullptr;
    if (Host.FileList && Host.FileList->EndFilesChange() && !refreshFollows)
        call(Host.RefreshFileListKeepSelection, 0);
    call(MasterHooks.OnFilesCleared, aDriveNumber);
}

void TMainEvents::OnAnalysisLoaded(const std::vector<int> &DriveNumbers)
{
    for (int n : DriveNumbers)
        if (n == Drives.Current)
            call(Host.RefreshFileListKeepSelection, 0);
}

bool TMainEvents::GetRecoveryADS()
{
    return Master_Recovery_ADS;
}

namespace {

// A mounted whole-disk image whose table listed partitions (they sit below its node).
bool HasListedPartitions(int aDiskDrive)
{
    if (Drives.IsWrongNumber(aDiskDrive) || !Drives.IsPhysical(aDiskDrive) || !Drives.IsMounted(aDiskDrive))
        return false;
    for (int d = 0; d < Drives.Count(); ++d)
        if (d != aDiskDrive && Drives.List[size_t(d)].DriveType == dkFoundOnImage
            && Drives.List[size_t(d)].Drive == Drives.List[size_t(aDiskDrive)].Drive)
            return true;
    return false;
}

}  // namespace

void ShowNodeInFileList(TfrFileList &List, int NodeData, int CanSelect, bool ShowExisting, bool ShowDeleted)
{
    switch (NodeData) {
    case ncMyComputer:
    case ncPhysicalDrives:
    case ncFoundPartitions:
    case ncMountedPartitions:
        List.ChangeViewCategory(vcDrives);
        List.Clear();
        List.UpdateDriveGroupHeaders(false);
        List.AddDrivesToList(CanSelect);
        return;
    case ncLibraries:
        List.ChangeViewCategory(vcFiles);
        List.AddLibrariesToList();
        return;
    default:
        // A mounted whole-disk image whose table listed partitions shows them, as a group
        // shows its drives; its own folders (a deep scan's results) are in the tree below it.
        if (!Files.IsWrongNumber(NodeData) && Files.IsRootDir(NodeData)
            && HasListedPartitions(Files.List[size_t(NodeData)].FileInfo.aDriveNumber)) {
            List.ChangeViewCategory(vcSubDrives);
            List.Clear();
            if (List.AddSubDrivesToList(Files.List[size_t(NodeData)].FileInfo.aDriveNumber, CanSelect))
                return;
        }
        List.ChangeViewCategory(vcFiles);
        List.Clear();
        if (!Files.IsWrongNumber(NodeData))
            List.AddFilesToList(NodeData, CanSelect, Files.List[size_t(NodeData)].FileInfo.blnDeleted, ShowExisting,
                                ShowDeleted);
        return;
    }
}

// ---- removing drives --------------------------------------------------------------------

bool TMainEvents::IsAnalysing(const std::vector<int> &DriveNumbers) const
{
    const bool running = blnAnalysing || (Host.IsWorkRunning && Host.IsWorkRunning());
    if (!running || Drives.IsWrongNumber(Drives.Current))
        return false;
    // A disk takes the drives lying on it along, so an analysis of any of them counts.
    const QString currentDisk = Drives.List[size_t(Drives.Current)].Drive;
    return std::any_of(DriveNumbers.begin(), DriveNumbers.end(), [&](int n) {
        return n == Drives.Current || (!Drives.IsWrongNumber(n) && Drives.IsPhysical(n) && Drives.List[size_t(n)].Drive == currentDisk);
    });
}

namespace {

// Drives are removed only from the program's own event loop: never from inside a pump of
// running work, nor from a modal window's loop, whose caller may hold drive numbers.
bool CanRemoveDrivesNow()
{
    return PumpDepth() == 0 && QThread::currentThread()->loopLevel() <= 1;
}

}  // namespace

void TMainEvents::DeleteDrivesWhenIdle(const std::vector<int> &DriveNumbers, std::function<void()> DeleteOp)
{
    if (!DeleteOp)
        return;
    // Any running analysis holds a drive number that a removal would move: the removal
    // waits for it, and stops it first when it reads one of the drives that go.
    const bool running = blnAnalysing || (Host.IsWorkRunning && Host.IsWorkRunning());
    if (!running && FPendingDeletes.empty() && CanRemoveDrivesNow()) {
        DeleteOp();
        return;
    }
    if (blnAnalysing && IsAnalysing(DriveNumbers))
        call(Host.ChangeAnalysingStatus, Drives.Current, false);
    FPendingDeletes.push_back(std::move(DeleteOp));
    tmrPendingDeletes->start();
}

void TMainEvents::RunPendingDeletes()
{
    // The stopped analysis is still unwinding while it pumps events: wait until it returned.
    if (blnAnalysing || (Host.IsWorkRunning && Host.IsWorkRunning()) || !CanRemoveDrivesNow())
        return;
    tmrPendingDeletes->stop();
    std::vector<std::function<void()>> ops;
    ops.swap(FPendingDeletes);
    for (auto &op : ops)
        op();
}
