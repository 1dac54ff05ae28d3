#pragma once
// What a right-to-left interface needs beyond Qt's own mirroring. Qt lays out and paints
// every widget, menu and view mirrored once the application's layout direction is right to
// left, so nothing here flips pictures: our own painting places icons and texts with
// QStyle::visualRect and the widget's direction. Left here are the keys Qt does not swap,
// the selection a right click makes before a pop-up menu opens, and the hint of a text that
// does not fit its control.
#include <QModelIndex>
#include <Qt>

class QAbstractItemView;
class QLineEdit;
class QPoint;

// The left and right arrow keys of a list in an icon-like layout (view codes 0 large icons,
// 2 icons, 4 tiles and 5 thumbnails; the details layout 1 and the list layout 3 keep the
// view's own keys). They move to the previous or next item in the list's order, the two
// keys swapped when the view runs right to left (Qt's icon view moves by logical position
// and would go the wrong way there). Without Ctrl or Shift the selection becomes the new
// item; with Shift the new item joins the selection; with Ctrl only the focus moves. With
// no current item the first item becomes current. A key at either end of the list is
// consumed without changing anything. Returns true when the key was consumed; false with
// Alt held, for another key or layout, or for an empty list.
bool ListViewKeyDownRTL(QAbstractItemView *ListView, int ViewCode, int Key, Qt::KeyboardModifiers Shift);

// A right click makes what lies under the mouse the selection before the pop-up menu opens,
// as the system's own lists and trees do: an item that is not selected becomes the only
// selected one, a click on a selected item keeps the whole selection (so the menu acts on
// all of it); either way the item becomes the current one. Returns the item, invalid over
// empty space (the selection is then left alone).
QModelIndex SelectItemUnderMouse(QAbstractItemView *View, const QPoint &ViewportPos);

// The edit's full text becomes its hint when the text is wider than the room the edit has
// for it; a text that fits shows no hint.
void SetEditHintIfCut(QLineEdit *Edit);
