/*
 * Maps each TSystemColor to a role of a QPalette, mostly in its Active group, and mixes roles with
 * BlendColors where Qt has no matching role. The window shades are derived from those colours, and
 * the converters drop alpha.
 */
#include "_shared_units/units/widgets/uSystemColors.h"

#include <QApplication>
#include <QPalette>

QColor ToQColor(TColor Color)
{
    // Alpha is not carried, so the colour comes back opaque.
    return QColor(ColorRed(Color), ColorGreen(Color), ColorBlue(Color));
}

TColor FromQColor(const QColor &Color)
{
    return RGBToColor(Color.red(), Color.green(), Color.blue());
}

TColor SystemColor(TSystemColor Which)
{
    return SystemColor(Which, QApplication::palette());
}

TColor SystemColor(TSystemColor Which, const QPalette &pal)
{
    // Reads a role from the Active group unless another group is given, and converts it to
    // $BBGGRR.
    auto c = [&](QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
        return FromQColor(pal.color(group, role));
    };
    switch (Which) {
    case TSystemColor::Window: return c(QPalette::Base);
    case TSystemColor::WindowText: return c(QPalette::Text);
    case TSystemColor::BtnFace: return c(QPalette::Button);
    case TSystemColor::Highlight: return c(QPalette::Highlight);
    case TSystemColor::HighlightText: return c(QPalette::HighlightedText);
    // Qt has no caption colours: the inactive selection is a paler highlight on the window,
    // the header tint a faint one, secondary text a mix of text and window.
    case TSystemColor::InactiveCaption:
        return BlendColors(c(QPalette::Highlight, QPalette::Inactive), c(QPalette::Base), 35);
    case TSystemColor::InactiveCaptionText: return c(QPalette::Text, QPalette::Inactive);
    case TSystemColor::GrayText: return BlendColors(c(QPalette::Text), c(QPalette::Base), 55);
    case TSystemColor::ActiveBorder: return c(QPalette::Mid);
    case TSystemColor::GradientInactiveCaption: return BlendColors(c(QPalette::Highlight), c(QPalette::Base), 15);
    case TSystemColor::HotLight: return c(QPalette::Link);
    }
    // Reached only for a value outside the enum, and gives 0, that is black.
    return 0;
}

TColor LightShadeWindowColor()
{
    return DarkenColor(SystemColor(TSystemColor::Window), 2.5);
}

TColor ShadeWindowColor()
{
    return DarkenColor(SystemColor(TSystemColor::Window), 5);
}

TColor LightenWindowTextColor()
{
    // A negative amount lightens the colour.
    return DarkenColor(SystemColor(TSystemColor::WindowText), -30);
}
