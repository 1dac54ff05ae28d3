/*
 * Builds the tree view over a TRecoveryFileTree model, together with its pop-up menu. Each time
 * the menu opens, its entries are enabled and named anew from the current row and the tree's check
 * states. ToggleSelectedRows checks or clears the selected rows as one group.
 */
#include "recovery/uFileTreeView.h"

#include "core/uLanguage.h"
#include "recovery/uRecoveryFileTree.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>
#include <algorithm>

QTreeView *NewFileTreeView(TRecoveryFileTree *Tree, const QString &ObjectName, QWidget *Parent, QMenu **Menu)
{
    auto *view = new QTreeView(Parent);
    view->setObjectName(ObjectName);
    view->setModel(Tree);
    view->setHeaderHidden(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Renaming starts with the edit key or with a click on a row that is already selected.
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    view->setContextMenuPolicy(Qt::CustomContextMenu);

    // The menu belongs to Parent and is handed out through Menu when the caller asks for it.
    auto *menu = new QMenu(Parent);
    if (Menu)
        *Menu = menu;
    QAction *select = menu->addAction(QString(), view, [view, Tree] { ToggleSelectedRows(view, Tree); });
    menu->addSeparator();
    QAction *all = menu->addAction(TextOr(e_Controls[27], "Select All"), view, [Tree] { Tree->SetAllChecked(true); });
    QAction *none =
        menu->addAction(TextOr(e_Controls[28], "Clear Selection"), view, [Tree] { Tree->SetAllChecked(false); });
    menu->addSeparator();
    menu->addAction(TextOr(e_Controls[29], "Expand All"), view, &QTreeView::expandAll);
    menu->addAction(TextOr(e_Controls[30], "Collapse All"), view, [view, Tree] {
        view->collapseAll();
        view->expand(Tree->TopRow());
    });
    menu->addSeparator();
    QAction *rename =
        menu->addAction(TextOr(e_Controls[9], "Rename"), view, [view] { view->edit(view->currentIndex()); });
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [=](const QPoint &p) {
        const QModelIndex at = view->currentIndex();
        // Rows with no check state cannot be renamed or toggled from the menu.
        const bool own = at.isValid() && at.data(Qt::CheckStateRole).isValid();
        rename->setEnabled(own);
        select->setEnabled(own);
        // The first entry reads Unselect on a checked row, else Select.
        select->setText(own && at.data(Qt::CheckStateRole).toInt() == Qt::Checked ? TextOr(e_Controls[25], "Unselect")
                                                                                   : TextOr(e_Controls[24], "Select"));
        all->setEnabled(Tree->ExistUnchecked());
        none->setEnabled(Tree->ExistSelection());
        menu->popup(view->viewport()->mapToGlobal(p));
    });
    // The top row is opened again at once whenever it is collapsed, as Collapse All also does.
    QObject::connect(view, &QTreeView::collapsed, view, [view, Tree](const QModelIndex &i) {
        if (i == Tree->TopRow())
            view->expand(i);
    });
    return view;
}

void ToggleSelectedRows(QTreeView *View, TRecoveryFileTree *Tree)
{
    QModelIndexList rows = View->selectionModel()->selectedRows();
    if (rows.isEmpty())
        rows << View->currentIndex();
    // Rows without a check state drop out; if none remain, nothing changes.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const QModelIndex &i) { return !i.data(Qt::CheckStateRole).isValid(); }),
               rows.end());
    if (rows.isEmpty())
        return;
    // The first row decides for all of them: if it is unchecked and the second is checked, both
    // end up checked.
    const bool check = rows.first().data(Qt::CheckStateRole).toInt() != Qt::Checked;
    for (const QModelIndex &i : rows)
        Tree->SetChecked(i, check);
}
