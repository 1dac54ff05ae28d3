// The centre file list over a hand-built found-file list: what each view style shows, the
// sort orders, filters and the empty-folder note, selection settling, keys, batches of
// deep-scan results, and rows after the engine renumbers its entries.
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "tests/ui/FileListFixture.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMainEvents.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// Shown captions joined by "|" (readable in failures).
std::string shownNames(const TfrFileList &list)
{
    // Reads the display text of column 0 for every row in model order, so the result follows the
    // current sort and filter; an empty list gives an empty string.
    QStringList names;
    for (int r = 0; r < list.Model()->rowCount(); ++r)
        names << list.Model()->index(r, 0).data().toString();
    return names.join(u'|').toStdString();
}

// Joins the same way as shownNames, so an expected list compares as one string and a failure shows
// both orders whole.
std::string joined(const QStringList &names)
{
    return names.join(u'|').toStdString();
}

// Each test starts from drive 0's root with six children: the folders Zeta (deleted) and alpha,
// the files b.txt, c.jpg and deleted A.TXT, and one file with an empty name; the list is in the
// file category, details style, sorted by column 0 ascending.
class FileList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Names are ordered by the user's collation; the tables are written for English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The captions the list reads from the language tables are filled here so that the
        // prognosis column and the empty-folder note can be compared as text.
        e_Files.Set(0, QStringLiteral("Existing"));
        e_Files.Set(3, QStringLiteral("Good"));
        e_General.Set(6, QStringLiteral("Folder"));
        Main.Set(7, QStringLiteral("This folder is empty."));
        Main.Set(8, QStringLiteral("Some files are hidden by %s, %s."));
        Main.Set(2, QStringLiteral("the filter"));
        Menu.Set(48, QStringLiteral("Filter"));
        root = fx.AddRoot(0);
        // Fields as the tests use them: name, folder, deleted, size, then the values sorted by
        // columns 4 and 5; for example column 2 ascending orders the files by size 10, 300, 2048,
        // 5000.
        children = fx.AddChildren(0, pcDriveRoot,
                                  {{"b.txt", false, false, 300, 3, 9},
                                   {"Zeta", true, true, 0, 0, 0},
                                   {"A.TXT", false, true, 2048, 1, 8},
                                   {"", false, false, 10, 2, 7},
                                   {"alpha", true, false, 0, 0, 0},
                                   {"c.jpg", false, false, 5000, 5, 1}});
        CurrentViewCategory = vcFiles;
        FileList_ViewStyle = lvsDetails;
        FileList_SortIndex = 0;
        // 1 means ascending and -1 descending, here and in FilesSortRevers alike.
        FileList_SortRevers = 1;
        // A real size gives the views room to lay out rows, which the visualRect checks rely on.
        list.resize(640, 480);
        // Applies the file category after the settings above are in place, so the list starts from
        // them.
        list.ChangeViewCategory(vcFiles);
    }

    TListFixture fx;
    int root = -1;
    std::vector<int> children;
    TfrFileList list;
};

TEST_F(FileList, EveryViewStyleShowsTheFolderEntriesWithSizesAndDeletedImages)
{
    list.show();
    // Walks every style numbered from lvsLargeIcons to lvsThumbnails; clearing before each fill
    // makes each style build its rows anew.
    for (int style = lvsLargeIcons; style <= lvsThumbnails; ++style) {
        SCOPED_TRACE(style);
        list.ChangeViewStyle(style);
        list.Clear();
        list.AddFilesToList(root, -1, false, true, true);
        ASSERT_EQ(list.Model()->rowCount(), 6);
        // Details uses the report view; each other style uses the icon view.
        EXPECT_EQ(list.CurrentView(), style == lvsDetails ? static_cast<QAbstractItemView *>(list.ReportView())
                                                          : static_cast<QAbstractItemView *>(list.IconView()));
        // Collects the file numbers so the check after the loop proves six distinct entries, not
        // one entry shown twice.
        QSet<int> seen;
        for (int r = 0; r < 6; ++r) {
            const int n = list.Model()->FileNumberAt(r);
            ASSERT_GE(n, 0);
            seen.insert(n);
            const TFileInfo &f = Files.List[size_t(n)].FileInfo;
            const QModelIndex i = list.Model()->index(r, 0);
            EXPECT_EQ(i.data().toString(), f.strName);
            // The size column must show the engine's own KB text for the entry.
            EXPECT_EQ(list.Model()->index(r, 2).data().toString(), Files.GetSizeInKB(n));
            EXPECT_EQ(i.data(TFileListModel::DeletedRole).toBool(), f.blnDeleted);
            EXPECT_FALSE(i.data(Qt::DecorationRole).value<QIcon>().isNull());
            // The view lays the row out where it can be seen.
            EXPECT_TRUE(list.CurrentView()->visualRect(i).isValid());
        }
        EXPECT_EQ(seen.size(), 6);
    }
}

struct SortCase {
    int SortIndex;
    int SortRevers;
    QStringList Expected;
};

TEST_F(FileList, SortOrders)
{
    // In every case folders come first when ascending and last when descending; names compare
    // without case, and the empty name sorts before A.TXT.
    const SortCase cases[] = {
        {0, 1, {"alpha", "Zeta", "", "A.TXT", "b.txt", "c.jpg"}},
        {0, -1, {"c.jpg", "b.txt", "A.TXT", "", "Zeta", "alpha"}},
        {2, 1, {"alpha", "Zeta", "", "b.txt", "A.TXT", "c.jpg"}},
        {2, -1, {"c.jpg", "A.TXT", "b.txt", "", "Zeta", "alpha"}},
        {3, 1, {"alpha", "Zeta", "", "b.txt", "c.jpg", "A.TXT"}},
        {4, 1, {"alpha", "Zeta", "A.TXT", "", "b.txt", "c.jpg"}},
        {5, 1, {"alpha", "Zeta", "c.jpg", "", "A.TXT", "b.txt"}},
        {5, -1, {"b.txt", "A.TXT", "", "c.jpg", "Zeta", "alpha"}},
    };
    list.AddFilesToList(root, -1, false, true, true);
    for (const SortCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.SortIndex << " direction " << c.SortRevers);
        list.FilesSortIndex = c.SortIndex;
        list.FilesSortRevers = c.SortRevers;
        // Sorts the rows already in the model by the column and direction just set, without a new
        // fill.
        list.AlphaSort(true, -1);
        EXPECT_EQ(shownNames(list), joined(c.Expected));
    }
}

TEST_F(FileList, SameHeaderTwiceReversesThenReturnsAndAnotherHeaderStartsAscending)
{
    std::vector<int> checked;
    // Records each report of a changed sort column to the host; clicks on the current column must
    // not report.
    list.Host.CheckSortActionBySortIndex = [&](int i) { checked.push_back(i); };
    list.AddFilesToList(root, -1, false, true, true);
    // Column 0 is already the sort column from SetUp, so this first click reverses it to
    // descending and c.jpg comes first.
    list.lvFilesColumnClick(0);
    EXPECT_EQ(list.FilesSortRevers, -1);
    EXPECT_EQ(shownNames(list).substr(0, 5), "c.jpg");
    list.lvFilesColumnClick(0);
    EXPECT_EQ(list.FilesSortRevers, 1);
    EXPECT_EQ(shownNames(list).substr(0, 5), "alpha");
    // Leaves column 0 descending, so the next click shows that moving to column 2 resets the
    // direction to ascending rather than keeping it.
    list.lvFilesColumnClick(0);
    list.lvFilesColumnClick(2);
    EXPECT_EQ(list.FilesSortIndex, 2);
    EXPECT_EQ(list.FilesSortRevers, 1);
    EXPECT_EQ(checked, std::vector<int>{2});
    // The header's sort indicator follows the new column too.
    EXPECT_EQ(list.ReportView()->header()->sortIndicatorSection(), 2);
}

TEST_F(FileList, SortKeepsTheSelectedEntriesSelected)
{
    // The second argument names the entry to select after the fill.
    list.AddFilesToList(root, children[0], false, true, true);  // b.txt
    ASSERT_EQ(list.GetSelected(), children[0]);
    // Sorting by size moves b.txt from row 4 to row 3; both the selection and the current index
    // must follow the entry rather than stay on the row.
    list.lvFilesColumnClick(2);
    EXPECT_EQ(list.GetSelected(), children[0]);
    EXPECT_EQ(list.Model()->FileNumberAt(list.SelectionModel()->currentIndex().row()), children[0]);
}

TEST_F(FileList, DeletedFolderShowsEveryChildDeletedWithItsPrognosis)
{
    // The third argument marks the shown folder as deleted, so every child, existing or not, is
    // shown deleted.
    list.AddFilesToList(root, -1, true, true, true);
    for (int r = 0; r < list.Model()->rowCount(); ++r) {
        const QModelIndex i = list.Model()->index(r, 0);
        EXPECT_TRUE(i.data(TFileListModel::DeletedRole).toBool()) << i.data().toString().toStdString();
        const int n = list.Model()->FileNumberAt(r);
        // Only files are checked for the prognosis text set in SetUp; folders show none.
        if (!Files.List[size_t(n)].FileInfo.blnFolder) {
            EXPECT_EQ(list.Model()->index(r, 3).data().toString(), "Good");
        }
    }
}

struct FilterCase {
    bool ShowExisting, ShowDeleted;
    QStringList Expected;  // sorted by name
};

TEST_F(FileList, FiltersKeepTheirEntries)
{
    // Hiding existing entries still keeps alpha, an existing folder, while the empty-named file,
    // b.txt and c.jpg drop out; hiding deleted entries drops Zeta and A.TXT.
    const FilterCase cases[] = {
        {true, true, {"alpha", "Zeta", "", "A.TXT", "b.txt", "c.jpg"}},
        {true, false, {"alpha", "", "b.txt", "c.jpg"}},
        {false, true, {"alpha", "Zeta", "A.TXT"}},  // a live folder may hold deleted files
    };
    for (const FilterCase &c : cases) {
        list.Clear();
        list.AddFilesToList(root, -1, false, c.ShowExisting, c.ShowDeleted);
        EXPECT_EQ(shownNames(list), joined(c.Expected));
    }
}

TEST_F(FileList, EmptyFolderNoteOnlyForAnAnalysedDrive)
{
    // An existing folder with no children, added under drive 0's root.
    const int empty = fx.AddChildren(0, pcDriveRoot, {{"empty", true, false, 0, 0, 0}}).front();
    // Shown so that isVisible reflects the note's own state and not a hidden parent.
    list.show();
    list.AddFilesToList(empty, -1, false, true, true);
    EXPECT_TRUE(list.EmptyFolderNote()->isVisible());
    EXPECT_EQ(list.EmptyFolderNote()->text(), "This folder is empty.");
    // With deleted entries hidden the note gains a second line, its two %s filled from the filter
    // caption and the menu caption set in SetUp.
    list.AddFilesToList(empty, -1, false, true, false);
    EXPECT_EQ(list.EmptyFolderNote()->text(), "This folder is empty.\r\nSome files are hidden by the filter, Filter.");
    list.AddFilesToList(root, -1, false, true, true);
    EXPECT_FALSE(list.EmptyFolderNote()->isVisible());
    // Once the drive is marked as not analysed, an empty folder shows no note.
    Drives.List[0].Analysed = aiNone;
    list.AddFilesToList(empty, -1, false, true, true);
    EXPECT_FALSE(list.EmptyFolderNote()->isVisible());
}

TEST_F(FileList, SelectionSettlesOncePerBurstAndNotWhenNothingChanged)
{
    int previews = 0;
    list.Host.ChangePreview = [&] { ++previews; };
    QSignalSpy settled(&list, &TfrFileList::SelectionSettled);
    list.AddFilesToList(root, -1, false, true, true);
    // The fill itself starts the settle timer; waiting it out and clearing the spy and counter
    // keeps its report out of the counts below.
    ASSERT_TRUE(WaitUntil([&] { return !list.OnChangedTimer()->isActive(); }));
    settled.clear();
    previews = 0;
    for (int n : {children[0], children[2], children[5]})
        list.SelectItem(n);
    EXPECT_EQ(settled.count(), 0);  // not at once, but when the burst is over
    EXPECT_TRUE(list.OnChangedTimer()->isActive());
    ASSERT_TRUE(WaitUntil([&] { return settled.count() > 0; }));
    // Three selections in one burst give one report, carrying the last selected entry and a count
    // of 1, and one preview change.
    ASSERT_EQ(settled.count(), 1);
    EXPECT_EQ(settled.front().at(0).toInt(), children[5]);
    EXPECT_EQ(settled.front().at(1).toInt(), 1);
    EXPECT_EQ(previews, 1);
    // Away and back within one burst (the user's clicks): the same entry and count, so
    // nothing is reported.
    const QModelIndex shown = list.SelectionModel()->currentIndex();
    // Moves to a neighbouring row and back before the timer fires: row 1 if the shown entry is on
    // row 0, else row 0.
    list.SelectionModel()->setCurrentIndex(list.Model()->index(shown.row() == 0 ? 1 : 0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list.SelectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(WaitUntil([&] { return !list.OnChangedTimer()->isActive(); }));
    // Runs any queued emission after the timer stops, so a late report would still be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(settled.count(), 1);
}

struct KeyCase {
    const char *Name;
    std::vector<int> Selected;  // indexes into children
    int Key;
    Qt::KeyboardModifiers Modifiers;
    const char *Expected;
};

TEST_F(FileList, KeysRunTheMainWindowCommands)
{
    QString ran;
    list.Host.actOpen = [&] { ran = "open"; };
    list.Host.actRecovery = [&] { ran = "recovery"; };
    list.Host.actProperties = [&] { ran = "properties"; };
    list.Host.actRefresh = [&] { ran = "refresh"; };
    list.Host.actUnmountImage = [&] { ran = "unmount"; };
    // Both answers are fixed here so that Delete runs the unmount command.
    list.Host.IsUnmountImageEnabled = [] { return true; };
    list.Host.actCloseVirtualPartition = [&] { ran = "close virtual"; };
    list.Host.IsCloseVirtualPartitionVisible = [] { return false; };
    // Selected holds indexes into children: 4 is the folder alpha, 1 the folder Zeta, 0 the file
    // b.txt; two folders fall to recovery rather than open.
    const KeyCase cases[] = {
        {"enter on a folder", {4}, Qt::Key_Return, {}, "open"},
        {"enter on a file", {0}, Qt::Key_Return, {}, "recovery"},
        {"enter on two folders", {1, 4}, Qt::Key_Enter, {}, "recovery"},
        {"alt enter", {0}, Qt::Key_Return, Qt::AltModifier, "properties"},
        {"F5", {}, Qt::Key_F5, {}, "refresh"},
        {"delete", {}, Qt::Key_Delete, {}, "unmount"},
        {"enter with nothing selected", {}, Qt::Key_Return, {}, ""},
    };
    list.AddFilesToList(root, -1, false, true, true);
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ran.clear();
        // Each case starts from an empty selection so the rows of the case before do not add up.
        list.SelectionModel()->clear();
        for (int i : c.Selected) {
            // Finds the row of the wanted entry by its file number, since the sort decides where
            // each child lies.
            const int row = int(std::find_if(list.Model()->Items().begin(), list.Model()->Items().end(),
                                             [&](const TShownItem &s) { return s.FileNumber == children[size_t(i)]; })
                                - list.Model()->Items().begin());
            list.SelectionModel()->select(list.Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Keys go to the report view, the view of the details style set in SetUp.
        QTest::keyClick(list.ReportView(), Qt::Key(c.Key), c.Modifiers);
        EXPECT_EQ(ran, QString::fromLatin1(c.Expected));
    }
}

TEST_F(FileList, ArrowKeysOfTheIconViewsFollowTheListOrderInBothDirections)
{
    // Qt's icon view moves by position and would go the wrong way in a mirrored list; the
    // list's own keys go by list order, Left and Right swapped right to left.
    const struct {
        const char *Case;
        int Style;
        Qt::LayoutDirection Direction;
        int Key;
        int ExpectedRow;
    } cases[] = {
        {"icons, right", lvsIcons, Qt::LeftToRight, Qt::Key_Right, 2},
        {"icons right to left, left", lvsIcons, Qt::RightToLeft, Qt::Key_Left, 2},
        {"icons right to left, right", lvsIcons, Qt::RightToLeft, Qt::Key_Right, 0},
        {"tiles right to left, left", lvsTile, Qt::RightToLeft, Qt::Key_Left, 2},
        {"large icons, left", lvsLargeIcons, Qt::LeftToRight, Qt::Key_Left, 0},
    };
    list.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        list.setLayoutDirection(c.Direction);
        list.ChangeViewStyle(c.Style);
        list.Clear();
        list.AddFilesToList(root, -1, false, true, true);
        // Every case starts on row 1, so the expected row shows the move: 2 is forward in list
        // order, 0 back.
        const QModelIndex start = list.Model()->index(1, 0);
        list.SelectionModel()->setCurrentIndex(start, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(list.IconView(), Qt::Key(c.Key));
        EXPECT_EQ(list.SelectionModel()->currentIndex().row(), c.ExpectedRow);
        // The move also replaces the selection with the one new row.
        ASSERT_EQ(list.SelectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(list.SelectionModel()->selectedRows().front().row(), c.ExpectedRow);
    }
    list.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(FileList, DeepScanResultsArriveInBatchesAndCarvedFilesStayLastByName)
{
    // A deep-scan root of its own, empty at first, so the listing starts with no rows.
    const int deepRoot = fx.Add(0, pcDriveRoot, pcDeepScanRoot, {"deep", true, false, 0, 0, 0});
    list.AddFilesToList(deepRoot, -1, false, true, true);
    ASSERT_EQ(list.Model()->rowCount(), 0);
    int resets = 0;
    // layoutChanged counts how often the model reorders rows it already has.
    QObject::connect(list.Model(), &QAbstractItemModel::layoutChanged, [&] { ++resets; });
    std::vector<int> carved;
    for (int i = 0; i < 50; ++i) {
        TFileSpec s{"", false, false, 100, 0, 0};
        // Names count down from f99 to f50, so a name sort would reverse them; the check below
        // expects arrival order kept.
        const QByteArray name = QByteArray("f") + QByteArray::number(99 - i) + ".jpg";
        s.Name = name.constData();
        const int n = fx.Add(0, pcDeepScanRoot, 1000 + i, s);
        Files.List[size_t(n)].FileInfo.aDeepAnalyse = true;
        // Queued, not yet in the model, until the pending batch is taken in.
        list.AddFileToList(n, true, true, true, -1);
        carved.push_back(n);
    }
    EXPECT_EQ(list.Model()->rowCount(), 0);  // not yet: they go in together
    EXPECT_TRUE(list.HasPendingFiles());
    // The batch is taken in on its own, with no call from the test.
    ASSERT_TRUE(WaitUntil([&] { return !list.HasPendingFiles(); }));
    ASSERT_EQ(list.Model()->rowCount(), 50);
    EXPECT_EQ(resets, 0);  // sorted by name ascending: appended in arrival order
    for (int r = 0; r < 50; ++r)
        EXPECT_EQ(list.Model()->FileNumberAt(r), carved[size_t(r)]);
    // Sorted otherwise, each batch is sorted once.
    list.FilesSortRevers = -1;
    // With descending order the batch is sorted, one layout change, and zz.jpg lands on row 0.
    const int more = fx.Add(0, pcDeepScanRoot, 2000, {"zz.jpg", false, false, 1, 0, 0});
    Files.List[size_t(more)].FileInfo.aDeepAnalyse = true;
    list.AddFileToList(more, true, true, true, -1);
    // Takes the pending file in at once instead of waiting for the batch.
    list.FlushPendingFiles();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(list.Model()->FileNumberAt(0), more);
}

TEST_F(FileList, RowsStayRightWhenAnotherDrivesResultsAreClearedAndRenumbered)
{
    // Drive 0's entries come first, so clearing them moves every number of drive 1.
    const int root1 = fx.AddRoot(1);
    fx.AddChildren(1, pcDriveRoot, {{"one.doc", false, false, 1, 0, 0}, {"two.doc", false, true, 2, 0, 0}});
    Drives.Current = 1;
    TMainEvents events;
    events.Host.FileList = &list;
    int refills = 0;
    // The tree of the main window would find drive 1's root again; so does the test.
    events.Host.RefreshFileListKeepSelection = [&](int) {
        ++refills;
        int r = -1;
        // Searches the whole list on every call, since numbers found before the clear may no
        // longer hold.
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.IsRootDir(Int64(i)) && Files.List[i].FileInfo.aDriveNumber == 1)
                r = int(i);
        list.AddFilesToList(r, -1, false, true, true);
    };
    // Connects the engine's clear events to the list until Unwire, which comes right after the
    // clear.
    events.Wire();
    list.AddFilesToList(root1, -1, false, true, true);
    ASSERT_EQ(shownNames(list), "one.doc|two.doc");

    QStringList namesDuringClear;
    bool sawRowsDuringClear = false;
    // Keeps the handler set by Wire and calls it first, so the checks run after the list has
    // reacted to the coming clear.
    const auto before = Files.OnBeforeCleared;
    Files.OnBeforeCleared = [&](int d) {
        before(d);
        // While the engine renumbers, a view asking for rows finds none.
        sawRowsDuringClear = list.Model()->rowCount() > 0;
        list.AddFilesToList(root1, -1, false, true, true);  // a fill meanwhile is refused
        sawRowsDuringClear = sawRowsDuringClear || list.Model()->rowCount() > 0;
    };
    // Clears drive 0, which renumbers drive 1's entries; the list must refill once through the
    // host callback.
    Files.Clear(0, false);
    events.Unwire();

    EXPECT_FALSE(sawRowsDuringClear);
    // Exactly one refill after the clear, and the rows name the same two files under their new
    // numbers.
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(shownNames(list), "one.doc|two.doc");
    for (int r = 0; r < list.Model()->rowCount(); ++r)
        EXPECT_EQ(Files.List[size_t(list.Model()->FileNumberAt(r))].FileInfo.aDriveNumber, 1);
}

TEST_F(FileList, ModelPassesTheItemModelTesterThroughFillsSortsBatchesAndClears)
{
    // Fatal reporting stops the test at the first broken model rule any of the steps below causes.
    QAbstractItemModelTester tester(list.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // children[1] is the folder Zeta, selected after the fill.
    list.AddFilesToList(root, children[1], false, true, true);
    list.lvFilesColumnClick(2);
    list.lvFilesColumnClick(2);
    list.AddFileToList(fx.Add(0, pcDriveRoot, 3000, {"late.bin", false, false, 4, 0, 0}), true, true, true, -1);
    list.FlushPendingFiles();
    // An empty change bracket; EndFilesChange returning true is part of the check.
    list.BeginFilesChange();
    EXPECT_TRUE(list.EndFilesChange());
    list.AddFilesToList(root, -1, false, true, true);
    list.ChangeViewCategory(vcDrives);
    fx.AddRoot(1);
    // One drive row per drive root, here drives 0 and 1, in five columns.
    list.AddDrivesToList(-1);
    EXPECT_EQ(list.Model()->rowCount(), 2);
    EXPECT_EQ(list.Model()->columnCount(), 5);
    list.ChangeViewCategory(vcFiles);
    list.Clear();
    EXPECT_EQ(list.Model()->rowCount(), 0);
}

TEST_F(FileList, CategorySwitchKeepsEachCategorysSortAndStyle)
{
    // The drive category's saved style is tile, the same as the file style set next.
    FileListDisks_ViewStyle = lvsTile;
    list.ChangeViewStyle(lvsTile);
    list.lvFilesColumnClick(2);
    list.ChangeViewCategory(vcDrives);
    // Leaving the file category stores its style and sort column in the settings.
    EXPECT_EQ(FileList_ViewStyle, lvsTile);
    EXPECT_EQ(FileList_SortIndex, 2);
    EXPECT_EQ(list.ViewStyle, lvsTile);
    EXPECT_EQ(list.Model()->columnCount(), 5);
    list.SetNextViewStyle();  // from tile: thumbnails are skipped for drives
    EXPECT_EQ(list.ViewStyle, lvsLargeIcons);
    list.ChangeViewCategory(vcFiles);
    // Back in the file category, the style and column it had are restored, not the drive
    // category's large icons.
    EXPECT_EQ(list.ViewStyle, lvsTile);
    EXPECT_EQ(list.FilesSortIndex, 2);
}

}  // namespace
