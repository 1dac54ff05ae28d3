// The address box and the folder tree as the user works them: the go button while the box has
// the focus and leaving the box, the tree's pop-up menu, keys and clicks, and opening an entry
// of the list.
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uMain.h"
#include "ui/uMainActionsShared.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeView>

using namespace main_actions;

namespace {

bool IsValidFolder(int n)
{
    return !Files.IsWrongNumber(n) && Files.List[size_t(n)].FileInfo.blnFolder;
}

}  // namespace

// ---- address box ------------------------------------------------------------------------

void TfMain::SetNavigateGoButton()
{
    if (!actRefresh || !cbPath)
        return;
    const QString text = cbPath->currentText().trimmed();
    if (FPathFocused) {
        actRefresh->setIcon(Icon("go-jump", QStyle::SP_ArrowRight));
        SetHint(actRefresh, text.isEmpty() ? Menu[65] : Fmt(Menu[66], text));
    } else {
        actRefresh->setIcon(Icon("view-refresh", QStyle::SP_BrowserReload));
        SetHint(actRefresh, text.isEmpty() ? Menu[70] : Fmt(Menu[71], text));
    }
}

void TfMain::cbPathEnter()
{
    FPathFocused = true;
    // Backspace edits the typed path instead of going up.
    actNavigateUp->setShortcut(QKeySequence());
    SetNavigateGoButton();
}

void TfMain::cbPathExit()
{
    FPathFocused = false;
    actNavigateUp->setShortcut(QKeySequence(Qt::Key_Backspace));
    SetNavigateGoButton();
    TTreeNode *n = SelectedNode();
    if (!n)
        return;
    // Search results keep the search's own item.
    if (CurrentViewCategory == vcSearchResults) {
        if (cbPath->count() > 0 && cbPath->currentIndex() != 0)
            cbPath->setCurrentIndex(0);
        return;
    }
    const QString path = VisibleMarks(GetNodePath(n));  // as the box shows it
    if (cbPath->currentText() != path) {
        UpdatePathCombo();
        if (cbPath->currentText() != path && cbPath->currentIndex() >= 0)
            cbPath->setEditText(cbPath->itemText(cbPath->currentIndex()));
    }
}

// ---- the tree's popup, keys and clicks ----------------------------------------------------

void TfMain::pmFoldersPopup()
{
    TTreeNode *n = SelectedNode();
    actExpand->setEnabled(n && n->HasChildren());
    const bool expanded = n && IsNodeExpanded(n);
    const QString caption = expanded ? Main[1] : Main[0];
    actExpand->setText(!caption.isEmpty() ? caption : expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

void TfMain::OpenListEntry(int FileNumber, bool IsReopen)
{
    if (!IsValidFolder(FileNumber))
        return;
    if (IsReopen) {
        if (!blnAnalysing)
            Analyse(FileNumber, true, true, false, nullptr);
        return;
    }
    // A search result may lie anywhere below the selected node: its path leads there.
    if (CurrentViewCategory == vcSearchResults) {
        const TFile file = Files.List[size_t(FileNumber)];
        QString path = GetFileLocation(file);
        if (!path.endsWith(u'\\'))
            path += u'\\';
        GoToPath(path + file.FileInfo.strName);
        return;
    }
    // The node of the list is read one level ahead first, so that the folder's node exists.
    if (TTreeNode *n = SelectedNode(); n && n->Parent() && n->Data >= 0)
        Folders.FillNodes(n, true);
    Analyse(FileNumber, false, true, false, nullptr);
}

void TfMain::tvFoldersKeyDown(QKeyEvent *Key)
{
    IsLastKey = true;
    TTreeNode *n = SelectedNode();
    if ((Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) && n) {
        if (Key->modifiers() & Qt::AltModifier) {
            acttvFoldersProperties->trigger();
        } else {
            // From search results back to the node's own contents first.
            if (CurrentViewCategory == vcSearchResults) {
                const QPersistentModelIndex keep(FolderModel->IndexOf(n));
                OntvFoldersChange(true);
                n = FolderModel->NodeOf(keep);
                if (!n)
                    return;
            }
            Analyse(n->Data, false, false, false, n);
        }
    } else if (Key->key() == Qt::Key_Escape) {
        if (blnAnalysing)
            actStopAnalyse->trigger();
        else if (blnSearching) {
            ChangeSearchingStatus(false);
            ProcessMessages();
        }
    }
}

void TfMain::tvFoldersChanging(const QModelIndex &Separator)
{
    // A separator is never selected. Reached by a key, the selection moves on past it in
    // the direction the key went; a click on it keeps the selection where it was.
    QModelIndex target;
    if (IsLastKey) {
        const bool above = SelectedFolder.isValid()
                           && tvFolders->visualRect(Separator).top() < tvFolders->visualRect(SelectedFolder).top();
        target = Separator;
        do
            target = above ? tvFolders->indexAbove(target) : tvFolders->indexBelow(target);
        while (target.isValid() && FolderModel->NodeOf(target) && FolderModel->NodeOf(target)->Data == ncSeparator);
    }
    if (!target.isValid())
        target = SelectedFolder;
    if (target.isValid())
        tvFolders->setCurrentIndex(target);
    else
        tvFolders->selectionModel()->clearCurrentIndex();
}

bool TfMain::eventFilter(QObject *watched, QEvent *event)
{
    if (cbPath && (watched == cbPath || watched == cbPath->lineEdit())) {
        if (event->type() == QEvent::FocusIn && !FPathFocused)
            cbPathEnter();
        else if (event->type() == QEvent::FocusOut && FPathFocused
                 && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason
                 && !cbPath->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != cbPath)
            cbPathExit();
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
                 && watched == cbPath) {
            if (frFileList)
                frFileList->setFocus();
            return true;
        }
    } else if (watched == tvFolders && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        tvFoldersKeyDown(key);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape)
            return true;
    } else if (tvFolders && watched == tvFolders->viewport()
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // The viewport gets every kind of event: only button events are mouse events.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            // One click on the node that is already selected opens it.
            IsLastKey = false;
            CanExpand = true;
            const QModelIndex at = tvFolders->indexAt(mouse->position().toPoint());
            FPressedSelected = at.isValid() && at == tvFolders->currentIndex() && mouse->button() == Qt::LeftButton
                                   ? QPersistentModelIndex(at)
                                   : QPersistentModelIndex();
            // A press on the selected node leaves search results for the node's contents.
            if (at.isValid() && at == tvFolders->currentIndex() && CurrentViewCategory == vcSearchResults)
                OntvFoldersChange(false);
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            const QPoint pos = mouse->position().toPoint();
            const QModelIndex at = tvFolders->indexAt(pos);
            // Only the node's row counts, not the expand arrow left of it.
            if (CanExpand && FPressedSelected.isValid() && at == FPressedSelected && at == tvFolders->currentIndex()
                && tvFolders->visualRect(at).contains(pos) && FolderModel->hasChildren(at)
                && !tvFolders->isExpanded(at)) {
                const QPersistentModelIndex keep(at);
                QTimer::singleShot(0, this, [this, keep] {
                    if (keep.isValid() && CanExpand)
                        tvFolders->expand(keep);
                });
            }
            FPressedSelected = QPersistentModelIndex();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
