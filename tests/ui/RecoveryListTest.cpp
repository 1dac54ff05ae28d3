// The recovery list on its own, over a hand-made found-file list: the sort orders its
// commands give, Delete moving the selection, what its commands allow after rows come and
// go, the settings it applies and keeps (column widths across a style switch among them),
// drops that only take the file list's own drags, and rows that stay bound to their files
// when the found-file list is renumbered behind the list's back.
#include "_shared_units/units/widgets/uListItemBackground.h"
#include "core/uSettings.h"
#include "tests/ui/FileListFixture.h"
#include "ui/uFileListModel.h"
#include "ui/uRecoveryList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <memory>

namespace {

// Each test gets a shown recovery list over roots 0 and 1, with two folders and four files under
// root 0's drive root. The seven globals the list reads are saved here and put back in TearDown,
// so a test may write any of them.
class RecoveryList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tuple's member order must match the std::tie in TearDown, or the values go back into
        // the wrong globals.
        saved = {RecoveryList_ViewStyle, RecoveryList_SortIndex, RecoveryList_SortRevers, RecoveryList_Menu,
                 RecoveryList_Column0Width, RecoveryList_Column1Width, RecoveryList_Column2Width};
        RecoveryList_ViewStyle = lvsList;
        RecoveryList_SortIndex = 0;
        // SortIndex 0 with SortRevers 1 is name, ascending. The "the defaults" case of
        // SettingsAreAppliedAndKept shows the same pair read back unchanged.
        RecoveryList_SortRevers = 1;
        RecoveryList_Menu = true;
        RecoveryList_Column0Width = 200;
        RecoveryList_Column1Width = 160;
        RecoveryList_Column2Width = 90;
        // Types of their own, so the order by type does not hang on the machine's MIME data.
        Files.FileTypes.push_back({QStringLiteral(".aaa"), QStringLiteral("Alpha document")});
        Files.FileTypes.push_back({QStringLiteral(".zzz"), QStringLiteral("Zulu document")});

        fx.AddRoot(0);
        fx.AddRoot(1);
        // The fourth field is the size: a.zzz and d.aaa both have 100, so the size order needs its
        // tie broken by name. The .aaa/.zzz split lets the type order differ from the name order.
        const std::vector<int> c = fx.AddChildren(0, pcDriveRoot,
                                                  {{"Music", true, false, 0, 0, 0},
                                                   {"Docs", true, false, 0, 0, 0},
                                                   {"b.zzz", false, false, 300, 0, 0},
                                                   {"a.zzz", false, true, 100, 0, 0},
                                                   {"c.aaa", false, false, 200, 0, 0},
                                                   {"d.aaa", false, false, 100, 0, 0}});
        // Tests name entries by their file name; byName turns that into the entry's current index
        // in Files.List.
        for (int n : c)
            byName[Files.List[size_t(n)].FileInfo.strName] = n;

        list = std::make_unique<TfrRecoveryList>();
        // Points the list's recover command at the fixture's own QAction, so tests can read its
        // enabled state directly.
        list->Host.actRecoveryFromList = &recoverFromList;
        // Read on each call, so a test can change canAdd between cases without rebuilding the
        // list.
        list->Host.CanAddFiles = [this] { return canAdd; };
        // Reads the globals set above: list style, name ascending, menu shown, widths 200/160/90.
        list->ApplySettings(true);
        list->CheckActionsEnabled();  // as the window does once it has handed its actions over
        // Shown at a fixed size, so visibility checks on pnMenu and the painting and layout tests
        // have a real widget to work with.
        list->resize(400, 300);
        list->show();
    }
    void TearDown() override
    {
        // The list is destroyed first, so it no longer exists when the file types and settings it
        // was built over are put back.
        list.reset();
        Files.FileTypes.clear();
        std::tie(RecoveryList_ViewStyle, RecoveryList_SortIndex, RecoveryList_SortRevers, RecoveryList_Menu,
                 RecoveryList_Column0Width, RecoveryList_Column1Width, RecoveryList_Column2Width) = saved;
    }

    // Builds an entry from the file's Id, not its index in Files.List. The second member is always
    // -1 here. at() throws on an unknown name, so a misspelt name fails the test.
    TFoundFileEntry Entry(const char *Name) const
    {
        return {Files.List[size_t(byName.at(QString::fromUtf8(Name)))].Id, -1};
    }
    // All names go to AddEntries in one call, in the given order.
    void Add(std::initializer_list<const char *> Names)
    {
        TRecoveryEntries entries;
        for (const char *n : Names)
            entries.push_back(Entry(n));
        list->AddEntries(entries);
    }
    // Adds in a mixed order, so no expected order can come from the order of insertion.
    void AddAll() { Add({"Music", "Docs", "b.zzz", "a.zzz", "c.aaa", "d.aaa"}); }

    // The names of the rows, in row order.
    QStringList Rows() const
    {
        // FileNumbers gives each row's current index in Files.List. A negative number prints "?",
        // so a row that lost its file shows up in the comparison instead of being skipped.
        QStringList names;
        for (int n : list->FileNumbers())
            names << (n < 0 ? QStringLiteral("?") : Files.List[size_t(n)].FileInfo.strName);
        return names;
    }
    // Reads the model's display text of each selected row: what the view shows, not the file
    // numbers behind it.
    QStringList SelectedNames() const
    {
        QStringList names;
        for (const QModelIndex &i : list->SelectionModel()->selectedRows())
            names << list->Model()->data(i, Qt::DisplayRole).toString();
        return names;
    }
    // Clears first, so only the given rows end up selected. Each row is selected whole, from
    // column 0.
    void SelectRows(std::initializer_list<int> Rows)
    {
        list->SelectionModel()->clearSelection();
        for (int r : Rows)
            list->SelectionModel()->select(list->Model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TListFixture fx;
    std::map<QString, int> byName;
    QAction recoverFromList;
    // True by default; only the drop test sets it to false.
    bool canAdd = true;
    std::unique_ptr<TfrRecoveryList> list;
    std::tuple<int, int, int, bool, int, int, int> saved;
};

// Splits on single spaces. An empty string gives a list holding one empty string, not an empty
// list, which is why the Delete test compares joined text instead.
QStringList Names(const char *Joined)
{
    return QString::fromUtf8(Joined).split(u' ');
}

// Each case starts over from the fixture's settings and all six rows. It checks the row order, the
// checked sort action, the direction actions, and the header's sort indicator, even in list view.
TEST_F(RecoveryList, SortsAsItsCommandsSay)
{
    const struct {
        const char *What;
        std::function<void(TfrRecoveryList &)> Do;
        const char *Order;
        QAction *TfrRecoveryList::*SortAction;
        bool Ascending;
    } cases[] = {
        {"name, ascending at first", [](TfrRecoveryList &) {}, "Docs Music a.zzz b.zzz c.aaa d.aaa",
         &TfrRecoveryList::actSortByName, true},
        {"name, descending: files first", [](TfrRecoveryList &l) { l.actSortDescending->trigger(); },
         "d.aaa c.aaa b.zzz a.zzz Music Docs", &TfrRecoveryList::actSortByName, false},
        {"type: by type word, then by name", [](TfrRecoveryList &l) { l.actSortByType->trigger(); },
         "Docs Music c.aaa d.aaa a.zzz b.zzz", &TfrRecoveryList::actSortByType, true},
        {"the Type header clicked twice",
         [](TfrRecoveryList &l) {
             l.actViewDetails->trigger();
             QHeaderView *h = l.ReportView()->header();
             for (int i = 0; i < 2; ++i)
                 QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
         },
         "b.zzz a.zzz d.aaa c.aaa Music Docs", &TfrRecoveryList::actSortByType, false},
        {"size: folders, then the smallest, equal sizes by name",
         [](TfrRecoveryList &l) { l.actSortBySize->trigger(); }, "Docs Music a.zzz d.aaa c.aaa b.zzz",
         &TfrRecoveryList::actSortBySize, true},
        {"size descending: the largest first, folders last",
         [](TfrRecoveryList &l) {
             l.actSortBySize->trigger();
             l.actSortDescending->trigger();
         },
         "b.zzz c.aaa d.aaa a.zzz Music Docs", &TfrRecoveryList::actSortBySize, false},
        {"the sort button goes on to the next column", [](TfrRecoveryList &l) { l.tbtnSort->click(); },
         "Docs Music c.aaa d.aaa a.zzz b.zzz", &TfrRecoveryList::actSortByType, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Re-reads the settings, which brings back list style and name ascending after an earlier
        // case changed the view or the sort.
        list->ApplySettings(true);
        list->ClearList();
        AddAll();
        c.Do(*list);
        EXPECT_EQ(Rows(), Names(c.Order));
        // The pointer-to-member picks which sort action must be checked for this case.
        EXPECT_TRUE(((*list).*c.SortAction)->isChecked());
        EXPECT_EQ(list->actSortAscending->isChecked(), c.Ascending);
        EXPECT_EQ(list->actSortDescending->isChecked(), !c.Ascending);
        EXPECT_EQ(list->ReportView()->header()->sortIndicatorOrder(), c.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

// Worked cases. Three rows sort as Docs Music a.zzz: deleting row 2 leaves Music as the new last
// row, so it is selected. Deleting row 0 moves Music into that place, so Music is selected. With
// four rows (Docs Music a.zzz b.zzz), deleting rows 1 and 2 moves b.zzz into row 1.
TEST_F(RecoveryList, DeleteSelectsTheRowThatTookThePlaceOrTheNewLast)
{
    const struct {
        const char *What;
        std::initializer_list<int> Selected;
        bool ByKey;
        const char *Left;
        const char *SelectedAfter;  // nullptr: nothing selected
    } cases[] = {
        {"the last of three", {2}, false, "Docs Music", "Music"},
        {"the last of three by the Delete key", {2}, true, "Docs Music", "Music"},
        {"the first of three", {0}, false, "Music a.zzz", "Music"},
        {"two of four", {1, 2}, true, "Docs b.zzz", "b.zzz"},
        {"every row", {0, 1, 2}, false, "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        list->ClearList();
        // Only the "two of four" case selects two rows, so the size alone picks the four-row list.
        if (c.Selected.size() == 2)
            Add({"Music", "Docs", "b.zzz", "a.zzz"});
        else
            Add({"Music", "Docs", "a.zzz"});
        SelectRows(c.Selected);
        if (c.ByKey) {
            // The view needs the focus for the key to reach it.
            list->CurrentView()->setFocus();
            QTest::keyClick(list->CurrentView(), Qt::Key_Delete);
        } else {
            list->actDelete->trigger();
        }
        // Compared as joined text, since Names("") would not be an empty list.
        EXPECT_EQ(Rows().join(u' '), QString::fromUtf8(c.Left));
        EXPECT_EQ(SelectedNames(), c.SelectedAfter ? QStringList{QString::fromUtf8(c.SelectedAfter)} : QStringList{});
        const bool rowsLeft = !Rows().isEmpty();
        // Delete is enabled only while a row stays selected; Clear and Recover only while rows
        // remain.
        EXPECT_EQ(list->actDelete->isEnabled(), c.SelectedAfter != nullptr);
        EXPECT_EQ(list->actClear->isEnabled(), rowsLeft);
        EXPECT_EQ(recoverFromList.isEnabled(), rowsLeft);
    }
}

// The steps run in order, each on the rows and selection the previous one left. A failure
// therefore names the step at which the commands first went wrong.
TEST_F(RecoveryList, CommandsFollowTheRowsAndTheSelection)
{
    struct TState {
        bool Recover, Delete, Clear, Preview, Properties, HexViewer;
    };
    auto state = [this] {
        return TState{recoverFromList.isEnabled(), list->actDelete->isEnabled(),     list->actClear->isEnabled(),
                      list->actPreview->isEnabled(), list->actProperties->isEnabled(), list->actHexViewer->isEnabled()};
    };
    const struct {
        const char *What;
        std::function<void()> Do;
        TState Expected;
    } steps[] = {
        {"empty", [] {}, {false, false, false, false, false, false}},
        {"rows added, none selected", [this] { Add({"Docs", "b.zzz", "c.aaa"}); }, {true, false, true, false, false, false}},
        {"a file selected", [this] { SelectRows({1}); }, {true, true, true, true, true, true}},
        {"a folder selected: no hex view", [this] { SelectRows({0}); }, {true, true, true, true, true, false}},
        {"the folder removed: the next row selected", [this] { list->actDelete->trigger(); },
         {true, true, true, true, true, true}},
        {"the drive's results cleared", [this] { list->ClearFiles(0); }, {false, false, false, false, false, false}},
        {"rows of another drive stay", [this] { Add({"b.zzz"}); list->ClearFiles(1); },
         {true, false, true, false, false, false}},
        {"cleared", [this] { list->actClear->trigger(); }, {false, false, false, false, false, false}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.What);
        s.Do();
        const TState now = state();
        EXPECT_EQ(now.Recover, s.Expected.Recover);
        EXPECT_EQ(now.Delete, s.Expected.Delete);
        EXPECT_EQ(now.Clear, s.Expected.Clear);
        EXPECT_EQ(now.Preview, s.Expected.Preview);
        EXPECT_EQ(now.Properties, s.Expected.Properties);
        EXPECT_EQ(now.HexViewer, s.Expected.HexViewer);
        // The list takes the focus by Tab only while it has rows.
        EXPECT_EQ(list->CurrentView()->focusPolicy() != Qt::NoFocus, s.Expected.Clear);
    }
}

// The second call repeats Docs and b.zzz and gives c.aaa twice. Only c.aaa is new, and it adds one
// row, in name order.
TEST_F(RecoveryList, ASecondAddOfTheSameEntriesAddsNoRow)
{
    Add({"b.zzz", "Docs"});
    Add({"Docs", "c.aaa", "b.zzz", "c.aaa"});
    EXPECT_EQ(Rows(), Names("Docs b.zzz c.aaa"));
}

// Drag data as the file list makes it, or as something else makes it.
std::unique_ptr<QMimeData> FromFileList(const std::vector<int> &FileNumbers)
{
    // Builds the drag data with the real file list model. Each row passes two indexes, so a drop
    // must still give one row per file, not one per index.
    TFileListModel model;
    TShownItems items;
    for (int n : FileNumbers)
        items.push_back({n, -1});
    model.SetItems(items, false);
    QModelIndexList indexes;
    for (int r = 0; r < model.rowCount(); ++r)
        indexes << model.index(r, 0) << model.index(r, 2);  // a report view hands over every column
    return std::unique_ptr<QMimeData>(model.mimeData(indexes));
}

// Writes a process id, a count, then an (Id, -1) pair per file under the file list's MIME type.
// Each field can be varied, so a case can break one of them.
std::unique_ptr<QMimeData> Handmade(qint64 Pid, quint32 Count, const std::vector<TFileId> &Ids)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << Pid << Count;
    for (TFileId id : Ids)
        out << qint64(id) << qint32(-1);
    auto data = std::make_unique<QMimeData>();
    data->setData(TFileListModel::FoundFilesMimeType, bytes);
    return data;
}

// A drop is taken only when both hold: the data came from this process's file list model, and
// CanAddFiles answers true.
TEST_F(RecoveryList, ADropAddsOnlyRowsDraggedFromTheFileList)
{
    const int file = byName.at(QStringLiteral("c.aaa"));
    const TFileId id = Files.List[size_t(file)].Id;
    const qint64 pid = QCoreApplication::applicationPid();
    const struct {
        const char *What;
        std::function<std::unique_ptr<QMimeData>()> Data;
        bool CanAdd;
        bool Taken;
    } cases[] = {
        {"the file list's rows", [&] { return FromFileList({file}); }, true, true},
        {"while nothing may be recovered", [&] { return FromFileList({file}); }, false, false},
        {"a file manager's files",
         [] {
             auto d = std::make_unique<QMimeData>();
             d->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/c.aaa"))});
             d->setText(QStringLiteral("c.aaa"));
             return d;
         },
         true, false},
        {"the drag type from another copy of the program", [&] { return Handmade(pid + 1, 1, {id}); }, true, false},
        {"a count larger than the data", [&] { return Handmade(pid, 1000000, {id}); }, true, false},
        {"cut short", [&] {
             auto d = Handmade(pid, 1, {id});
             // 15 bytes keep the 8-byte pid and the 4-byte count, then only 3 of the first Id's 8
             // bytes, so the first entry is incomplete.
             d->setData(TFileListModel::FoundFilesMimeType, d->data(TFileListModel::FoundFilesMimeType).left(15));
             return d;
         }, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        list->ClearList();
        // Read through the Host.CanAddFiles lambda set in SetUp.
        canAdd = c.CanAdd;
        const std::unique_ptr<QMimeData> data = c.Data();
        const QPoint at = list->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(list.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.Taken);
        // The drop is sent even when the enter was refused. This checks that the drop alone adds
        // nothing either.
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(list.get(), &drop);
        EXPECT_EQ(Rows(), c.Taken ? QStringList{QStringLiteral("c.aaa")} : QStringList{});
    }
}

// Tests the list's hold on its files when Files.List changes without the list being told.
TEST_F(RecoveryList, RowsStayWithTheirFilesWhenTheListIsRenumbered)
{
    // Entries of drive 0 in front of drive 1's; a carved file of drive 0 among them.
    const int carved = fx.Add(0, pcDeepScanRoot, 900, {"carved.aaa", false, false, 50, 0, 0});
    Files.List[size_t(carved)].FileInfo.aDeepAnalyse = true;
    byName[QStringLiteral("carved.aaa")] = carved;
    const std::vector<int> other = fx.AddChildren(1, pcDriveRoot, {{"other.zzz", false, false, 10, 0, 0}});
    byName[QStringLiteral("other.zzz")] = other.front();
    Add({"other.zzz", "carved.aaa", "b.zzz", "Docs"});
    // The rows are sorted by name, not by drive or insertion order.
    ASSERT_EQ(Rows(), Names("Docs b.zzz carved.aaa other.zzz"));

    // Nobody tells the list: the carved entry goes and every later entry moves down.
    Files.ClearDeep(0);
    // Checks that the removal really shifted other.zzz down by one index, so the next expectation
    // tests renumbering and not a list that stayed the same.
    ASSERT_EQ(Files.List[size_t(other.front()) - 1].FileInfo.strName, QStringLiteral("other.zzz"))
        << "the other drive's file did not move";
    // Three rows remain, still naming their files at their new indexes.
    EXPECT_EQ(Rows(), Names("Docs b.zzz other.zzz"));
    EXPECT_EQ(list->Model()->rowCount(), 3);

    // The drive goes: its rows go before its entries do, the other drive's row names its file.
    list->ClearFiles(0);
    Files.Clear(0, true);
    EXPECT_EQ(Rows(), Names("other.zzz"));
    // The former drive 1 now carries number 0. The remaining row's file reporting drive 0 shows
    // the row followed its file.
    EXPECT_EQ(Files.List[size_t(list->FileNumbers().front())].FileInfo.aDriveNumber, 0) << "drive 1 became drive 0";
}

// Cases map stored values to what the list uses. 3 reads as lvsList, 1 as lvsDetails, 4 as
// lvsTile, 0 as lvsLargeIcons, and 9 falls back to lvsList. A sort index of 7 falls back to 0. In
// these cases only a direction of 1 comes back as 1; 0, -1 and 5 all come back as -1.
TEST_F(RecoveryList, SettingsAreAppliedAndKept)
{
    const struct {
        const char *What;
        int ViewStyle, SortIndex, SortRevers;
        bool Menu;
        int Style, Index, Revers;  // what the list uses and stores again
        QAction *TfrRecoveryList::*ViewAction;
    } cases[] = {
        {"the defaults", 3, 0, 1, true, lvsList, 0, 1, &TfrRecoveryList::actViewList},
        {"details by size descending, no menu", 1, 2, -1, false, lvsDetails, 2, -1, &TfrRecoveryList::actViewDetails},
        {"tile by type", 4, 1, 1, true, lvsTile, 1, 1, &TfrRecoveryList::actViewTile},
        {"a direction of 0 is descending", 0, 0, 0, true, lvsLargeIcons, 0, -1, &TfrRecoveryList::actViewLargeIcons},
        {"values the list does not have", 9, 7, 5, true, lvsList, 0, -1, &TfrRecoveryList::actViewList},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        RecoveryList_ViewStyle = c.ViewStyle;
        RecoveryList_SortIndex = c.SortIndex;
        RecoveryList_SortRevers = c.SortRevers;
        RecoveryList_Menu = c.Menu;
        list->ApplySettings(true);
        EXPECT_EQ(list->lvStyle, c.Style);
        EXPECT_TRUE(((*list).*c.ViewAction)->isChecked());
        // Only the details style shows the report view.
        EXPECT_EQ(list->CurrentView() == list->ReportView(), c.Style == lvsDetails);
        EXPECT_EQ(list->pnMenu->isVisible(), c.Menu);
        EXPECT_EQ(list->actMenu->isChecked(), c.Menu);
        EXPECT_EQ(list->actSortDescending->isChecked(), c.Revers < 0);

        // Writes the list's current state back into the globals, so the normalised values are what
        // gets stored.
        list->ApplySettings(false);
        EXPECT_EQ(RecoveryList_ViewStyle, c.Style);
        EXPECT_EQ(RecoveryList_SortIndex, c.Index);
        EXPECT_EQ(RecoveryList_SortRevers, c.Revers);
        EXPECT_EQ(RecoveryList_Menu, c.Menu);
    }
    // The strip's own button hides and shows the menu.
    list->sbtnMenuShow->click();
    EXPECT_FALSE(list->pnMenu->isVisible());
    list->sbtnMenuShow->click();
    EXPECT_TRUE(list->pnMenu->isVisible());
}

// Widths flow both ways: from the globals into the header, and from the header back into the
// globals on a style switch and on ApplySettings(false).
TEST_F(RecoveryList, ColumnWidthsTheUserSetSurviveAStyleSwitchAndARestart)
{
    RecoveryList_ViewStyle = lvsDetails;
    list->ApplySettings(true);
    QHeaderView *h = list->ReportView()->header();
    // 160 is Column1Width from SetUp.
    EXPECT_EQ(h->sectionSize(1), 160);
    h->resizeSection(1, 222);
    h->resizeSection(2, 20);  // narrower than a column may be
    // Leaving details stores section 1's width without any ApplySettings call.
    list->actViewList->trigger();
    EXPECT_EQ(RecoveryList_Column1Width, 222);
    list->actViewTile->trigger();
    list->actViewDetails->trigger();
    EXPECT_EQ(h->sectionSize(1), 222);
    // Section 2 was set to 20 but must come back at 50 or more.
    EXPECT_GE(h->sectionSize(2), 50);

    h->resizeSection(0, 150);
    list->ApplySettings(false);
    EXPECT_EQ(RecoveryList_Column0Width, 150);
    // A second list, built on the stack, reads the same globals, as a restart would.
    TfrRecoveryList again;
    again.ApplySettings(true);
    EXPECT_EQ(again.ReportView()->header()->sectionSize(0), 150);
    EXPECT_EQ(again.ReportView()->header()->sectionSize(1), 222);
}

// At each width, six tiles in a 200-pixel-high panel must overflow, so the check also covers a
// layout with a scroll bar. The first tile must start at the top, and no tile may reach past the
// viewport's right edge.
TEST_F(RecoveryList, TilesFitThePanelFromTheFirstLine)
{
    RecoveryList_ViewStyle = lvsTile;
    list->ApplySettings(true);
    AddAll();
    QListView *view = list->ListView();
    for (int width : {150, 200, 260, 600}) {
        SCOPED_TRACE(width);
        list->resize(width, 200);
        // Lets the resize take effect before the layout is forced.
        QCoreApplication::processEvents();
        view->doItemsLayout();
        ASSERT_GT(view->verticalScrollBar()->maximum(), 0) << "the list must be taller than the panel";
        const QRect first = view->visualRect(list->Model()->index(0, 0));
        EXPECT_EQ(first.top(), 0) << "an empty line above the first tile";
        for (int r = 0; r < list->Model()->rowCount(); ++r)
            EXPECT_LE(view->visualRect(list->Model()->index(r, 0)).right(), view->viewport()->width())
                << "a tile wider than the panel";
    }
}

// The file list itself is not cleared here; only the list's rows for that drive or deep scan go.
// carved.aaa is drive 0's only deep-scan entry, and drive 1 has none, so clearing 1's deep scan
// takes no row.
TEST_F(RecoveryList, ADrivesClearedResultsTakeOnlyItsRows)
{
    const int carved = fx.Add(0, pcDeepScanRoot, 900, {"carved.aaa", false, false, 50, 0, 0});
    Files.List[size_t(carved)].FileInfo.aDeepAnalyse = true;
    byName[QStringLiteral("carved.aaa")] = carved;
    byName[QStringLiteral("other.zzz")] = fx.AddChildren(1, pcDriveRoot, {{"other.zzz", false, false, 10, 0, 0}}).front();
    const struct {
        const char *What;
        std::function<void(TfrRecoveryList &)> Clear;
        const char *Left;
    } cases[] = {
        {"drive 0's results", [](TfrRecoveryList &l) { l.ClearFiles(0); }, "other.zzz"},
        {"drive 1's results", [](TfrRecoveryList &l) { l.ClearFiles(1); }, "Docs b.zzz carved.aaa"},
        {"drive 0's deep scan", [](TfrRecoveryList &l) { l.ClearDeepFiles(0); }, "Docs b.zzz other.zzz"},
        {"drive 1's deep scan", [](TfrRecoveryList &l) { l.ClearDeepFiles(1); }, "Docs b.zzz carved.aaa other.zzz"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        list->ClearList();
        Add({"other.zzz", "carved.aaa", "b.zzz", "Docs"});
        c.Clear(*list);
        EXPECT_EQ(Rows(), Names(c.Left));
    }
}

// Counts pixels equal to Color within Area, clipped to the image. Callers pass an RGB32 image,
// whose pixels carry full alpha, so they can equal QColor::rgb().
int CountColor(const QImage &Image, const QRect &Area, const QColor &Color)
{
    int n = 0;
    const QRect r = Area.intersected(Image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Image.pixel(x, y) == Color.rgb() ? 1 : 0;
    return n;
}

// Three one-file rows: plain, compressed, encrypted. In each of three styles, with the setting on
// and off, the compressed row must hold the blue of the palette and the encrypted row the green,
// only while the setting is on.
TEST_F(RecoveryList, CompressedAndEncryptedFilesAreColouredOnlyWithTheSettingOn)
{
    const bool saved = Main_EncryptedInColor;
    const std::vector<int> n = fx.AddChildren(0, pcDriveRoot,
                                              {{"IIll plain.dat", false, false, 10, 0, 0},
                                               {"IIll packed.dat", false, false, 10, 0, 0},
                                               {"IIll sealed.dat", false, false, 10, 0, 0}});
    // Atributes is spelt as the entry's own member.
    Files.List[size_t(n[1])].FileInfo.Atributes.blnCompressed = true;
    Files.List[size_t(n[2])].FileInfo.Atributes.blnEncrypted = true;
    TRecoveryEntries entries;
    for (int f : n)
        entries.push_back({Files.List[size_t(f)].Id, -1});
    list->resize(600, 400);
    list->AddEntries(entries);
    for (bool setting : {true, false})
        for (QAction *style : {list->actViewTile, list->actViewDetails, list->actViewList}) {
            SCOPED_TRACE(testing::Message() << "setting " << setting << " " << style->objectName().toStdString());
            Main_EncryptedInColor = setting;
            style->trigger();
            list->CurrentView()->doItemsLayout();
            const QPalette pal = list->CurrentView()->palette();
            // Expected colours come from the view's own Base colour, so the test does not depend
            // on the platform palette.
            const QColor blue = AttributeTextColor(TAttributeColor::Compressed, pal.color(QPalette::Base));
            const QColor green = AttributeTextColor(TAttributeColor::Encrypted, pal.color(QPalette::Base));
            // Converted to RGB32 so CountColor can compare pixels to QColor::rgb().
            const QImage image = list->CurrentView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            auto rect = [&](int Row) { return list->CurrentView()->visualRect(list->Model()->index(Row, 0)); };
            // Rows by name: packed, plain, sealed.
            EXPECT_EQ(CountColor(image, rect(0), blue) > 0, setting);
            EXPECT_EQ(CountColor(image, rect(1), blue) + CountColor(image, rect(1), green), 0);
            EXPECT_EQ(CountColor(image, rect(2), green) > 0, setting);
            if (style == list->actViewDetails) {
                const QRect type = list->CurrentView()->visualRect(list->Model()->index(0, 1));
                // In details, row 0's type column holds at least 3 grey pixels and no blue, so
                // only the name column takes the attribute colour.
                EXPECT_GE(CountColor(image, type, GrayTextColor(pal)), 3) << "the type column is grey";
                EXPECT_EQ(CountColor(image, type, blue), 0);
            }
        }
    // Restored by hand; the loop has only EXPECTs, so this line is always reached.
    Main_EncryptedInColor = saved;
}

}  // namespace
