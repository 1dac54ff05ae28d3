// The main window's actions, menus, tool bars and address bar; which actions are available;
// the panels and bars they switch; the address box's focus and the tree's keys and clicks.
#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uRightToLeft.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uDiskManager.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"

#include "preview/pane/uPreview.h"
#include "ui/uStatusBarClock.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

QIcon Icon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

// Language texts carry one "%s" for their argument.
QString Fmt(const QString &text, const QString &arg)
{
    QString r = text;
    const int at = r.indexOf(QLatin1String("%s"));
    return at < 0 ? r : r.replace(at, 2, arg);
}

// A text of a language that lacks it leaves the English default in place.
void SetText(QAction *a, const QString &caption)
{
    if (a && !caption.isEmpty())
        a->setText(caption);
}

void SetHint(QAction *a, const QString &hint)
{
    if (a && !hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
}

void SetTitle(QMenu *m, const QString &caption)
{
    if (m && !caption.isEmpty())
        m->setTitle(caption);
}

bool IsValidFolder(int n)
{
    return !Files.IsWrongNumber(n) && Files.List[size_t(n)].FileInfo.blnFolder;
}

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

QToolBar *MakeBar(const char *name, QWidget *parent, int iconSize)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(iconSize, iconSize));
    return bar;
}

}  // namespace

namespace {

// Fills a menu with actions; nullptr stands for a separator.
void add(QMenu *m, std::initializer_list<QAction *> actions)
{
    for (QAction *a : actions) {
        if (a)
            m->addAction(a);
        else
            m->addSeparator();
    }
}

QMenu *menu(QMenu *m, const char *name)
{
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

}  // namespace

void TfMain::CreateActions()
{
    auto make = [this](QAction *&field, const char *name, const QString &caption, const QKeySequence &key = {}) {
        field = new QAction(caption, this);
        field->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            field->setShortcut(key);
        addAction(field);  // shortcuts work wherever the focus is in the window
    };
    make(actOpen, "actOpen", QStringLiteral("Open"));
    make(actReopen, "actReopen", QStringLiteral("Reopen"));
    make(acttvFoldersReopen, "acttvFoldersReopen", QStringLiteral("Reopen"));
    make(actStopAnalyse, "actStopAnalyse", QStringLiteral("Stop Analysis"));
    make(actMaster, "actMaster", QStringLiteral("Wizard"), QKeySequence(Qt::CTRL | Qt::Key_M));
    make(actRecovery, "actRecovery", QStringLiteral("Recover"), QKeySequence(Qt::CTRL | Qt::Key_R));
    make(acttvFoldersRecovery, "acttvFoldersRecovery", QStringLiteral("Recover"));
    make(actAddToRecoveryList, "actAddToRecoveryList", QStringLiteral("Add to Recovery List"));
    make(actRecoveryFromList, "actRecoveryFromList", QStringLiteral("Recovery from list"),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    make(actSaveAnalysisInfo, "actSaveAnalysisInfo", QStringLiteral("Save Analysis..."));
    make(actLoadAnalysisInfo, "actLoadAnalysisInfo", QStringLiteral("Load Analysis..."));
    make(actFindPartitions, "actFindPartitions", QStringLiteral("Find Partitions..."), QKeySequence(Qt::CTRL | Qt::Key_P));
    make(actCreateVirtualPartition, "actCreateVirtualPartition", QStringLiteral("Create Virtual Partition..."),
         QKeySequence(Qt::CTRL | Qt::Key_N));
    make(actCloseVirtualPartition, "actCloseVirtualPartition", QStringLiteral("Close Virtual Partition"));
    make(actHexViewer, "actHexViewer", QStringLiteral("Hex Viewer"), QKeySequence(Qt::CTRL | Qt::Key_H));
    make(acttvFoldersHexViewer, "acttvFoldersHexViewer", QStringLiteral("Hex Viewer"));
    make(actPreviewFullScreen, "actPreviewFullScreen", QStringLiteral("Full Screen Preview"),
         QKeySequence(Qt::ALT | Qt::Key_Return));
    make(actProperties, "actProperties", QStringLiteral("Properties"));
    make(acttvFoldersProperties, "acttvFoldersProperties", QStringLiteral("Properties"));
    make(actExpand, "actExpand", QStringLiteral("Expand"));
    make(actExit, "actExit", QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_F4));
    make(actSelectAll, "actSelectAll", QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    make(actInvertSelection, "actInvertSelection", QStringLiteral("Invert Selection"));
    make(actFindFile, "actFindFile", QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F));
    make(actFoundFileLocation, "actFoundFileLocation", QStringLiteral("Open Folder"));
    make(actNavigateBack, "actNavigateBack", QStringLiteral("Back"), QKeySequence(Qt::ALT | Qt::Key_Left));
    make(actNavigateForward, "actNavigateForward", QStringLiteral("Forward"), QKeySequence(Qt::ALT | Qt::Key_Right));
    make(actNavigateUp, "actNavigateUp", QStringLiteral("Up"), QKeySequence(Qt::Key_Backspace));
    make(actNavigateDown, "actNavigateDown", QStringLiteral("Last pages"));
    make(actRefresh, "actRefresh", QStringLiteral("Refresh"));
    make(actViewThumbnails, "actViewThumbnails", QStringLiteral("Thumbnails"));
    make(actViewLargeIcons, "actViewLargeIcons", QStringLiteral("Large Icons"));
    make(actViewIcons, "actViewIcons", QStringLiteral("Icons"));
    make(actViewList, "actViewList", QStringLiteral("List"));
    make(actViewDetails, "actViewDetails", QStringLiteral("Details"));
    make(actViewTile, "actViewTile", QStringLiteral("Tiles"));
    make(actSortByName, "actSortByName", QStringLiteral("Name"));
    make(actSortByType, "actSortByType", QStringLiteral("Type"));
    make(actSortBySize, "actSortBySize", QStringLiteral("Size"));
    make(actSortByFreeSize, "actSortByFreeSize", QStringLiteral("Free Space"));
    make(actSortByFileSystem, "actSortByFileSystem", QStringLiteral("File System"));
    make(actSortByPrognosis, "actSortByPrognosis", QStringLiteral("Prognosis"));
    make(actSortByModified, "actSortByModified", QStringLiteral("Modified"));
    make(actSortByCreated, "actSortByCreated", QStringLiteral("Created"));
    make(actSortAscending, "actSortAscending", QStringLiteral("Ascending"));
    make(actSortDescending, "actSortDescending", QStringLiteral("Descending"));
    make(actShowExisting, "actShowExisting", QStringLiteral("Show Existing Files"));
    make(actShowDeleted, "actShowDeleted", QStringLiteral("Show Deleted Files"));
    make(actImageBar, "actImageBar", QStringLiteral("Image Bar"));
    make(actCommunityBar, "actCommunityBar", QStringLiteral("Community Bar"));
    make(actWhereBar, "actWhereBar", QStringLiteral("Where Are My Files?"));
    make(actDiskManager, "actDiskManager", QStringLiteral("Drive Map"));
    make(actPreview, "actPreview", QStringLiteral("Preview"));
    make(actRecoveryList, "actRecoveryList", QStringLiteral("Recovery List"));
    make(actHelp, "actHelp", QStringLiteral("Help"), QKeySequence(Qt::Key_F1));
    make(actFeedback, "actFeedback", QStringLiteral("Send Feedback"));
    make(actCommunity, "actCommunity", QStringLiteral("Community"));
    make(actWhere, "actWhere", QStringLiteral("Where Are My Files?"));
    make(actAbout, "actAbout", QStringLiteral("About Plendor"));
    make(actCreateImage, "actCreateImage", QStringLiteral("Create Image"));
    make(actMountImage, "actMountImage", QStringLiteral("Mount Image"));
    make(actUnmountImage, "actUnmountImage", QStringLiteral("Unmount Image"));
    make(actSettings, "actSettings", QStringLiteral("Settings..."));
    // Alt+Enter also from the keypad.
    actPreviewFullScreen->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});

    // Images of the large tool-bar buttons and of the small ones.
    LoadMenuIcons();
    actStopAnalyse->setIcon(Icon("process-stop", QStyle::SP_BrowserStop));
    actFindFile->setIcon(Icon("edit-find", QStyle::SP_FileDialogContentsView));
    actHelp->setIcon(Icon("help-contents", QStyle::SP_DialogHelpButton));
    actPreview->setIcon(Icon("document-preview", QStyle::SP_FileDialogInfoView));
    actRecoveryList->setIcon(Icon("view-list-details", QStyle::SP_FileDialogListView));
    actDiskManager->setIcon(Icon("drive-harddisk", QStyle::SP_DriveHDIcon));
    actRefresh->setIcon(Icon("view-refresh", QStyle::SP_BrowserReload));
    actViewTile->setIcon(Icon("view-list-icons", QStyle::SP_FileDialogListView));
    actViewDetails->setIcon(Icon("view-list-details", QStyle::SP_FileDialogDetailedView));
    actViewList->setIcon(Icon("view-list-text", QStyle::SP_FileDialogListView));
    actViewIcons->setIcon(Icon("view-list-icons", QStyle::SP_FileDialogContentsView));
    actViewLargeIcons->setIcon(Icon("view-list-icons", QStyle::SP_FileDialogContentsView));
    actViewThumbnails->setIcon(Icon("view-preview", QStyle::SP_FileDialogInfoView));
    actNavigateBack->setIcon(Icon("go-previous", QStyle::SP_ArrowBack));
    actNavigateForward->setIcon(Icon("go-next", QStyle::SP_ArrowForward));
    actNavigateUp->setIcon(Icon("go-up", QStyle::SP_ArrowUp));
    actNavigateDown->setIcon(Icon("go-down", QStyle::SP_ArrowDown));
    actNavigateDown->setToolTip(QStringLiteral("Last pages"));

    // Check items and radio groups.
    auto group = [this](std::initializer_list<QAction *> actions) {
        auto *g = new QActionGroup(this);
        for (QAction *a : actions) {
            a->setCheckable(true);
            g->addAction(a);
        }
    };
    group({actViewThumbnails, actViewLargeIcons, actViewIcons, actViewList, actViewDetails, actViewTile});
    group({actSortByName, actSortByType, actSortBySize, actSortByFreeSize, actSortByFileSystem, actSortByPrognosis,
           actSortByModified, actSortByCreated});
    group({actSortAscending, actSortDescending});
    for (QAction *a : {actShowExisting, actShowDeleted, actImageBar, actCommunityBar, actWhereBar, actDiskManager,
                       actPreview, actRecoveryList})
        a->setCheckable(true);

    // Initial states.
    actSortAscending->setChecked(true);
    actShowExisting->setChecked(true);
    actShowDeleted->setChecked(true);
    for (QAction *a : {actRecovery, acttvFoldersRecovery, actSaveAnalysisInfo, actFindPartitions, actNavigateBack,
                       actNavigateForward, actNavigateUp, actNavigateDown, actUnmountImage})
        a->setEnabled(false);
    for (QAction *a : {actCloseVirtualPartition, actFoundFileLocation, actStopAnalyse})
        a->setVisible(false);

    // Handlers of this window. The commands of the wizards, dialogs and the file list are
    // connected by the parts that bring them; until then these actions do nothing.
    connect(actStopAnalyse, &QAction::triggered, this, &TfMain::actStopAnalyseExecute);
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    connect(actNavigateBack, &QAction::triggered, this, &TfMain::actNavigateBackExecute);
    connect(actNavigateForward, &QAction::triggered, this, &TfMain::actNavigateForwardExecute);
    connect(actNavigateUp, &QAction::triggered, this, &TfMain::actNavigateUpExecute);
    connect(actNavigateDown, &QAction::triggered, this, &TfMain::actNavigateDownExecute);
    connect(actRefresh, &QAction::triggered, this, &TfMain::actRefreshExecute);
    connect(actMountImage, &QAction::triggered, this, &TfMain::actMountImageExecute);
    connect(actOpen, &QAction::triggered, this, [this] {
        const std::vector<int> items = GetListSelection ? GetListSelection() : std::vector<int>{};
        if (!items.empty())
            OpenListEntry(items.front(), false);
    });
    connect(actReopen, &QAction::triggered, this, [this] {
        const std::vector<int> items = GetListSelection ? GetListSelection() : std::vector<int>{};
        if (items.size() == 1)
            OpenListEntry(items.front(), true);
    });
    connect(acttvFoldersReopen, &QAction::triggered, this, [this] {
        TTreeNode *n = SelectedNode();
        if (blnAnalysing || !n || Files.IsWrongNumber(n->Data))
            return;
        Analyse(n->Data, true, false, IsNodeExpanded(n), n);
    });
    connect(actExpand, &QAction::triggered, this, [this] {
        TTreeNode *n = SelectedNode();
        if (!n || !n->HasChildren())
            return;
        if (IsNodeExpanded(n))
            tvFolders->collapse(FolderModel->IndexOf(n));
        else
            tvFolders->expand(FolderModel->IndexOf(n));  // an unread node is analysed first
    });
    connect(actPreview, &QAction::triggered, this, &TfMain::actPreviewExecute);
    connect(actRecoveryList, &QAction::triggered, this, &TfMain::actRecoveryListExecute);
    connect(actDiskManager, &QAction::triggered, this, &TfMain::actDiskManagerExecute);
    for (QAction *a : {actImageBar, actCommunityBar, actWhereBar})
        connect(a, &QAction::triggered, this, &TfMain::actBarExecute);
    ConnectOpenCommands();
    ConnectDialogCommands();

    // The pop-up menus.
    pmFolders = menu(new QMenu(this), "pmFolders");
    add(pmFolders, {actExpand, nullptr, acttvFoldersReopen, actStopAnalyse, acttvFoldersRecovery, nullptr,
                    actFindPartitions, actCreateVirtualPartition, actCloseVirtualPartition, nullptr, actCreateImage,
                    actMountImage, actUnmountImage, nullptr, acttvFoldersHexViewer, nullptr,
                    acttvFoldersProperties});
    pmFolders->setDefaultAction(actExpand);
    pmView = menu(new QMenu(this), "pmView");
    add(pmView, {actViewThumbnails, actViewLargeIcons, actViewIcons, actViewList, actViewDetails, actViewTile});
    pmFilter = menu(new QMenu(this), "pmFilter");
    add(pmFilter, {actShowExisting, actShowDeleted});
    pmPanels = menu(new QMenu(this), "pmPanels");
    add(pmPanels, {actImageBar, actCommunityBar});
    pmNavigate = menu(new QMenu(this), "pmNavigate");
}

void TfMain::LoadMenuIcons()
{
    // ilMenu, by image index: 0 wizard, 1 recover, 2 recover all, 3 create, 4 mount and
    // 5 unmount an image, 6 community, 7 where are my files. Each icon draws its own
    // disabled look, which stands in for the separate list of disabled pictures.
    static const struct {
        const char *Theme;
        QStyle::StandardPixmap Fallback;
    } pictures[] = {
        {"tools-wizard", QStyle::SP_FileDialogContentsView}, {"document-save", QStyle::SP_DialogSaveButton},
        {"document-save-all", QStyle::SP_DialogSaveButton},   {"media-optical-burn", QStyle::SP_DriveCDIcon},
        {"media-mount", QStyle::SP_DialogOpenButton},         {"media-eject", QStyle::SP_MediaStop},
        {"system-users", QStyle::SP_MessageBoxInformation},   {"system-search", QStyle::SP_FileDialogDetailedView},
    };
    ilMenu.clear();
    for (const auto &p : pictures)
        ilMenu.push_back(Icon(p.Theme, p.Fallback));
    const std::pair<QAction *, int> images[] = {{actMaster, 0},      {actRecovery, 1},     {acttvFoldersRecovery, 1},
                                                {actCreateImage, 3}, {actMountImage, 4},   {actUnmountImage, 5},
                                                {actCommunity, 6},   {actWhere, 7}};
    for (const auto &[action, image] : images)
        action->setIcon(ilMenu.value(image));
}

void TfMain::CreateMenus()
{
    miFile = menu(menuBar()->addMenu(QStringLiteral("&File")), "miFile");
    add(miFile, {actOpen, actReopen, actStopAnalyse, nullptr, actMaster, nullptr, actRecovery, actAddToRecoveryList});
    // The item carries its own caption; the action keeps the shorter one of the recovery list.
    auto *miRecoveryFromList = new QAction(QStringLiteral("Recovery from list"), miFile);
    miRecoveryFromList->setObjectName(QStringLiteral("miRecoveryFromList"));
    miRecoveryFromList->setShortcut(actRecoveryFromList->shortcut());
    miRecoveryFromList->setShortcutContext(Qt::WidgetShortcut);  // the action holds the window's shortcut
    connect(miRecoveryFromList, &QAction::triggered, actRecoveryFromList, &QAction::trigger);
    connect(actRecoveryFromList, &QAction::changed, miRecoveryFromList, [this, miRecoveryFromList] {
        miRecoveryFromList->setEnabled(actRecoveryFromList->isEnabled());
        miRecoveryFromList->setVisible(actRecoveryFromList->isVisible());
    });
    miFile->addAction(miRecoveryFromList);
    add(miFile, {nullptr, actSaveAnalysisInfo, actLoadAnalysisInfo, nullptr, actFindPartitions,
                 actCreateVirtualPartition, actCloseVirtualPartition, nullptr, actHexViewer, nullptr,
                 actPreviewFullScreen, actProperties, nullptr, actExit});

    miEdit = menu(menuBar()->addMenu(QStringLiteral("&Edit")), "miEdit");
    add(miEdit, {actSelectAll, actInvertSelection, nullptr, actFindFile, actFoundFileLocation});

    miView = menu(menuBar()->addMenu(QStringLiteral("&View")), "miView");
    miPanels = menu(miView->addMenu(QStringLiteral("Panels")), "miPanels");
    add(miPanels, {actImageBar, actCommunityBar, actWhereBar, nullptr, actDiskManager, actPreview, actRecoveryList});
    miView->addSeparator();
    add(miView, {actViewThumbnails, actViewLargeIcons, actViewIcons, actViewList, actViewDetails, actViewTile, nullptr});
    miSort = menu(miView->addMenu(QStringLiteral("Sort By")), "miSort");
    add(miSort, {actSortByName, actSortByType, actSortBySize, actSortByFreeSize, actSortByFileSystem,
                 actSortByPrognosis, actSortByModified, actSortByCreated, nullptr, actSortAscending,
                 actSortDescending});
    miView->addSeparator();
    miNavigate = menu(miView->addMenu(QStringLiteral("Navigate")), "miNavigate");
    add(miNavigate, {actNavigateBack, actNavigateForward, actNavigateUp, nullptr});
    miFilter = menu(miView->addMenu(QStringLiteral("Filter")), "miFilter");
    add(miFilter, {actShowExisting, actShowDeleted});
    miView->addSeparator();
    miLanguage = menu(miView->addMenu(QStringLiteral("Language")), "miLanguage");
    miView->addAction(actRefresh);

    miService = menu(menuBar()->addMenu(QStringLiteral("&Service")), "miService");
    add(miService, {actCreateImage, actMountImage, actUnmountImage, nullptr, actSettings});
    miHelp = menu(menuBar()->addMenu(QStringLiteral("&Help")), "miHelp");
    add(miHelp, {actHelp, nullptr, actFeedback, actCommunity, actWhere, nullptr, actAbout});

    connect(tvFolders, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex i = tvFolders->indexAt(pos);
        TTreeNode *n = FolderModel->NodeOf(i);
        if (!n || n->Data == ncSeparator)
            return;
        SelectItemUnderMouse(tvFolders, pos);
        if (tvFolders->currentIndex() != i)
            return;
        pmFoldersPopup();
        pmFolders->exec(tvFolders->viewport()->mapToGlobal(pos));
    });
    connect(tvFolders, &QTreeView::collapsed, this, [this] { CanExpand = false; });

}

void TfMain::ConnectFileListCommands()
{
    auto *list = dynamic_cast<TfrFileList *>(frFileList);
    if (!list)
        return;
    GetListSelection = [list] {
        const int first = list->GetSelected();
        std::vector<int> r;
        if (first >= 0)
            r.push_back(first);
        for (int n : list->SelectedFileNumbers())
            if (n != first)
                r.push_back(n);
        return r;
    };
    TFileListHost &h = list->Host;
    if (!h.CheckActionsEnabled)
        h.CheckActionsEnabled = [this] { CheckActionsEnabled(); };
    if (!h.actOpen)
        h.actOpen = [this] { actOpen->trigger(); };
    if (!h.IsUnmountImageEnabled)
        h.IsUnmountImageEnabled = [this] { return actUnmountImage->isEnabled(); };
    if (!h.IsCloseVirtualPartitionVisible)
        h.IsCloseVirtualPartitionVisible = [this] { return actCloseVirtualPartition->isVisible(); };
    if (!h.GetAction)
        h.GetAction = [this](const QString &name) { return findChild<QAction *>(name, Qt::FindDirectChildrenOnly); };
    list->BuildPopupMenus();
    ConnectFileListHooks();
}

QWidget *TfMain::CreateToolBars(QWidget *Parent)
{
    clbMain = new QWidget(Parent);
    clbMain->setObjectName(QStringLiteral("clbMain"));
    clbMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(clbMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmPanels->exec(clbMain->mapToGlobal(pos)); });
    auto *pnPanels = new QHBoxLayout(clbMain);
    pnPanels->setContentsMargins(0, 0, 0, 0);
    pnPanels->setSpacing(0);
    struct TBar {
        QToolBar *&Bar;
        const char *Name;
        int ButtonWidth;
        std::initializer_list<QAction *> Actions;
    };
    const TBar bars[] = {
        {tbStandardButtons, "tbStandardButtons", 65, {actMaster, nullptr, actRecovery}},
        {tbImageBar, "tbImageBar", 83, {actCreateImage, actMountImage, actUnmountImage}},
        {tbCommunity, "tbCommunity", 81, {actCommunity}},
        {tbWhere, "tbWhere", 100, {actWhere}},
    };
    for (const TBar &b : bars) {
        b.Bar = MakeBar(b.Name, clbMain, 32);
        b.Bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (QAction *a : b.Actions) {
            if (!a) {
                b.Bar->addSeparator();
                continue;
            }
            b.Bar->addAction(a);
            if (QWidget *button = b.Bar->widgetForAction(a)) {
                button->setMinimumSize(b.ButtonWidth, 52);
                button->setObjectName(QStringLiteral("tbtn") + a->objectName().mid(3));
            }
        }
        if (b.Bar != tbStandardButtons)
            b.Bar->setContentsMargins(24, 0, 0, 0);
        pnPanels->addWidget(b.Bar);
    }
    pnPanels->addStretch(1);
    // The bars follow their check items; both start hidden until the settings are applied.
    tbImageBar->hide();
    tbCommunity->hide();
    tbWhere->hide();
    return clbMain;
}

QWidget *TfMain::CreateAddressBar(QWidget *Parent)
{
    auto *pnAddressBar = new QWidget(Parent);
    pnAddressBar->setObjectName(QStringLiteral("pnAddressBar"));
    pnAddressBar->setFixedHeight(32);
    auto *address = new QHBoxLayout(pnAddressBar);
    address->setContentsMargins(8, 2, 8, 2);
    address->setSpacing(2);
    // The four navigation pictures: Back, Forward, the last pages arrow and Up.
    auto picture = [pnAddressBar, address](QToolButton *&field, const char *name, QAction *a, int size) {
        field = new QToolButton(pnAddressBar);
        field->setObjectName(QString::fromLatin1(name));
        field->setAutoRaise(true);
        field->setDefaultAction(a);
        field->setIconSize(QSize(size, size));
        address->addWidget(field);
    };
    picture(imgBack, "imgBack", actNavigateBack, 20);
    picture(imgForward, "imgForward", actNavigateForward, 20);
    // The arrow opens the menu as the mouse goes down, not when it comes up.
    imgDown = new QToolButton(pnAddressBar);
    imgDown->setObjectName(QStringLiteral("imgDown"));
    imgDown->setAutoRaise(true);
    imgDown->setArrowType(Qt::DownArrow);
    imgDown->setFixedSize(13, 25);
    imgDown->setToolTip(QStringLiteral("Last pages"));
    imgDown->setEnabled(false);
    connect(imgDown, &QToolButton::pressed, actNavigateDown, &QAction::trigger);
    connect(actNavigateDown, &QAction::changed, imgDown, [this] {
        imgDown->setEnabled(actNavigateDown->isEnabled());
        imgDown->setToolTip(actNavigateDown->toolTip());
    });
    address->addWidget(imgDown);
    picture(imgUp, "imgUp", actNavigateUp, 20);

    cbPath = new QComboBox(pnAddressBar);
    cbPath->setObjectName(QStringLiteral("cbPath"));
    cbPath->setEditable(true);
    cbPath->setInsertPolicy(QComboBox::NoInsert);
    cbPath->setMaxVisibleItems(14);
    cbPath->setMinimumWidth(200);
    cbPath->installEventFilter(this);
    cbPath->lineEdit()->installEventFilter(this);
    connect(cbPath, &QComboBox::activated, this, &TfMain::cbPathActivated);
    connect(cbPath->lineEdit(), &QLineEdit::returnPressed, actRefresh, &QAction::trigger);
    connect(cbPath, &QComboBox::editTextChanged, this, &TfMain::SetNavigateGoButton);
    address->addWidget(cbPath, 1);

    auto small = [pnAddressBar, address](QToolBar *&bar, const char *name) {
        bar = MakeBar(name, pnAddressBar, 16);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        address->addWidget(bar);
    };
    small(tbGo, "tbGo");
    tbGo->addAction(actRefresh);
    small(tbView, "tbView");
    auto *tbtnView = new QToolButton(tbView);
    tbtnView->setObjectName(QStringLiteral("tbtnView"));
    tbtnView->setIcon(actViewTile->icon());
    tbtnView->setMenu(pmView);
    tbtnView->setPopupMode(QToolButton::MenuButtonPopup);  // a click goes to the next style
    tbView->addWidget(tbtnView);
    address->addStretch(0);
    small(tbFilter, "tbFilter");
    auto *tbtnFilter = new QToolButton(tbFilter);
    tbtnFilter->setObjectName(QStringLiteral("tbtnFilter"));
    tbtnFilter->setIcon(Icon("view-filter", QStyle::SP_FileDialogDetailedView));
    tbtnFilter->setToolTip(QStringLiteral("Filter"));
    tbtnFilter->setMenu(pmFilter);
    tbtnFilter->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnFilter->setCheckable(true);  // pressed while a filter is off
    tbFilter->addWidget(tbtnFilter);
    tbFilter->addAction(actDiskManager);
    small(tbSmall, "tbSmall");
    tbSmall->addAction(actPreview);
    tbSmall->addSeparator();
    tbSmall->addAction(actRecoveryList);
    tbSmall->addSeparator();
    tbSmall->addAction(actFindFile);
    tbSmall->addSeparator();
    tbSmall->addAction(actHelp);
    address->setStretchFactor(cbPath, 1);
    SetNavigateGoButton();
    return pnAddressBar;
}

// ---- disk images ---------------------------------------------------------------------------

void TfMain::actMountImageExecute()
{
    // Every kind the drive list mounts: raw dumps of disks and volumes, and the image formats
    // (those it does not unpack are read as raw dumps too).
    static const QStringList raw = {QStringLiteral("*.img"), QStringLiteral("*.dd"), QStringLiteral("*.raw"),
                                    QStringLiteral("*.bin"), QStringLiteral("*.iso")};
    static const QStringList formats = {QStringLiteral("*.dsk"), QStringLiteral("*.hdd"), QStringLiteral("*.vdi"),
                                        QStringLiteral("*.vhd"), QStringLiteral("*.vhdx"), QStringLiteral("*.vmdk")};
    TFileChooseRequest request;
    request.Caption = Main[16];
    request.Multiple = true;
    request.Filters = {{Main[4], raw + formats}, {Main[18], raw}, {Main[5], {QStringLiteral("*")}}};
    // The folder of the last image, while it is there; else the home folder.
    request.Folder = QFileInfo(MountImage_Create).isDir() ? MountImage_Create : QDir::homePath();
    // The chooser and the messages of mounting are the user's time, not the analysis's.
    TClockPause pause;
    const QStringList names = ChooseFilesToOpen(request);
    if (names.isEmpty())
        return;
    MountImage_Create = QFileInfo(names.first()).absolutePath() + u'/';
    for (const QString &n : names)
        Drives.Mount(n);
}

// ---- language ---------------------------------------------------------------------------

void TfMain::ChangeLanguage()
{
    UpdateMainCaption(0);
    if (frPreview)
        static_cast<TfrPreview *>(frPreview)->ChangeLanguage();
    SetText(actSortByName, e_Files[11]);
    SetText(actSortByType, e_Files[12]);
    SetText(actSortBySize, e_Files[13]);
    SetText(actSortByFreeSize, e_Drives[28]);
    SetText(actSortByFileSystem, e_Drives[29]);
    SetText(actSortByPrognosis, e_Files[14]);
    SetText(actSortByModified, e_Files[15]);
    SetText(actSortByCreated, e_Files[16]);
    auto *list = static_cast<TfrFileList *>(frFileList);
    list->RenameMenus();
    // The list shows the new texts: its entries (the engine renamed its own folders and the
    // drives) and its column captions.
    try {
        OntvFoldersChange(false);
        list->RenameColumns();
    } catch (...) {
    }

    SetTitle(miFile, Menu[0]);
    SetText(actMaster, Menu[1]);
    SetHint(actMaster, Menu[2]);
    SetText(actOpen, Menu[3]);
    SetText(actReopen, Menu[4]);
    SetText(acttvFoldersReopen, Menu[4]);
    SetText(actStopAnalyse, Menu[7]);
    SetHint(actStopAnalyse, Menu[8]);
    for (QAction *a : {actRecovery, acttvFoldersRecovery}) {
        SetText(a, Menu[9]);
        SetHint(a, Menu[10]);
    }
    SetText(actAddToRecoveryList, Menu[67]);
    // The menu's item shows the caption; the action holding the shortcut is named alike.
    SetText(actRecoveryFromList, Menu[68]);
    if (QAction *item = miFile->findChild<QAction *>(QStringLiteral("miRecoveryFromList")))
        SetText(item, Menu[68]);
    SetText(actFindPartitions, Menu[11]);
    SetHint(actFindPartitions, Menu[12]);
    SetText(actProperties, Menu[13]);
    SetText(acttvFoldersProperties, Menu[13]);
    SetText(actExit, Menu[14]);
    SetTitle(miEdit, Menu[15]);
    SetText(actSelectAll, Menu[16]);
    SetText(actInvertSelection, Menu[17]);
    SetText(actFindFile, blnSearching ? Menu[20] : Menu[18]);
    SetHint(actFindFile, blnSearching ? Menu[21] : Menu[19]);
    SetTitle(miView, Menu[22]);
    SetTitle(miPanels, Menu[23]);
    SetText(actImageBar, Menu[25]);
    SetText(actCommunityBar, Menu[84]);
    SetText(actWhereBar, Menu[86]);
    SetText(actDiskManager, Menu[75]);
    SetHint(actDiskManager, blnDiskManager ? Menu[77] : Menu[76]);
    SetText(actPreview, Menu[26]);
    SetHint(actPreview, Menu[27]);
    SetText(actPreviewFullScreen, Menu[82]);
    SetText(actRecoveryList, Menu[28]);
    SetHint(actRecoveryList, blnRecoveryList ? Menu[30] : Menu[29]);
    SetText(actViewThumbnails, Menu[83]);
    SetText(actViewLargeIcons, Menu[32]);
    SetText(actViewIcons, Menu[33]);
    SetText(actViewList, Menu[34]);
    SetText(actViewDetails, Menu[35]);
    SetText(actViewTile, Menu[36]);
    SetTitle(miSort, Menu[37]);
    SetText(actSortAscending, Menu[38]);
    SetText(actSortDescending, Menu[39]);
    SetTitle(miNavigate, Menu[40]);
    SetText(actNavigateBack, Menu[41]);
    SetText(actNavigateForward, Menu[43]);
    // The last-pages arrow shows no caption: its name is its hint.
    SetText(actNavigateDown, Menu[45]);
    SetHint(actNavigateDown, Menu[45]);
    SetText(actNavigateUp, Menu[46]);
    SetHint(actNavigateUp, Menu[47]);
    UpdateNavigationControls();
    SetTitle(miFilter, Menu[48]);
    if (auto *filter = tbFilter->findChild<QToolButton *>(QStringLiteral("tbtnFilter")); filter && !Menu[48].isEmpty())
        filter->setToolTip(Menu[48]);
    SetText(actShowExisting, Menu[78]);
    SetText(actShowDeleted, Menu[79]);
    SetTitle(miLanguage, Menu[50]);
    SetTitle(miService, Menu[51]);
    SetText(actCreateImage, Menu[52]);
    SetHint(actCreateImage, Menu[53]);
    SetText(actMountImage, Menu[54]);
    SetHint(actMountImage, Menu[55]);
    SetText(actUnmountImage, Menu[56]);
    SetHint(actUnmountImage, Menu[57]);
    SetText(actSettings, Menu[58]);
    SetTitle(miHelp, Menu[59]);
    SetText(actHelp, Menu[60]);
    SetHint(actHelp, Menu[61]);
    SetText(actWhere, Menu[86]);
    SetText(actFeedback, Menu[85]);
    SetText(actAbout, Fmt(Menu[64], QStringLiteral("Plendor")));
    SetText(actRefresh, Menu[70]);
    SetText(actCreateVirtualPartition, Menu[72]);
    SetText(actCloseVirtualPartition, Menu[73]);
    SetText(actHexViewer, Menu[74]);
    SetText(acttvFoldersHexViewer, Menu[74]);

    SetText(actCommunity, s_Community[0]);
    SetHint(actCommunity, s_Community[1]);
    SetHint(actWhere, WhereFiles[0]);
    SetText(actSaveAnalysisInfo, s_SaveAnalysisInfo[0]);
    SetText(actLoadAnalysisInfo, s_SaveAnalysisInfo[1]);
    SetNavigateGoButton();
    UpdateLanguage();
    if (list->ViewStyle >= 0)
        list->ChangeViewStyle(list->ViewStyle);  // the view button's hint names the style anew
    if (auto *map = qobject_cast<TfrDiskManager *>(frDiskManager)) {
        map->ChangeLanguage();
        map->UpdateDrives(-1);
    }
}

// ---- availability -----------------------------------------------------------------------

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
    // The drives view asks about the drive of its first selected item (none without one),
    // every other view about the drive it shows.
    s.DriveInQuestion = drivesView ? (itemValid ? DriveOf(item) : -1) : Drives.Current;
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

void TfMain::ShowWhereActions(bool Show)
{
    if (Show) {
        if (Drives.GetAnalysedCount() > 0 && !actWhereBar->isVisible()) {
            actWhere->setVisible(true);
            actWhereBar->setVisible(true);
            tmrShowWhere->start();
        }
        return;
    }
    actWhere->setVisible(false);
    actWhereBar->setVisible(false);
    tbWhere->hide();
}

// ---- panels and bars ---------------------------------------------------------------------

void TfMain::actPreviewExecute()
{
    blnPreview = actPreview->isChecked();
    auto *pane = static_cast<TfrPreview *>(frPreview);
    if (!blnPreview && pane) {
        pane->hide();
        pane->ClearPreview(true);
    }
    SetRightPanels();
    if (blnPreview && pane && !pane->IsRecoveryListPreview())
        ChangePreview();
}

void TfMain::actRecoveryListExecute()
{
    blnRecoveryList = actRecoveryList->isChecked();
    SetHint(actRecoveryList, blnRecoveryList ? Menu[30] : Menu[29]);
    SetRightPanels();
}

void TfMain::actDiskManagerExecute()
{
    blnDiskManager = actDiskManager->isChecked();
    SetHint(actDiskManager, blnDiskManager ? Menu[77] : Menu[76]);
    CheckDiskManagerVisible();
}

void TfMain::CheckDiskManagerVisible()
{
    TTreeNode *node = SelectedNode();
    const bool drivesView = node && node->Data < 0 && node->Data != ncLibraries;
    actDiskManager->setVisible(drivesView);
    if (frDiskManager) {
        const bool show = blnDiskManager && drivesView;
        if (show && !frDiskManager->isVisible()) {
            frDiskManager->show();
            const int total = FCenterSplitter->height();
            const int h = std::max(56, std::min(DiskManager_Height > 0 ? DiskManager_Height : 150, total - 56 - 3));
            FCenterSplitter->setSizes({std::max(0, total - h), h});
        } else if (!show) {
            frDiskManager->hide();
        }
    }
}

void TfMain::actBarExecute()
{
    tbImageBar->setVisible(actImageBar->isChecked());
    tbCommunity->setVisible(actCommunityBar->isChecked());
    tbWhere->setVisible(actWhereBar->isChecked() && actWhereBar->isVisible());
    if (sender() == actWhereBar)
        Main_WhereBar = actWhereBar->isChecked();
}

void TfMain::SetRightPanels()
{
    if (frPreview)
        frPreview->setVisible(blnPreview);
    if (frRecoveryList)
        frRecoveryList->setVisible(blnRecoveryList);
    pnRight->setVisible(blnPreview || blnRecoveryList);
    if (blnPreview && blnRecoveryList) {
        const int total = FRightSplitter->height();
        const int h = std::max(150, std::min(RecoveryList_Height > 0 ? RecoveryList_Height : 200, total - 150 - 3));
        FRightSplitter->setSizes({std::max(0, total - h), h});
    }
}

// ---- address box ------------------------------------------------------------------------

void TfMain::SetNavigateGoButton()
{
    if (!actRefresh || !cbPath)
        return;
    const QString text = cbPath->currentText().trimmed();
    if (FPathFocused) {
        actRefresh->setIcon(Icon("go-jump", QStyle::SP_ArrowRight));
        SetHint(actRefresh, text.isEmpty() ? Menu[65] : Fmt(Menu[66], text));
    } else {
        actRefresh->setIcon(Icon("view-refresh", QStyle::SP_BrowserReload));
        SetHint(actRefresh, text.isEmpty() ? Menu[70] : Fmt(Menu[71], text));
    }
}

void TfMain::cbPathEnter()
{
    FPathFocused = true;
    // Backspace edits the typed path instead of going up.
    actNavigateUp->setShortcut(QKeySequence());
    SetNavigateGoButton();
}

void TfMain::cbPathExit()
{
    FPathFocused = false;
    actNavigateUp->setShortcut(QKeySequence(Qt::Key_Backspace));
    SetNavigateGoButton();
    TTreeNode *n = SelectedNode();
    if (!n)
        return;
    // Search results keep the search's own item.
    if (CurrentViewCategory == vcSearchResults) {
        if (cbPath->count() > 0 && cbPath->currentIndex() != 0)
            cbPath->setCurrentIndex(0);
        return;
    }
    const QString path = GetNodePath(n);
    if (cbPath->currentText() != path) {
        UpdatePathCombo();
        if (cbPath->currentText() != path && cbPath->currentIndex() >= 0)
            cbPath->setEditText(cbPath->itemText(cbPath->currentIndex()));
    }
}

// ---- the tree's popup, keys and clicks ----------------------------------------------------

void TfMain::pmFoldersPopup()
{
    TTreeNode *n = SelectedNode();
    actExpand->setEnabled(n && n->HasChildren());
    const bool expanded = n && IsNodeExpanded(n);
    const QString caption = expanded ? Main[1] : Main[0];
    actExpand->setText(!caption.isEmpty() ? caption : expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

void TfMain::OpenListEntry(int FileNumber, bool IsReopen)
{
    if (!IsValidFolder(FileNumber))
        return;
    if (IsReopen) {
        if (!blnAnalysing)
            Analyse(FileNumber, true, true, false, nullptr);
        return;
    }
    // A search result may lie anywhere below the selected node: its path leads there.
    if (CurrentViewCategory == vcSearchResults) {
        const TFile file = Files.List[size_t(FileNumber)];
        QString path = GetFileLocation(file);
        if (!path.endsWith(u'\\'))
            path += u'\\';
        GoToPath(path + file.FileInfo.strName);
        return;
    }
    // The node of the list is read one level ahead first, so that the folder's node exists.
    if (TTreeNode *n = SelectedNode(); n && n->Parent() && n->Data >= 0)
        Folders.FillNodes(n, true);
    Analyse(FileNumber, false, true, false, nullptr);
}

void TfMain::tvFoldersKeyDown(QKeyEvent *Key)
{
    IsLastKey = true;
    TTreeNode *n = SelectedNode();
    if ((Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) && n) {
        if (Key->modifiers() & Qt::AltModifier) {
            acttvFoldersProperties->trigger();
        } else {
            // From search results back to the node's own contents first.
            if (CurrentViewCategory == vcSearchResults) {
                const QPersistentModelIndex keep(FolderModel->IndexOf(n));
                OntvFoldersChange(true);
                n = FolderModel->NodeOf(keep);
                if (!n)
                    return;
            }
            Analyse(n->Data, false, false, false, n);
        }
    } else if (Key->key() == Qt::Key_Escape) {
        if (blnAnalysing)
            actStopAnalyse->trigger();
        else if (blnSearching) {
            ChangeSearchingStatus(false);
            ProcessMessages();
        }
    }
}

void TfMain::tvFoldersChanging(const QModelIndex &Separator)
{
    // A separator is never selected. Reached by a key, the selection moves on past it in
    // the direction the key went; a click on it keeps the selection where it was.
    QModelIndex target;
    if (IsLastKey) {
        const bool above = SelectedFolder.isValid()
                           && tvFolders->visualRect(Separator).top() < tvFolders->visualRect(SelectedFolder).top();
        target = Separator;
        do
            target = above ? tvFolders->indexAbove(target) : tvFolders->indexBelow(target);
        while (target.isValid() && FolderModel->NodeOf(target) && FolderModel->NodeOf(target)->Data == ncSeparator);
    }
    if (!target.isValid())
        target = SelectedFolder;
    if (target.isValid())
        tvFolders->setCurrentIndex(target);
    else
        tvFolders->selectionModel()->clearCurrentIndex();
}

bool TfMain::eventFilter(QObject *watched, QEvent *event)
{
    if (cbPath && (watched == cbPath || watched == cbPath->lineEdit())) {
        if (event->type() == QEvent::FocusIn && !FPathFocused)
            cbPathEnter();
        else if (event->type() == QEvent::FocusOut && FPathFocused
                 && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason
                 && !cbPath->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != cbPath)
            cbPathExit();
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
                 && watched == cbPath) {
            if (frFileList)
                frFileList->setFocus();
            return true;
        }
    } else if (watched == tvFolders && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        tvFoldersKeyDown(key);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
            return true;
    } else if (tvFolders && watched == tvFolders->viewport()
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // The viewport gets every kind of event: only button events are mouse events.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            // One click on the node that is already selected opens it.
            IsLastKey = false;
            CanExpand = true;
            const QModelIndex at = tvFolders->indexAt(mouse->position().toPoint());
            FPressedSelected = at.isValid() && at == tvFolders->currentIndex() && mouse->button() == Qt::LeftButton
                                   ? QPersistentModelIndex(at)
                                   : QPersistentModelIndex();
            // A press on the selected node leaves search results for the node's contents.
            if (at.isValid() && at == tvFolders->currentIndex() && CurrentViewCategory == vcSearchResults)
                OntvFoldersChange(false);
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            const QPoint pos = mouse->position().toPoint();
            const QModelIndex at = tvFolders->indexAt(pos);
            // Only the node's row counts, not the expand arrow left of it.
            if (CanExpand && FPressedSelected.isValid() && at == FPressedSelected && at == tvFolders->currentIndex()
                && tvFolders->visualRect(at).contains(pos) && FolderModel->hasChildren(at)
                && !tvFolders->isExpanded(at)) {
                const QPersistentModelIndex keep(at);
                QTimer::singleShot(0, this, [this, keep] {
                    if (keep.isValid() && CanExpand)
                        tvFolders->expand(keep);
                });
            }
            FPressedSelected = QPersistentModelIndex();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
