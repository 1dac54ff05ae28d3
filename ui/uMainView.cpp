// The file list's view style and sort order through the main window's actions, and the
// actions kept in step with what the list shows.
#include "core/uLanguage.h"
#include "ui/uFileList.h"
#include "ui/uMain.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace {

// Language texts carry one "%s" for their argument.
QString Fmt(const QString &text, const QString &arg)
{
    // Only the first "%s" is replaced, and a text without one comes back unchanged; for example
    // "View: %s" with "Details" gives "View: Details".
    QString r = text;
    const int at = r.indexOf(QLatin1String("%s"));
    return at < 0 ? r : r.replace(at, 2, arg);
}

}  // namespace

void TfMain::ConnectViewAndSortActions()
{
    // Actions can only be wired to a TfrFileList, so with any other frame every action here stays
    // unconnected.
    auto *list = dynamic_cast<TfrFileList *>(frFileList);
    if (!list)
        return;
    // Each view action maps to one list style. The ViewStyleChanged handler below captures this
    // same table to map a style back to its action.
    const std::pair<QAction *, int> styles[] = {{actViewLargeIcons, lvsLargeIcons}, {actViewDetails, lvsDetails},
                                                {actViewIcons, lvsIcons},           {actViewList, lvsList},
                                                {actViewTile, lvsTile},             {actViewThumbnails, lvsThumbnails}};
    for (const auto &[action, style] : styles)
        connect(action, &QAction::triggered, this, [list, style = style] { list->ChangeViewStyle(style); });
    // Columns of the two categories: drives show free size and file system where files show
    // prognosis and modified.
    const std::pair<QAction *, int> sorts[] = {
        {actSortByName, 0},       {actSortByType, 1},      {actSortBySize, 2},     {actSortByFreeSize, 3},
        {actSortByFileSystem, 4}, {actSortByPrognosis, 3}, {actSortByModified, 4}, {actSortByCreated, 5}};
    // Columns 3 and 4 each have two actions. The view category decides which of the pair is
    // visible, and CheckSortActionBySortIndex resolves the index back to that one.
    for (const auto &[action, column] : sorts)
        connect(action, &QAction::triggered, this, [list, column = column] { list->ChangeSort(column); });
    // Ascending stores 1 and descending stores -1 in FilesSortRevers, then the list is sorted
    // again. The action is checked here by hand.
    for (const auto &[action, direction] : {std::pair{actSortAscending, 1}, std::pair{actSortDescending, -1}})
        connect(action, &QAction::triggered, this, [list, action = action, direction = direction] {
            list->FilesSortRevers = direction;
            list->AlphaSort(true, -1);
            action->setChecked(true);
        });

    // A host callback is only set while it is empty, so a handler already installed stays and a
    // second call replaces nothing.
    TFileListHost &h = list->Host;
    if (!h.CheckSortActionBySortIndex)
        h.CheckSortActionBySortIndex = [this](int index) { CheckSortActionBySortIndex(index); };
    if (!h.CheckSortDirection)
        h.CheckSortDirection = [this](bool ascending) {
            (ascending ? actSortAscending : actSortDescending)->setChecked(true);
        };
    if (!h.ViewStyleChanged)
        h.ViewStyleChanged = [this, styles](int style) {
            for (const auto &[action, s] : styles)
                if (s == style) {
                    action->setChecked(true);
                    // The view toolbar button takes the chosen style's icon. Its tooltip is
                    // Menu[69] with the action's text put in place of its %s.
                    if (auto *button = tbView->findChild<QToolButton *>(QStringLiteral("tbtnView"))) {
                        button->setIcon(action->icon());
                        button->setToolTip(Fmt(Menu[69], action->text()));
                    }
                }
        };
    if (!h.ViewCategoryChanged)
        h.ViewCategoryChanged = [this, list](TViewCategory category) {
            // vcDrives and vcSubDrives show the drive columns. Any other category shows the file
            // columns and the list and thumbnails views.
            const bool drives = category == vcDrives || category == vcSubDrives;
            for (QAction *a : {actSortByFreeSize, actSortByFileSystem})
                a->setVisible(drives);
            for (QAction *a : {actSortByPrognosis, actSortByModified, actSortByCreated, actViewList, actViewThumbnails})
                a->setVisible(!drives);
            // Indexes 3 and 4 resolve by visibility, so the check is redone after the visibility
            // changes.
            CheckSortActionBySortIndex(list->FilesSortIndex);
        };
}

void TfMain::CheckSortActionBySortIndex(int Index)
{
    QAction *action = nullptr;
    switch (Index) {
    case 0: action = actSortByName; break;
    case 1: action = actSortByType; break;
    case 2: action = actSortBySize; break;
    // With the drive columns visible, index 3 selects free size; otherwise it selects prognosis.
    case 3: action = actSortByFreeSize->isVisible() ? actSortByFreeSize : actSortByPrognosis; break;
    case 4: action = actSortByFileSystem->isVisible() ? actSortByFileSystem : actSortByModified; break;
    case 5: action = actSortByCreated; break;
    default: break;
    }
    // A hidden action is never checked: the list shows no such column.
    if (action && action->isVisible())
        action->setChecked(true);
}
