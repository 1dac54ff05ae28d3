#pragma once
// The system colours the program's painters start from, read from the application's
// palette, and the conversions between $BBGGRR colours and Qt's.
#include "_shared_units/units/uColors.h"

#include <QColor>

class QPalette;

enum class TSystemColor {
    Window,                   // background of lists and edit fields
    WindowText,
    BtnFace,                  // background of panels and buttons
    Highlight,                // selection
    HighlightText,
    InactiveCaption,          // selection in a list without the focus
    InactiveCaptionText,
    GrayText,                 // secondary text
    ActiveBorder,
    GradientInactiveCaption,  // the light tint of headers and bars
    HotLight,                 // links
};

TColor SystemColor(TSystemColor Which);
// The same colour on another palette.
TColor SystemColor(TSystemColor Which, const QPalette &Palette);

QColor ToQColor(TColor Color);
TColor FromQColor(const QColor &Color);

// Shades of the window colour for alternating and marked rows, and the lighter text colour
// of secondary texts.
TColor LightShadeWindowColor();   // window colour darkened by 2.5 %
TColor ShadeWindowColor();        // window colour darkened by 5 %
TColor LightenWindowTextColor();  // window-text colour lightened by 30 %
