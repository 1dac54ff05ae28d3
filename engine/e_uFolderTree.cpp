/*
 * Holds the folder tree shown in a Qt view, as a one-column QAbstractItemModel over TFolderNode
 * objects owned by their holders. Each node keeps its holder in Up and its position in Row, and
 * Renumber resets Row after any removal or reordering. The hidden FRoot holds the top level and
 * stands for the invalid model index. Edits go through AddChild, Delete, SortChildren and the Set
 * methods, which wrap each change in the matching begin/end calls or dataChanged signal so that
 * attached views stay in step. Removal and traversal use explicit stacks rather than recursion.
 */
#include "engine/e_uFolderTree.h"

#include "_shared_units/units/uPlainText.h"

#include <algorithm>

namespace {
// Rewrites Row for every child from position from onwards, after an erase or a reorder has shifted
// them.
void Renumber(TFolderNode *holder, int from)
{
    for (int i = from; i < holder->Count(); ++i)
        holder->Item(i)->Row = i;
}
}  // namespace

int TFolderNode::Level() const
{
    int level = 0;
    for (const TFolderNode *p = Parent(); p; p = p->Parent())
        ++level;
    return level;
}

TFolderTree::TFolderTree(QObject *parent) : QAbstractItemModel(parent)
{
    FRoot.IsRoot = true;
    // Data -1 marks the root as no file; flags gives a node with Data -1 and no Parent() the
    // non-selectable separator flags.
    FRoot.Data = -1;
}

TFolderTree::~TFolderTree() = default;

TFolderNode *TFolderTree::AddChild(TFolderNode *Parent, const QString &Text, int Data, int ImageIndex)
{
    TFolderNode *holder = Parent ? Parent : &FRoot;
    auto node = std::make_unique<TFolderNode>();
    node->Text = Text;
    node->Data = Data;
    node->ImageIndex = ImageIndex;
    node->Up = holder;
    // The new node goes last, so its row is the holder's count before the insert; the push_back
    // sits between beginInsertRows and endInsertRows as the model contract asks.
    const int row = holder->Count();
    node->Row = row;
    beginInsertRows(holder == &FRoot ? QModelIndex() : IndexOf(holder), row, row);
    holder->Children.push_back(std::move(node));
    endInsertRows();
    return holder->Children.back().get();
}

void TFolderTree::NotifyRemoving(TFolderNode *Node)
{
    if (!OnNodeRemoving)
        return;
    // Iterative, so a deep chain of folders cannot exhaust the stack.
    std::vector<TFolderNode *> stack{Node};
    while (!stack.empty()) {
        TFolderNode *n = stack.back();
        stack.pop_back();
        OnNodeRemoving(n);
        for (auto &c : n->Children)
            stack.push_back(c.get());
    }
}

void TFolderTree::Delete(TFolderNode *Node)
{
    if (!Node || Node->IsRoot || !Node->Up)
        return;
    TFolderNode *holder = Node->Up;
    const int row = Node->Index();
    if (row < 0)
        return;
    // Listeners hear about the node and every descendant while they are all still in the tree.
    NotifyRemoving(Node);
    beginRemoveRows(holder == &FRoot ? QModelIndex() : IndexOf(holder), row, row);
    // The node is moved out, erased and its later siblings renumbered between beginRemoveRows and
    // endRemoveRows, so Children matches the view's rows again when the removal is announced.
    std::unique_ptr<TFolderNode> gone = std::move(holder->Children[size_t(row)]);
    holder->Children.erase(holder->Children.begin() + row);
    Renumber(holder, row);
    gone->Up = nullptr;
    endRemoveRows();
    // Destroy children one level at a time so that deep chains do not recurse.
    std::vector<std::unique_ptr<TFolderNode>> pending;
    pending.push_back(std::move(gone));
    // Each pass takes one node, moves its children onto pending and lets it die childless, so
    // destructors never recurse down a deep chain.
    while (!pending.empty()) {
        std::unique_ptr<TFolderNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto &c : n->Children)
            pending.push_back(std::move(c));
        n->Children.clear();
    }
}

void TFolderTree::DeleteChildren(TFolderNode *Node)
{
    TFolderNode *holder = Node ? Node : &FRoot;
    // Deleting from the back means Delete renumbers from the removed row, which is by then the
    // end, so no sibling is touched.
    while (holder->HasChildren())
        Delete(holder->Children.back().get());
}

void TFolderTree::Clear()
{
    DeleteChildren(&FRoot);
}

void TFolderTree::SortChildren(TFolderNode *Parent,
                               const std::function<bool(const TFolderNode *, const TFolderNode *)> &Less)
{
    TFolderNode *holder = Parent ? Parent : &FRoot;
    if (holder->Count() < 2)
        return;
    std::vector<TFolderNode *> order;
    order.reserve(holder->Children.size());
    for (auto &c : holder->Children)
        order.push_back(c.get());
    // stable_sort keeps nodes that Less treats as equal in their current order; when nothing
    // moves, no layout signals are sent.
    std::stable_sort(order.begin(), order.end(), Less);
    bool same = true;
    for (size_t i = 0; i < order.size(); ++i)
        same = same && order[i] == holder->Children[i].get();
    if (same)
        return;

    const QModelIndex parentIndex = holder == &FRoot ? QModelIndex() : IndexOf(holder);
    emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index and its node are read before anything moves, so afterwards each index
    // can be pointed at its node's new row.
    const QModelIndexList before = persistentIndexList();
    std::vector<TFolderNode *> beforeNodes;
    beforeNodes.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        beforeNodes.push_back(NodeOf(i));

    std::vector<std::unique_ptr<TFolderNode>> sorted;
    sorted.reserve(order.size());
    // Each owning pointer is moved into sorted in the new order by a linear search, so this step
    // is quadratic in the child count.
    for (TFolderNode *n : order)
        for (auto &c : holder->Children)
            if (c.get() == n) {
                sorted.push_back(std::move(c));
                break;
            }
    holder->Children = std::move(sorted);
    Renumber(holder, 0);

    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i)
        after.push_back(beforeNodes[size_t(i)] ? createIndex(beforeNodes[size_t(i)]->Index(), before[i].column(),
                                                             beforeNodes[size_t(i)])
                                               : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
}

void TFolderTree::Changed(TFolderNode *Node, const QList<int> &roles)
{
    const QModelIndex i = IndexOf(Node);
    if (i.isValid())
        emit dataChanged(i, i, roles);
}

void TFolderTree::SetText(TFolderNode *Node, const QString &Text)
{
    if (!Node || Node->Text == Text)
        return;
    Node->Text = Text;
    Changed(Node, {Qt::DisplayRole});
}

void TFolderTree::SetData(TFolderNode *Node, int Data)
{
    if (!Node || Node->Data == Data)
        return;
    Node->Data = Data;
    Changed(Node, {NodeDataRole});
}

void TFolderTree::SetImageIndex(TFolderNode *Node, int ImageIndex)
{
    if (!Node || Node->ImageIndex == ImageIndex)
        return;
    Node->ImageIndex = ImageIndex;
    Changed(Node, {Qt::DecorationRole, ImageIndexRole});
}

void TFolderTree::Expand(TFolderNode *Node)
{
    if (Node)
        emit ExpandRequested(IndexOf(Node));
}

void TFolderTree::Select(TFolderNode *Node)
{
    if (Node)
        emit SelectRequested(IndexOf(Node));
}

QModelIndex TFolderTree::IndexOf(const TFolderNode *Node) const
{
    // Null and the root map to the invalid index, which Qt uses for the top level.
    if (!Node || Node->IsRoot)
        return {};
    const int row = Node->Index();
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TFolderNode *>(Node));
}

TFolderNode *TFolderTree::NodeOf(const QModelIndex &index) const
{
    // An index from another model gives null instead of a cast of that model's pointer.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TFolderNode *>(index.internalPointer());
}

void TFolderTree::ForEach(const std::function<void(TFolderNode *)> &fn)
{
    std::vector<TFolderNode *> stack;
    // Children are pushed in reverse so they pop first to last: fn sees each node before its
    // children, in pre-order.
    for (auto it = FRoot.Children.rbegin(); it != FRoot.Children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        TFolderNode *n = stack.back();
        stack.pop_back();
        fn(n);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it)
            stack.push_back(it->get());
    }
}

QModelIndex TFolderTree::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const TFolderNode *holder = parent.isValid() ? NodeOf(parent) : &FRoot;
    if (!holder || row >= holder->Count())
        return {};
    return createIndex(row, 0, holder->Item(row));
}

QModelIndex TFolderTree::parent(const QModelIndex &child) const
{
    const TFolderNode *n = NodeOf(child);
    return n ? IndexOf(n->Parent()) : QModelIndex();
}

int TFolderTree::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const TFolderNode *holder = parent.isValid() ? NodeOf(parent) : &FRoot;
    return holder ? holder->Count() : 0;
}

int TFolderTree::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TFolderTree::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant TFolderTree::data(const QModelIndex &index, int role) const
{
    const TFolderNode *n = NodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The tooltip role gives an empty value; the display text is passed through VisibleMarks.
        return role == Qt::DisplayRole ? QVariant(VisibleMarks(n->Text)) : QVariant();
    case NodeDataRole:
        return n->Data;
    case ImageIndexRole:
        return n->ImageIndex;
    case Qt::DecorationRole:
        // A negative image index or a missing OnGetIcon handler gives no icon.
        return n->ImageIndex >= 0 && OnGetIcon ? OnGetIcon(n->ImageIndex) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags TFolderTree::flags(const QModelIndex &index) const
{
    const TFolderNode *n = NodeOf(index);
    if (!n)
        return Qt::NoItemFlags;
    // A separator (-1) is an empty row that can never be selected.
    if (n->Data == -1 && !n->Parent())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
