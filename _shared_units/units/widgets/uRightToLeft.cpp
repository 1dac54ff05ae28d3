/*
 * Carries out the three right-to-left helpers on Qt item views and line edits. Arrow keys step
 * through the model's rows under the view's root, skipping rows a QListView hides. A right click
 * makes the clicked index current, with or without changing the selection. A line edit's text
 * width is measured against the style's contents rectangle to set or clear its tooltip. No state
 * is kept between calls.
 */
#include "_shared_units/units/widgets/uRightToLeft.h"

#include "_shared_units/units/uPlainText.h"


#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// View codes that keep the view's own arrow keys; every other code is an icon-like layout handled
// below.
constexpr int kDetailsView = 1;
constexpr int kListView = 3;
// Room QLineEdit keeps between its contents rectangle and the text, on each side.
constexpr int kLineEditTextMargin = 2;

// Only a QListView can hide rows; any other view counts every row as shown.
bool rowShown(const QAbstractItemView *View, int Row)
{
    const auto *list = qobject_cast<const QListView *>(View);
    return !list || !list->isRowHidden(Row);
}

}  // namespace

bool ListViewKeyDownRTL(QAbstractItemView *ListView, int ViewCode, int Key, Qt::KeyboardModifiers Shift)
{
    if (!ListView || (Shift & Qt::AltModifier) || ViewCode == kDetailsView || ViewCode == kListView)
        return false;
    if (Key != Qt::Key_Left && Key != Qt::Key_Right)
        return false;
    QAbstractItemModel *model = ListView->model();
    QItemSelectionModel *selection = ListView->selectionModel();
    const QModelIndex root = ListView->rootIndex();
    const int rows = model ? model->rowCount(root) : 0;
    if (!selection || rows == 0)
        return false;
    const auto *list = qobject_cast<const QListView *>(ListView);
    const int column = list ? list->modelColumn() : 0;

    // Right goes to the next row when the view runs left to right; in a right-to-left view the
    // keys swap, so Left at row 3 goes to row 4.
    bool forward = Key == Qt::Key_Right;
    if (ListView->layoutDirection() == Qt::RightToLeft)
        forward = !forward;
    const QModelIndex current = selection->currentIndex();
    int target = -1;
    if (current.isValid() && current.parent() == root) {
        // Steps over hidden rows. Leaving the range means the key hit an end and is consumed with
        // nothing changed; for example, stepping back from row 0 of 5 gives r = -1.
        int r = current.row();
        do
            r += forward ? 1 : -1;
        while (r >= 0 && r < rows && !rowShown(ListView, r));
        if (r < 0 || r >= rows)
            return true;
        target = r;
        // Without Ctrl or Shift the old selection is cleared, so the Select below leaves the new
        // row as the only selected one; with Shift it is added.
        if (!(Shift & (Qt::ControlModifier | Qt::ShiftModifier)))
            selection->clearSelection();
    } else {
        // With no current index under the root, the first shown row becomes current and the
        // selection is not cleared.
        for (int r = 0; r < rows && target < 0; ++r)
            if (rowShown(ListView, r))
                target = r;
        if (target < 0)
            return true;
    }
    const QModelIndex to = model->index(target, column, root);
    // Ctrl moves only the current index; otherwise the row joins the selection.
    selection->setCurrentIndex(to, (Shift & Qt::ControlModifier)
                                       ? QItemSelectionModel::NoUpdate
                                       : QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ListView->scrollTo(to);
    return true;
}

QModelIndex SelectItemUnderMouse(QAbstractItemView *View, const QPoint &ViewportPos)
{
    if (!View || !View->selectionModel())
        return {};
    const QModelIndex at = View->indexAt(ViewportPos);
    if (!at.isValid())
        return at;
    QItemSelectionModel *selection = View->selectionModel();
    // With row selection an item counts as selected only when its whole row is selected.
    const bool rows = View->selectionBehavior() == QAbstractItemView::SelectRows;
    const bool selected = rows ? selection->isRowSelected(at.row(), at.parent()) : selection->isSelected(at);
    // A click on a selected item only moves the current index, so a menu acts on the whole
    // selection.
    if (selected)
        selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    else
        selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect
                                           | (rows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    return at;
}

void SetEditHintIfCut(QLineEdit *Edit)
{
    if (!Edit)
        return;
    // Rebuilds a frame option like the edit's own so the style returns the text rectangle, which
    // is then reduced by the edit's text margins.
    QStyleOptionFrame frame;
    frame.initFrom(Edit);
    frame.rect = Edit->contentsRect();
    frame.lineWidth = Edit->hasFrame() ? Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, Edit) : 0;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    const QRect room =
        Edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, Edit).marginsRemoved(Edit->textMargins());
    const QString text = Edit->text();
    // The text counts as cut when wider than that room less a gap on each side; for example, 100
    // pixels of room leaves 96 for the text.
    const bool cut = Edit->fontMetrics().horizontalAdvance(text) > room.width() - 2 * kLineEditTextMargin;
    Edit->setToolTip(cut ? PlainToolTip(text) : QString());
}
