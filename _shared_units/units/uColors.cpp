/*
 * Implements the two shading helpers and holds the start-up colour scheme. Both helpers work
 * channel by channel in whole units, rounding halves to even and clamping to 0..255. The scheme
 * variables are computed from them when the program starts.
 */
#include "_shared_units/units/uColors.h"

#include "_shared_units/units/uArith.h"

#include <algorithm>

namespace {

int ClampChannel(std::int64_t Value)
{
    return int(std::clamp<std::int64_t>(Value, 0, 255));
}

}  // namespace

TColor DarkenColor(TColor Color, double Percent)
{
    // NaN would pass the clamp unchanged; it darkens by nothing.
    if (!(Percent == Percent))
        Percent = 0;
    Percent = std::clamp(Percent, -100.0, 100.0);
    // For example, 2 % gives 5.12, rounded to 5, so PanelColor is $FAFAFA; -30 % gives -76.8,
    // rounded to -77, which lightens black to $4D4D4D.
    const std::int64_t d = RoundHalfEven(static_cast<long double>(Percent) * 256 / 100);
    return RGBToColor(ClampChannel(ColorRed(Color) - d), ClampChannel(ColorGreen(Color) - d),
                      ClampChannel(ColorBlue(Color) - d));
}

TColor BlendColors(TColor A, TColor B, int Percent)
{
    Percent = std::clamp(Percent, 0, 100);
    auto mix = [Percent](int a, int b) {
        // With Percent 50, a=255 and b=0 give 0 + 128 (127.5 rounds to the even 128); a=b=255 give
        // 128 + 128 = 256, capped to 255.
        return ClampChannel(RoundHalfEven(static_cast<long double>(b) * (100 - Percent) / 100) +
                            RoundHalfEven(static_cast<long double>(a) * Percent / 100));
    };
    return RGBToColor(mix(ColorRed(A), ColorRed(B)), mix(ColorGreen(A), ColorGreen(B)),
                      mix(ColorBlue(A), ColorBlue(B)));
}

// The classic scheme on window $FFFFFF, window text $000000 and button face $F0F0F0.
bool blnVistaLook = false;
bool blnDefaultColors = false;
TColor PanelColor = DarkenColor(0xFFFFFF, 2);
TColor HeaderTextColor = DarkenColor(0x000000, -15);
TColor CaptionTextColor = DarkenColor(0x000000, -30);
TColor ValueTextColor = DarkenColor(0x000000, -15);
TColor SplitterColor = 0xF0F0F0;
TColor InfoBarColor = 0xF0F0F0;
TColor InfoBarLightColor = DarkenColor(0xF0F0F0, 10);
