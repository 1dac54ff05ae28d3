#pragma once
// Where a window opens: its kept bounds when they still lie on a screen, else a place that
// does. Screens are given by their available areas (without panels and docks), the primary
// screen first.
#include <QList>
#include <QRect>
#include <QSize>

// Bounds for a window kept at Saved (an empty size: none kept) with the given minimum size.
// No kept size: three quarters of the primary screen, centred on it. Kept bounds that no
// screen shows enough of to grab the window: the same size centred on the primary screen.
// A size larger than the screen that shows it shrinks to that screen, and the window then
// moves onto it. The minimum size wins over a screen smaller than it.
QRect FitWindowBounds(const QRect &Saved, const QList<QRect> &AvailableScreens, const QSize &Minimum);
