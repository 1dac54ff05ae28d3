// The recovery list's frame: its controls, actions and menus, the view styles, the settings
// of section RecoveryList and the texts of the interface language.
#include "ui/uRecoveryList.h"
#include "ui/uListViewStyle.h"

#include "_shared_units/units/uColors.h"
#include "_shared_units/units/widgets/uIconItem.h"
#include "_shared_units/units/widgets/uListViewColumns.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "ui/uFileListTypes.h"
#include "ui/uRecoveryListDelegate.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fixed pixel heights of the header band, the thin show-menu button and the menu strip;
// kMinColumnWidth is both the details header's smallest section and the floor for stored column
// widths when they are applied.
constexpr int kHeaderHeight = 23;
constexpr int kMenuShowHeight = 7;
constexpr int kMenuHeight = 26;
constexpr int kMinColumnWidth = 50;

// The theme's icon of that name, or the style's standard pixmap when the theme has none, so every
// action has an image on desktops without an icon theme.
QIcon Icon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

// A language text, or the English one when the language lacks it.
QString Text(int Index, const char *English)
{
    const QString t = RecoveryList[Index];
    return t.isEmpty() ? QString::fromUtf8(English) : t;
}

// The action's caption without '&' mnemonic marks, so "&Delete" reads "Delete" inside a tool tip
// such as "Sort by: Name".
QString Caption(const QAction *a)
{
    return QString(a->text()).remove(QLatin1Char('&'));
}

// One text serves both as tool tip and status-bar tip.
void SetHint(QAction *a, const QString &hint)
{
    a->setToolTip(hint);
    a->setStatusTip(hint);
}

}  // namespace

// The order of steps matters: CreateActions builds pmView and miSort, which CreateMenuStrip hangs
// on its buttons, and ChangeLanguage sets texts on the header and strip widgets, so it runs only
// after both exist.
TfrRecoveryList::TfrRecoveryList(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frRecoveryList"));
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    // One model and one selection model serve both views, so switching between the list and the
    // details view keeps the rows and the selection.
    FModel = new TRecoveryListModel(this);
    FSelection = new QItemSelectionModel(FModel, this);
    // The delegate is handed FDiskSizes, the same member that resizeEvent passes to
    // ClearTileDiskSizes.
    FDelegate = new TRecoveryListDelegate(FDiskSizes, this);
    CreateActions();

    FStack = new QStackedWidget(this);
    lvMain = new QListView(FStack);
    lvMain->setObjectName(QStringLiteral("lvMain"));
    // Names differ in width: the list style's columns are as wide as their longest name.
    lvMain->setUniformItemSizes(false);
    lvMain->setMovement(QListView::Static);
    lvMain->setResizeMode(QListView::Adjust);
    lvReport = new QTreeView(FStack);
    lvReport->setObjectName(QStringLiteral("lvMainReport"));
    lvReport->setRootIsDecorated(false);
    lvReport->setItemsExpandable(false);
    lvReport->setUniformRowHeights(true);
    lvReport->setAllColumnsShowFocus(true);
    lvReport->header()->setSortIndicatorShown(true);
    lvReport->header()->setSectionsClickable(true);
    lvReport->header()->setMinimumSectionSize(kMinColumnWidth);
    lvReport->header()->setStretchLastSection(false);
    // Both views are set up alike; the event filter on each view and on its viewport sends their
    // events to this frame's eventFilter before the view handles them.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(lvMain), static_cast<QAbstractItemView *>(lvReport)}) {
        v->setModel(FModel);
        v->setSelectionModel(FSelection);
        v->setItemDelegate(FDelegate);
        v->setFrameShape(QFrame::NoFrame);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setDragEnabled(false);
        v->setFocusPolicy(Qt::NoFocus);  // a tab stop only while there are rows
        v->installEventFilter(this);
        v->viewport()->installEventFilter(this);
        FStack->addWidget(v);
    }
    // The columns as designed; the settings give them their widths when the list opens.
    lvReport->setColumnWidth(0, 200);
    lvReport->setColumnWidth(1, 90);
    lvReport->setColumnWidth(2, 160);
    // The list view shows first; ChangeListViewStyle switches the stack to the details view when
    // that style is chosen.
    FStack->setCurrentWidget(lvMain);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateHeader());
    layout->addWidget(FStack, 1);
    // A thin full-width button under the views; a click triggers actMenu, which shows or hides the
    // menu strip below it.
    sbtnMenuShow = new QToolButton(this);
    sbtnMenuShow->setObjectName(QStringLiteral("sbtnMenuShow"));
    sbtnMenuShow->setAutoRaise(true);
    sbtnMenuShow->setFixedHeight(kMenuShowHeight);
    sbtnMenuShow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sbtnMenuShow->setIconSize(QSize(8, 4));
    sbtnMenuShow->setFocusPolicy(Qt::NoFocus);
    connect(sbtnMenuShow, &QToolButton::clicked, actMenu, &QAction::trigger);
    layout->addWidget(sbtnMenuShow);
    layout->addWidget(CreateMenuStrip());

    // The enabled state of the commands follows every change of the selection, whichever view made
    // it.
    connect(FSelection, &QItemSelectionModel::selectionChanged, this, [this] { CheckActionsEnabled(); });
    connect(lvReport->header(), &QHeaderView::sectionClicked, this, &TfrRecoveryList::lvColumnClick);
    // After a column is resized, UpdateListViewColumnWidths gets the header, whether details is
    // the current style and the width vector; only when it returns true is the sort arrow set
    // again.
    connect(lvReport->header(), &QHeaderView::sectionResized, this, [this] {
        if (UpdateListViewColumnWidths(lvReport->header(), lvStyle == lvsDetails, ListViewColumnsWidth))
            SetSortArrow();
    });
    // Runs after the designed widths are set, handing the header and ListViewColumnsWidth to
    // GetListViewColumnWidths.
    GetListViewColumnWidths(lvReport->header(), ListViewColumnsWidth);

    ChangeLanguage();
    // The hook's id is kept so the destructor can remove it; the hook's lambda captures this.
    FLanguageHook = AddChangeLanguageHook([this] { ChangeLanguage(); }, LanguageHookForm);
    // blnMenu starts false, so this first toggle makes it true, shows the strip and sets its hint
    // and arrow; ApplySettings toggles again only when the stored value differs.
    ToggleMenu();  // shown until the settings say otherwise
    CheckActionsEnabled();
}

TfrRecoveryList::~TfrRecoveryList()
{
    // Only a registered hook (id 0 or more) is removed; -1 means none was added.
    if (FLanguageHook >= 0)
        RemoveChangeLanguageHook(FLanguageHook);
}

QAbstractItemView *TfrRecoveryList::CurrentView() const
{
    // The stack holds only lvMain and lvReport, so the cast always yields one of the two views.
    return static_cast<QAbstractItemView *>(FStack->currentWidget());
}

void TfrRecoveryList::CreateActions()
{
    // Each action is owned by the frame and starts with its English caption; ChangeLanguage later
    // replaces the captions with the language's texts.
    auto make = [this](QAction *&field, const char *name, const char *caption) {
        field = new QAction(QString::fromUtf8(caption), this);
        field->setObjectName(QString::fromLatin1(name));
    };
    make(actViewLargeIcons, "actViewLargeIcons", "Large icons");
    make(actViewIcons, "actViewIcons", "Simple icons");
    make(actViewList, "actViewList", "List");
    make(actViewDetails, "actViewDetails", "Details");
    make(actViewTile, "actViewTile", "Tile");
    make(actSortByName, "actSortByName", "Name");
    make(actSortByType, "actSortByType", "Type");
    make(actSortBySize, "actSortBySize", "Size");
    make(actSortAscending, "actSortAscending", "Ascending");
    make(actSortDescending, "actSortDescending", "Descending");
    make(actDelete, "actDelete", "Delete");
    make(actClear, "actClear", "Clear list");
    make(actMenu, "actMenu", "Menu");
    make(actPreview, "actPreview", "Preview");
    make(actProperties, "actProperties", "Properties");
    make(actHexViewer, "actHexViewer", "Hex Viewer");
    make(FRecovery, "actRecovery", "Recover");

    // Tile, simple and large icons share one theme name; only their fallbacks differ.
    actViewTile->setIcon(Icon("view-list-icons", QStyle::SP_FileDialogListView));
    actViewDetails->setIcon(Icon("view-list-details", QStyle::SP_FileDialogDetailedView));
    actViewList->setIcon(Icon("view-list-text", QStyle::SP_FileDialogListView));
    actViewIcons->setIcon(Icon("view-list-icons", QStyle::SP_FileDialogContentsView));
    actViewLargeIcons->setIcon(Icon("view-list-icons", QStyle::SP_FileDialogContentsView));
    actDelete->setIcon(Icon("list-remove", QStyle::SP_DialogDiscardButton));
    actClear->setIcon(Icon("edit-clear-list", QStyle::SP_DialogResetButton));
    actPreview->setIcon(Icon("document-preview", QStyle::SP_FileDialogInfoView));
    actProperties->setIcon(Icon("document-properties", QStyle::SP_FileDialogDetailedView));
    FRecovery->setIcon(Icon("document-save", QStyle::SP_DialogSaveButton));
    // The keys are the list's own (its key handler runs them); the menus only show them.
    actDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    actProperties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    // With WidgetShortcut the keys fire only while a widget the action is added to has focus, so
    // Delete and Alt+Return do not act window-wide.
    for (QAction *a : {actDelete, actProperties})
        a->setShortcutContext(Qt::WidgetShortcut);

    // Each group is exclusive: checking one of its actions unchecks the others, so only one view
    // style, one sort column and one direction are checked at a time.
    auto group = [this](std::initializer_list<QAction *> actions) {
        auto *g = new QActionGroup(this);
        for (QAction *a : actions) {
            a->setCheckable(true);
            g->addAction(a);
        }
    };
    group({actViewLargeIcons, actViewIcons, actViewList, actViewDetails, actViewTile});
    group({actSortByName, actSortByType, actSortBySize});
    group({actSortAscending, actSortDescending});
    // actMenu stands alone and mirrors blnMenu through ToggleMenu.
    actMenu->setCheckable(true);

    // The style constants here must match the ones ViewAction returns for; the lambda copies style
    // through an init-capture because a structured binding cannot be captured directly under
    // C++17.
    const std::pair<QAction *, int> styles[] = {
        {actViewLargeIcons, lvsLargeIcons}, {actViewIcons, lvsIcons}, {actViewList, lvsList},
        {actViewDetails, lvsDetails},       {actViewTile, lvsTile},
    };
    for (const auto &[action, style] : styles)
        connect(action, &QAction::triggered, this, [this, style = style] { ChangeListViewStyle(style); });
    // The sort items use the column numbers of the details header, so choosing one acts exactly
    // like a click on that header.
    const std::pair<QAction *, int> sorts[] = {{actSortByName, 0}, {actSortByType, 1}, {actSortBySize, 2}};
    for (const auto &[action, column] : sorts)
        connect(action, &QAction::triggered, this, [this, column = column] { lvColumnClick(column); });
    // Ascending sets direction 1, descending -1; SortItems(true, -1) then sorts again and
    // repaints, with -1 given as SelectFile.
    for (QAction *direction : {actSortAscending, actSortDescending})
        connect(direction, &QAction::triggered, this, [this, direction] {
            SetDirection(direction == actSortAscending ? 1 : -1);
            SortItems(true, -1);
        });
    connect(actDelete, &QAction::triggered, this, &TfrRecoveryList::DeleteSelected);
    connect(actClear, &QAction::triggered, this, &TfrRecoveryList::ClearList);
    connect(actMenu, &QAction::triggered, this, &TfrRecoveryList::ToggleMenu);
    connect(actPreview, &QAction::triggered, this, &TfrRecoveryList::PreviewSelected);
    connect(actProperties, &QAction::triggered, this, &TfrRecoveryList::PropertiesSelected);
    connect(actHexViewer, &QAction::triggered, this, &TfrRecoveryList::HexViewerSelected);
    // Forwards to the main window's recover-from-list action; while the host has none, the command
    // does nothing.
    connect(FRecovery, &QAction::triggered, this, [this] {
        if (Host.actRecoveryFromList)
            Host.actRecoveryFromList->trigger();
    });

    // pmView and miSort are submenus of pmMain and also the drop-downs of the strip's View and
    // Sort by buttons.
    pmView = new QMenu(this);
    pmView->setObjectName(QStringLiteral("pmView"));
    pmView->addActions({actViewLargeIcons, actViewIcons, actViewList, actViewDetails, actViewTile});
    miSort = new QMenu(this);
    miSort->setObjectName(QStringLiteral("miSort"));
    miSort->addActions({actSortByName, actSortByType, actSortBySize});
    miSort->addSeparator();
    miSort->addActions({actSortAscending, actSortDescending});
    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    pmMain->addAction(FRecovery);
    pmMain->addSeparator();
    pmMain->addActions({actDelete, actClear});
    pmMain->addSeparator();
    pmMain->addMenu(pmView);
    pmMain->addMenu(miSort);
    pmMain->addSeparator();
    pmMain->addAction(actMenu);
    pmMain->addSeparator();
    pmMain->addActions({actPreview, actHexViewer});
    pmMain->addSeparator();
    pmMain->addAction(actProperties);
}

QWidget *TfrRecoveryList::CreateHeader()
{
    // The band over the views: caption on the left, stretching, and the close button on the right.
    cbHeader = new QWidget(this);
    cbHeader->setObjectName(QStringLiteral("cbHeader"));
    cbHeader->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(cbHeader);
    row->setContentsMargins(7, 0, 2, 0);
    row->setSpacing(0);
    lblHeader = new QLabel(QStringLiteral("Recovery list"), cbHeader);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    lblHeader->setContentsMargins(0, 0, 8, 0);
    row->addWidget(lblHeader, 1);
    sbtnClose = new QToolButton(cbHeader);
    sbtnClose->setObjectName(QStringLiteral("sbtnClose"));
    sbtnClose->setAutoRaise(true);
    sbtnClose->setFixedSize(16, 16);
    sbtnClose->setIconSize(QSize(10, 10));
    sbtnClose->setIcon(Icon("window-close", QStyle::SP_TitleBarCloseButton));
    sbtnClose->setToolTip(QStringLiteral("Hide Recovery list"));
    sbtnClose->setFocusPolicy(Qt::NoFocus);
    // The close button runs the main window's show-or-hide action for the list; without one set it
    // does nothing.
    connect(sbtnClose, &QToolButton::clicked, this, [this] {
        if (Host.actRecoveryList)
            Host.actRecoveryList->trigger();
    });
    row->addWidget(sbtnClose, 0, Qt::AlignVCenter);
    // The band and its caption open the list's menu.
    for (QWidget *w : {cbHeader, static_cast<QWidget *>(lblHeader)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // The request's position is in w's coordinates; it is mapped to the screen so the menu
        // opens where the click was.
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { pmMain->popup(w->mapToGlobal(pos)); });
    }
    return cbHeader;
}

QWidget *TfrRecoveryList::CreateMenuStrip()
{
    // The strip at the bottom whose visibility ToggleMenu switches.
    pnMenu = new QWidget(this);
    pnMenu->setObjectName(QStringLiteral("pnMenu"));
    pnMenu->setFixedHeight(kMenuHeight);
    auto *row = new QHBoxLayout(pnMenu);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Each bar is fixed in place, shows captions beside 16-pixel images and is added to the
    // strip's row left to right.
    auto bar = [this, row](const char *name) {
        auto *b = new QToolBar(pnMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMovable(false);
        b->setFloatable(false);
        row->addWidget(b);
        return b;
    };
    tbMenu01 = bar("tbMenu01");
    tbMenu01->addAction(FRecovery);
    tbMenu01->addSeparator();
    tbMenu01->addAction(actDelete);
    tbMenu01->addAction(actClear);
    tbMenu01->addSeparator();
    tbMenu02 = bar("tbMenu02");
    // MenuButtonPopup splits the button: its main part emits clicked, its arrow part opens the
    // attached menu.
    auto dropDown = [this](const char *name, QMenu *menu) {
        auto *b = new QToolButton(tbMenu02);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setMenu(menu);
        b->setAutoRaise(true);
        tbMenu02->addWidget(b);
        return b;
    };
    tbtnView = dropDown("tbtnView", pmView);
    tbtnView->setText(QStringLiteral("View"));
    // A click on View's main part moves to the next style in SetNextViewStyle's cycle.
    connect(tbtnView, &QToolButton::clicked, this, &TfrRecoveryList::SetNextViewStyle);
    tbtnSort = dropDown("tbtnSort", miSort);
    tbtnSort->setText(QStringLiteral("Sort by"));
    // A click on Sort by's main part moves to the next column: from size (2) it goes to (2 + 1) %
    // 3 = 0, name.
    connect(tbtnSort, &QToolButton::clicked, this, [this] { lvColumnClick((lvSortIndex + 1) % 3); });
    row->addStretch(1);
    return pnMenu;
}

// ---- view styles -----------------------------------------------------------------------------

QAction *TfrRecoveryList::ViewAction(int Style) const
{
    // Null for any other value, including -1 before the first style is set; callers check for it.
    switch (Style) {
    case lvsLargeIcons: return actViewLargeIcons;
    case lvsDetails: return actViewDetails;
    case lvsIcons: return actViewIcons;
    case lvsList: return actViewList;
    case lvsTile: return actViewTile;
    default: return nullptr;
    }
}

void TfrRecoveryList::ChangeListViewStyle(int aListViewStyle)
{
    // The list has no thumbnails; a style it does not know (a hand-edited setting) is the list.
    if (aListViewStyle < lvsLargeIcons || aListViewStyle > lvsTile)
        aListViewStyle = lvsList;
    // Leaving details copies the columns' current widths into the settings, so they come back when
    // details is chosen again.
    if (lvStyle == lvsDetails)
        lvApplyColumnsWidth(false);
    lvStyle = aListViewStyle;
    FDelegate->ViewStyle = aListViewStyle;
    // Word wrap is turned off for every style.
    lvMain->setWordWrap(false);
    switch (aListViewStyle) {
    case lvsDetails:
        FStack->setCurrentWidget(lvReport);
        lvReport->setIconSize(QSize(16, 16));
        // Details applies the stored widths, each raised to at least kMinColumnWidth.
        lvApplyColumnsWidth(true);
        break;
    case lvsList:
        SetListViewLayout(lvMain, lvsList, 16);
        break;
    case lvsTile:
        SetListViewLayout(lvMain, lvsTile, 48);
        break;
    default: {
        // Only large icons (48) and simple icons (32) reach this branch; their grid cell is the
        // icon item's size plus 4 pixels each way.
        const int side = aListViewStyle == lvsLargeIcons ? 48 : 32;
        SetListViewLayout(lvMain, aListViewStyle, side);
        lvMain->setGridSize(IconItemSize(side, lvMain->font()) + QSize(4, 4));
        break;
    }
    }
    if (aListViewStyle != lvsDetails) {
        FStack->setCurrentWidget(lvMain);
        // The tile width is fitted to the panel first, then the items are laid out again on the
        // new grid.
        TileGridToWidth();
        lvMain->doItemsLayout();
    }
    QAction *action = ViewAction(aListViewStyle);
    action->setChecked(true);
    pmView->setDefaultAction(action);
    tbtnView->setIcon(action->icon());
    // The View button's tip names the style now in force, for example "View: Details".
    tbtnView->setToolTip(FormatText(Text(10, "View: %s"), {Caption(action)}));
    SetSortArrow();
}

void TfrRecoveryList::SetNextViewStyle()
{
    // large icons -> simple icons -> list -> details -> tile -> large icons
    switch (lvStyle) {
    case lvsLargeIcons: ChangeListViewStyle(lvsIcons); break;
    case lvsIcons: ChangeListViewStyle(lvsList); break;
    case lvsList: ChangeListViewStyle(lvsDetails); break;
    case lvsDetails: ChangeListViewStyle(lvsTile); break;
    default: ChangeListViewStyle(lvsLargeIcons); break;
    }
}

void TfrRecoveryList::TileGridToWidth()
{
    if (lvStyle != lvsTile)
        return;
    // A tile is as wide as the panel allows, up to its designed width: the list usually
    // sits in a narrow panel, where a wider tile would only scroll sideways.
    // Room is counted without the vertical scroll bar's width whether it shows or not, so
    // that a bar coming up never leaves a tile wider than the view; a cell as wide as the
    // view itself would be wrapped onto a line of its own, below an empty one.
    const QSize designed = TileItemSize(lvMain->font());
    // Worked numbers: a view 220 wide with a 1-pixel frame and a 16-pixel scroll bar gives room
    // 220 - 2 - 16 - 2 = 200; a designed width of 250 then becomes min(250, 196) = 196, and the
    // grid 200. A very narrow view still gets 48.
    const int room = lvMain->width() - 2 * lvMain->frameWidth()
                     - lvMain->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lvMain) - 2;
    const int width = std::max(48, std::min(designed.width(), room - 4));
    // When tile and grid already have these widths nothing is set, so repeated resizes of the same
    // width do not relayout the view.
    if (FDelegate->TileSize.width() == width && lvMain->gridSize().width() == width + 4)
        return;
    FDelegate->TileSize = QSize(width, designed.height());
    lvMain->setGridSize(QSize(width + 4, designed.height() + 4));
}

void TfrRecoveryList::resizeEvent(QResizeEvent *event)
{
    // On each resize the tile disk sizes are cleared, tiles are refitted to the new width and the
    // strip decides between captions and bare images.
    QFrame::resizeEvent(event);
    ClearTileDiskSizes(FDiskSizes);
    TileGridToWidth();
    FitMenuStrip();
}

void TfrRecoveryList::FitMenuStrip()
{
    auto setStyle = [this](Qt::ToolButtonStyle style) {
        for (QToolBar *b : {tbMenu01, tbMenu02})
            b->setToolButtonStyle(style);
        for (QToolButton *b : {tbtnView, tbtnSort})
            b->setToolButtonStyle(style);
    };
    // Measuring always starts in the captioned style, so captions come back once the panel is wide
    // enough again; only when both bars' widths together exceed the frame do they drop to images
    // only.
    setStyle(Qt::ToolButtonTextBesideIcon);
    const int needed = tbMenu01->sizeHint().width() + tbMenu02->sizeHint().width();
    if (needed > width())
        setStyle(Qt::ToolButtonIconOnly);
}

void TfrRecoveryList::lvApplyColumnsWidth(bool ToListView)
{
    // The three stored widths, in column order: name, type, size.
    int *const widths[] = {&RecoveryList_Column0Width, &RecoveryList_Column1Width, &RecoveryList_Column2Width};
    for (int c = 0; c < 3; ++c) {
        if (ToListView)
            lvReport->setColumnWidth(c, std::max(kMinColumnWidth, *widths[c]));
        else
            *widths[c] = lvReport->columnWidth(c);
    }
}

// ---- sort marks --------------------------------------------------------------------------

QAction *TfrRecoveryList::SortAction(int Index) const
{
    switch (Index) {
    case 0: return actSortByName;
    case 1: return actSortByType;
    case 2: return actSortBySize;
    default: return nullptr;
    }
}

// An index without an action (outside 0..2) leaves the check marks and the tip as they were.
void TfrRecoveryList::CheckSortActionBySortIndex(int Index)
{
    QAction *action = SortAction(Index);
    if (!action)
        return;
    action->setChecked(true);
    tbtnSort->setToolTip(FormatText(Text(17, "Sort by: %s"), {Caption(action)}));
}

void TfrRecoveryList::SetDirection(int SortRevers)
{
    // Any value other than 1 is descending: 0, 2 or -5 all become -1.
    lvSortRevers = SortRevers == 1 ? 1 : -1;
    const bool ascending = lvSortRevers == 1;
    (ascending ? actSortAscending : actSortDescending)->setChecked(true);
    tbtnSort->setIcon(ascending ? Icon("view-sort-ascending", QStyle::SP_ArrowUp)
                                : Icon("view-sort-descending", QStyle::SP_ArrowDown));
}

void TfrRecoveryList::SetSortArrow()
{
    // The header shows the arrow on lvSortIndex, pointing up for ascending.
    SetListViewSortArrow(lvReport->header(), lvSortIndex, lvSortRevers == 1);
}

// ---- settings and texts ----------------------------------------------------------------------

void TfrRecoveryList::ApplySettings(bool ToForm)
{
    if (!ToForm) {
        // Storing: details widths are taken from the columns first; lvStyle -1, before any style,
        // leaves the stored style as it was.
        if (lvStyle == lvsDetails)
            lvApplyColumnsWidth(false);
        if (lvStyle >= 0)
            RecoveryList_ViewStyle = lvStyle;
        RecoveryList_SortIndex = lvSortIndex;
        RecoveryList_SortRevers = lvSortRevers;
        RecoveryList_Menu = blnMenu;
        return;
    }
    // The file is taken as read; what the list cannot use (a column it does not have) falls
    // back to its first column, and every direction but 1 is descending.
    lvStyle = -1;
    // A stored column such as 5 or -1 falls back to 0, name.
    lvSortIndex = RecoveryList_SortIndex >= 0 && RecoveryList_SortIndex <= 2 ? RecoveryList_SortIndex : 0;
    CheckSortActionBySortIndex(lvSortIndex);
    SetDirection(RecoveryList_SortRevers);
    // ChangeListViewStyle itself turns an unknown stored style into the list.
    ChangeListViewStyle(RecoveryList_ViewStyle);
    if (blnMenu != RecoveryList_Menu)
        ToggleMenu();
    // Sorting runs last, once column and direction are both in place.
    SortItems(true, -1);
}

void TfrRecoveryList::ToggleMenu()
{
    // The strip's shown state drives the check mark, the hint and the small button's arrow: down
    // while shown, up while hidden.
    blnMenu = !blnMenu;
    pnMenu->setVisible(blnMenu);
    actMenu->setChecked(blnMenu);
    SetHint(actMenu, blnMenu ? Text(6, "Hide Menu") : Text(5, "Show Menu"));
    sbtnMenuShow->setToolTip(actMenu->toolTip());
    sbtnMenuShow->setArrowType(blnMenu ? Qt::DownArrow : Qt::UpArrow);
}

void TfrRecoveryList::ChangeLanguage()
{
    // Every caption comes from the RecoveryList language texts by index, with the English text
    // when an entry is empty.
    lblHeader->setText(Text(0, "Recovery list"));
    FRecovery->setText(Text(1, "Recover"));
    actDelete->setText(Text(2, "Delete"));
    actClear->setText(Text(3, "Clear list"));
    actMenu->setText(Text(4, "Menu"));
    SetHint(actMenu, blnMenu ? Text(6, "Hide Menu") : Text(5, "Show Menu"));
    sbtnMenuShow->setToolTip(actMenu->toolTip());
    actProperties->setText(Text(7, "Properties"));
    actPreview->setText(Text(8, "Preview"));
    // The same command as the main window's, under its caption.
    actHexViewer->setText(Menu[74].isEmpty() ? QStringLiteral("Hex Viewer") : Menu[74]);
    pmView->setTitle(Text(9, "View"));
    tbtnView->setText(Text(9, "View"));
    actViewLargeIcons->setText(Text(11, "Large icons"));
    actViewIcons->setText(Text(12, "Simple icons"));
    actViewList->setText(Text(13, "List"));
    actViewDetails->setText(Text(14, "Details"));
    actViewTile->setText(Text(15, "Tile"));
    miSort->setTitle(Text(16, "Sort by"));
    tbtnSort->setText(Text(16, "Sort by"));
    actSortByName->setText(Text(18, "Name"));
    actSortByType->setText(Text(19, "Type"));
    actSortBySize->setText(Text(20, "Size"));
    actSortAscending->setText(Text(21, "Ascending"));
    actSortDescending->setText(Text(22, "Descending"));
    // The tips are rebuilt with the new captions; before the first style (-1) or with an unknown
    // column they are left alone.
    if (QAction *view = ViewAction(lvStyle))
        tbtnView->setToolTip(FormatText(Text(10, "View: %s"), {Caption(view)}));
    if (QAction *sort = SortAction(lvSortIndex))
        tbtnSort->setToolTip(FormatText(Text(17, "Sort by: %s"), {Caption(sort)}));
    // The model's texts are refreshed as well, and the strip is fitted again because new captions
    // change its width.
    FModel->RefreshTexts();
    FitMenuStrip();
}

void TfrRecoveryList::ChangeColors()
{
    // Header band, strip and show button take the panel colour for both Window and Button roles;
    // autoFillBackground makes the widget paint that colour behind itself.
    const QColor panel = ToQColor(PanelColor);
    for (QWidget *w : {cbHeader, pnMenu, static_cast<QWidget *>(sbtnMenuShow)}) {
        if (!w)
            continue;
        QPalette p = w->palette();
        p.setColor(QPalette::Window, panel);
        p.setColor(QPalette::Button, panel);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
    if (lblHeader) {
        // The caption keeps its background and changes only its text colour.
        QPalette p = lblHeader->palette();
        p.setColor(QPalette::WindowText, ToQColor(HeaderTextColor));
        lblHeader->setPalette(p);
    }
}
