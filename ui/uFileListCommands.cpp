// The file list's selection, keys, double-click, hints and dropped disk images.
#include "_shared_units/units/uPlainText.h"
#include "ui/uFileList.h"

#include "_shared_units/units/widgets/uIconItem.h"
#include "ui/uFileListDelegate.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uRightToLeft.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "ui/uFileListModel.h"
#include "ui/uStatusBarClock.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QMenu>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QLabel>

namespace {

// Calls a host command only when the main window set it; an unset member of TFileListHost is
// skipped silently, so every command path below goes through here.
void run(const std::function<void()> &action)
{
    if (action)
        action();
}

// Decides what a double-click or Enter does: folders open, everything else goes to recovery. A
// wrong number counts as not a folder, so it falls to recovery.
bool isFolder(int FileNumber)
{
    return !Files.IsWrongNumber(FileNumber) && Files.List[size_t(FileNumber)].FileInfo.blnFolder;
}

}  // namespace

// ---- selection -------------------------------------------------------------------------

QList<int> TfrFileList::SelectedFileNumbers() const
{
    // One file number per selected row, in the order the selection model gives them, which need
    // not be row order.
    QList<int> numbers;
    for (const QModelIndex &i : FSelection->selectedRows())
        numbers.append(FModel->FileNumberAt(i.row()));
    return numbers;
}

// Returns -1 unless exactly one row is selected: with none or with two or more there is no single
// target.
int TfrFileList::GetSelected() const
{
    const QModelIndexList rows = FSelection->selectedRows();
    if (rows.size() != 1)
        return -1;
    return FModel->FileNumberAt(rows.front().row());
}

// Neither -2 nor -1 can match what tmrOnChangedTimer computes (the first entry is -1 or a file
// number, the count is 0 or more), so its next run reports even an unchanged selection.
void TfrFileList::SettleSelectionAfresh()
{
    FSelectedFileIndex = -2;
    FSelectedCount = -1;
    tmrOnChanged->start();
}

// Clears the selection and resets the remembered state, then selects and scrolls to the first row
// showing that file number. On an empty list, a wrong number or a number not shown, nothing stays
// selected.
void TfrFileList::SelectItem(int aFileIndex)
{
    FSelection->clearSelection();
    FSelectedFileIndex = -1;
    FSelectedCount = 0;
    if (FModel->rowCount() == 0 || Files.IsWrongNumber(aFileIndex))
        return;
    const TShownItems &items = FModel->Items();
    for (size_t row = 0; row < items.size(); ++row) {
        if (items[row].FileNumber != aFileIndex)
            continue;
        const QModelIndex index = FModel->index(int(row), 0);
        FSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        CurrentView()->scrollTo(index);
        return;
    }
}

// Selects every row as one range; the focus moves to the current view even when the list is empty.
void TfrFileList::SelectAll()
{
    if (FModel->rowCount() > 0)
        FSelection->select(QItemSelection(FModel->index(0, 0), FModel->index(FModel->rowCount() - 1, 0)),
                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    CurrentView()->setFocus();
}

void TfrFileList::InvertSelection()
{
    // One range toggled at once: a large list costs no per-row selection calls.
    if (FModel->rowCount() > 0)
        FSelection->select(QItemSelection(FModel->index(0, 0), FModel->index(FModel->rowCount() - 1, 0)),
                           QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// Works only in the drives view: finds the first row that is a drive's root folder on that drive,
// makes it the only selection and scrolls to it. An unknown drive changes nothing.
void TfrFileList::SelectDrive(int aDriveNumber)
{
    if (CurrentViewCategory != vcDrives || Drives.IsWrongNumber(aDriveNumber) || FModel->rowCount() == 0)
        return;
    const TShownItems &items = FModel->Items();
    for (size_t row = 0; row < items.size(); ++row) {
        const int n = items[row].FileNumber;
        if (Files.IsWrongNumber(n) || !Files.IsRootDir(n) || Files.List[size_t(n)].FileInfo.aDriveNumber != aDriveNumber)
            continue;
        FSelection->clearSelection();
        const QModelIndex index = FModel->index(int(row), 0);
        FSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        CurrentView()->scrollTo(index);
        return;
    }
}

void TfrFileList::lvFilesChange()
{
    // A burst of changes settles once: a running timer is not restarted.
    if (!tmrOnChanged->isActive())
        tmrOnChanged->start();
    // Action enabling follows each change at once; only the hint, the preview and the signal wait
    // for the timer.
    run(Host.CheckActionsEnabled);
}

// Reports the topmost selected row's entry and the number of rows. Example: rows 5 and 2 selected
// gives row 2's file number and a count of 2. When both equal the last report, nothing is told.
void TfrFileList::tmrOnChangedTimer()
{
    // Stopped first so that a burst of changes is reported once.
    tmrOnChanged->stop();
    const QModelIndexList rows = FSelection->selectedRows();
    int first = -1;
    int firstRow = INT_MAX;
    for (const QModelIndex &i : rows)
        if (i.row() < firstRow) {
            firstRow = i.row();
            first = FModel->FileNumberAt(i.row());
        }
    const int count = int(rows.size());
    if (first == FSelectedFileIndex && count == FSelectedCount)
        return;
    FSelectedFileIndex = first;
    FSelectedCount = count;
    // The drive map marks the drive only when exactly one drive is selected; otherwise it gets -1.
    if (CurrentViewCategory == vcDrives && Host.SelectDriveOnMap) {
        const bool one = count == 1 && first >= 0;
        Host.SelectDriveOnMap(this, one ? Files.List[size_t(first)].FileInfo.aDriveNumber : -1);
    }
    // While an analysis, recovery or search runs, the hint is refreshed only in the search
    // results.
    if (CurrentViewCategory == vcSearchResults || (!blnAnalysing && !blnRecovering && !blnSearching))
        run(Host.ChangeHint);
    run(Host.ChangePreview);
    emit SelectionSettled(first, count);
}

// ---- commands --------------------------------------------------------------------------

void TfrFileList::lvFilesDblClick()
{
    // Does nothing unless exactly one item is selected.
    const int n = GetSelected();
    if (n < 0)
        return;
    if (CurrentViewCategory == vcDrives) {
        // Only a double-click on the selected drive itself counts.
        const QModelIndex at = CurrentView()->indexAt(FMousePos);
        // FMousePos is the position of the last press on the viewport, stored by eventFilter; a
        // double-click on empty space or on another row is ignored.
        if (!at.isValid() || !FSelection->isRowSelected(at.row(), {}))
            return;
    }
    run(isFolder(n) ? Host.actOpen : Host.actRecovery);
}

// Returns true when the key was handled, so that eventFilter swallows it; false lets the view
// handle the key itself.
bool TfrFileList::lvFilesKeyDown(int Key, Qt::KeyboardModifiers Modifiers)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Alt+Enter opens Properties; eventFilter claims this combination from the window's
        // shortcuts.
        if (Modifiers & Qt::AltModifier) {
            run(Host.actProperties);
            return true;
        }
        // Two or more selected rows all go to recovery; a single folder opens instead.
        const qsizetype count = FSelection->selectedRows().size();
        if (count >= 2) {
            run(Host.actRecovery);
        } else if (count == 1) {
            const int n = GetSelected();
            if (n >= 0)
                run(isFolder(n) ? Host.actOpen : Host.actRecovery);
        }
        return true;
    }
    case Qt::Key_Escape:
        // Escape stops an analysis first. Otherwise a running search is told to stop, and pending
        // events are processed so the change of status takes effect.
        if (blnAnalysing) {
            run(Host.actStopAnalyse);
        } else if (blnSearching) {
            if (Host.ChangeSearchingStatus)
                Host.ChangeSearchingStatus(false);
            ProcessMessages();
        }
        return true;
    case Qt::Key_Delete:
        // Delete closes a virtual partition when that command is visible, else unmounts an image
        // when that is enabled; otherwise the key is still consumed.
        if (Host.IsCloseVirtualPartitionVisible && Host.IsCloseVirtualPartitionVisible())
            run(Host.actCloseVirtualPartition);
        else if (Host.IsUnmountImageEnabled && Host.IsUnmountImageEnabled())
            run(Host.actUnmountImage);
        return true;
    case Qt::Key_F5:
        run(Host.actRefresh);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The left and right arrows are passed to the right-to-left helper together with the view
        // style; its answer decides whether the key is consumed.
        return ListViewKeyDownRTL(CurrentView(), ViewStyle, Key, Modifiers);
    default:
        return false;
    }
}

bool TfrFileList::eventFilter(QObject *watched, QEvent *event)
{
    // Key events come to the views themselves, while mouse presses and tooltips come to their
    // viewports.
    const bool isView = watched == lvIcons || watched == lvReport;
    const bool isViewport = watched == lvIcons->viewport() || watched == lvReport->viewport();
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Alt+Enter is the list's own while it has the focus (Properties), whatever the
        // window binds to it.
        if (isView) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::AltModifier)) {
                event->accept();
                return true;
            }
        }
        break;
    case QEvent::KeyPress:
        if (isView) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (lvFilesKeyDown(key->key(), key->modifiers()))
                return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (isViewport || watched == stEmptyFolder) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Only presses on a viewport are stored, because FMousePos is read in viewport
            // coordinates by indexAt.
            if (isViewport)
                FMousePos = mouse->position().toPoint();
            if (mouse->button() == Qt::RightButton) {
                // What is under the mouse is selected first, then the menu shows; the note
                // always has the file listings' menu. (A right-to-left interface mirrors the
                // menu itself.)
                if (isViewport)
                    SelectItemUnderMouse(CurrentView(), FMousePos);
                const QPoint global = mouse->globalPosition().toPoint();
                QMenu *menu = watched == stEmptyFolder ? pmFiles : PopupMenu();
                // The menu pops up on a zero-delay timer, after the press has been processed; a
                // menu with no actions from the host is not shown.
                QTimer::singleShot(0, menu, [menu, global] {
                    if (!menu->isEmpty())
                        menu->popup(global);
                });
            }
        }
        break;
    case QEvent::ToolTip:
        if (isViewport) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex at = CurrentView()->indexAt(help->pos());
            // Outside any row the hint is hidden and forgotten, so that returning to the same
            // entry shows it again.
            if (!at.isValid()) {
                QToolTip::hideText();
                FHintFileIndex = -1;
                return true;
            }
            const int n = FModel->FileNumberAt(at.row());
            // The hint is rebuilt only when the mouse reaches another entry; hovering over the
            // same entry keeps the current tip.
            if (n != FHintFileIndex) {
                QString text = Host.GetFileHint
                                   ? Host.GetFileHint(n, CurrentViewCategory == vcSearchResults, FAllFilesDeleted)
                                   : QString();
                // A name cut under its icon shows whole in the hint.
                const QString name = at.data().toString();
                // The name counts as cut when its wrapped lines, joined and without spaces, differ
                // from the name without spaces; the wrap width is the item width minus 4.
                if ((ViewStyle == lvsIcons || ViewStyle == lvsLargeIcons) && !name.isEmpty()
                    && IconItemNameLines(name, CurrentView()->font(), FDelegate->ItemSize(ViewStyle, CurrentView()->font()).width() - 4)
                               .join(QString())
                               .remove(u' ')
                           != QString(name).remove(u' '))
                    text = text.isEmpty() ? name : name + QStringLiteral("\r\n") + text;
                if (text.isEmpty())
                    QToolTip::hideText();
                else
                    QToolTip::showText(help->globalPos(), PlainToolTip(text), CurrentView()->viewport(), {}, 1000 * 60);
            }
            // The hovered entry is remembered even when the hint is empty, so it is not rebuilt on
            // the next tooltip event.
            FHintFileIndex = n;
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// ---- dropped disk images ------------------------------------------------------------------

void TfrFileList::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag that carries URLs is accepted; only local files are kept on drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrFileList::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    // Non-local URLs are dropped before DropFiles, so a drop of only remote URLs does nothing.
    DropFiles(paths);
}

void TfrFileList::DropFiles(const QStringList &Paths)
{
    if (Paths.isEmpty())
        return;
    // Drives.IsUpdating is raised for the questions and mounts and put back afterwards, even after
    // an exception, which is swallowed here.
    const bool wasUpdating = Drives.IsUpdating;
    Drives.IsUpdating = true;
    bool mounted = false;
    try {
        TMsgRequest ask;
        ask.Icon = TMsgIcon::Question;
        ask.Caption = QStringLiteral("Plendor");
        ask.Buttons = mbYes | mbNo;
        ask.Default = mbNo;
        TClockPause pause;
        const auto hasExtension = [](const QString &p) { return !QFileInfo(p).suffix().isEmpty(); };
        // A single file is offered for mounting only when it has an extension, and the question
        // names it; without an extension nothing is asked.
        if (Paths.size() == 1) {
            const QString &path = Paths.front();
            if (hasExtension(path)) {
                ask.Text = QString(e_Message[13]).replace(QLatin1String("%s"), QFileInfo(path).fileName());
                if (AskUser(ask) == mbYes)
                    mounted = Drives.Mount(path);
            }
        } else {
            // For several files, one question covers all of them; files without an extension are
            // skipped, and mounted becomes true if any one of them mounts.
            ask.Text = e_Message[14];
            if (AskUser(ask) == mbYes)
                for (const QString &path : Paths)
                    if (hasExtension(path) && Drives.Mount(path))
                        mounted = true;
        }
    } catch (...) {
    }
    Drives.IsUpdating = wasUpdating;
    // After a mount, the whole drive map is redrawn (-1) and the list is refreshed, keeping the
    // selection on the last entry of Files.List.
    if (mounted) {
        if (Host.UpdateDriveMap)
            Host.UpdateDriveMap(-1);
        if (Host.RefreshFileListKeepSelection)
            Host.RefreshFileListKeepSelection(int(Files.List.size()) - 1);
    }
}
