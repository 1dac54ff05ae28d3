#pragma once
// The room a top-level window has on its screen: the screen's area for windows (without
// panels and docks) less the frame the window manager draws around the window in its normal
// state. A maximised window's frame is thinner (no edges, often a lower title bar), so the
// room it leaves is more than the window has once restored: sizes that must fit the window
// in both states are taken from the normal frame.
#include <QMargins>
#include <QRect>

#include <functional>

class QWidget;

// The title bar and edges around Window in its normal state: those the window manager drew
// the last time the window was framed in that state; before, room for a title bar of the
// style's height and thin edges (at least what the present frame takes).
QMargins WindowFrameEdges(QWidget *Window);

// Where Window's own geometry may lie on the screen it is on (the primary screen before it
// has one) in its normal state; empty when there is no screen.
QRect ScreenRoom(QWidget *Window);

// Puts Window (not maximised or full-screen) where Wish says (its present geometry when Wish
// is not valid), made no larger than the room on its screen and no smaller than its least
// size, and moved so that the whole of it lies in that room.
void KeepWindowOnScreen(QWidget *Window, const QRect &Wish = {});

// Calls Changed from the event loop whenever the window manager may have drawn Window's frame
// anew without giving the window a new geometry: an X11 manager tells the frame's edges in a
// property of the window (_NET_FRAME_EXTENTS), which may come after the geometry of a window
// just framed or restored. Ends with the window.
void WatchWindowFrame(QWidget *Window, std::function<void()> Changed);
