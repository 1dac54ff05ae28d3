// The arrow keys of icon-like lists in both directions, the selection a right click makes,
// and the hint of an edit whose text is cut.
#include "_shared_units/units/widgets/uRightToLeft.h"
#include "_shared_units/units/uPlainText.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>

#include <set>

namespace {

// View codes for ListViewKeyDownRTL: in the cases below kIcons and kTiles get its arrow handling,
// while kDetails and kList leave the keys to the view.
constexpr int kIcons = 2, kDetails = 1, kList = 3, kTiles = 4;

// Five items, 0 to 4, in icon mode with extended selection, so a move can be seen to clear several
// selected items at once.
class ListKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i)
            model.appendRow(new QStandardItem(QString::number(i)));
        view.setModel(&model);
        view.setViewMode(QListView::IconMode);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.resize(400, 300);
    }
    // Clears the selection, makes Current the current item with NoUpdate so that alone selects
    // nothing, then selects exactly the rows in Selected; a Current of -1 leaves no current item.
    void Start(int Current, std::set<int> Selected)
    {
        view.selectionModel()->clear();
        if (Current >= 0)
            view.selectionModel()->setCurrentIndex(model.index(Current, 0), QItemSelectionModel::NoUpdate);
        for (int r : Selected)
            view.selectionModel()->select(model.index(r, 0), QItemSelectionModel::Select);
    }
    int Current() const { return view.currentIndex().isValid() ? view.currentIndex().row() : -1; }
    std::set<int> Selected() const
    {
        std::set<int> rows;
        for (const QModelIndex &i : view.selectionModel()->selectedIndexes())
            rows.insert(i.row());
        return rows;
    }

    QStandardItemModel model;
    QListView view;
};

// Left and right follow list order, swapped right to left; at either end the key is still consumed
// but nothing moves. A plain move selects only the new item, Shift adds it, Ctrl moves the focus
// alone, and with no current item the first becomes current. Alt, other keys and the details and
// list views return false and change nothing.
TEST_F(ListKeys, LeftAndRightMoveByListOrderSwappedRightToLeft)
{
    const struct {
        const char *Case;
        Qt::LayoutDirection Direction;
        int ViewCode;
        int Current;
        std::set<int> Selected;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool Consumed;
        int ExpectedCurrent;
        std::set<int> ExpectedSelected;
    } cases[] = {
        {"right goes to the next", Qt::LeftToRight, kIcons, 1, {1}, Qt::Key_Right, {}, true, 2, {2}},
        {"left goes to the previous", Qt::LeftToRight, kIcons, 3, {3}, Qt::Key_Left, {}, true, 2, {2}},
        {"right to left, left goes to the next", Qt::RightToLeft, kIcons, 1, {1}, Qt::Key_Left, {}, true, 2, {2}},
        {"right to left, right goes to the previous", Qt::RightToLeft, kTiles, 3, {3}, Qt::Key_Right, {}, true, 2, {2}},
        {"right on the last item changes nothing", Qt::LeftToRight, kIcons, 4, {4}, Qt::Key_Right, {}, true, 4, {4}},
        {"right to left, right on the first changes nothing", Qt::RightToLeft, kIcons, 0, {0}, Qt::Key_Right, {}, true, 0,
         {0}},
        {"a move clears the whole selection", Qt::LeftToRight, kIcons, 1, {0, 1, 3}, Qt::Key_Right, {}, true, 2, {2}},
        {"shift adds the next item", Qt::LeftToRight, kIcons, 1, {1}, Qt::Key_Right, Qt::ShiftModifier, true, 2, {1, 2}},
        {"ctrl moves the focus only", Qt::LeftToRight, kIcons, 1, {1}, Qt::Key_Right, Qt::ControlModifier, true, 2, {1}},
        {"no current item: the first", Qt::LeftToRight, kIcons, -1, {}, Qt::Key_Left, {}, true, 0, {0}},
        {"alt is the view's", Qt::LeftToRight, kIcons, 1, {1}, Qt::Key_Right, Qt::AltModifier, false, 1, {1}},
        {"details keep the view's keys", Qt::RightToLeft, kDetails, 1, {1}, Qt::Key_Left, {}, false, 1, {1}},
        {"list keeps the view's keys", Qt::RightToLeft, kList, 1, {1}, Qt::Key_Left, {}, false, 1, {1}},
        {"other keys are the view's", Qt::LeftToRight, kIcons, 1, {1}, Qt::Key_Down, {}, false, 1, {1}},
    };
    for (const auto &c : cases) {
        // View and model are shared by all cases, so each sets its direction and starting state
        // first.
        view.setLayoutDirection(c.Direction);
        Start(c.Current, c.Selected);
        EXPECT_EQ(ListViewKeyDownRTL(&view, c.ViewCode, c.Key, c.Modifiers), c.Consumed) << c.Case;
        EXPECT_EQ(Current(), c.ExpectedCurrent) << c.Case;
        EXPECT_EQ(Selected(), c.ExpectedSelected) << c.Case;
    }
}

// Rows 2 and 3 hidden: right from 1 lands on 4. With row 0 hidden too and no current item, the
// first visible row, 1, becomes current. An empty model and a null view both return false.
TEST_F(ListKeys, HiddenItemsAreSkippedAndAnEmptyListIsLeftToTheView)
{
    view.setRowHidden(2, true);
    view.setRowHidden(3, true);
    Start(1, {1});
    EXPECT_TRUE(ListViewKeyDownRTL(&view, kIcons, Qt::Key_Right, {}));
    EXPECT_EQ(Current(), 4);
    view.setRowHidden(0, true);
    Start(-1, {});
    EXPECT_TRUE(ListViewKeyDownRTL(&view, kIcons, Qt::Key_Right, {}));
    EXPECT_EQ(Current(), 1);

    model.clear();
    EXPECT_FALSE(ListViewKeyDownRTL(&view, kIcons, Qt::Key_Right, {}));
    EXPECT_FALSE(ListViewKeyDownRTL(nullptr, kIcons, Qt::Key_Right, {}));
}

TEST_F(ListKeys, RightClickSelectsWhatIsUnderTheMouse)
{
    // Showing and laying out the view gives the items real places, so visualRect returns points
    // that hit them.
    view.show();
    view.doItemsLayout();
    const struct {
        const char *Case;
        std::set<int> Selected;
        int Clicked;  // -1: empty space
        std::set<int> ExpectedSelected;
        int ExpectedCurrent;
    } cases[] = {
        {"an unselected item becomes the only one", {0, 1}, 3, {3}, 3},
        {"a selected item keeps the selection", {0, 1, 3}, 3, {0, 1, 3}, 3},
        {"empty space leaves the selection", {1}, -1, {1}, 1},
    };
    for (const auto &c : cases) {
        Start(c.Selected.empty() ? -1 : *c.Selected.begin(), c.Selected);
        // An item is hit at the centre of its rectangle; -1 uses a point two pixels inside the
        // viewport's bottom-right corner, which the third case treats as empty space. An
        // unselected item becomes the only selection, a selected one keeps all of it, and both
        // become current; empty space returns an invalid index.
        const QPoint at = c.Clicked >= 0 ? view.visualRect(model.index(c.Clicked, 0)).center()
                                         : QPoint(view.viewport()->width() - 2, view.viewport()->height() - 2);
        const QModelIndex got = SelectItemUnderMouse(&view, at);
        EXPECT_EQ(got.isValid() ? got.row() : -1, c.Clicked) << c.Case;
        EXPECT_EQ(Selected(), c.ExpectedSelected) << c.Case;
        EXPECT_EQ(Current(), c.ExpectedCurrent) << c.Case;
    }
}

// The edit is reused, so the empty text after the long name also checks that the earlier hint is
// cleared; only the long name, cut in 120 pixels, gets PlainToolTip of its text.
TEST(EditHint, FullTextShowsOnlyWhenCut)
{
    QLineEdit edit;
    edit.resize(120, 22);
    const QString longName = QStringLiteral("a rather long recovered file name that cannot fit.doc");
    const struct {
        QString Text;
        QString Hint;
    } cases[] = {{QStringLiteral("short.txt"), QString()}, {longName, PlainToolTip(longName)}, {QString(), QString()}};
    for (const auto &c : cases) {
        edit.setText(c.Text);
        SetEditHintIfCut(&edit);
        EXPECT_EQ(edit.toolTip(), c.Hint) << c.Text.toStdString();
    }
}

}  // namespace
