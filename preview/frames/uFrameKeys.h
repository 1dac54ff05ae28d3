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
class QAbstractScrollArea;

enum class TFrameWheel { Free, StillWhileSelecting };

void KeepKeysInView(QAbstractScrollArea *View, TFrameWheel Wheel = TFrameWheel::Free);
