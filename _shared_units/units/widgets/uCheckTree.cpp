/*
 * Reads and writes check marks through the model's CheckStateRole and spreads a toggled mark
 * through the tree. setState writes only marks that change. PropagateNodeCheck uses it first along
 * the ancestor chain, then on every descendant, walking them with an explicit stack.
 */
#include "_shared_units/units/widgets/uCheckTree.h"

#include <QAbstractItemModel>

#include <vector>

namespace {

bool hasCheckBox(const QModelIndex &Node)
{
    return Node.isValid() && Node.data(Qt::CheckStateRole).isValid();
}

Qt::CheckState checkState(const QModelIndex &Node)
{
    return Qt::CheckState(Node.data(Qt::CheckStateRole).toInt());
}

void setState(QAbstractItemModel &Model, const QModelIndex &Node, Qt::CheckState State)
{
    // Only marks that change are written, so a large subtree that already agrees costs no
    // change notifications.
    if (hasCheckBox(Node) && checkState(Node) != State)
        Model.setData(Node, State, Qt::CheckStateRole);
}

}  // namespace

bool IsTreeNodeChecked(const QModelIndex &Node)
{
    return hasCheckBox(Node) && checkState(Node) == Qt::Checked;
}

void SetTreeNodeChecked(QAbstractItemModel &Model, const QModelIndex &Node, bool Checked)
{
    setState(Model, Node, Checked ? Qt::Checked : Qt::Unchecked);
}

bool PropagateNodeCheck(QAbstractItemModel &Model, const QModelIndex &Node)
{
    // A node of another model is refused, since its index would be passed to this model's calls.
    if (!hasCheckBox(Node) || Node.model() != &Model)
        return false;
    const Qt::CheckState state = checkState(Node);
    if (state == Qt::Checked)
        for (QModelIndex up = Node.parent(); up.isValid(); up = up.parent())
            setState(Model, up, Qt::Checked);
    if (state == Qt::PartiallyChecked)
        return true;
    // Depth first without recursion: folder trees of a disc can be deep.
    std::vector<QModelIndex> pending{Node.siblingAtColumn(0)};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        const int rows = Model.rowCount(parent);
        // Rows are pushed last to first, so row 0 is popped and expanded first.
        for (int r = rows - 1; r >= 0; --r) {
            const QModelIndex child = Model.index(r, 0, parent);
            setState(Model, child, state);
            pending.push_back(child);
        }
    }
    return true;
}
