// Shading and blending of $BBGGRR colours: clamping, rounding of halves and the channels.
#include "_shared_units/units/uColors.h"

#include <gtest/gtest.h>

namespace {

TEST(Colors, DarkenColorClampsPercentAndChannels)
{
    const struct {
        TColor color;
        double percent;
        TColor want;
    } cases[] = {
        {0xFFFFFF, 5, 0xF2F2F2},     // D = 12.8 -> 13
        {0x000000, -100, 0xFFFFFF},  // D = -256, channels held at 255
        {0x808080, 150, 0x000000},   // percent held at 100, D = 256
        {0x808080, -150, 0xFFFFFF},
        {0x102030, 0, 0x102030},
        {0xFF00FF, 2.5, 0xF900F9},   // D = 6.4 -> 6; a channel at 0 stays there
        {0x646464, 1.5625, 0x606060},  // D = 4 exactly
        {0x646464, 0.9765625, 0x626262},  // D = 2.5 -> 2 (half to even)
        {0x646464, 1.3671875, 0x606060},  // D = 3.5 -> 4 (half to even)
        {0xFF123456, 0, 0x123456},   // the high byte never survives
        {0x202020, -17.5, 0x4D4D4D}, // D = -44.8 -> -45
    };
    for (const auto &c : cases)
        EXPECT_EQ(DarkenColor(c.color, c.percent), c.want) << std::hex << c.color << " " << c.percent;
}

TEST(Colors, BlendColorsTakesPercentOfTheFirst)
{
    const struct {
        TColor a, b;
        int percent;
        TColor want;
    } cases[] = {
        {0x123456, 0xABCDEF, 100, 0x123456},
        {0x123456, 0xABCDEF, 0, 0xABCDEF},
        {0x123456, 0xABCDEF, 150, 0x123456},  // held at 100
        {0x123456, 0xABCDEF, -5, 0xABCDEF},   // held at 0
        {0xFFFFFF, 0xFFFFFF, 10, 0xFFFFFF},   // 229.5 + 25.5 rounds to 230 + 26, capped
        {0x0000FF, 0xFF0000, 50, 0x800080},   // 127.5 -> 128 each side
        {0x000005, 0x000000, 50, 0x000002},   // 2.5 -> 2 (half to even)
        {0x000007, 0x000000, 50, 0x000004},   // 3.5 -> 4
    };
    for (const auto &c : cases)
        EXPECT_EQ(BlendColors(c.a, c.b, c.percent), c.want) << std::hex << c.a << " " << c.b << " " << c.percent;
}

}  // namespace
