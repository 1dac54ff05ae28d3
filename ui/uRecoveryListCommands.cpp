// The recovery list's rows: adding them (command and drop), sorting, removing (Delete, Clear,
// a drive's results cleared), the rows' commands (preview, hex viewer, properties), keys,
// the menu and hints.
#include "_shared_units/units/uPlainText.h"
#include "ui/uRecoveryList.h"

#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uRightToLeft.h"
#include "engine/e_uFiles.h"
#include "ui/uFileListSort.h"
#include "ui/uMain.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace {

// Above this many entries an addition shows the hourglass and lets pending events through once.
constexpr size_t kBusyAddCount = 512;

// Turns a file number into its entry's info. It returns null whenever Files.IsWrongNumber rejects
// the number, so callers test one pointer instead of checking the number and the entry separately.
const TFileInfo *InfoOf(int FileNumber)
{
    return Files.IsWrongNumber(FileNumber) ? nullptr : &Files.List[size_t(FileNumber)].FileInfo;
}

}  // namespace

// ---- adding ------------------------------------------------------------------------------

void TfrRecoveryList::AddFiles()
{
    // The selection is copied before anything else happens: pending events may change it.
    AddEntries(Host.FileListSelection ? Host.FileListSelection() : TRecoveryEntries{});
}

// Rows whose entry has gone are pruned first. Then the new entries are appended, with duplicates
// and vanished ids dropped by the model. Finally the whole list is re-sorted by the current key.
// Whatever is thrown on the way, the cursor is restored and the commands are rechecked.
void TfrRecoveryList::AddEntries(const TRecoveryEntries &Entries)
{
    if (Entries.empty())
        return;
    const bool busy = Entries.size() > kBusyAddCount;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ProcessMessages();
    }
    try {
        FModel->Prune();
        FModel->Append(Entries);
        // Passing -1 keeps a row selected only when exactly one row was selected before the sort.
        SortItems(true, -1);
    } catch (...) {
    }
    if (busy)
        QApplication::restoreOverrideCursor();
    CheckActionsEnabled();
}

// Returns the current file numbers in display order. Pruning comes first, so no row of a gone
// entry yields -1. The commands are rechecked only when pruning removed something.
std::vector<int> TfrRecoveryList::FileNumbers()
{
    if (FModel->Prune() > 0)
        CheckActionsEnabled();
    std::vector<int> numbers;
    numbers.reserve(FModel->Items().size());
    for (int r = 0; r < FModel->rowCount(); ++r)
        numbers.push_back(FModel->FileNumberAt(r));
    return numbers;
}

// ---- sorting -----------------------------------------------------------------------------

void TfrRecoveryList::SortItems(bool Repaint, int SelectFile)
{
    try {
        FModel->Prune();
        if (FModel->rowCount() == 0)
            return;
        // With no selection or with several rows selected, nothing is kept. In that case the
        // selection is cleared and the view scrolls to the top after the sort.
        if (SelectFile < 0) {
            const std::vector<int> rows = SelectedRows();
            SelectFile = rows.size() == 1 ? FModel->FileNumberAt(rows.front()) : -1;
        }
        // The file list's order: folders first when ascending and files first when
        // descending, each by the key and then by name.
        const TRecoveryEntries &entries = FModel->Items();
        TShownItems shown;
        shown.reserve(entries.size());
        // The shared sort works on file numbers with their images. After Prune every remaining id
        // resolves, so IndexOfId gives no -1 here.
        for (const TFoundFileEntry &e : entries)
            shown.push_back({Files.IndexOfId(e.Id), e.ImageIndex});
        // lvSortIndex is the sort column, and lvSortRevers is 1 or -1 as set by lvColumnClick.
        SortShownFiles(shown, lvSortIndex, lvSortRevers, false);
        TRecoveryEntries sorted;
        sorted.reserve(shown.size());
        // Results are mapped back to ids, so the model never stores numbers that a renumbering
        // would change.
        for (const TShownItem &s : shown)
            sorted.push_back({Files.List[size_t(s.FileNumber)].Id, s.ImageIndex});
        // shown has one item per entry, so the sizes match. Reorder therefore does a layout change
        // that carries the selection along instead of resetting.
        FModel->Reorder(std::move(sorted));
        if (Repaint)
            CurrentView()->viewport()->update();
        if (SelectFile >= 0) {
            SelectFileNumber(SelectFile);
        } else {
            FSelection->clear();
            CurrentView()->scrollToTop();
        }
        SetSortArrow();
    } catch (...) {
    }
}

// Finds the row by comparing ids in a linear scan. A number that is wrong, or whose entry is not
// listed, leaves the selection empty.
void TfrRecoveryList::SelectFileNumber(int FileNumber)
{
    FSelection->clear();
    if (Files.IsWrongNumber(FileNumber))
        return;
    const TFileId id = Files.List[size_t(FileNumber)].Id;
    const TRecoveryEntries &entries = FModel->Items();
    for (size_t row = 0; row < entries.size(); ++row) {
        if (entries[row].Id != id)
            continue;
        const QModelIndex index = FModel->index(int(row), 0);
        FSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        CurrentView()->scrollTo(index);
        return;
    }
}

void TfrRecoveryList::lvColumnClick(int Column)
{
    // Clicking the sort column again negates lvSortRevers, flipping 1 to -1 and back. A new column
    // starts at 1 and checks the matching sort action. For example, clicking Size twice sorts by
    // size, then reverses that order.
    if (Column == lvSortIndex) {
        lvSortRevers = -lvSortRevers;
    } else {
        lvSortIndex = Column;
        lvSortRevers = 1;
        CheckSortActionBySortIndex(Column);
    }
    SortItems(true, -1);
    SetDirection(lvSortRevers);
    SetSortArrow();
}

// ---- removing ----------------------------------------------------------------------------

std::vector<int> TfrRecoveryList::SelectedRows() const
{
    std::vector<int> rows;
    // selectedRows need not come in row order. Sorting lets callers use front() as the topmost
    // selected row.
    for (const QModelIndex &i : FSelection->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TfrRecoveryList::SelectedFileNumber() const
{
    const std::vector<int> rows = SelectedRows();
    // The file number of the topmost selected row. It is -1 when nothing is selected or that row's
    // entry has gone.
    return rows.empty() ? -1 : FModel->FileNumberAt(rows.front());
}

void TfrRecoveryList::DeleteSelected()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    try {
        // The preview is cleared before the rows go, in case it shows one of them.
        if (Host.ClearListPreview)
            Host.ClearListPreview();
        FModel->RemoveRows(rows);
        FModel->Prune();
        const int count = FModel->rowCount();
        if (count > 0) {
            // The row that took the place of the first removed one, or the new last row.
            const int at = std::min(rows.front(), count - 1);
            // The re-sort then selects that file and scrolls it into view.
            SortItems(true, FModel->FileNumberAt(at));
        }
    } catch (...) {
    }
    CheckActionsEnabled();
}

void TfrRecoveryList::ClearList()
{
    if (Host.ClearListPreview)
        Host.ClearListPreview();
    FModel->Clear();
    CheckActionsEnabled();
}

void TfrRecoveryList::ClearFiles(int aDriveNumber)
{
    // Called before the engine forgets the drive's entries: every row of the drive goes, and
    // a row whose entry went some other way goes with them.
    std::vector<int> rows;
    for (int r = 0; r < FModel->rowCount(); ++r) {
        const TFileInfo *f = InfoOf(FModel->FileNumberAt(r));
        // A null info marks a row whose file number the engine no longer accepts.
        if (!f || f->aDriveNumber == aDriveNumber)
            rows.push_back(r);
    }
    // The rows were collected in ascending order, and RemoveRows groups them into runs.
    FModel->RemoveRows(rows);
    CheckActionsEnabled();
}

void TfrRecoveryList::ClearDeepFiles(int aDriveNumber)
{
    std::vector<int> rows;
    for (int r = 0; r < FModel->rowCount(); ++r) {
        const TFileInfo *f = InfoOf(FModel->FileNumberAt(r));
        // Only entries of the drive with aDeepAnalyse set are removed, together with rows whose
        // entry is gone. The drive's other entries stay.
        if (!f || (f->aDriveNumber == aDriveNumber && f->aDeepAnalyse))
            rows.push_back(r);
    }
    FModel->RemoveRows(rows);
    CheckActionsEnabled();
}

// ---- availability ------------------------------------------------------------------------

void TfrRecoveryList::CheckActionsEnabled()
{
    // List-wide commands depend on whether any row exists, and row commands on whether any row is
    // selected. The hex viewer also needs the topmost selected row to resolve to a non-folder.
    const bool rows = FModel->rowCount() > 0;
    const bool selected = FSelection->hasSelection();
    const TFileInfo *f = InfoOf(SelectedFileNumber());
    if (Host.actRecoveryFromList)
        Host.actRecoveryFromList->setEnabled(rows);
    FRecovery->setEnabled(rows);
    actDelete->setEnabled(selected);
    actPreview->setEnabled(selected);
    actProperties->setEnabled(selected);
    actClear->setEnabled(rows);
    actHexViewer->setEnabled(selected && f && !f->blnFolder);
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(lvMain), static_cast<QAbstractItemView *>(lvReport)})
        v->setFocusPolicy(rows ? Qt::StrongFocus : Qt::NoFocus);
}

// ---- a row's commands --------------------------------------------------------------------

void TfrRecoveryList::PreviewSelected()
{
    // Pruning first means the topmost selected row refers to a live entry. Folders and gone
    // entries are not previewed. The commands are rechecked afterwards, since pruning may have
    // emptied the list.
    FModel->Prune();
    const int n = SelectedFileNumber();
    const TFileInfo *f = InfoOf(n);
    if (f && !f->blnFolder && Host.PreviewFile)
        Host.PreviewFile(n);
    CheckActionsEnabled();
}

void TfrRecoveryList::HexViewerSelected()
{
    FModel->Prune();
    const int n = SelectedFileNumber();
    const TFileInfo *f = InfoOf(n);
    if (f && !f->blnFolder && Host.ShowHexViewer) {
        THexViewerInfo info;
        info.HexViewerObject = hvoFile;
        info.DriveNumber = f->aDriveNumber;
        // The viewer gets its own copy of the entry, taken from Files.List.
        info.aFile = Files.List[size_t(n)];
        info.Location = GetFileLocation(info.aFile);
        Host.ShowHexViewer(info);
    }
    CheckActionsEnabled();
}

void TfrRecoveryList::PropertiesSelected()
{
    FModel->Prune();
    const int n = SelectedFileNumber();
    const TFileInfo *f = InfoOf(n);
    // Unlike preview and the hex viewer, properties also open for a folder.
    if (f && Host.ShowProperties) {
        TPropertiesInfo info;
        info.PropertiesObject = poFile;
        info.DriveNumber = f->aDriveNumber;
        info.FileNumber = n;
        info.IsFileDeleted = f->blnDeleted;
        info.Location = GetFileLocation(Files.List[size_t(n)]);
        // The dialog may rename the entry: the rows show it anew.
        if (Host.ShowProperties(info))
            CurrentView()->viewport()->update();
    }
    CheckActionsEnabled();
}

bool TfrRecoveryList::lvKeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Returns true when the key is consumed. Enter without Alt returns false and goes to the view.
    // Alt+Enter and Delete are consumed even when their command is disabled. Left and Right go to
    // the right-to-left helper, which decides for itself.
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!(Modifiers & Qt::AltModifier))
            return false;
        if (actProperties->isEnabled())
            PropertiesSelected();
        return true;
    case Qt::Key_Delete:
        if (actDelete->isEnabled())
            DeleteSelected();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return ListViewKeyDownRTL(CurrentView(), lvStyle, Key, Modifiers);
    default:
        return false;
    }
}

// ---- events: keys, menu, hints, drops ----------------------------------------------------

bool TfrRecoveryList::eventFilter(QObject *watched, QEvent *event)
{
    // Key events arrive at the views, while mouse and tooltip events arrive at their viewports, so
    // both are watched.
    const bool isView = watched == lvMain || watched == lvReport;
    const bool isViewport = watched == lvMain->viewport() || watched == lvReport->viewport();
    switch (event->type()) {
    case QEvent::Resize:
        // Only lvMain lays out tiles, so only its resize refits the tile grid.
        if (watched == lvMain)
            TileGridToWidth();
        break;
    case QEvent::ShortcutOverride:
        // Alt+Enter and Delete are the list's own while it has the focus, whatever the
        // window binds to them.
        if (isView) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool altEnter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                                  && (key->modifiers() & Qt::AltModifier);
            // Delete counts only with no modifiers, while Alt+Enter counts with any others added.
            // Accepting the override makes Qt deliver the key as a KeyPress to the view, which
            // lvKeyDown then handles.
            if (altEnter || (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)) {
                event->accept();
                return true;
            }
        }
        break;
    case QEvent::KeyPress:
        if (isView) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (lvKeyDown(key->key(), key->modifiers()))
                return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (isViewport) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The row under the mouse is selected first, so the menu's commands act on it. The
            // popup is queued with a zero-delay timer, so it opens after this press has finished.
            // The press itself still goes on to the base filter.
            if (mouse->button() == Qt::RightButton) {
                SelectItemUnderMouse(CurrentView(), mouse->position().toPoint());
                const QPoint global = mouse->globalPosition().toPoint();
                QTimer::singleShot(0, pmMain, [this, global] { pmMain->popup(global); });
            }
        }
        break;
    case QEvent::ToolTip:
        if (isViewport) {
            ShowHint(static_cast<QHelpEvent *>(event));
            // Returning true keeps the view from showing its own tooltip.
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void TfrRecoveryList::ShowHint(QHelpEvent *Event)
{
    // The hint text is cached per file id, so hovering within one row builds it only once. Leaving
    // every row hides the tooltip and forgets the cache.
    const QModelIndex at = CurrentView()->indexAt(Event->pos());
    const int n = at.isValid() ? FModel->FileNumberAt(at.row()) : -1;
    if (n < 0) {
        QToolTip::hideText();
        FHintItem = 0;
        FHintText.clear();
        return;
    }
    const TFileId id = Files.List[size_t(n)].Id;
    if (id != FHintItem) {
        FHintItem = id;
        FHintText = GetFileHint(n, true, false, false);
    }
    if (FHintText.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(Event->globalPos(), PlainToolTip(FHintText), CurrentView()->viewport(), {}, 1000 * 60);
}

void TfrRecoveryList::dragEnterEvent(QDragEnterEvent *event)
{
    // Only rows dragged out of this program's file list are taken, and only while files may
    // be recovered; a file manager's files and anything else are refused.
    if (!TFileListModel::DraggedEntries(event->mimeData()).empty() && Host.CanAddFiles && Host.CanAddFiles())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfrRecoveryList::dragMoveEvent(QDragMoveEvent *event)
{
    // Qt sends move events only after dragEnterEvent has accepted, so nothing is rechecked here.
    event->acceptProposedAction();
}

void TfrRecoveryList::dropEvent(QDropEvent *event)
{
    const TRecoveryEntries entries = TFileListModel::DraggedEntries(event->mimeData());
    // Both checks are repeated, since whether files may be added can change during the drag.
    if (entries.empty() || !(Host.CanAddFiles && Host.CanAddFiles())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    AddEntries(entries);
}
