#include "ui/uMain.h"

#include "preview/pane/uPreview.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/uSystemInfo.h"
#include "_shared_units/units/widgets/uHintWindow.h"
#include "_shared_units/units/widgets/uScreenRoom.h"
#include "_shared_units/units/widgets/uSplitter.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDriveEnum.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uDeepAnalyseMessage.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uChangeFirstCluster.h"
#include "ui/uDiskManager.h"
#include "ui/uFolderTreeIcons.h"
#include "ui/uFileList.h"
#include "ui/uFileListThumbnails.h"
#include "ui/uMainEvents.h"
#include "ui/uRecoveryList.h"
#include "ui/uStatusBar.h"
#include "ui/uStatusBarClock.h"
#include "ui/uWindowBounds.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

TfMain *fMain = nullptr;
TMainWindowHooks MainWindowHooks;

namespace {

// The screens' areas for windows, the primary screen first.
QList<QRect> AvailableScreens()
{
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen *s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            screens << s->availableGeometry();
    return screens;
}

}  // namespace

TfMain::TfMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fMain"));
    fMain = this;
    // Before any picture is asked for: the icon theme is settled here.
    InitFileIcons();
    setWindowTitle(ProductCaption());
    FLoading = true;
    FCanAskOnClose = true;
    CreateActions();
    CreateLayout();
    CreateMenus();
    FitMinimumToScreen();
    ConnectFileListCommands();
    ConnectCommands();
    ConnectSearchCommands();
    // Moving the splitters above the drive map and the recovery list keeps their heights.
    connect(FCenterSplitter, &QSplitter::splitterMoved, this, [this] {
        if (frDiskManager && frDiskManager->isVisible())
            DiskManager_Height = frDiskManager->height();
    });
    connect(FRightSplitter, &QSplitter::splitterMoved, this, [this] {
        if (frRecoveryList && frRecoveryList->isVisible() && frPreview && frPreview->isVisible())
            RecoveryList_Height = frRecoveryList->height();
    });
    fAnalyseProgress = new TfAnalyseProgress(this);
    fDeepAnalyseMessage = new TfDeepAnalyseMessage(this);

    tmrAutoPlay = new QTimer(this);
    tmrAutoPlay->setSingleShot(true);
    tmrAutoPlay->setInterval(100);
    connect(tmrAutoPlay, &QTimer::timeout, this, &TfMain::tmrAutoPlayTimer);
    tmrCommandWait = new QTimer(this);
    tmrCommandWait->setObjectName(QStringLiteral("tmrCommandWait"));
    tmrCommandWait->setInterval(100);
    connect(tmrCommandWait, &QTimer::timeout, this, [this] {
        if (CanRunCommandNow())
            RunPendingCommands();
    });
    tmrAnalyseHint = new QTimer(this);
    tmrAnalyseHint->setInterval(400);
    connect(tmrAnalyseHint, &QTimer::timeout, this, &TfMain::tmrAnalyseHintTimer);
    CreateDeviceMonitor();

    tmrtvFoldersChanged = new QTimer(this);
    tmrtvFoldersChanged->setInterval(50);
    connect(tmrtvFoldersChanged, &QTimer::timeout, this, &TfMain::tmrtvFoldersChangedTimer);

    // The window's bounds are kept a moment after the last move or resize.
    tmrSetWindowPos = new QTimer(this);
    tmrSetWindowPos->setSingleShot(true);
    tmrSetWindowPos->setInterval(300);
    connect(tmrSetWindowPos, &QTimer::timeout, this, &TfMain::tmrSetWindowPosTimer);
    tmrSetFocusOnShow = new QTimer(this);
    tmrSetFocusOnShow->setSingleShot(true);
    tmrSetFocusOnShow->setInterval(300);
    connect(tmrSetFocusOnShow, &QTimer::timeout, this, &TfMain::tmrSetFocusOnShowTimer);
    tmrShowWhere = new QTimer(this);
    tmrShowWhere->setSingleShot(true);
    tmrShowWhere->setInterval(1000);
    connect(tmrShowWhere, &QTimer::timeout, this, [this] {
        // Checked the other way and run: the bar ends in the state the user left it.
        actWhereBar->setChecked(!Main_WhereBar);
        actWhereBar->trigger();
    });

    ApplySettings(true);
    ShowWhereActions(false);
    blnAnalysing = blnRecovering = blnSearching = false;
    blnFillingFolders = blnFillingFiles = false;
    IsFunctionWorking = CanBeTerminated = false;
    ShowExisting = ShowDeleted = true;
    WireEngine();
    ConnectRecoveryList();
    ConnectPreview();
    CreateLanguageHooks();
}

TfMain::~TfMain()
{
    RemoveLanguageHooks();
    UnwireEngine();
    // The tool tips' look painted from this window's colour scheme goes with it.
    SetHintWindowStyle(false);
    if (fAnalyseProgress && fAnalyseProgress->parent() == this)
        fAnalyseProgress = nullptr;
    if (fDeepAnalyseMessage && fDeepAnalyseMessage->parent() == this)
        fDeepAnalyseMessage = nullptr;
    if (fMain == this)
        fMain = nullptr;
    FreeFileIcons();
}

void TfMain::CreateLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    outer->addWidget(CreateToolBars(central));
    outer->addWidget(CreateAddressBar(central));
    auto *bvTop = new QFrame(central);
    bvTop->setObjectName(QStringLiteral("bvTop"));
    bvTop->setFrameShape(QFrame::HLine);
    bvTop->setFrameShadow(QFrame::Sunken);
    bvTop->setFixedHeight(1);
    outer->addWidget(bvTop);

    // pnMain: tree | centre (file list over drive map) | right (preview over recovery list).
    FMainSplitter = new QSplitter(Qt::Horizontal, central);
    FMainSplitter->setObjectName(QStringLiteral("pnMain"));
    FMainSplitter->setChildrenCollapsible(false);
    pnLeft = new QWidget(FMainSplitter);
    pnLeft->setObjectName(QStringLiteral("pnLeft"));
    pnLeft->setMinimumWidth(130);
    auto *leftLayout = new QVBoxLayout(pnLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tvFolders = new QTreeView(pnLeft);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setHeaderHidden(true);
    tvFolders->setFrameShape(QFrame::NoFrame);
    tvFolders->setIndentation(19);
    tvFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFolders->setContextMenuPolicy(Qt::CustomContextMenu);
    tvFolders->setMouseTracking(true);
    tvFolders->installEventFilter(this);
    tvFolders->viewport()->installEventFilter(this);
    FolderModel = new TFolderTree(this);
    FolderModel->OnGetIcon = [](int index) { return QVariant(FolderTreeIcon(index)); };
    tvFolders->setModel(FolderModel);
    leftLayout->addWidget(tvFolders);
    connect(tvFolders, &QTreeView::expanded, this, &TfMain::tvFoldersExpanded);
    connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { tvFoldersCurrentChanged(current); });
    connect(FolderModel, &TFolderTree::ExpandRequested, tvFolders, [this](const QModelIndex &i) {
        ExpandNode(FolderModel->NodeOf(i));
    });
    connect(FolderModel, &TFolderTree::SelectRequested, tvFolders,
            [this](const QModelIndex &i) { SelectNode(FolderModel->NodeOf(i)); });

    FCenterSplitter = new TSplitter(Qt::Vertical, FMainSplitter);
    FCenterSplitter->setObjectName(QStringLiteral("pnCenter"));
    FCenterSplitter->setHandleWidth(3);
    frFileList = new TfrFileList(FCenterSplitter);
    frDiskManager = new TfrDiskManager(FCenterSplitter);
    frDiskManager->setMinimumHeight(56);
    frDiskManager->hide();

    pnRight = new QWidget(FMainSplitter);
    pnRight->setObjectName(QStringLiteral("pnRight"));
    pnRight->setMinimumWidth(130);
    auto *rightLayout = new QVBoxLayout(pnRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    FRightSplitter = new QSplitter(Qt::Vertical, pnRight);
    FRightSplitter->setObjectName(QStringLiteral("pnRightFrames"));
    frPreview = new TfrPreview(FRightSplitter);
    // The pane keeps the splitter's least height rather than that of its tallest kind of
    // preview, so that the window fits a small screen; a preview shown in less room is cut
    // until the user makes the pane taller.
    frPreview->setMinimumHeight(150);
    frRecoveryList = new TfrRecoveryList(FRightSplitter);
    rightLayout->addWidget(FRightSplitter);
    FMainSplitter->setStretchFactor(1, 1);
    FMainSplitter->setSizes({220, 500, 216});
    outer->addWidget(FMainSplitter, 1);
    setCentralWidget(central);

    frStatusBar = new TfrStatusBar(central);
    frStatusBar->SetStopAction(actStopAnalyse);
    outer->addWidget(frStatusBar);
    // The file list's thumbnail run reports to the status bar's panel, whose stop button ends it.
    auto *list = static_cast<TfrFileList *>(frFileList);
    TFileListThumbnails *run = list->Thumbnails();
    run->OnThumbnailStart = [this] { frStatusBar->ThumbnailStart(); };
    run->OnThumbnailStop = [this] { frStatusBar->ThumbnailStop(); };
    run->OnThumbnailProgress = [this](double p) { frStatusBar->ThumbnailProgress(p); };
    frStatusBar->OnThumbnailsAbort = [list] { list->AbortThumbnails(); };
}

void TfMain::WireEngine()
{
    Drives.OnBeforeFill = [](TDrives &aDrives) { FillDrives(aDrives); };
    Drives.OnAdded = [this](int n) { OnDriveAdded(n); };
    Drives.OnBeforeDeleted = [this](int n) { OnBeforeDriveDeleted(n); };
    Drives.OnShowMounted = [this](int n) { OnShowMounted(n); };
    Files.OnGetIsMasterShowing = [this] { return IsMasterShowing(); };
    // A volume whose folders cannot be read: the deep scan the user agreed to starts from its
    // deep-scan folder once the analysis has returned, as a click on that folder starts it.
    OnOfferDeepScan = [this](int aDriveNumber) {
        QTimer::singleShot(0, this, [this, aDriveNumber] {
            Files.AddDeepAnalyseDir(aDriveNumber, true);
            for (size_t i = 0; i < Files.List.size(); ++i) {
                const TFileInfo &f = Files.List[i].FileInfo;
                if (f.aDriveNumber == aDriveNumber && f.FirstCluster == pcDeepScanRoot) {
                    Analyse(int(i), false, true, false, nullptr);
                    break;
                }
            }
        });
    };
    {
        auto *list = static_cast<TfrFileList *>(frFileList);
        list->Host.CanBeTerminated = [this] { return CanBeTerminated; };
        list->Host.actRefresh = [this] { actRefreshExecute(); };
        list->Host.ChangeHint = [this] { ChangeHint(); };
        list->Host.ChangePreview = [this] { ChangePreview(); };
        list->Host.actStopAnalyse = [this] { actStopAnalyseExecute(); };
        list->Host.RefreshFileListKeepSelection = [this, list](int n) {
            if (TTreeNode *node = SelectedNode())
                ShowNodeInFileList(*list, node->Data, n, ShowExisting, ShowDeleted);
        };
        list->Host.GetLibraries = [] {
            // The four library folders (the Desktop is none), with the list's folder image:
            // their own pictures are the tree's.
            std::vector<TShownItem> items;
            for (int i = 1; i < 5; ++i)
                if (const TSystemFolder *sf = Folders.SystemFolders(i); sf->TN && !Files.IsWrongNumber(sf->FileIndex))
                    items.push_back({sf->FileIndex, -1});
            return items;
        };
        MainEvents = new TMainEvents(this);
        MainEvents->Host.FileList = list;
        MainEvents->Host.IsLoading = [this] { return FLoading; };
        MainEvents->Host.IsMasterShowing = [this] { return IsMasterShowing(); };
        MainEvents->Host.RefreshFileListKeepSelection = list->Host.RefreshFileListKeepSelection;
        MainEvents->Host.SelectMyComputerNode = [this](int n) { SelectMyComputerNode(n); };
        MainEvents->Host.ShowNodeSelectedInstead = [this] {
            const QModelIndex current = tvFolders->currentIndex();
            if (!current.isValid() || current == QModelIndex(SelectedFolder))
                return false;
            OntvFoldersChange(false);
            CheckDiskManagerVisible();
            return true;
        };
        MainEvents->Host.actRefresh = [this] { actRefreshExecute(); };
        MainEvents->Host.ShowExisting = [this] { return ShowExisting; };
        MainEvents->Host.ShowDeleted = [this] { return ShowDeleted; };
        MainEvents->Host.IsWorkRunning = [this] { return WorkDepth() > 0; };
        MainEvents->Host.ChangeAnalysingStatus = [this](int d, bool s) {
            // An analysis in the progress window ends as stopped, not as failed.
            if (!s && fAnalyseProgress && fAnalyseProgress->IsRunning())
                fAnalyseProgress->RequestStop();
            ChangeAnalysingStatus(d, s);
        };
        MainEvents->Host.ChangeSearchingStatus = [this](bool s) { ChangeSearchingStatus(s); };
        MainEvents->Host.GetSelectedNode = [this](int &entry, int &drive, Int64 &firstCluster) {
            TTreeNode *node = SelectedNode();
            if (!node || Files.IsWrongNumber(node->Data))
                return false;
            entry = node->Data;
            drive = Files.List[size_t(entry)].FileInfo.aDriveNumber;
            firstCluster = Files.List[size_t(entry)].FileInfo.FirstCluster;
            return true;
        };
        MainEvents->Wire();

        // The drive map and the list select each other's drive; the map re-reads the drives
        // when they change.
        auto *map = static_cast<TfrDiskManager *>(frDiskManager);
        map->Host.GetAction = [this](const QString &name) {
            return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
        };
        map->OnDriveNumberChanged = [list](int n) { list->SelectDrive(n); };
        list->Host.SelectDriveOnMap = [map](QWidget *sender, int n) { map->SelectDrive(sender, n); };
        list->Host.UpdateDriveMap = [map](int n) { map->UpdateDrives(n); };
        MainEvents->Host.UpdateDrives = list->Host.UpdateDriveMap;
    }
    WireAnalysisFile();
    Folders.AssignTreeView(FolderModel);
    Folders.OnBeforeDeleted = [this](int) { UpdateNavigationControls(); };
    Folders.OnBeforeCleared = [this](int, bool) { UpdateNavigationControls(); };
    Folders.OnGetIsAnalyseProgressShowing = [this] { return IsAnalyseProgressShowing(); };
    Folders.OnShowAnalyseProgress = [this](int n) { ShowAnalyseProgress(n); };
    Folders.OnSetBusyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    OnChangeAnalysingStatus = [this](int n, bool status) { ChangeAnalysingStatus(n, status); };
    OnAnalyseProgress = [this](double p) { frStatusBar->SetAnalyseProgress(p); };
    FAT.OnShowChangeFirstClusterForm = ShowChangeFirstClusterForm;
    DriveHooks::DriveIconIndex = [](DriveHooks::TDriveIconKind kind) {
        switch (kind) {
        case DriveHooks::diRemovable: return int(tiRemovable);
        case DriveHooks::diMountedImage: return int(tiMountedDrive);
        case DriveHooks::diDeletedDrive:
        case DriveHooks::diDeletedRemovable: return int(tiDeletedDrive);
        default: return int(tiDrive);
        }
    };
}

void TfMain::UnwireEngine()
{
    if (MainEvents)
        MainEvents->Unwire();
    UnwireAnalysisFile();
    Drives.OnAdded = nullptr;
    Drives.OnBeforeDeleted = nullptr;
    Drives.OnDeleted = nullptr;
    Drives.OnShowMounted = nullptr;
    OnOfferDeepScan = nullptr;
    Files.OnAdded = nullptr;
    Files.OnGetIsMasterShowing = nullptr;
    Folders.OnBeforeDeleted = nullptr;
    Folders.OnBeforeCleared = nullptr;
    Folders.OnGetIsAnalyseProgressShowing = nullptr;
    Folders.OnShowAnalyseProgress = nullptr;
    Folders.OnSetBusyCursor = nullptr;
    Folders.AssignTreeView(nullptr);
    OnChangeAnalysingStatus = nullptr;
    OnAnalyseProgress = nullptr;
    FAT.OnShowChangeFirstClusterForm = nullptr;
    DriveHooks::DriveIconIndex = nullptr;
}

void TfMain::ApplySettings(bool ToForm)
{
    // A switch is checked the other way and then run, so its handler brings the window into
    // the stored state.
    auto toggleTo = [](QAction *a, bool on) {
        a->setChecked(!on);
        a->trigger();
    };
    if (ToForm) {
        setGeometry(FitWindowBounds(Main_Width > 0 && Main_Height > 0
                                        ? QRect(Main_Left, Main_Top, Main_Width, Main_Height)
                                        : QRect(),
                                    AvailableScreens(), minimumSize()));
        if (Main_Maximize)
            setWindowState(windowState() | Qt::WindowMaximized);
        toggleTo(actImageBar, Main_ImageBar);
        toggleTo(actCommunityBar, Main_CommunityBar);
        FMainSplitter->setSizes({Main_TreeWidth > 0 ? Main_TreeWidth : 220, 500,
                                 Main_RightPanelsWidth > 0 ? Main_RightPanelsWidth : 216});
        blnDiskManager = !DiskManager_IsOn;
        toggleTo(actDiskManager, DiskManager_IsOn);
        auto *map = static_cast<TfrDiskManager *>(frDiskManager);
        map->blnLegend = !DiskManager_Legend;
        map->actLegend->trigger();
        blnPreview = !Preview_IsOn;
        toggleTo(actPreview, Preview_IsOn);
        static_cast<TfrRecoveryList *>(frRecoveryList)->ApplySettings(true);
        blnRecoveryList = !RecoveryList_IsOn;
        toggleTo(actRecoveryList, RecoveryList_IsOn);
    } else {
        const QList<int> sizes = FMainSplitter->sizes();
        if (pnLeft->isVisible() && sizes.value(0) > 0)
            Main_TreeWidth = sizes.value(0);
        // A hidden right side keeps the width it had when it was last shown.
        if (pnRight->isVisible() && sizes.value(2) > 0)
            Main_RightPanelsWidth = sizes.value(2);
        Main_ImageBar = actImageBar->isChecked();
        Main_CommunityBar = actCommunityBar->isChecked();
        // The list's style, order and (in the details style) column widths belong to the
        // category it shows: drives or files.
        static_cast<TfrFileList *>(frFileList)->StoreCategorySettings();
        DiskManager_IsOn = blnDiskManager;
        DiskManager_Legend = static_cast<TfrDiskManager *>(frDiskManager)->blnLegend;
        Preview_IsOn = blnPreview;
        RecoveryList_IsOn = blnRecoveryList;
        static_cast<TfrRecoveryList *>(frRecoveryList)->ApplySettings(false);
        if (OpenSlots.HexViewerSettings)
            OpenSlots.HexViewerSettings();
        tmrSetWindowPosTimer();
    }
    ProcessMessages();
}

void TfMain::tmrSetWindowPosTimer()
{
    tmrSetWindowPos->stop();
    Main_Maximize = isMaximized();
    // Only the normal state's bounds are kept, so a maximised window comes back to them.
    if (windowState() == Qt::WindowNoState) {
        Main_Top = geometry().top();
        Main_Left = geometry().left();
        Main_Width = geometry().width();
        Main_Height = geometry().height();
    }
}

void TfMain::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (!isVisible())
        return;
    if (tmrSetWindowPos)
        tmrSetWindowPos->start();
    FitWhenFramedAnew(true);
}

void TfMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (!isVisible())
        return;
    if (tmrSetWindowPos)
        tmrSetWindowPos->start();
    FitWhenFramedAnew(true);
}

void TfMain::tmrSetFocusOnShowTimer()
{
    SetRightPanels();
    CheckDiskManagerVisible();
    if (frFileList)
        frFileList->setFocus();
    // The wizard opens by itself when the user asked for it and no command is waiting.
    if (Master_ShowOnStartup && AutoplayLetter.isEmpty() && !IsMasterShowing() && actMaster->isEnabled()) {
        actMaster->trigger();
    }
}

void TfMain::FitMinimumToScreen()
{
    // Designed for a screen of 800 x 600; a smaller screen, or a larger font setting that
    // scales the window's pixels (QT_FONT_DPI), leaves less room, and the window must still
    // fit whole, status bar included.
    const QSize designed(792, 591);
    const QRect room = ScreenRoom(this);
    FFittedRoom = room;
    setMinimumSize(room.isEmpty() ? designed : designed.boundedTo(room.size()));
    if (isVisible())
        KeepWindowOnScreen(this);
}

void TfMain::FitWhenFramedAnew(bool Geometry)
{
    // The frame a window manager draws is known only once it has framed the window, and then
    // comes with the geometry it gives the window or with the edges it sets on it before or
    // after that (a window shown, or restored from maximised with edges a maximised one has
    // not), however long the manager takes: each is looked at, and a change of the room fits
    // the window again. A window larger than the room (the manager applied a least size that
    // was since lowered) is fitted too; one moved partly off its screen is left where the user
    // put it.
    if (!isVisible())
        return;
    if (FRestoring) {
        // Until the manager gives the restored geometry the window still has the maximised one.
        if (!Geometry)
            return;
        FRestoring = false;
        FitMinimumToScreen();
        return;
    }
    const QRect room = ScreenRoom(this);
    const bool tooLarge = Geometry && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
                          && (width() > room.width() || height() > room.height());
    if (room != FFittedRoom || (tooLarge && !room.isEmpty()))
        FitMinimumToScreen();
}

void TfMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isVisible())
        return;
    // Restored from maximised or full screen: the frame grows edges, and the bounds the window
    // comes back to were kept before the room was known.
    const auto before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    if (!(before & (Qt::WindowMaximized | Qt::WindowFullScreen))
        || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    // Restored by the manager, its frame and geometry may have come already (later ones are
    // looked at as they come). Restored by the program (showNormal), the window keeps its
    // maximised geometry and frame until the manager answers with the restored ones: the
    // window is fitted then.
    if (event->spontaneous())
        FitMinimumToScreen();
    else
        FRestoring = true;
}

void TfMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FitMinimumToScreen();
    if (!FScreenWatched && windowHandle()) {
        FScreenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { FitMinimumToScreen(); });
        WatchWindowFrame(this, [this] { FitWhenFramedAnew(false); });
    }
    if (FFirstShowDone)
        return;
    FFirstShowDone = true;
    FirstShow();
}

void TfMain::FirstShow()
{
    try {
        BuildLanguageMenu();
        ApplyColorScheme();
        ClearNavigationHistory();
        FillSystemInfo(SystemInfo);
        // Every drive reaches the tree through OnDriveAdded; the drive map reads them all once.
        FillDrives();
        static_cast<TfrDiskManager *>(frDiskManager)->UpdateDrives(-1);
        FLoading = false;
        OntvFoldersChange(false);
        const QString argument = MainWindowHooks.CommandLineArgument ? MainWindowHooks.CommandLineArgument() : QString();
        if (!argument.isEmpty()) {
            AutoplayLetter = argument;
            tmrAutoPlay->start();
        }
        if (MainWindowHooks.WatchCommands)
            MainWindowHooks.WatchCommands(this, [this] { WMFileCommand(); });
    } catch (...) {
        FLoading = false;
    }
    tmrSetFocusOnShow->start();
    if (MainWindowHooks.FirstShown)
        MainWindowHooks.FirstShown();
}

void TfMain::FillDrives()
{
    Drives.Fill();
}

void TfMain::FillDrives(TDrives &aDrives)
{
    aDrives.GetVolumes();
    ProcessMessages();
}

void TfMain::UpdateLanguage()
{
    // The top-level group nodes; the drives' and folders' own nodes are renamed by the
    // engine's receivers of the language switch.
    const std::pair<int, QString> groups[] = {{ncMountedPartitions, e_Drives[3]}, {ncFoundPartitions, e_Drives[2]},
                                              {ncPhysicalDrives, e_Drives[1]},    {ncMyComputer, e_General[15]},
                                              {ncLibraries, e_General[10]}};
    for (const auto &[code, caption] : groups)
        if (TTreeNode *node = Folders.GetRootGroupNode(code); node && !caption.isEmpty())
            FolderModel->SetText(node, caption);
}

bool TfMain::IsWorkRunning() const
{
    return blnAnalysing || blnRecovering || blnSearching || FWorkDepth > 0
           || (fAnalyseProgress && fAnalyseProgress->IsRunning());
}

void TfMain::closeEvent(QCloseEvent *event)
{
    if (FCanAskOnClose && !FCloseAfterWork) {
        // Work still running is named, as closing stops it; otherwise the plain question.
        const bool working = IsWorkRunning();
        TMsgRequest q;
        q.Text = working ? e_Message[20] : e_Message[18];
        q.Icon = TMsgIcon::Question;
        q.Buttons = mbOK | mbCancel;
        q.Default = mbOK;
        TClockPause pause;
        if (AskUser(q) != mbOK) {
            event->ignore();
            return;
        }
    }
    // Work running inside one of this window's handlers is stopped first; the window closes
    // when it has returned, so nothing is left running against a closed window.
    if (blnAnalysing)
        ChangeAnalysingStatus(Drives.Current, false);
    ChangeRecoveringStatus(false);
    ChangeSearchingStatus(false);
    if (fAnalyseProgress && fAnalyseProgress->IsRunning())
        fAnalyseProgress->RequestStop();
    if (FWorkDepth > 0 || (fAnalyseProgress && fAnalyseProgress->IsRunning())) {
        FCloseAfterWork = true;
        event->ignore();
        return;
    }
    tmrAutoPlay->stop();
    tmrCommandWait->stop();
    tmrSetWindowPos->stop();
    static_cast<TfrFileList *>(frFileList)->Thumbnails()->CancelThumbnails();
    if (MainWindowHooks.CloseCommandChannel)
        MainWindowHooks.CloseCommandChannel();
    ApplySettings(false);
    if (!SaveSettings())
        ShowError(QStringLiteral("The settings cannot be written to %1.").arg(SettingsFileName()));
    event->accept();
}

// ---- handed-over commands ------------------------------------------------------------------

// A command changes the drive list (a mounted image, an analysis) and with it the numbers of
// drives and files. A modal window may hold such numbers while it is open, and an analysis or
// a recovery holds them while it runs: a command waits in the channel's queue until none of
// them does, and tmrCommandWait looks again every 100 ms meanwhile. A modal window is what
// Qt counts as one (QApplication::activeModalWidget): every dialog, question and wizard shown
// with exec() or as application-modal, whoever built it, without each taking a guard.
// Work that lets events through (ProcessMessages) holds drive numbers too, also after its
// window has gone (a search the user stopped, a mount adding a drive and its node, a drive
// leaving): a command runs only from the event loop itself, never inside such a pump.
bool TfMain::IsModalWindowOpen() const
{
    return IsMasterShowing() || QApplication::activeModalWidget() != nullptr;
}

bool TfMain::CanRunCommandNow() const
{
    return !blnAnalysing && !blnRecovering && FWorkDepth == 0 && PumpDepth() == 0 && !IsModalWindowOpen();
}

void TfMain::BringToForeground()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // A modal window stays in front of the window it blocks.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TfMain::WMFileCommand()
{
    BringToForeground();
    ReadNextCommand();
}

void TfMain::ReadNextCommand()
{
    if (tmrAutoPlay->isActive())
        return;
    if (!CanRunCommandNow()) {
        if (!tmrCommandWait->isActive())
            tmrCommandWait->start();
        return;
    }
    tmrCommandWait->stop();
    AutoplayLetter = MainWindowHooks.ReadCommand ? MainWindowHooks.ReadCommand() : QString();
    if (!AutoplayLetter.isEmpty())
        tmrAutoPlay->start();
}

void TfMain::RunPendingCommands()
{
    if (MainWindowHooks.PendingCommands && MainWindowHooks.PendingCommands() > 0)
        ReadNextCommand();
    else
        tmrCommandWait->stop();
}

void TfMain::tmrAutoPlayTimer()
{
    tmrAutoPlay->stop();
    // A modal window opened, or work started, after the command was taken: it keeps the
    // command and tries again shortly.
    if (!CanRunCommandNow()) {
        tmrAutoPlay->start();
        return;
    }
    const QString command = AutoplayLetter;
    AutoplayLetter.clear();
    RunCommand(command);
    ProcessMessages();
    RunPendingCommands();
}

void TfMain::RunCommand(const QString &Command)
{
    // One line per command on standard error: a record of what other copies handed over.
    qInfo().noquote() << "command:" << Command;
    static const QString diskFile = QStringLiteral("dsk_file ");
    static const QString drive = QStringLiteral("drive_");
    // What names no file is said so, rather than dropped without a word.
    const auto noSuchFile = [](const QString &Path) {
        TClockPause pause;
        ShowError(FormatText(Message[7], {Path}));
    };
    if (Command.left(9).toLower() == diskFile) {
        if (Command.size() > 10) {
            const QString path = Command.mid(9);
            if (QFileInfo(path).isFile())
                Drives.Mount(path);
            else
                noSuchFile(path);
        }
    } else if (!Command.isEmpty() && Command.left(6).toLower() != drive) {
        noSuchFile(Command);
    } else if (Command.left(6).toLower() == drive && !Folders.List.empty() && !IsMasterShowing()) {
        // The drive is named by its identity (device node or image path) or its mount point.
        const QString identity = Command.mid(6);
        const TPathOnDrive mounted = identity.startsWith(u'/') ? LocatePathOnDrives(Drives, identity) : TPathOnDrive{};
        const int mountedDrive = mounted.RelativePath.isEmpty() ? mounted.DriveNumber : -1;
        for (int i = int(Folders.List.size()) - 1; i >= 0; --i) {
            const TFolder f = Folders.List[size_t(i)];
            if (Files.IsWrongNumber(f.Id) || !f.TN)
                continue;
            const TFileInfo &e = Files.List[size_t(f.Id)].FileInfo;
            if (e.FirstCluster != pcDriveRoot || Drives.IsWrongNumber(e.aDriveNumber))
                continue;
            const TDriveInfo &d = Drives.List[size_t(e.aDriveNumber)];
            if (identity.isEmpty() || (d.Drive != identity && d.DriveLetter != identity && e.aDriveNumber != mountedDrive))
                continue;
            SelectNode(f.TN);
            ProcessMessages(true);
            if (SelectedNode() == f.TN)
                Analyse(f.Id, false, false, false, nullptr);
            break;
        }
    }
    ProcessMessages();
}

QMainWindow *CreateMainForm()
{
    return new TfMain;
}
