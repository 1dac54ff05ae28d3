#pragma once
// Colour arithmetic of the program's own painting. Colours are kept as $00BBGGRR values
// (red in the low byte, then green, then blue), the form in which the program's colour
// constants are written; the widgets side converts them to and from QColor. Every painter
// derives its shades from the system colours with DarkenColor and BlendColors, so the same
// percentages give the same pixels on every machine (rounding halves to even).
#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor RGBToColor(int Red, int Green, int Blue)
{
    return TColor(Red & 0xFF) | (TColor(Green & 0xFF) << 8) | (TColor(Blue & 0xFF) << 16);
}
constexpr int ColorRed(TColor Color) { return int(Color & 0xFF); }
constexpr int ColorGreen(TColor Color) { return int((Color >> 8) & 0xFF); }
constexpr int ColorBlue(TColor Color) { return int((Color >> 16) & 0xFF); }

// Every channel less Round(Percent x 256 / 100), kept within 0 .. 255; Percent is held to
// -100 .. 100 and a negative one lightens. DarkenColor($FFFFFF, 5) = $F2F2F2.
TColor DarkenColor(TColor Color, double Percent);

// Percent (held to 0 .. 100) of A and the rest of B, channel by channel, each share
// rounded on its own and the sum capped at 255.
TColor BlendColors(TColor A, TColor B, int Percent);

// The colour scheme of the custom painters (drive map, status bar, panel headers, hex
// viewer). They start with the values of the classic scheme on the standard system colours
// (white window, black text, button face $F0F0F0); the main window's colour set-up replaces
// them from the running system's colours.
extern bool blnVistaLook;      // themed backgrounds instead of plain rectangles
extern bool blnDefaultColors;  // the system shows the standard light colours
extern TColor PanelColor;        // small header and menu panels
extern TColor HeaderTextColor;   // panel headers
extern TColor CaptionTextColor;  // caption labels of information panels
extern TColor ValueTextColor;    // value labels of information panels
extern TColor SplitterColor;     // the line painted along splitters
extern TColor InfoBarColor, InfoBarLightColor;  // gradient of information bars
