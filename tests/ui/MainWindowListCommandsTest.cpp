// The running window's view, sort and filter commands and its file list agree: an action
// changes the list, a change made in the list (a header click, a category) checks and shows
// the window's actions, and the filter button shows whether a filter is off.
#include "tests/ui/WindowOnFakeMachine.h"

#include <QAction>
#include <QTest>
#include <QTreeView>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QToolBar>
#include <QToolButton>

namespace {

class MainWindowListCommands : public WindowOnFakeMachine {
protected:
    // Mounts and analyses the FAT image and shows its Documents folder (live and deleted
    // files, one sub-folder).
    void ShowDocuments()
    {
        Open();
        const int image = Mount(QStringLiteral("fat16.img"));
        ASSERT_GE(image, 0);
        documents = FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(image)) + QStringLiteral("\\Documents"));
        ASSERT_NE(documents, nullptr);
        w->SelectNode(documents);
        ASSERT_EQ(w->SelectedNode(), documents);
        ASSERT_GT(List()->Model()->rowCount(), 2);
    }
    QToolButton *Button(const char *name) const { return w->findChild<QToolButton *>(QString::fromLatin1(name)); }
    QAction *CheckedSortAction() const
    {
        for (QAction *a : {w->actSortByName, w->actSortByType, w->actSortBySize, w->actSortByFreeSize,
                           w->actSortByFileSystem, w->actSortByPrognosis, w->actSortByModified, w->actSortByCreated})
            if (a->isChecked())
                return a;
        return nullptr;
    }
    bool FilterButtonShown() const
    {
        for (QAction *a : w->tbFilter->actions())
            if (w->tbFilter->widgetForAction(a) == Button("tbtnFilter"))
                return a->isVisible();
        return false;
    }

    TTreeNode *documents = nullptr;
};

TEST_F(MainWindowListCommands, ViewActionsAndTheViewButtonSetTheListsStyle)
{
    ShowDocuments();
    const std::pair<QAction *, int> actions[] = {
        {w->actViewDetails, lvsDetails}, {w->actViewLargeIcons, lvsLargeIcons}, {w->actViewList, lvsList},
        {w->actViewTile, lvsTile},       {w->actViewThumbnails, lvsThumbnails}, {w->actViewIcons, lvsIcons},
    };
    for (const auto &[action, style] : actions) {
        SCOPED_TRACE(action->objectName().toStdString());
        action->trigger();
        EXPECT_EQ(List()->ViewStyle, style);
        EXPECT_TRUE(action->isChecked());
        const QString caption = QString(action->text()).remove(u'&');
        EXPECT_EQ(Button("tbtnView")->toolTip(), QString(Menu[69]).replace(QLatin1String("%s"), caption));
    }
    // The button itself goes on to the next style, and the view actions follow.
    const int next[] = {lvsList, lvsDetails, lvsTile, lvsThumbnails, lvsLargeIcons, lvsIcons};
    for (int style : next) {
        Button("tbtnView")->click();
        EXPECT_EQ(List()->ViewStyle, style);
        EXPECT_TRUE(w->ViewStyleAction(style)->isChecked()) << style;
    }
}

// The details view after any other style, the folder listed meanwhile in that style: its rows
// have the height of a details row, not of the other style's items.
TEST_F(MainWindowListCommands, DetailsRowsKeepTheirHeightAfterOtherStyles)
{
    ShowDocuments();
    w->actViewDetails->trigger();
    auto rowHeight = [&] { return List()->CurrentView()->visualRect(List()->Model()->index(0, 0)).height(); };
    const int details = rowHeight();
    ASSERT_GT(details, 0);
    ASSERT_LT(details, 3 * List()->CurrentView()->fontMetrics().height());
    for (QAction *style : {w->actViewLargeIcons, w->actViewThumbnails, w->actViewTile, w->actViewIcons, w->actViewList}) {
        SCOPED_TRACE(style->objectName().toStdString());
        style->trigger();
        w->actRefresh->trigger();
        ASSERT_GT(List()->Model()->rowCount(), 2);
        w->actViewDetails->trigger();
        EXPECT_EQ(rowHeight(), details);
    }
}

// The list's pop-up menu shows each key beside the command it runs in the list: Alt+Enter
// opens Properties there, so it stands beside Properties and not beside Full Screen Preview.
TEST_F(MainWindowListCommands, PopupShowsAltEnterBesideProperties)
{
    ShowDocuments();
    const int file = List()->Model()->Items().back().FileNumber;
    ASSERT_FALSE(Files.List[size_t(file)].FileInfo.blnFolder);
    List()->SelectItem(file);
    w->CheckActionsEnabled();
    ASSERT_TRUE(w->actPreviewFullScreen->isVisible());
    // What the menu draws in an item's shortcut column, as the menu itself works it out.
    struct TMenuProbe : QMenu {
        using QMenu::initStyleOption;
    };
    auto shortcutShown = [](QMenu *menu, QAction *action) {
        QStyleOptionMenuItem option;
        const auto init = &TMenuProbe::initStyleOption;
        (menu->*init)(&option, action);
        return option.text.section(QLatin1Char('\t'), 1);
    };
    QMenu *menu = List()->pmFiles;
    const QString properties = w->actProperties->text();
    menu->popup(w->mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(plendor::test::WaitUntil([&] { return menu->isVisible(); }));
    const QString altEnter = QKeySequence(Qt::ALT | Qt::Key_Return).toString(QKeySequence::NativeText);
    EXPECT_EQ(shortcutShown(menu, w->actProperties).toStdString(), altEnter.toStdString());
    EXPECT_EQ(shortcutShown(menu, w->actPreviewFullScreen).toStdString(), "");
    menu->hide();
    EXPECT_EQ(w->actProperties->text(), properties) << "the caption is its own again";
}

TEST_F(MainWindowListCommands, SortActionsAndHeaderClicksAgree)
{
    ShowDocuments();
    w->actViewDetails->trigger();
    const struct {
        const char *What;
        std::function<void()> Do;
        int Column, Revers;
        QAction *Checked, *Direction;
    } steps[] = {
        {"size chosen in the menu", [&] { w->actSortBySize->trigger(); }, 2, 1, w->actSortBySize, w->actSortAscending},
        {"the size header clicked", [&] { List()->lvFilesColumnClick(2); }, 2, -1, w->actSortBySize,
         w->actSortDescending},
        {"ascending chosen", [&] { w->actSortAscending->trigger(); }, 2, 1, w->actSortBySize, w->actSortAscending},
        {"the prognosis header clicked", [&] { List()->lvFilesColumnClick(3); }, 3, 1, w->actSortByPrognosis,
         w->actSortAscending},
        {"created chosen in the menu", [&] { w->actSortByCreated->trigger(); }, 5, 1, w->actSortByCreated,
         w->actSortAscending},
        {"descending chosen", [&] { w->actSortDescending->trigger(); }, 5, -1, w->actSortByCreated,
         w->actSortDescending},
        {"name chosen in the menu", [&] { w->actSortByName->trigger(); }, 0, 1, w->actSortByName, w->actSortAscending},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_EQ(List()->FilesSortIndex, step.Column);
        EXPECT_EQ(List()->FilesSortRevers, step.Revers);
        EXPECT_EQ(CheckedSortAction(), step.Checked);
        EXPECT_TRUE(step.Direction->isChecked());
    }
    // Descending puts the files before the folder.
    w->actSortDescending->trigger();
    const int first = List()->Model()->FileNumberAt(0);
    const int last = List()->Model()->FileNumberAt(List()->Model()->rowCount() - 1);
    EXPECT_FALSE(Files.List[size_t(first)].FileInfo.blnFolder);
    EXPECT_TRUE(Files.List[size_t(last)].FileInfo.blnFolder);
}

TEST_F(MainWindowListCommands, CategoryShowsItsOwnSortViewAndFilterCommands)
{
    ShowDocuments();
    const struct {
        const char *What;
        TTreeNode *Node;
        bool Drives;
    } steps[] = {
        {"My Computer", Folders.GetRootGroupNode(ncMyComputer) ? Folders.GetRootGroupNode(ncMyComputer)
                                                                : Folders.GetRootGroupNode(ncMountedPartitions),
         true},
        {"a folder", documents, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        ASSERT_NE(step.Node, nullptr);
        w->SelectNode(step.Node);
        EXPECT_EQ(CurrentViewCategory == vcDrives, step.Drives);
        for (QAction *a : {w->actSortByFreeSize, w->actSortByFileSystem})
            EXPECT_EQ(a->isVisible(), step.Drives) << a->objectName().toStdString();
        for (QAction *a : {w->actSortByPrognosis, w->actSortByModified, w->actSortByCreated, w->actViewList,
                           w->actViewThumbnails})
            EXPECT_EQ(a->isVisible(), !step.Drives) << a->objectName().toStdString();
        EXPECT_EQ(FilterButtonShown(), !step.Drives);
        EXPECT_EQ(w->miFilter->menuAction()->isVisible(), !step.Drives);
        EXPECT_TRUE(w->ViewStyleAction(List()->ViewStyle)->isChecked());
        ASSERT_NE(CheckedSortAction(), nullptr);
        EXPECT_TRUE(CheckedSortAction()->isVisible());
    }
}

TEST_F(MainWindowListCommands, FilterActionsAndButtonRefillTheList)
{
    ShowDocuments();
    // Files shown, live or deleted (a live folder shows with either filter: it may hold both).
    auto shown = [&](bool deleted) {
        int n = 0;
        for (int row = 0; row < List()->Model()->rowCount(); ++row) {
            const TFileInfo &f = Files.List[size_t(List()->Model()->FileNumberAt(row))].FileInfo;
            n += !f.blnFolder && f.blnDeleted == deleted ? 1 : 0;
        }
        return n;
    };
    const int existing = shown(false), deleted = shown(true);
    ASSERT_GT(existing, 0);
    ASSERT_GT(deleted, 0);
    const struct {
        const char *What;
        std::function<void()> Do;
        bool Existing, Deleted, Pressed;
    } steps[] = {
        {"deleted files hidden", [&] { w->actShowDeleted->trigger(); }, true, false, true},
        {"existing files hidden too", [&] { w->actShowExisting->trigger(); }, false, false, true},
        {"the button shows all again", [&] { Button("tbtnFilter")->click(); }, true, true, false},
        {"the button with nothing hidden", [&] { Button("tbtnFilter")->click(); }, true, true, false},
        {"existing files hidden", [&] { w->actShowExisting->trigger(); }, false, true, true},
        {"and shown again", [&] { w->actShowExisting->trigger(); }, true, true, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_EQ(w->ShowExisting, step.Existing);
        EXPECT_EQ(w->ShowDeleted, step.Deleted);
        EXPECT_EQ(w->actShowExisting->isChecked(), step.Existing);
        EXPECT_EQ(w->actShowDeleted->isChecked(), step.Deleted);
        EXPECT_EQ(Button("tbtnFilter")->isChecked(), step.Pressed);
        EXPECT_EQ(shown(false), step.Existing ? existing : 0);
        EXPECT_EQ(shown(true), step.Deleted ? deleted : 0);
    }
}

TEST_F(MainWindowListCommands, LibrariesListTheFourLibraryFolders)
{
    ShowDocuments();
    TTreeNode *libraries = Folders.GetRootGroupNode(ncLibraries);
    ASSERT_NE(libraries, nullptr);
    w->SelectNode(libraries);
    EXPECT_EQ(CurrentViewCategory, vcFiles);
    QStringList expected;
    for (int i = 1; i < 5; ++i)
        expected << Folders.SystemFolders(i)->Caption;
    expected.sort();
    QStringList rows = RowCaptions();
    rows.sort();
    EXPECT_EQ(rows, expected);
}

}  // namespace

namespace {

using plendor::test::WaitUntil;

// Alt+Enter in the list opens the properties of the chosen entry (the full-window preview
// keeps its menu command); in the Icons views the names take two lines, and in Details the
// date columns show a whole date with its time.
TEST_F(MainWindowListCommands, AltEnterOpensPropertiesAndNamesAndDatesFit)
{
    ShowDocuments();
    const int n = List()->Model()->Items().back().FileNumber;
    List()->SelectItem(n);
    ASSERT_TRUE(WaitUntil([&] { return w->actProperties->isEnabled(); }));
    int propertiesOf = -1;
    int fullWindows = 0;
    w->OpenSlots.Properties = [&](const TPropertiesInfo &Info) {
        propertiesOf = Info.FileNumber;
        return false;
    };
    w->OpenSlots.PreviewFullWindow = [&](int, bool) { ++fullWindows; };
    for (const auto style : {w->actViewDetails, w->actViewIcons}) {
        propertiesOf = -1;
        style->trigger();
        QAbstractItemView *view = List()->CurrentView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(propertiesOf, n) << style->text().toStdString();
    }
    EXPECT_EQ(fullWindows, 0);

    // Icons: every item has room for its picture and two lines of its name.
    for (const auto style : {w->actViewIcons, w->actViewLargeIcons}) {
        style->trigger();
        QAbstractItemView *view = List()->CurrentView();
        const QModelIndex first = view->model()->index(0, 0);
        const int side = style == w->actViewLargeIcons ? 48 : 32;
        EXPECT_GE(view->visualRect(first).height(), side + 2 * view->fontMetrics().height())
            << style->text().toStdString();
        const QString pictures = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!pictures.isEmpty() && style == w->actViewIcons)
            w->grab().save(pictures + QStringLiteral("/icon-view-names.png"));
    }

    // Details: the modified and created columns hold their texts.
    w->actViewDetails->trigger();
    auto *report = qobject_cast<QTreeView *>(List()->CurrentView());
    ASSERT_NE(report, nullptr);
    for (int column : {4, 5}) {
        int widest = 0;
        for (int row = 0; row < List()->Model()->rowCount(); ++row)
            widest = std::max(widest, report->fontMetrics().horizontalAdvance(
                                          List()->Model()->index(row, column).data().toString()));
        EXPECT_GT(report->columnWidth(column), widest) << "column " << column;
    }
}

}  // namespace
