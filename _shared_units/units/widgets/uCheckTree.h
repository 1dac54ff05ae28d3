#pragma once
// Check marks in trees of check boxes (the file-type groups, the folders and files chosen
// for a disc, an image or an upload), over any item model that keeps the marks under
// Qt::CheckStateRole. A node has a check box when the model gives it a check state; nodes
// without one are left alone but do not stop a walk through the tree.
#include <QModelIndex>

class QAbstractItemModel;

// True for a node with a check box whose mark is set; a partly checked node is not checked.
bool IsTreeNodeChecked(const QModelIndex &Node);

// Sets or clears the mark of a node with a check box; nothing for a node without one.
void SetTreeNodeChecked(QAbstractItemModel &Model, const QModelIndex &Node, bool Checked);

// After the user toggled Node: when it is checked every ancestor with a check box that is
// not checked (unchecked or partly checked) becomes checked, so the node stays reachable;
// then every descendant with a check box takes the node's mark. A partly checked node
// leaves its descendants as they are. False (and nothing changed) for a node without a
// check box.
bool PropagateNodeCheck(QAbstractItemModel &Model, const QModelIndex &Node);
