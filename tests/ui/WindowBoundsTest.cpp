// Where the main window opens for its kept bounds and the screens there are now.
#include "ui/uWindowBounds.h"

#include <gtest/gtest.h>

namespace {

// The smallest size FitWindowBounds may return: with nothing kept on a 1024x768 screen it gives
// 792x591 at ((1024-792)/2, (768-591)/2) = (116, 88), rounded down.
const QSize kMinimum(792, 591);
// Listed first in every case that uses it, so the expectations treat it as the primary screen:
// three quarters of it is 1440x780, centred at ((1920-1440)/2, (1040-780)/2) = (240, 130).
const QRect kFullHd(0, 0, 1920, 1040);        // below a 40-pixel panel
// Starts at x 1920, so a kept rect at x 2000 lies on it; without it, that rect is centred on
// kFullHd at ((1920-900)/2, (1040-700)/2) = (510, 170).
const QRect kRightOfIt(1920, 0, 1280, 1024);  // a second screen to the right

TEST(WindowBounds, KeptBoundsComeBackOntoAScreen)
{
    // Screens can be empty; then the kept bounds come back unchanged.
    const struct {
        const char *Name;
        QRect Saved;
        QList<QRect> Screens;
        QRect Expected;
    } cases[] = {
        {"nothing kept: three quarters of the primary screen, centred", {}, {kFullHd, kRightOfIt},
         QRect(240, 130, 1440, 780)},
        {"nothing kept on a small screen: the minimum size", {}, {QRect(0, 0, 1024, 768)}, QRect(116, 88, 792, 591)},
        {"nothing kept on a screen smaller than the minimum: its top left corner", {}, {QRect(0, 0, 640, 480)},
         QRect(0, 0, 792, 591)},
        {"a width of 0 counts as nothing kept", QRect(10, 10, 0, 700), {kFullHd}, QRect(240, 130, 1440, 780)},
        {"on the primary screen: kept", QRect(50, 60, 900, 700), {kFullHd, kRightOfIt}, QRect(50, 60, 900, 700)},
        {"on the second screen: kept", QRect(2000, 100, 900, 700), {kFullHd, kRightOfIt}, QRect(2000, 100, 900, 700)},
        {"partly off its screen but easy to grab: kept", QRect(1500, 300, 900, 700), {kFullHd},
         QRect(1500, 300, 900, 700)},
        {"on a screen that has gone: centred on the primary", QRect(2000, 100, 900, 700), {kFullHd},
         QRect(510, 170, 900, 700)},
        {"far beyond every screen", QRect(-30000, 20000, 900, 700), {kFullHd, kRightOfIt}, QRect(510, 170, 900, 700)},
        {"only a sliver showing", QRect(1900, 100, 900, 700), {kFullHd}, QRect(510, 170, 900, 700)},
        {"its top above the screen", QRect(100, -690, 900, 700), {kFullHd}, QRect(510, 170, 900, 700)},
        {"larger than its screen: shrunk onto it", QRect(-100, -50, 2500, 1500), {kFullHd}, QRect(0, 0, 1920, 1040)},
        {"larger than the screen it was on, off every screen: shrunk and centred", QRect(5000, 0, 2500, 1500),
         {kFullHd}, QRect(0, 0, 1920, 1040)},
        {"no screen known: the kept bounds", QRect(5, 6, 800, 600), {}, QRect(5, 6, 800, 600)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QRect r = FitWindowBounds(c.Saved, c.Screens, kMinimum);
        // Prints the rect that came back, so a failing case shows its position and size on one
        // line.
        EXPECT_EQ(r, c.Expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

}  // namespace
