#pragma once
// What the main window does when the engine's single instances report a change: drives
// added (which node and item the window then shows), mounted again or removed, files found
// during an analysis or deep scan, found files cleared or loaded, and the questions the
// readers ask. The main window creates one TMainEvents, fills its Host and calls Wire; its
// own drive-added handler builds the drive's node and hands over to OnDriveAdded here.
#include "engine/e_uTypes.h"

#include <QObject>
#include <functional>
#include <vector>

class QTimer;
class TfrFileList;

// Fills the list for a tree node: the drives for a drive group, the libraries, or the
// children of a folder entry (selecting CanSelect when it is listed).
void ShowNodeInFileList(TfrFileList &List, int NodeData, int CanSelect, bool ShowExisting, bool ShowDeleted);

// The recovery wizard's hooks, each called only when set.
struct TMasterHooks {
    std::function<void(int aDriveNumber)> OnDriveAdded;
    std::function<void(int aDriveNumber)> OnDriveDeleted;
    std::function<void(int FileNumber)> OnFileAdded;
    // The found-file list was renumbered after a drive's results were cleared.
    std::function<void(int aDriveNumber)> OnFilesCleared;
};
extern TMasterHooks MasterHooks;

struct TMainEventsHost {
    TfrFileList *FileList = nullptr;
    std::function<bool()> IsLoading;
    std::function<bool()> IsMasterShowing;
    // The selected tree node: its entry, drive and first cluster; false when nothing is selected.
    std::function<bool(int &Entry, int &aDriveNumber, Int64 &FirstCluster)> GetSelectedNode;
    std::function<void(int FileNumber)> RefreshFileListKeepSelection;
    std::function<void(int FileNumber)> SelectMyComputerNode;
    // The tree now selects another node than the window shows (the shown one went with its
    // drive while drives were removed in one go): the window shows that node as a change of
    // the selection would; false when it shows the selected node already.
    std::function<bool()> ShowNodeSelectedInstead;
    std::function<void(int aDriveNumber)> UpdateDrives;  // the drive map re-reads the drives
    std::function<void()> actRefresh;
    std::function<void(int aDriveNumber)> RecoveryClearFiles;
    std::function<void(int aDriveNumber)> RecoveryClearDeepFiles;
    std::function<bool()> ShowExisting, ShowDeleted;
    // An analysis or deep scan is still on the call stack (it may have been told to stop).
    std::function<bool()> IsWorkRunning;
    std::function<void(int aDriveNumber, bool Status)> ChangeAnalysingStatus;
    // Stops a running search (false): it must not go on with numbers that are about to move.
    std::function<void(bool Status)> ChangeSearchingStatus;
};

class TMainEvents : public QObject {
    Q_OBJECT
public:
    explicit TMainEvents(QObject *parent = nullptr);
    ~TMainEvents() override;

    TMainEventsHost Host;

    // Sets and clears the engine events handled here: TDrives::OnDeleted and the caption
    // change, the TFiles events, the analysis loader's OnLoaded and the NTFS reader's
    // question about alternate data streams.
    void Wire();
    void Unwire();

    // After the drive's node was added under its group (RootEntry: its root entry): by the
    // drive's kind, My Computer is selected (a mounted image with its own item selected) or,
    // while an analysis runs or the wizard shows, the list is refilled; then the wizard's hook.
    void OnDriveAdded(int aDriveNumber, int RootEntry);
    // The drive list was asked to mount an image it holds already: My Computer with its item.
    void OnShowMounted(int aDriveNumber);
    void OnDriveDeleted(int aDriveNumber);
    void OnFileAdded(int FileNumber);
    void OnBeforeFilesCleared(int aDriveNumber);
    void OnBeforeDeepFilesCleared(int aDriveNumber);
    void OnFilesCleared(int aDriveNumber);
    void OnAnalysisLoaded(const std::vector<int> &DriveNumbers);
    static bool GetRecoveryADS();

    // The wizard's part of the main window's drive-added and before-deleted handlers.
    static void NotifyMasterDriveAdded(int aDriveNumber);
    static void NotifyMasterDriveDeleted(int aDriveNumber);

    // Removes drives (DeleteOp does it) only when no analysis runs and no running work or
    // modal window is pumping events: an analysis of one of the drives is stopped first, and
    // the removal waits until it has returned (an analysis of another drive is left to end).
    void DeleteDrivesWhenIdle(const std::vector<int> &DriveNumbers, std::function<void()> DeleteOp);
    bool HasPendingDelete() const { return !FPendingDeletes.empty(); }

    QTimer *tmrContentAnalyseRefresh = nullptr;

private:
    bool IsAnalysing(const std::vector<int> &DriveNumbers) const;
    void RunPendingDeletes();
    QTimer *tmrPendingDeletes = nullptr;
    std::vector<std::function<void()>> FPendingDeletes;
};
