#pragma once
// The view of a file tree on the disc, image and upload pages: rows checked and renamed in
// place, the top row (the disc or the server's folder) always open, and the pop-up menu of the
// tree's commands (select, select all, clear, expand, collapse, rename).
#include <QString>

class QMenu;
class QTreeView;
class QWidget;
class TRecoveryFileTree;

QTreeView *NewFileTreeView(TRecoveryFileTree *Tree, const QString &ObjectName, QWidget *Parent, QMenu **Menu = nullptr);

// Checks the selected rows (or the current one), or clears them when the first is checked;
// rows without a check box (imported ones) are left alone.
void ToggleSelectedRows(QTreeView *View, TRecoveryFileTree *Tree);
