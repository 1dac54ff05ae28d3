// The file list's pop-up menus run the main window's actions, the drives view has its own
// menu, and a long fill tells the folder tree that files are being added.
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "tests/ui/FileListFixture.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// The menu as one line: action names, "-" for separators, sub-menus as Title(...).
QString layoutOf(const QMenu *menu)
{
    // Recurses into sub-menus, so nested menus show as Title(...) with their own items inside.
    QStringList parts;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            parts << QStringLiteral("-");
        else if (a->menu())
            parts << a->menu()->title() + QLatin1Char('(') + layoutOf(a->menu()) + QLatin1Char(')');
        else
            parts << a->objectName();
    }
    return parts.join(QLatin1Char(' '));
}

void rightClick(QWidget *target)
{
    // A press alone, with no release, 5 pixels into the target; sendEvent delivers it at once, but
    // the menu may appear later, so the tests wait for it.
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(target, &press);
}

class FileListMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every action the list may ask for, each named by its object name, so layoutOf prints
        // these names.
        for (const char *name : {"actOpen", "actReopen", "actStopAnalyse", "actRecovery", "actAddToRecoveryList",
                                 "actViewThumbnails", "actViewLargeIcons", "actViewIcons", "actViewList",
                                 "actViewDetails", "actViewTile", "actSortByName", "actSortByType", "actSortBySize",
                                 "actSortByFreeSize", "actSortByFileSystem", "actSortByPrognosis", "actSortByModified",
                                 "actSortByCreated", "actSortAscending", "actSortDescending", "actRefresh",
                                 "actShowExisting", "actShowDeleted", "actFindFile", "actHexViewer",
                                 "actPreviewFullScreen", "actFoundFileLocation", "actProperties", "actFindPartitions",
                                 "actCreateVirtualPartition", "actCloseVirtualPartition", "actCreateImage",
                                 "actMountImage", "actUnmountImage"}) {
            // Parented to the list, so the actions are destroyed with it.
            auto *a = new QAction(QString::fromLatin1(name), &list);
            a->setObjectName(QString::fromLatin1(name));
            actions[QString::fromLatin1(name)] = a;
        }
        // Checked with count first, because operator[] would add an empty entry for an unknown
        // name; unknown names give nullptr.
        list.Host.GetAction = [this](const QString &name) { return actions.count(name) ? actions[name] : nullptr; };
        // Built only after GetAction is set, because building the menus looks up their actions
        // through it.
        list.BuildPopupMenus();
        CurrentViewCategory = vcFiles;
        list.resize(400, 300);
        list.show();
    }
    void TearDown() override
    {
        // Hides both menus so one left open does not carry over into the next test.
        for (QMenu *m : {list.pmFiles, list.pmDiscs})
            m->hide();
    }

    // Declared before list so the fixture's cleared drives and files exist before the list is
    // built.
    TListFixture fx;
    TfrFileList list;
    std::map<QString, QAction *> actions;
};

TEST_F(FileListMenus, EveryItemIsAnActionOfTheHostInItsPlace)
{
    const QString sortBy = QStringLiteral(
        "Sort by(actSortByName actSortByType actSortBySize actSortByFreeSize actSortByFileSystem actSortByPrognosis "
        "actSortByModified actSortByCreated - actSortAscending actSortDescending)");
    const struct {
        QMenu *Menu;
        QString Layout;
    } cases[] = {
        {list.pmFiles,
         QStringLiteral("actOpen actReopen actStopAnalyse - actRecovery actAddToRecoveryList - View(actViewThumbnails "
                        "actViewLargeIcons actViewIcons actViewList actViewDetails actViewTile) ")
             + sortBy
             + QStringLiteral(" actRefresh - Filter(actShowExisting actShowDeleted) actFindFile - actHexViewer - "
                              "actPreviewFullScreen actFoundFileLocation actProperties")},
        {list.pmDiscs,
         QStringLiteral("actOpen actReopen actStopAnalyse - actFindPartitions actCreateVirtualPartition "
                        "actCloseVirtualPartition - actCreateImage actMountImage actUnmountImage - View(actViewLargeIcons "
                        "actViewIcons actViewList actViewDetails actViewTile) ")
             + sortBy + QStringLiteral(" actRefresh - actHexViewer - actProperties")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Menu->objectName().toStdString());
        EXPECT_EQ(layoutOf(c.Menu).toStdString(), c.Layout.toStdString());
        // Both menus use actOpen as their default action.
        EXPECT_EQ(c.Menu->defaultAction(), actions[QStringLiteral("actOpen")]);
    }
    // The items are the actions themselves: what the host disables is disabled in the menu.
    actions[QStringLiteral("actRecovery")]->setEnabled(false);
    // Index 4 is actRecovery: actOpen, actReopen, actStopAnalyse and the separator take places 0
    // to 3; the item follows the host's action because it is that action.
    EXPECT_FALSE(list.pmFiles->actions().at(4)->isEnabled());
    // Built again, the menus do not grow.
    list.BuildPopupMenus();
    // Building the menus a second time must give the same layout, not the items twice.
    EXPECT_EQ(layoutOf(list.pmFiles), cases[0].Layout);
}

TEST_F(FileListMenus, RightClickPopsTheMenuOfWhatIsShown)
{
    const struct {
        TViewCategory Category;
        bool OnNote;
        const char *Expected;
    } cases[] = {
        {vcFiles, false, "pmFiles"},
        {vcSearchResults, false, "pmFiles"},
        {vcDrives, false, "pmDiscs"},
        {vcDrives, true, "pmFiles"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        CurrentViewCategory = c.Category;
        // Both menus are hidden first, so the visible one can only come from this click.
        list.pmFiles->hide();
        list.pmDiscs->hide();
        rightClick(c.OnNote ? static_cast<QWidget *>(list.EmptyFolderNote()) : list.CurrentView()->viewport());
        ASSERT_TRUE(WaitUntil([&] { return list.pmFiles->isVisible() || list.pmDiscs->isVisible(); }));
        EXPECT_EQ((list.pmFiles->isVisible() ? list.pmFiles : list.pmDiscs)->objectName().toStdString(), c.Expected);
    }
}

TEST_F(FileListMenus, RightClickSelectsTheRowUnderTheMouseBeforeTheMenuShows)
{
    const int root = fx.AddRoot(0);
    // The four files are added straight under the drive root, each with its own first cluster.
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        fx.Add(0, pcDriveRoot, 200 + int(Files.List.size()), {name, false, false, 1, 0, 0});
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_EQ(list.Model()->rowCount(), 4);
    const struct {
        const char *Case;
        int Style;
        std::vector<int> Selected;
        int Clicked;
        std::vector<int> Expected;
    } cases[] = {
        {"details: an unselected row becomes the selection", lvsDetails, {0}, 2, {2}},
        {"details: a selected row keeps the selection", lvsDetails, {0, 2}, 2, {0, 2}},
        {"icons: an unselected row becomes the selection", lvsIcons, {0, 1}, 3, {3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        list.pmFiles->hide();
        list.ChangeViewStyle(c.Style);
        QAbstractItemView *view = list.CurrentView();
        view->doItemsLayout();
        list.SelectionModel()->clear();
        for (int r : c.Selected)
            list.SelectionModel()->select(list.Model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The selection is asked for when the menu shows, as a menu item's handler would.
        std::vector<int> whenShown;
        // Records the selected rows, sorted, at the moment the menu is about to show, so the
        // selection is checked before any item could act on it.
        QMetaObject::Connection shown = QObject::connect(list.pmFiles, &QMenu::aboutToShow, [&] {
            for (const QModelIndex &i : list.SelectionModel()->selectedRows())
                whenShown.push_back(i.row());
            std::sort(whenShown.begin(), whenShown.end());
        });
        const QPointF at = view->visualRect(list.Model()->index(c.Clicked, 0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, {});
        QApplication::sendEvent(view->viewport(), &press);
        ASSERT_TRUE(WaitUntil([&] { return list.pmFiles->isVisible(); }));
        // Disconnected so later cases do not add to this case's rows.
        QObject::disconnect(shown);
        EXPECT_EQ(whenShown, c.Expected);
        // In every case the clicked row becomes the current one, even when the selection is kept.
        EXPECT_EQ(list.SelectionModel()->currentIndex().row(), c.Clicked);
    }
}

TEST_F(FileListMenus, LongFillsSayThatFilesAreBeingAdded)
{
    fx.AddRoot(0);
    const int small = fx.Add(0, pcDriveRoot, 100, {"small", true, false, 0, 0, 0});
    const int big = fx.Add(0, pcDriveRoot, 101, {"big", true, false, 0, 0, 0});
    // The small folder gets 3 files and the big one 600; only the long fill is expected to raise
    // the filling flag.
    for (int i = 0; i < 3; ++i)
        fx.Add(0, 100, 1000 + i, {"s.txt", false, false, 1, 0, 0});
    for (int i = 0; i < 600; ++i)
        fx.Add(0, 101, 2000 + i, {"b.txt", false, false, 1, 0, 0});
    const struct {
        int Folder;
        bool Filling;
    } cases[] = {{small, false}, {big, true}};
    for (const auto &c : cases) {
        bool sawFilling = false;
        // Called during the fill, this records whether blnFillingFiles was ever set; returning
        // false lets the fill run to the end.
        list.Host.CanBeTerminated = [&] {
            sawFilling = sawFilling || blnFillingFiles;
            return false;
        };
        list.AddFilesToList(c.Folder, -1, false, true, true);
        EXPECT_EQ(sawFilling, c.Filling) << c.Folder;
        EXPECT_FALSE(blnFillingFiles);
        // After a fill the flag is cleared again and no override cursor is left behind.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // A fill stopped half-way clears the flag as well.
    list.Host.CanBeTerminated = [] { return blnFillingFiles; };
    list.Clear();
    list.AddFilesToList(big, -1, false, true, true);
    // The callback stops the fill as soon as the flag is raised, so no rows are left in the model.
    EXPECT_EQ(list.Model()->rowCount(), 0);
    EXPECT_FALSE(blnFillingFiles);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(FileListMenusInTheMainWindow, ItemsRunTheWindowsActions)
{
    QTemporaryDir config;
    // Points the per-user configuration location at a temporary directory for the window created
    // below.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    auto w = std::make_unique<TfMain>();
    auto *list = w->findChild<TfrFileList *>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pmFiles->defaultAction(), w->actOpen);
    EXPECT_TRUE(list->pmFiles->actions().contains(w->actRecovery));
    EXPECT_TRUE(list->pmDiscs->actions().contains(w->actMountImage));
    // The drives menu carries the image actions but not recovery.
    EXPECT_FALSE(list->pmDiscs->actions().contains(w->actRecovery));
    w.reset();
}

}  // namespace
