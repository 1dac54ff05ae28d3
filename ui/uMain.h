#pragma once
// TfMain: the explorer-like main window. Folder tree on the left, file list with the drive
// map in the centre, preview and recovery list on the right, status bar at the bottom.
// It wires itself to the engine's single instances when created and unwires them when
// destroyed, so no engine event ever points at a window that has gone.
#include "engine/e_uFileInfo.h"
#include "engine/e_uFolderTree.h"

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class TMainEvents;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeView;
namespace plendor { class BlockDeviceMonitor; }

class TfMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfMain(QWidget *parent = nullptr);
    ~TfMain() override;

    // Analysis control.
    void Analyse(int FileIndex, bool IsReopen, bool CanSelectNode, bool CanExpandNode, TTreeNode *Node);
    void ChangeAnalysingStatus(int aDriveNumber, bool Status);
    void ChangeRecoveringStatus(bool Status);
    void ChangeSearchingStatus(bool Status);
    bool IsMasterShowing() const { return false; }
    bool IsAnalyseProgressShowing() const;
    void ShowAnalyseProgress(int aDriveNumber);

    // Tree and navigation.
    void OntvFoldersChange(bool CanShowErrorMessage);
    TTreeNode *SelectedNode() const;
    void SelectNode(TTreeNode *Node);
    void ExpandNode(TTreeNode *Node);
    bool IsNodeExpanded(TTreeNode *Node) const;
    void SelectMyComputerNode(int FileNumber);
    void UpdatePathCombo();
    void UpdateNavigationControls();
    void ClearNavigationHistory();

    // Engine events.
    void OnDriveAdded(int aDriveNumber);
    void OnBeforeDriveDeleted(int aDriveNumber);
    void OnShowMounted(int aDriveNumber);

    // Handed-over commands.
    void WMFileCommand();
    void RunCommand(const QString &Command);

    // Device arrival: new drives are looked for once no analysis runs.
    void WMDeviceChange();

    void UpdateLanguage();
    void SetAnalyseProgress(double NewPosition);  // the status bar's progress

    QTreeView *tvFolders = nullptr;
    TFolderTree *FolderModel = nullptr;
    QComboBox *cbPath = nullptr;
    QLabel *lblStatus = nullptr;
    QProgressBar *pgStatus = nullptr;
    TMainEvents *MainEvents = nullptr;  // engine events of the lists
    QWidget *frFileList = nullptr, *frDiskManager = nullptr, *frPreview = nullptr, *frRecoveryList = nullptr;
    QAction *actStopAnalyse = nullptr, *actExit = nullptr, *actNavigateBack = nullptr, *actNavigateForward = nullptr,
            *actNavigateUp = nullptr, *actRefresh = nullptr, *actMountImage = nullptr, *actExpand = nullptr,
            *acttvFoldersReopen = nullptr, *actNavigateDown = nullptr;
    QMenu *pmNavigate = nullptr, *miNavigate = nullptr;
    QTimer *tmrtvFoldersChanged = nullptr;
    bool IsRefreshing = false;

    bool FLoading = true;
    bool FCanAskOnClose = true;
    QPersistentModelIndex SelectedFolder;
    QString AutoplayLetter;
    bool IsFunctionWorking = false;
    bool CanBeTerminated = false;
    bool ShowExisting = true;
    bool ShowDeleted = true;

    // Navigation history (oldest first, at most 10).
    struct TNavigate {
        bool CanSaveToHistory = true;
        int aCurrentNumber = -1;
        std::vector<QPersistentModelIndex> aHistory;
    } Navigate;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateLayout();
    void CreateMenus();
    void WireEngine();
    void UnwireEngine();
    void FirstShow();
    void tmrAutoPlayTimer();
    void RunPendingCommands();
    void tvFoldersExpanded(const QModelIndex &index);
    void tvFoldersCurrentChanged(const QModelIndex &current);
    void actStopAnalyseExecute();
    void actNavigateBackExecute();
    void actNavigateForwardExecute();
    void actNavigateUpExecute();
    void actRefreshExecute();
    void actNavigateDownExecute();
    void NavigateToHistory(int Index);
    void tmrtvFoldersChangedTimer();
    void cbPathActivated(int Index);
    int FRetryTicks = 0;
    bool FNavigateShowing = false;
    void ApplySettings(bool ToForm);
    int WorkDepth() const { return FWorkDepth; }
    void CreateDeviceMonitor();
    void tmrDeviceInsertedTimer();
    void tmrDeviceInserted2Timer();

    QTimer *tmrAutoPlay = nullptr;
    QTimer *tmrAnalyseHint = nullptr;
    QTimer *tmrDeviceInserted = nullptr, *tmrDeviceInserted2 = nullptr;
    plendor::BlockDeviceMonitor *FDeviceMonitor = nullptr;
    bool FDeviceInserting = false;
    QSplitter *FMainSplitter = nullptr;
    QSplitter *FCenterSplitter = nullptr;
    QSplitter *FRightSplitter = nullptr;
    QWidget *pnLeft = nullptr, *pnRight = nullptr;
    bool FFirstShowDone = false;
    bool FExpanding = false;
    bool FCloseAfterWork = false;
    int FWorkDepth = 0;  // analyses running inside this window's handlers
};

// What the main window takes from the program's start-up, which lies above it: the start-up
// code fills these before it creates the window. Unset ones do nothing.
struct TMainWindowHooks {
    // The command the program was started with ("dsk_file ..." or "drive_..."), or empty.
    std::function<QString()> CommandLineArgument;
    // The window has shown for the first time and built its tree (the splash may go).
    std::function<void()> FirstShown;
    // Calls OnCommand (on this thread, owned by Owner) once for every command that a second
    // copy hands over, including those that arrived before the call.
    std::function<void(QObject *Owner, std::function<void()> OnCommand)> WatchCommands;
    // Takes the oldest handed-over command; empty when none waits.
    std::function<QString()> ReadCommand;
    // Number of handed-over commands still waiting.
    std::function<int()> PendingCommands;
    // The window closes: no copy may hand over commands any more.
    std::function<void()> CloseCommandChannel;
};
extern TMainWindowHooks MainWindowHooks;

// The one main window (nullptr before it is created and after it is gone).
extern TfMain *fMain;

// Creates the main form (the first form of start-up).
QMainWindow *CreateMainForm();

// The path element of one node: its caption, a volume's letter with ":", or with
// UseSystemPaths a system folder's real path. IsFileNode is left alone for no node.
QString GetNodePathPart(const TTreeNode *Node, bool &IsFileNode, bool UseSystemPaths);
// Path of a tree node as the address box shows it ("vol\folder\sub"); group nodes end it.
QString GetNodePath(const TTreeNode *Node, bool UseSystemPaths = false);
// The node of a typed path, analysing drives and folders on the way; nullptr when none.
TTreeNode *FindNodeByPath(const QString &Path);
// Selects the node of a typed path; warns when there is none.
void GoToPath(const QString &Path);
// Path of the folder that holds a found file; empty when its parents do not lead to a root.
QString GetFileLocation(const TFile &File);
// The hint of a list item, lines joined with CR LF; empty for a wrong number.
QString GetFileHint(int FileNumber, bool ShowLocation, bool ShowPrognosis, bool AllFilesDeleted);
// The title with the analysis percentage.
void UpdateMainCaption(int Percent);
