// The main window's side of the file list: what the list asks of the window (its sort and
// view actions checked, the actions and filter button of a category, hints, the libraries,
// the window's commands) and the view, sort and filter commands of the window's menus and
// tool bar, which drive the list.
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "ui/uFolderTreeIcons.h"
#include "ui/uFileList.h"
#include "ui/uMain.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>


QAction *TfMain::ViewStyleAction(int ViewStyle) const
{
    switch (ViewStyle) {
    case lvsLargeIcons: return actViewLargeIcons;
    case lvsDetails: return actViewDetails;
    case lvsIcons: return actViewIcons;
    case lvsList: return actViewList;
    case lvsTile: return actViewTile;
    case lvsThumbnails: return actViewThumbnails;
    default: return nullptr;
    }
}

void TfMain::ConnectFileListHooks()
{
    auto *list = static_cast<TfrFileList *>(frFileList);
    TFileListHost &h = list->Host;
    h.CheckSortActionBySortIndex = [this](int index) { CheckSortActionBySortIndex(index); };
    h.CheckSortDirection = [this](bool ascending) { (ascending ? actSortAscending : actSortDescending)->setChecked(true); };
    h.ViewStyleChanged = [this](int style) { ViewStyleChanged(style); };
    h.ViewCategoryChanged = [this](TViewCategory category) { ViewCategoryChanged(category); };
    h.ChangeSearchingStatus = [this](bool status) { ChangeSearchingStatus(status); };
    h.GetFileHint = [](int n, bool searchResults, bool allFilesDeleted) {
        return GetFileHint(n, searchResults, true, allFilesDeleted);
    };
    h.GetLibraries = [] {
        // My Documents, My Music, My Pictures and My Video, with the tree's pictures.
        std::vector<TShownItem> libraries;
        for (int i = 1; i < 5; ++i)
            if (const TSystemFolder *f = Folders.SystemFolders(i); f && !Files.IsWrongNumber(f->FileIndex))
                libraries.push_back({f->FileIndex, FolderTreeIconIndex(f->IconNumber)});
        return libraries;
    };
    h.actRecovery = [this] { actRecovery->trigger(); };
    h.actProperties = [this] { actProperties->trigger(); };
    h.actCloseVirtualPartition = [this] { actCloseVirtualPartition->trigger(); };
    h.actUnmountImage = [this] { actUnmountImage->trigger(); };

    // View styles: the actions choose one, the view button goes to the next.
    for (int style = lvsLargeIcons; style <= lvsThumbnails; ++style)
        connect(ViewStyleAction(style), &QAction::triggered, list, [list, style] { list->ChangeViewStyle(style); });
    if (auto *tbtnView = findChild<QToolButton *>(QStringLiteral("tbtnView")))
        connect(tbtnView, &QToolButton::clicked, list, &TfrFileList::SetNextViewStyle);

    // Sort: a column of the list; the drives view's columns 3 and 4 are free size and file
    // system, the file views' prognosis and modified.
    const std::pair<QAction *, int> sorts[] = {
        {actSortByName, 0},     {actSortByType, 1},       {actSortBySize, 2},     {actSortByFreeSize, 3},
        {actSortByPrognosis, 3}, {actSortByFileSystem, 4}, {actSortByModified, 4}, {actSortByCreated, 5},
    };
    for (const auto &[action, column] : sorts)
        connect(action, &QAction::triggered, list, [list, column = column] { list->ChangeSort(column); });
    for (QAction *direction : {actSortAscending, actSortDescending})
        connect(direction, &QAction::triggered, list, [this, list, direction] {
            list->FilesSortRevers = direction == actSortAscending ? 1 : -1;
            list->AlphaSort(true, -1);
            direction->setChecked(true);
        });

    // Filter.
    connect(actShowExisting, &QAction::triggered, this, [this] {
        ShowExisting = actShowExisting->isChecked();
        FilterChanged();
    });
    connect(actShowDeleted, &QAction::triggered, this, [this] {
        ShowDeleted = actShowDeleted->isChecked();
        FilterChanged();
    });
    if (auto *tbtnFilter = findChild<QToolButton *>(QStringLiteral("tbtnFilter")))
        connect(tbtnFilter, &QToolButton::clicked, this, [this, tbtnFilter] {
            // The button turns a filter that is off on again; with both on it does nothing.
            if (ShowExisting && ShowDeleted) {
                tbtnFilter->setChecked(false);
                return;
            }
            ShowExisting = ShowDeleted = true;
            actShowExisting->setChecked(true);
            actShowDeleted->setChecked(true);
            FilterChanged();
        });
}

void TfMain::CheckSortActionBySortIndex(int Index)
{
    // Only an action the list's category shows counts: the drives view has free size and
    // file system where the file views have prognosis and modified, and no created column.
    auto shown = [](QAction *a, QAction *otherwise = nullptr) {
        return a->isVisible() ? a : otherwise && otherwise->isVisible() ? otherwise : nullptr;
    };
    QAction *action = nullptr;
    switch (Index) {
    case 0: action = shown(actSortByName); break;
    case 1: action = shown(actSortByType); break;
    case 2: action = shown(actSortBySize); break;
    case 3: action = shown(actSortByFreeSize, actSortByPrognosis); break;
    case 4: action = shown(actSortByFileSystem, actSortByModified); break;
    case 5: action = shown(actSortByCreated); break;
    default: break;
    }
    if (action)
        action->setChecked(true);
}

void TfMain::ViewStyleChanged(int ViewStyle)
{
    QAction *action = ViewStyleAction(ViewStyle);
    if (!action)
        return;
    action->setChecked(true);
    pmView->setDefaultAction(action);
    if (auto *tbtnView = findChild<QToolButton *>(QStringLiteral("tbtnView"))) {
        tbtnView->setIcon(action->icon());
        const QString caption = QString(action->text()).remove(QLatin1Char('&'));
        tbtnView->setToolTip(Menu[69].isEmpty() ? caption : FormatText(Menu[69], {caption}));
    }
}

void TfMain::ViewCategoryChanged(TViewCategory Category)
{
    const bool drives = Category == vcDrives || Category == vcSubDrives;
    actSortByFreeSize->setVisible(drives);
    actSortByFileSystem->setVisible(drives);
    for (QAction *a : {actSortByPrognosis, actSortByModified, actSortByCreated, actViewList, actViewThumbnails})
        a->setVisible(!drives);
    // The filter has no meaning for drives.
    tbFilter->hide();
    try {
        CheckDiskManagerVisible();
        if (auto *tbtnFilter = tbFilter->findChild<QToolButton *>(QStringLiteral("tbtnFilter")))
            for (QAction *a : tbFilter->actions())
                if (tbFilter->widgetForAction(a) == tbtnFilter)
                    a->setVisible(!drives);
    } catch (...) {
    }
    tbFilter->show();
    miFilter->menuAction()->setVisible(!drives);
}

void TfMain::FilterChanged()
{
    if (auto *tbtnFilter = findChild<QToolButton *>(QStringLiteral("tbtnFilter")))
        tbtnFilter->setChecked(!(ShowExisting && ShowDeleted));
    auto *list = static_cast<TfrFileList *>(frFileList);
    const int selected = list->GetSelected();
    if (list->Host.RefreshFileListKeepSelection)
        list->Host.RefreshFileListKeepSelection(0);
    list->SelectItem(selected);
}
