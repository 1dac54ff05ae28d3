// The disc usage bar's scale and its animated fill.
#include "recovery/uDiscUsageBar.h"
#include "tests/support/Wait.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(DiscUsageBar, ScaleSuitsTheCapacity)
{
    const std::int64_t MiB = 1024 * 1024;
    struct Case {
        std::int64_t capacity;
        int unit;
        double step;
        std::int64_t fullMax;
    };
    const Case cases[] = {
        {700 * MiB, 2, 70, 805 * MiB},
        {1000, 0, 100, 1150},
        {1023, 0, 102.3, 1176},
        {1024, 1, 0.1, 1177},
        {std::int64_t(4480) * MiB, 3, 0.4, std::int64_t(0.4 * 1.5 * 1024 * MiB) + 4LL * 1024 * MiB},
        {0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const TDiscScale s = DiscScaleFor(c.capacity);
        EXPECT_EQ(s.UnitIndex, c.unit) << c.capacity;
        EXPECT_DOUBLE_EQ(s.Division, c.step) << c.capacity;
        EXPECT_EQ(s.FullMax, c.fullMax) << c.capacity;
    }
    // The red mark of a 700 MiB disc stands at about 87 % of the width.
    const TDiscScale cd = DiscScaleFor(700 * MiB);
    EXPECT_EQ(DiscScaleX(1000, cd.FullMax, 700 * MiB), 869);
}

TEST(DiscUsageBar, FillAnimatesToItsTargetClipsAtTheEndAndBackToEmpty)
{
    TfrmFileProgress bar;
    bar.resize(400, 28);
    bar.SetMax(1000);
    auto settle = [&] { EXPECT_TRUE(plendor::test::WaitFor("the bar's animation to end", [&] { return !bar.IsAnimating(); })); };
    bar.SetPosition(600);
    EXPECT_TRUE(bar.IsAnimating());
    settle();
    EXPECT_EQ(bar.CurrentPosition(), 600);
    bar.SetPosition(100000);  // far beyond the full width
    settle();
    EXPECT_EQ(bar.CurrentPosition(), bar.Scale().FullMax);
    bar.grab();  // draws the overflow part without leaving the widget
    bar.SetPosition(0);
    settle();
    EXPECT_EQ(bar.CurrentPosition(), 0);
    EXPECT_FALSE(bar.IsAnimating());
}
