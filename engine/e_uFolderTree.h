#pragma once
// The nodes of the main window's folder tree and the Qt item model over them. Each node
// carries an integer: a file number of the found-file list (0 and above) or a group code
// (negative, see TFolders). The model only shows nodes; TFolders creates, fills and
// deletes them. Icons are image indexes that the user interface resolves through OnGetIcon,
// so this layer needs no QtGui.
#include <QAbstractItemModel>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct TFolderNode {
    QString Text;
    int Data = 0;
    int ImageIndex = -1;  // -1: no image
    TFolderNode *Up = nullptr;  // the holder: the parent node, or the tree's invisible root
    bool IsRoot = false;        // the invisible root
    int Row = -1;               // position among the holder's children, kept by TFolderTree
    std::vector<std::unique_ptr<TFolderNode>> Children;

    // The parent node; nullptr for a top-level node.
    TFolderNode *Parent() const { return Up && !Up->IsRoot ? Up : nullptr; }

    int Count() const { return int(Children.size()); }
    TFolderNode *Item(int i) const { return Children[size_t(i)].get(); }
    TFolderNode *GetFirstChild() const { return Children.empty() ? nullptr : Children.front().get(); }
    bool HasChildren() const { return !Children.empty(); }
    // Position among its siblings (top-level nodes: among the top-level nodes).
    int Index() const { return Row; }
    int Level() const;
};
using TTreeNode = TFolderNode;

class TFolderTree : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum TRole { NodeDataRole = Qt::UserRole + 1, ImageIndexRole };

    explicit TFolderTree(QObject *parent = nullptr);
    ~TFolderTree() override;

    // Resolves an image index to the value of Qt::DecorationRole (an icon).
    std::function<QVariant(int ImageIndex)> OnGetIcon;

    // Top-level nodes live under an invisible root.
    TFolderNode *Root() { return &FRoot; }
    int TopCount() const { return FRoot.Count(); }
    TFolderNode *TopItem(int i) const { return FRoot.Item(i); }

    TFolderNode *AddChild(TFolderNode *Parent, const QString &Text, int Data, int ImageIndex);
    // Deletes the node and everything below it; Removing is told of every node that goes.
    void Delete(TFolderNode *Node);
    void DeleteChildren(TFolderNode *Node);
    void Clear();
    // Reorders Parent's children (nullptr: top level); Less must be a strict weak ordering.
    void SortChildren(TFolderNode *Parent, const std::function<bool(const TFolderNode *, const TFolderNode *)> &Less);
    void SetText(TFolderNode *Node, const QString &Text);
    void SetData(TFolderNode *Node, int Data);
    void SetImageIndex(TFolderNode *Node, int ImageIndex);
    // Asks the views to expand or select a node.
    void Expand(TFolderNode *Node);
    void Select(TFolderNode *Node);

    QModelIndex IndexOf(const TFolderNode *Node) const;
    TFolderNode *NodeOf(const QModelIndex &index) const;
    // Every node of the tree in depth-first order (for walks that must not recurse deeply).
    void ForEach(const std::function<void(TFolderNode *)> &fn);

    // Called with every node about to be destroyed, before it goes.
    std::function<void(TFolderNode *)> OnNodeRemoving;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void ExpandRequested(const QModelIndex &index);
    void SelectRequested(const QModelIndex &index);

private:
    void NotifyRemoving(TFolderNode *Node);
    void Changed(TFolderNode *Node, const QList<int> &roles);

    TFolderNode FRoot;
};
