// Check marks in a tree of check boxes: a checked node keeps its ancestors checked, a
// toggled node hands its mark to its whole subtree, partly checked and box-less nodes.
#include "_shared_units/units/widgets/uCheckTree.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>

#include <functional>
#include <map>

namespace {

// Images(jpg png) Documents(doc pdf Old(wpd)) Notes[no box](txt)
class CheckTree : public ::testing::Test {
protected:
    // Builds the tree sketched above the class. Notes is first made like any node and then
    // stripped: clearing its CheckStateRole is what makes `states()` print '.', since a box-less
    // node has no valid check state. Removing it from `items` keeps `setAll` from giving it a
    // state again.
    void SetUp() override
    {
        QStandardItem *images = group("Images", {"jpg", "png"});
        QStandardItem *documents = group("Documents", {"doc", "pdf"});
        // Old sits under Documents, so a mark going up from wpd must pass through two groups.
        documents->appendRow(group("Old", {"wpd"}));
        QStandardItem *notes = group("Notes", {"txt"});
        notes->setCheckable(false);
        notes->setData(QVariant(), Qt::CheckStateRole);
        items.erase("Notes");
        // Top-level row order is Images, Documents, Notes, so `model.index(2, 0)` is Notes.
        for (QStandardItem *g : {images, documents, notes})
            model.appendRow(g);
    }

    // Creates the parent through `item()` and appends each child as a row. Every child is
    // registered in `items` by its name, so names must be unique across the tree or the map keeps
    // only the last one.
    QStandardItem *group(const char *Name, std::initializer_list<const char *> Children)
    {
        auto *g = item(Name);
        for (const char *c : Children)
            g->appendRow(item(c));
        return g;
    }
    // Each node starts checkable and Unchecked, so its CheckStateRole is valid. `items` only keeps
    // pointers; the model owns the items once they are appended.
    QStandardItem *item(const char *Name)
    {
        auto *i = new QStandardItem(QString::fromLatin1(Name));
        i->setCheckable(true);
        i->setCheckState(Qt::Unchecked);
        items[Name] = i;
        return i;
    }

    // Every node in tree order: x checked, - unchecked, ~ partly, . no check box.
    std::string states()
    {
        std::string out;
        // A `std::function` lets the lambda call itself. The walk is depth first, with a parent
        // before its children and rows in order, which is the order of the expected strings.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < model.rowCount(parent); ++r) {
                const QModelIndex i = model.index(r, 0, parent);
                const QVariant s = i.data(Qt::CheckStateRole);
                // An invalid state prints '.'. Any state that is neither Checked nor Unchecked,
                // such as PartiallyChecked, prints '~'.
                const char mark = !s.isValid() ? '.' : s.toInt() == Qt::Checked ? 'x' : s.toInt() == Qt::Unchecked ? '-' : '~';
                out += i.data().toString().toStdString() + mark + ' ';
                walk(i);
            }
        };
        // The empty index is the invisible root, so the walk starts with the top-level rows.
        walk({});
        return out;
    }
    // Only registered nodes are touched, so Notes keeps its missing box.
    void setAll(Qt::CheckState State)
    {
        for (auto &[name, i] : items)
            i->setCheckState(State);
    }

    QStandardItemModel model;
    std::map<std::string, QStandardItem *> items;
};

// For each case, `Start` is given to every registered node and `Before` is written directly,
// without propagation. Then the toggled node gets its new state and `PropagateNodeCheck` runs once
// from it. For example, checking wpd marks Old and Documents but leaves doc and pdf unchecked.
TEST_F(CheckTree, ToggledNodePropagates)
{
    const struct {
        const char *Case;
        Qt::CheckState Start;
        std::map<std::string, Qt::CheckState> Before;  // set without propagation
        const char *Toggled;
        Qt::CheckState To;
        const char *Expected;
    } cases[] = {
        {"a checked type checks its group and every group above", Qt::Unchecked, {}, "wpd", Qt::Checked,
         "Images- jpg- png- Documentsx doc- pdf- Oldx wpdx Notes. txt- "},
        {"a checked group checks all its types", Qt::Unchecked, {}, "Documents", Qt::Checked,
         "Images- jpg- png- Documentsx docx pdfx Oldx wpdx Notes. txt- "},
        {"an unchecked group unchecks all its types", Qt::Checked, {}, "Images", Qt::Unchecked,
         "Images- jpg- png- Documentsx docx pdfx Oldx wpdx Notes. txtx "},
        {"an unchecked type leaves its group as it is", Qt::Checked, {}, "pdf", Qt::Unchecked,
         "Imagesx jpgx pngx Documentsx docx pdf- Oldx wpdx Notes. txtx "},
        {"a partly checked group becomes checked by a checked type", Qt::Unchecked,
         {{"Documents", Qt::PartiallyChecked}, {"Old", Qt::PartiallyChecked}}, "wpd", Qt::Checked,
         "Images- jpg- png- Documentsx doc- pdf- Oldx wpdx Notes. txt- "},
        {"a partly checked node leaves its subtree alone", Qt::Unchecked, {{"doc", Qt::Checked}}, "Documents",
         Qt::PartiallyChecked, "Images- jpg- png- Documents~ docx pdf- Old- wpd- Notes. txt- "},
        {"a type under a group without a box reaches no further", Qt::Unchecked, {}, "txt", Qt::Checked,
         "Images- jpg- png- Documents- doc- pdf- Old- wpd- Notes. txtx "},
    };
    // `setAll` at the head of each case keeps marks from the previous case from leaking in.
    for (const auto &c : cases) {
        setAll(c.Start);
        for (const auto &[name, state] : c.Before)
            items[name]->setCheckState(state);
        // The new state is written before propagation, which starts from the mark the node already
        // carries.
        items[c.Toggled]->setCheckState(c.To);
        EXPECT_TRUE(PropagateNodeCheck(model, items[c.Toggled]->index())) << c.Case;
        EXPECT_EQ(states(), c.Expected) << c.Case;
    }
}

TEST_F(CheckTree, NodeWithoutABoxIsLeftAloneButItsSubtreeFollowsAGroupAbove)
{
    // Notes has no box: toggling it does nothing; a box-less node inside a toggled subtree
    // does not stop the walk.
    setAll(Qt::Unchecked);
    const QModelIndex notes = model.index(2, 0);
    // Both a box-less node and an invalid index make it report false.
    EXPECT_FALSE(PropagateNodeCheck(model, notes));
    EXPECT_FALSE(PropagateNodeCheck(model, QModelIndex()));
    EXPECT_FALSE(IsTreeNodeChecked(notes));
    // Setting a box-less node gives it no state at all.
    SetTreeNodeChecked(model, notes, true);
    EXPECT_FALSE(notes.data(Qt::CheckStateRole).isValid());

    // Old loses its box only after SetUp. The mark from Documents still reaches wpd through it.
    items["Old"]->setCheckable(false);
    items["Old"]->setData(QVariant(), Qt::CheckStateRole);
    items["Documents"]->setCheckState(Qt::Checked);
    PropagateNodeCheck(model, items["Documents"]->index());
    EXPECT_FALSE(items["Old"]->data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(items["wpd"]->checkState(), Qt::Checked);
}

// Only a full check counts; a partly checked node reads as unchecked.
TEST_F(CheckTree, CheckedMeansFullyChecked)
{
    const struct {
        Qt::CheckState State;
        bool Checked;
    } cases[] = {{Qt::Checked, true}, {Qt::Unchecked, false}, {Qt::PartiallyChecked, false}};
    for (const auto &c : cases) {
        items["jpg"]->setCheckState(c.State);
        EXPECT_EQ(IsTreeNodeChecked(items["jpg"]->index()), c.Checked) << c.State;
    }
    SetTreeNodeChecked(model, items["jpg"]->index(), true);
    EXPECT_EQ(items["jpg"]->checkState(), Qt::Checked);
    SetTreeNodeChecked(model, items["jpg"]->index(), false);
    EXPECT_EQ(items["jpg"]->checkState(), Qt::Unchecked);
    EXPECT_FALSE(IsTreeNodeChecked(QModelIndex()));
}

TEST_F(CheckTree, MarksThatAgreeAreNotWrittenAgain)
{
    // A large subtree that already has the mark costs no change notifications.
    setAll(Qt::Checked);
    int changes = 0;
    // `itemChanged` fires once for each data write, so the counter counts the marks actually
    // written.
    QObject::connect(&model, &QStandardItemModel::itemChanged, [&] { ++changes; });
    PropagateNodeCheck(model, items["Documents"]->index());
    EXPECT_EQ(changes, 0);
    items["Old"]->setCheckState(Qt::Unchecked);
    // The direct `setCheckState` just above already fired `itemChanged`, so the count starts
    // afresh. Unchecking Old then rewrites wpd alone, because an unchecked mark does not climb to
    // Documents.
    changes = 0;
    PropagateNodeCheck(model, items["Old"]->index());
    EXPECT_EQ(changes, 1);  // wpd only
}

}  // namespace
