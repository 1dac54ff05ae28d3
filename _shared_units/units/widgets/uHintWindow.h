#pragma once
// The hint window of the newer look: a tool tip with a light vertical gradient from the
// window colour down to a faint tint, a rounded border drawn twice (wide and narrow corners,
// so the corners look soft), rounded window corners and Qt's fade-in. Qt owns the tool-tip
// window, so the look is put on it from outside: a watcher of the application's events gives
// each tool tip Qt makes a style sheet with the text colour and the margins, and paints the
// gradient and the border under the text.
#include "_shared_units/units/uColors.h"

#include <QString>

class QPainter;
class QPalette;
class QRect;

// Fills Rect line by line from FromColor at the top to ToColor at the bottom: line k of a
// rectangle n lines high takes, per channel, From + Ceil(k x (To - From) / n), so the last
// line stops one step short of ToColor. Nothing is drawn for an empty rectangle.
void DrawVerticalGradient(QPainter &Canvas, const QRect &Rect, TColor FromColor, TColor ToColor);

// The colours of a hint on a palette: the gradient's top (the window colour) and bottom (the
// window colour darkened by 10 % and blended 80:20 with the header tint), the text (the
// window text lightened by 34 %) and the border.
struct THintColors {
    TColor Top = 0, Bottom = 0, Text = 0, Border = 0;
};
THintColors HintColors(const QPalette &Palette);

// The tool tips' style sheet of the newer look on Palette.
QString HintStyleSheet(const QPalette &Palette);

// Puts the newer look's hint window on the application's tool tips (VistaStyle), or gives
// them back their plain look. Called once the colour scheme is chosen.
void SetHintWindowStyle(bool VistaStyle);
bool HintWindowVistaStyle();
