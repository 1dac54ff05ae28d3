#pragma once
// Keys that a preview frame's text view uses stay in the view while it has the focus: select
// all, copy, the arrows, Page Up and Down, Home and End (with Shift or Ctrl too) and
// Backspace. Without this the main window's own shortcuts take them (Ctrl+A selects every
// file of the list and the preview goes; Backspace leaves the folder). Ctrl+A selects the
// view's text (or a list's items, where it allows more than one), Ctrl+C copies the
// selected text, Backspace does nothing.
//
// With TFrameWheel::StillWhileSelecting, a wheel turn while the left button is held is swallowed, so a
// selection being made with the mouse does not scroll away.
#include <functional>

class QAbstractScrollArea;
class QKeyEvent;
class QWidget;

enum class TFrameWheel { Free, StillWhileSelecting };

void KeepKeysInView(QAbstractScrollArea *View, TFrameWheel Wheel = TFrameWheel::Free);

// A panel without text of its own (the player's picture): while it has the focus, Backspace,
// Enter, the A key (Ctrl+A too) and keypad 1 do nothing, so they reach neither the window's
// shortcuts nor its file list. The keys PanelKeys answers true for are the panel's own: they
// reach the panel (its frame's key handler) before any window shortcut, as the player's Ctrl+P
// must before the window's Find Partitions. Keys held with Alt stay the window's.
void KeepKeysInPanel(QWidget *Panel, std::function<bool(const QKeyEvent *)> PanelKeys);
