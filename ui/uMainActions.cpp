// The main window's actions, menus, tool bars and address bar as the window creates them, and
// the file list's hooks into them.
#include "_shared_units/units/widgets/uRightToLeft.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uFileList.h"
#include "ui/uMain.h"
#include "ui/uMainActionsShared.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace main_actions;

namespace {

// Builds a bar that stays where the layout puts it: it cannot be dragged or torn off, and its
// icons are square. CreateToolBars uses 32 pixels for the large bars and CreateAddressBar uses 16
// for the small ones.
QToolBar *MakeBar(const char *name, QWidget *parent, int iconSize)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(iconSize, iconSize));
    return bar;
}

// Fills a menu with actions; nullptr stands for a separator.
void add(QMenu *m, std::initializer_list<QAction *> actions)
{
    // For example, {a, nullptr, b} gives the item a, a separator, then the item b.
    for (QAction *a : actions) {
        if (a)
            m->addAction(a);
        else
            m->addSeparator();
    }
}

// Names the menu and hands it back, so a menu can be created, named and stored in one expression.
QMenu *menu(QMenu *m, const char *name)
{
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

}  // namespace

// Creates every action as a child of the window, each with an object name equal to its field name;
// GetAction in ConnectFileListCommands finds them by that name among the window's direct children.
// The captions are English defaults until ChangeLanguage runs. LoadMenuIcons is called from here,
// so the actions must exist before it.
void TfMain::CreateActions()
{
    // Field is a reference to the member pointer, so each call fills that member. A
    // default-constructed key is empty and leaves the action with no shortcut.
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
    // CreateMenus copies this key to the File menu's own item but limits it there, so that
    // Ctrl+Alt+R stays owned by this action alone.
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
    // The setShortcuts call further down replaces this single key with both Alt+Return and
    // Alt+Enter.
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
    // Each picture is given as a desktop theme name together with a standard style pixmap, and
    // both are handed to Icon.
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
    // imgDown has no default action; it copies this tooltip each time the action reports a change.
    actNavigateDown->setToolTip(QStringLiteral("Last pages"));

    // Check items and radio groups.
    auto group = [this](std::initializer_list<QAction *> actions) {
        // A new QActionGroup is exclusive, so checking one of its actions unchecks the others. The
        // group is parented to the window and lives as long as it does.
        auto *g = new QActionGroup(this);
        for (QAction *a : actions) {
            a->setCheckable(true);
            g->addAction(a);
        }
    };
    // There are three radio groups: the list's view style, the sort column and the sort direction.
    group({actViewThumbnails, actViewLargeIcons, actViewIcons, actViewList, actViewDetails, actViewTile});
    group({actSortByName, actSortByType, actSortBySize, actSortByFreeSize, actSortByFileSystem, actSortByPrognosis,
           actSortByModified, actSortByCreated});
    group({actSortAscending, actSortDescending});
    // These are independent check items: the two filters, the three bars and the three panels.
    for (QAction *a : {actShowExisting, actShowDeleted, actImageBar, actCommunityBar, actWhereBar, actDiskManager,
                       actPreview, actRecoveryList})
        a->setCheckable(true);

    // Initial states.
    actSortAscending->setChecked(true);
    // Both filters start on, matching the ShowExisting and ShowDeleted defaults of the window.
    actShowExisting->setChecked(true);
    actShowDeleted->setChecked(true);
    // CheckActionsEnabled later sets Recovery, SaveAnalysisInfo, FindPartitions and UnmountImage
    // from ActionStates. It does not touch the four navigation actions.
    for (QAction *a : {actRecovery, acttvFoldersRecovery, actSaveAnalysisInfo, actFindPartitions, actNavigateBack,
                       actNavigateForward, actNavigateUp, actNavigateDown, actUnmountImage})
        a->setEnabled(false);
    // CheckActionsEnabled shows each of these three again when ActionStates allows it.
    for (QAction *a : {actCloseVirtualPartition, actFoundFileLocation, actStopAnalyse})
        a->setVisible(false);

    // Handlers of this window. The commands of the wizards, dialogs and the file list are
    // connected by the parts that bring them; until then these actions do nothing.
    connect(actStopAnalyse, &QAction::triggered, this, &TfMain::actStopAnalyseExecute);
    // Exit goes through close(), so it passes through closeEvent in the same way as the title
    // bar's close button.
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    connect(actNavigateBack, &QAction::triggered, this, &TfMain::actNavigateBackExecute);
    connect(actNavigateForward, &QAction::triggered, this, &TfMain::actNavigateForwardExecute);
    connect(actNavigateUp, &QAction::triggered, this, &TfMain::actNavigateUpExecute);
    connect(actNavigateDown, &QAction::triggered, this, &TfMain::actNavigateDownExecute);
    connect(actRefresh, &QAction::triggered, this, &TfMain::actRefreshExecute);
    connect(actMountImage, &QAction::triggered, this, &TfMain::actMountImageExecute);
    // Acts on the first entry of GetListSelection, which is the list's own selected item. Nothing
    // happens while GetListSelection is unset, which is the case before ConnectFileListCommands.
    connect(actOpen, &QAction::triggered, this, [this] {
        const std::vector<int> items = GetListSelection ? GetListSelection() : std::vector<int>{};
        if (!items.empty())
            OpenListEntry(items.front(), false);
    });
    // Reopen acts only when exactly one entry is selected.
    connect(actReopen, &QAction::triggered, this, [this] {
        const std::vector<int> items = GetListSelection ? GetListSelection() : std::vector<int>{};
        if (items.size() == 1)
            OpenListEntry(items.front(), true);
    });
    // The tree's Reopen checks blnAnalysing and the node's entry again, because they may have
    // changed since the pop-up menu was set up. Analyse gets CanSelectNode false, and is told to
    // expand the node again only if it was already open.
    connect(acttvFoldersReopen, &QAction::triggered, this, [this] {
        TTreeNode *n = SelectedNode();
        if (blnAnalysing || !n || Files.IsWrongNumber(n->Data))
            return;
        Analyse(n->Data, true, false, IsNodeExpanded(n), n);
    });
    // Toggles the selected node. A node with no children, or no selection at all, does nothing.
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
    // The commands of the other subsystems and of the dialogs are hooked up here, once the actions
    // they use exist.
    ConnectOpenCommands();
    ConnectDialogCommands();

    // The pop-up menus.
    pmFolders = menu(new QMenu(this), "pmFolders");
    // The tree's pop-up menu. actExpand is its default action, which the menu marks as the default
    // item.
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
    // pmNavigate is given no actions here.
    pmNavigate = menu(new QMenu(this), "pmNavigate");
}

// Fills ilMenu and sets the pictures of the large tool-bar actions. The remaining actions get
// their icons in CreateActions.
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
    // Clearing first keeps the image indexes 0 to 7 right if this runs again. Without it, a second
    // call would append eight more icons after the first eight.
    ilMenu.clear();
    for (const auto &p : pictures)
        ilMenu.push_back(Icon(p.Theme, p.Fallback));
    // Image 2 (recover all) goes to no action here; it stays available in ilMenu by index.
    const std::pair<QAction *, int> images[] = {{actMaster, 0},      {actRecovery, 1},     {acttvFoldersRecovery, 1},
                                                {actCreateImage, 3}, {actMountImage, 4},   {actUnmountImage, 5},
                                                {actCommunity, 6},   {actWhere, 7}};
    for (const auto &[action, image] : images)
        action->setIcon(ilMenu.value(image));
}

// Needs CreateActions to have run, and tvFolders and FolderModel to exist, because the tree's
// context menu is connected at the end.
void TfMain::CreateMenus()
{
    miFile = menu(menuBar()->addMenu(QStringLiteral("&File")), "miFile");
    add(miFile, {actOpen, actReopen, actStopAnalyse, nullptr, actMaster, nullptr, actRecovery, actAddToRecoveryList});
    // The item carries its own caption; the action keeps the shorter one of the recovery list.
    auto *miRecoveryFromList = new QAction(QStringLiteral("Recovery from list"), miFile);
    miRecoveryFromList->setObjectName(QStringLiteral("miRecoveryFromList"));
    // The key is copied so that the menu shows it beside the item. If both actions held it
    // window-wide, Qt would treat Ctrl+Alt+R as ambiguous and fire neither.
    miRecoveryFromList->setShortcut(actRecoveryFromList->shortcut());
    miRecoveryFromList->setShortcutContext(Qt::WidgetShortcut);  // the action holds the window's shortcut
    // Forwarding keeps a single set of handlers on actRecoveryFromList.
    connect(miRecoveryFromList, &QAction::triggered, actRecoveryFromList, &QAction::trigger);
    // The item follows the enabled and visible state of the action. Its text is not copied.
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
    // The Language submenu is left empty here.
    miLanguage = menu(miView->addMenu(QStringLiteral("Language")), "miLanguage");
    miView->addAction(actRefresh);

    miService = menu(menuBar()->addMenu(QStringLiteral("&Service")), "miService");
    add(miService, {actCreateImage, actMountImage, actUnmountImage, nullptr, actSettings});
    miHelp = menu(menuBar()->addMenu(QStringLiteral("&Help")), "miHelp");
    add(miHelp, {actHelp, nullptr, actFeedback, actCommunity, actWhere, nullptr, actAbout});

    // No menu is shown on empty space or on separator nodes. The item under the mouse is selected
    // first; if the current index did not move to it, no menu shows, so the menu never acts on a
    // node other than the one clicked.
    connect(tvFolders, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex i = tvFolders->indexAt(pos);
        TTreeNode *n = FolderModel->NodeOf(i);
        if (!n || n->Data == ncSeparator)
            return;
        SelectItemUnderMouse(tvFolders, pos);
        if (tvFolders->currentIndex() != i)
            return;
        // pmFoldersPopup prepares the menu before it is shown.
        pmFoldersPopup();
        // The position comes in the viewport's coordinates, as indexAt expects, so it is mapped
        // from the viewport and not from the tree.
        pmFolders->exec(tvFolders->viewport()->mapToGlobal(pos));
    });
    connect(tvFolders, &QTreeView::collapsed, this, [this] { CanExpand = false; });

}

// Does nothing unless frFileList is a TfrFileList. In that case GetListSelection stays unset, so
// ActionStates sees no items and Open and Reopen do nothing.
void TfMain::ConnectFileListCommands()
{
    auto *list = dynamic_cast<TfrFileList *>(frFileList);
    if (!list)
        return;
    // Example: the list's selected item is 7 and the selection holds 3, 7 and 9; the result is {7,
    // 3, 9}. With no selected item (-1), the selection comes back in its own order.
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
    // Each hook is set only when it is still empty, so hooks already set by someone else are kept,
    // and a second call changes nothing.
    if (!h.CheckActionsEnabled)
        h.CheckActionsEnabled = [this] { CheckActionsEnabled(); };
    if (!h.actOpen)
        h.actOpen = [this] { actOpen->trigger(); };
    if (!h.IsUnmountImageEnabled)
        h.IsUnmountImageEnabled = [this] { return actUnmountImage->isEnabled(); };
    if (!h.IsCloseVirtualPartitionVisible)
        h.IsCloseVirtualPartitionVisible = [this] { return actCloseVirtualPartition->isVisible(); };
    // The lookup is by object name among the window's direct children only. miRecoveryFromList is
    // a child of miFile, so it is never found this way.
    if (!h.GetAction)
        h.GetAction = [this](const QString &name) { return findChild<QAction *>(name, Qt::FindDirectChildrenOnly); };
    // The list's pop-up menus and hooks are built only after the host hooks above are in place.
    list->BuildPopupMenus();
    ConnectFileListHooks();
}

// Needs pmPanels and the actions from CreateActions. A right-click anywhere on the strip opens
// pmPanels.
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
    // Bar is a reference to the member, so the loop stores each bar it creates into its field.
    struct TBar {
        QToolBar *&Bar;
        const char *Name;
        int ButtonWidth;
        std::initializer_list<QAction *> Actions;
    };
    // ButtonWidth is the least width of every button on that bar. All of them get a least height
    // of 52.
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
                // The button takes its action's name without the first three characters: actMaster
                // becomes tbtnMaster.
                button->setObjectName(QStringLiteral("tbtn") + a->objectName().mid(3));
            }
        }
        // Every bar after the standard one gets a 24-pixel margin on its leading side.
        if (b.Bar != tbStandardButtons)
            b.Bar->setContentsMargins(24, 0, 0, 0);
        pnPanels->addWidget(b.Bar);
    }
    // The stretch takes the spare width, so the bars stay together at the start of the row.
    pnPanels->addStretch(1);
    // The bars follow their check items; both start hidden until the settings are applied.
    tbImageBar->hide();
    // These stay hidden until the settings are applied, as the comment above says.
    tbCommunity->hide();
    tbWhere->hide();
    return clbMain;
}

// Needs pmView, pmFilter and the navigation, view and panel actions from CreateActions. Builds one
// row: Back, Forward, the last-pages arrow, Up, the path box, then the small Go, View, Filter and
// panel bars.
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
    // It starts disabled, like actNavigateDown, and is updated by the connection below.
    imgDown->setEnabled(false);
    connect(imgDown, &QToolButton::pressed, actNavigateDown, &QAction::trigger);
    // imgDown has no default action, so its enabled state and tooltip are copied by hand each time
    // the action changes.
    connect(actNavigateDown, &QAction::changed, imgDown, [this] {
        imgDown->setEnabled(actNavigateDown->isEnabled());
        imgDown->setToolTip(actNavigateDown->toolTip());
    });
    address->addWidget(imgDown);
    picture(imgUp, "imgUp", actNavigateUp, 20);

    cbPath = new QComboBox(pnAddressBar);
    cbPath->setObjectName(QStringLiteral("cbPath"));
    cbPath->setEditable(true);
    // The combo never adds typed paths to its list by itself.
    cbPath->setInsertPolicy(QComboBox::NoInsert);
    cbPath->setMaxVisibleItems(14);
    cbPath->setMinimumWidth(200);
    // Events of both the combo and its line edit reach TfMain::eventFilter.
    cbPath->installEventFilter(this);
    cbPath->lineEdit()->installEventFilter(this);
    connect(cbPath, &QComboBox::activated, this, &TfMain::cbPathActivated);
    // Return in the path box runs Refresh, which is the same action the Go bar holds.
    connect(cbPath->lineEdit(), &QLineEdit::returnPressed, actRefresh, &QAction::trigger);
    // Runs on every edit of the text, typed or set by code.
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
    // The icon is copied from actViewTile once and is not updated after that.
    tbtnView->setIcon(actViewTile->icon());
    tbtnView->setMenu(pmView);
    tbtnView->setPopupMode(QToolButton::MenuButtonPopup);  // a click goes to the next style
    tbView->addWidget(tbtnView);
    // The stretch stands between the view bar and the filter bar.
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
    // The drive map toggle sits on the filter bar, next to the filter button.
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
    // Called once at creation so the Go button matches the text before any edit.
    SetNavigateGoButton();
    return pnAddressBar;
}
