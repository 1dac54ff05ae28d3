#pragma once
// The room a top-level window has on its screen: the screen's area for windows (without
// panels and docks) less the frame the window manager draws around the window.
#include <QMargins>
#include <QRect>

class QWidget;

// The title bar and edges around Window once the window manager has framed it; before,
// room for a title bar of the style's height and thin edges.
QMargins WindowFrameEdges(const QWidget *Window);

// Where Window's own geometry may lie on the screen it is on (the primary screen before it
// has one); empty when there is no screen.
QRect ScreenRoom(const QWidget *Window);

// Puts Window (not maximised or full-screen) where Wish says (its present geometry when Wish
// is not valid), made no larger than the room on its screen and no smaller than its least
// size, and moved so that the whole of it lies in that room.
void KeepWindowOnScreen(QWidget *Window, const QRect &Wish = {});
