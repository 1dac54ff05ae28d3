#pragma once
// TfMain: the explorer-like main window. Folder tree on the left, file list with the drive
// map in the centre, preview and recovery list on the right, status bar at the bottom.
// It wires itself to the engine's single instances when created and unwires them when
// destroyed, so no engine event ever points at a window that has gone.
#include "engine/e_uFileInfo.h"
#include "engine/e_uFindCriteria.h"
#include "engine/e_uFolderTree.h"
#include "ui/uFileListTypes.h"
#include "ui/uMainOpen.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QRect>
#include <QStringList>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class TDrives;
class TMainEvents;
class TfrStatusBar;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
namespace plendor { class BlockDeviceMonitor; }

// What the main window's actions allow at one moment, worked out from one look at the window
// and the engine. CheckActionsEnabled shows it; the commands ask it again before they act,
// because a shortcut can reach an action whose state was set before something changed.
struct TMainActionStates {
    bool Open = false, Reopen = false, tvFoldersReopen = false, StopAnalyse = false, Master = false;
    bool Recovery = false, AddToRecoveryList = false, Properties = false, SaveAnalysisInfo = false;
    bool FindPartitions = false, CreateVirtualPartition = false, CloseVirtualPartition = false;
    bool CreateImage = false, MountImage = false, UnmountImage = false;
    bool HexViewer = false, tvFoldersHexViewer = false;
    bool FoundFileLocation = false, FoundFileLocationOfFolder = false, PreviewFullScreen = false;
    TViewCategory View = vcFiles;
    std::vector<int> Items;    // the list's selected entries, the first selected first
    int DriveInQuestion = -1;  // drives view: the first selected item's drive; else the current drive
};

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
    bool IsMasterShowing() const { return FMasterShowing; }
    bool IsAnalyseProgressShowing() const;
    void ShowAnalyseProgress(int aDriveNumber);
    // The status bar's information for the selection or the running work, and its picture.
    void ChangeHint();
    void UpdateStatusIcon();
    // After an analysis, a recovery or a search: the picture the preview shows goes back into
    // the status bar, or else the selection's icon.
    void ShowPreviewPhotoOrIcon();
    // The preview of the one selected file, as the settings of the moment ask for it.
    void ChangePreview();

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

    // Windows of the other subsystems, opened modally through their slots (uMainOpen).
    TMainOpenSlots OpenSlots;
    void ShowRecoveryMaster(TRecoverySender Sender);
    // The entries a recovery of Sender takes, with the show flags it is filtered by.
    void GetRecoverySelection(TRecoverySender Sender, TSelectedFiles &Selection, bool &RecoveryExisting,
                              bool &RecoveryDeleted);
    void ShowMaster();
    bool ShowPropertiesForm(const TPropertiesInfo &Info);
    bool ShowCreateImageForm(int aDriveNumber);
    int ShowFindPartitionsForm(int aDriveNumber);
    int ShowCreateVirtualPartitionForm(int aDriveNumber);
    void ShowHexViewerForm(const THexViewerInfo &Info);
    void ShowPreviewFullWindow(int FileNumber, bool IsRecoveryListPreview);

    // Device arrival: new drives are looked for once no analysis runs.
    void WMDeviceChange();
    // Device removal: the drives of a device that went leave the list once none of them is
    // analysed any more.
    void WMDeviceRemoved();

    void UpdateLanguage();

    // The drive list from the machine (first show); the drive list's OnBeforeFill handler,
    // which reads the machine's disks and partitions into a list of its own (a look for new
    // drives). The handler needs no window: it stays set while the program runs.
    void FillDrives();
    static void FillDrives(TDrives &aDrives);

    QTreeView *tvFolders = nullptr;
    TFolderTree *FolderModel = nullptr;
    QComboBox *cbPath = nullptr;
    TfrStatusBar *frStatusBar = nullptr;
    TMainEvents *MainEvents = nullptr;  // engine events of the lists
    QWidget *frFileList = nullptr, *frDiskManager = nullptr, *frPreview = nullptr, *frRecoveryList = nullptr;
    // The action list: every menu item and tool-bar button runs one of these.
    QAction *actOpen = nullptr, *actReopen = nullptr, *acttvFoldersReopen = nullptr, *actStopAnalyse = nullptr,
            *actMaster = nullptr, *actRecovery = nullptr, *acttvFoldersRecovery = nullptr,
            *actAddToRecoveryList = nullptr, *actRecoveryFromList = nullptr, *actSaveAnalysisInfo = nullptr,
            *actLoadAnalysisInfo = nullptr, *actFindPartitions = nullptr, *actCreateVirtualPartition = nullptr,
            *actCloseVirtualPartition = nullptr, *actHexViewer = nullptr, *acttvFoldersHexViewer = nullptr,
            *actPreviewFullScreen = nullptr, *actProperties = nullptr, *acttvFoldersProperties = nullptr,
            *actExpand = nullptr, *actExit = nullptr, *actSelectAll = nullptr, *actInvertSelection = nullptr,
            *actFindFile = nullptr, *actFoundFileLocation = nullptr, *actNavigateBack = nullptr,
            *actNavigateForward = nullptr, *actNavigateUp = nullptr, *actNavigateDown = nullptr, *actRefresh = nullptr,
            *actViewThumbnails = nullptr, *actViewLargeIcons = nullptr, *actViewIcons = nullptr, *actViewList = nullptr,
            *actViewDetails = nullptr, *actViewTile = nullptr, *actSortByName = nullptr, *actSortByType = nullptr,
            *actSortBySize = nullptr, *actSortByFreeSize = nullptr, *actSortByFileSystem = nullptr,
            *actSortByPrognosis = nullptr, *actSortByModified = nullptr, *actSortByCreated = nullptr,
            *actSortAscending = nullptr, *actSortDescending = nullptr, *actShowExisting = nullptr,
            *actShowDeleted = nullptr, *actImageBar = nullptr, *actCommunityBar = nullptr, *actWhereBar = nullptr,
            *actDiskManager = nullptr, *actPreview = nullptr, *actRecoveryList = nullptr, *actHelp = nullptr,
            *actFeedback = nullptr, *actCommunity = nullptr, *actWhere = nullptr, *actAbout = nullptr,
            *actCreateImage = nullptr, *actMountImage = nullptr, *actUnmountImage = nullptr, *actSettings = nullptr;
    QMenu *miFile = nullptr, *miEdit = nullptr, *miView = nullptr, *miPanels = nullptr, *miSort = nullptr,
          *miNavigate = nullptr, *miFilter = nullptr, *miLanguage = nullptr, *miService = nullptr, *miHelp = nullptr;
    QMenu *pmFolders = nullptr, *pmView = nullptr, *pmFilter = nullptr, *pmPanels = nullptr, *pmNavigate = nullptr;
    QToolBar *tbStandardButtons = nullptr, *tbImageBar = nullptr, *tbCommunity = nullptr, *tbWhere = nullptr,
             *tbGo = nullptr, *tbView = nullptr, *tbFilter = nullptr, *tbSmall = nullptr;
    QToolButton *imgBack = nullptr, *imgForward = nullptr, *imgUp = nullptr, *imgDown = nullptr;
    // Pictures of the large tool-bar buttons by image index (LoadMenuIcons).
    QList<QIcon> ilMenu;
    bool blnDiskManager = false, blnPreview = false, blnRecoveryList = false;
    bool CanExpand = false;
    bool IsLastKey = false;
    // The entries of the file list's selected items, first selected first; set by the file list.
    std::function<std::vector<int>()> GetListSelection;

    // Availability of the actions for the tree's selection and the engine's state.
    TMainActionStates ActionStates() const;
    void CheckActionsEnabled();
    // Checks the sort action of a file-list column of the category shown.
    void CheckSortActionBySortIndex(int Index);
    // The view action of a file-list view style (nullptr for none).
    QAction *ViewStyleAction(int ViewStyle) const;
    // Captions and hints of the menus and actions from the loaded language.
    void ChangeLanguage();
    // Chooses the colour scheme from the desktop's palette and fills the painters' colour
    // globals (first show).
    void ApplyColorScheme();
    // An analysis, a deep scan, a recovery or a search runs, in the window or in one of its
    // handlers: closing now would stop it.
    bool IsWorkRunning() const;
    void ShowWhereActions(bool Show);
    // Open and Reopen of a folder of the file list.
    void OpenListEntry(int FileNumber, bool IsReopen);
    void SetNavigateGoButton();
    void pmFoldersPopup();
    // The drive map shows only while it is switched on and the list shows drives.
    void CheckDiskManagerVisible();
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
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateLayout();
    // The least size the window may be made: its designed size, no larger than the room the
    // screen it is on has for it in the normal state (maximised or not); a window in the
    // normal state is kept whole on the screen.
    void FitMinimumToScreen();
    // Fits again where the room has changed since the last fit (the manager framed the window
    // anew), on a geometry the manager gave (Geometry) or on edges it set: on a geometry also
    // where the window is larger than the room or the program restored the window.
    void FitWhenFramedAnew(bool Geometry);
    void CreateActions();
    void CreateMenus();
    void LoadMenuIcons();
    QWidget *CreateToolBars(QWidget *Parent);
    void ConnectFileListCommands();
    // The commands that act in the window itself (uMainCommands).
    void ConnectCommands();
    // Find File and the way from a result to its folder (uMainSearch).
    void ConnectSearchCommands();
    void actFindFileExecute();
    void RunFileSearch(const TFindCriteria &Criteria);
    void actFoundFileLocationExecute();
    QString FSearchText;      // the name text of the last search, for the status bar
    int FSearchDepth = 0;     // searches on the stack (a stopped one may still be returning)
    bool FFindWaiting = false;  // Find waits for a stopped search to return
    void WireAnalysisFile();
    void UnwireAnalysisFile();
    void actSaveAnalysisInfoExecute();
    void actLoadAnalysisInfoExecute();
    bool AskToStopBeforeLoading();
    void actCloseVirtualPartitionExecute();
    void actUnmountImageExecute();
    void CloseSelectedDrives(bool Images);
    void actSelectAllExecute();
    void actInvertSelectionExecute();
    // The list's hooks into the window, and the view, sort and filter commands (uMainListHooks).
    void ConnectFileListHooks();
    // The recovery list's hooks into the window and Add to Recovery List (uRecoveryListMain).
    void ConnectRecoveryList();
    // The preview pane's hooks into the window (uMainPreview).
    void ConnectPreview();
    bool FFullWindowShowing = false;
    // The last picture the pane offered the status bar, and its own size.
    QImage FStatusPhoto;
    QSize FStatusPhotoSize;
    void ViewStyleChanged(int ViewStyle);
    void ViewCategoryChanged(TViewCategory Category);
    void FilterChanged();
    // The Language menu and the language switch's hooks of this window (uMainLanguage).
    void CreateLanguageHooks();
    void RemoveLanguageHooks();
    void BuildLanguageMenu();
    void LanguageItemClick(QAction *Item);
    QActionGroup *FLanguageItems = nullptr;
    std::vector<int> FLanguageHooks;
    QWidget *CreateAddressBar(QWidget *Parent);
    void actPreviewExecute();
    void actRecoveryListExecute();
    void actDiskManagerExecute();
    void actBarExecute();
    void SetRightPanels();
    void tmrSetWindowPosTimer();
    void tmrSetFocusOnShowTimer();
    void cbPathEnter();
    void cbPathExit();
    void tvFoldersKeyDown(QKeyEvent *Key);
    void tvFoldersChanging(const QModelIndex &Separator);
    QTimer *tmrSetWindowPos = nullptr;
    QTimer *tmrSetFocusOnShow = nullptr;
    QTimer *tmrShowWhere = nullptr;
    QWidget *clbMain = nullptr;
    bool FPathFocused = false;
    QPersistentModelIndex FPressedSelected;  // the selected node a left button went down on
    void WireEngine();
    void UnwireEngine();
    void FirstShow();
    void tmrAutoPlayTimer();
    void RunPendingCommands();
    // A modal window (a dialog, a question, the wizard) is open: whatever it holds may not be
    // renumbered under it, so handed-over commands and looks for new drives wait.
    bool IsModalWindowOpen() const;
    bool CanRunCommandNow() const;
    void BringToForeground();
    void ReadNextCommand();
    QTimer *tmrCommandWait = nullptr;
    // The commands that open the other subsystems' windows, and help (uMainOpen).
    void ConnectOpenCommands();
    // The settings, about, community and where-are-my-files dialogs and their commands
    // (uMainDialogs).
    void ConnectDialogCommands();
    bool FMasterShowing = false;
    void tvFoldersExpanded(const QModelIndex &index);
    void tvFoldersCurrentChanged(const QModelIndex &current);
    void actStopAnalyseExecute();
    void actMountImageExecute();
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
    void tmrAnalyseHintTimer();
    void CheckAnalyseHintTimer();
    QTimer *tmrDeviceInserted = nullptr, *tmrDeviceInserted2 = nullptr;
    QTimer *tmrDeviceRemoved = nullptr;
    plendor::BlockDeviceMonitor *FDeviceMonitor = nullptr;
    bool FDeviceInserting = false;
    QSplitter *FMainSplitter = nullptr;
    QSplitter *FCenterSplitter = nullptr;
    QSplitter *FRightSplitter = nullptr;
    QWidget *pnLeft = nullptr, *pnRight = nullptr;
    bool FFirstShowDone = false;
    bool FScreenWatched = false;  // the window follows the screen it is moved to
    QRect FFittedRoom;            // the room the least size was last fitted to
    bool FRestoring = false;      // restored by the program: fitted on the manager's answer
    bool FExpanding = false;
    bool FCloseAfterWork = false;
    bool FLoadWaiting = false;  // Load Analysis waits for work on the stack to return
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
    // Starts the program again (after the window closed for a change of the text direction).
    std::function<void()> RestartProgram;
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
