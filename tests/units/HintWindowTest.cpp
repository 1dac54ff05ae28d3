// The newer look's hint: the gradient fill line by line as the arithmetic gives it, and a real
// tool tip painted with it on a light and on a dark palette (gradient, border, round corners,
// readable text).
#include "_shared_units/units/widgets/uHintWindow.h"
#include "_shared_units/units/widgets/uSystemColors.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Reads one pixel as a QColor, so a comparison checks every channel at once.
QColor Pixel(const QImage &Image, int x, int y)
{
    return Image.pixelColor(x, y);
}

TEST(HintWindow, DrawVerticalGradientStepsEachLineByTheCeiling)
{
    const struct {
        const char *What;
        TColor From, To;
        int Height;
        // Holds one entry per painted line, indexed by k, so its size must equal Height. As the
        // cases show, the low byte of a TColor is read back as red.
        std::vector<int> Red;  // the red channel of lines 0, 1, ...
    } cases[] = {
        {"ten lines up to $0A0A0A stop one step short", 0x000000, 0x0A0A0A, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"fractions round up", 0x000000, 0x0000FF, 3, {0, 85, 170}},
        {"downwards the ceiling is toward the start", 0x00000A, 0x000000, 3, {10, 7, 4}},
        {"one line is the start colour", 0x102030, 0xFFFFFF, 1, {0x30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The image is one pixel larger than the rectangle on every side, and the magenta fill
        // there reveals any paint outside it.
        QImage image(4, c.Height + 2, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            QPainter p(&image);
            // The QPainter goes out of scope at the closing brace, which ends the painting before
            // any pixel is read.
            DrawVerticalGradient(p, QRect(1, 1, 2, c.Height), c.From, c.To);
        }
        for (int k = 0; k < c.Height; ++k) {
            EXPECT_EQ(Pixel(image, 1, 1 + k).red(), c.Red[size_t(k)]) << "line " << k;
            // Both columns of a line must match, so each line is a single colour across the width.
            EXPECT_EQ(Pixel(image, 2, 1 + k), Pixel(image, 1, 1 + k)) << "line " << k;
            // Outside the rectangle nothing changes.
            EXPECT_EQ(Pixel(image, 0, 1 + k), QColor(Qt::magenta));
            EXPECT_EQ(Pixel(image, 3, 1 + k), QColor(Qt::magenta));
        }
        EXPECT_EQ(Pixel(image, 1, 0), QColor(Qt::magenta));
        EXPECT_EQ(Pixel(image, 1, c.Height + 1), QColor(Qt::magenta));
    }
    // The green channel of the first case moves with the red one.
    QImage image(1, 10, QImage::Format_RGB32);
    {
        QPainter p(&image);
        DrawVerticalGradient(p, image.rect(), 0x000000, 0x0A0A0A);
    }
    EXPECT_EQ(Pixel(image, 0, 7), QColor(7, 7, 7));

    QImage untouched(3, 3, QImage::Format_RGB32);
    // A rectangle with zero height or zero width must paint nothing, so the centre stays magenta.
    untouched.fill(Qt::magenta);
    {
        QPainter p(&untouched);
        DrawVerticalGradient(p, QRect(0, 0, 3, 0), 0, 0xFFFFFF);
        DrawVerticalGradient(p, QRect(0, 0, 0, 3), 0, 0xFFFFFF);
    }
    EXPECT_EQ(untouched.pixelColor(1, 1), QColor(Qt::magenta));
}

// WCAG contrast ratio of two colours.
double Luminance(const QColor &c)
{
    // Turns an 8-bit channel into linear light. Values at or below 0.03928 scale linearly, and
    // higher ones follow the 2.4 power curve.
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so white gives 1.0 and black gives 0.
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}
double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The 0.05 offsets keep the divisor above zero. The ratio runs from 1 for equal colours to 21
    // for black on white, which is 1.05/0.05.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Sets the same colours in all three colour groups, so the hint looks the same whether its window
// is active or not. Window and Button share one colour, and Text and WindowText share another.
QPalette MakePalette(QColor Base, QColor Text, QColor Button, QColor Highlight)
{
    QPalette p = QApplication::palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, Base);
        p.setColor(g, QPalette::Window, Button);
        p.setColor(g, QPalette::Text, Text);
        p.setColor(g, QPalette::WindowText, Text);
        p.setColor(g, QPalette::Button, Button);
        p.setColor(g, QPalette::Highlight, Highlight);
    }
    return p;
}

// Qt's tool tip is a top-level widget of class QTipLabel. This returns the visible one, or nullptr
// when none is shown.
QWidget *ShownToolTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

// Saves the application palette before each test, then hides the tip, resets the hint style and
// restores the palette, so no test's look leaks into the next.
class HintOnPalette : public ::testing::Test {
protected:
    void SetUp() override { saved = QApplication::palette(); }
    void TearDown() override
    {
        QToolTip::hideText();
        SetHintWindowStyle(false);
        QApplication::setPalette(saved);
    }
    QPalette saved;
};

TEST_F(HintOnPalette, ToolTipShowsTheGradientTheBorderAndReadableText)
{
    const struct {
        const char *What;
        QPalette Palette;
    } cases[] = {
        {"light", MakePalette(Qt::white, Qt::black, QColor(0xEF, 0xEF, 0xEF), QColor(0x30, 0x8C, 0xC6))},
        {"dark", MakePalette(QColor(0x23, 0x26, 0x29), QColor(0xEF, 0xF0, 0xF1), QColor(0x31, 0x36, 0x3B),
                             QColor(0x3D, 0xAE, 0xE9))},
    };
    QWidget anchor;
    anchor.resize(200, 100);
    anchor.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QApplication::setPalette(c.Palette);
        SetHintWindowStyle(true);
        const THintColors colors = HintColors(c.Palette);
        // The style sheet must name the text colour that HintColors derives from the same palette.
        EXPECT_TRUE(HintStyleSheet(c.Palette).contains(ToQColor(colors.Text).name())) << HintStyleSheet(c.Palette).toStdString();
        // The text is readable on the whole gradient.
        EXPECT_GE(Contrast(ToQColor(colors.Text), ToQColor(colors.Top)), 4.5);
        EXPECT_GE(Contrast(ToQColor(colors.Text), ToQColor(colors.Bottom)), 4.5);

        // Each case shows another text: the tip Qt still shows is then reused for it.
        QToolTip::showText(anchor.mapToGlobal(QPoint(10, 10)),
                           QStringLiteral("Mount a disk image\nas a drive (%1)").arg(QLatin1String(c.What)), &anchor);
        QWidget *tip = ShownToolTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->styleSheet(), HintStyleSheet(c.Palette));
        const QImage shot = tip->grab().toImage();
        const int w = shot.width(), h = shot.height();
        // Needs enough lines for the border, the line next to it and the interior to be distinct
        // rows.
        ASSERT_GT(h, 20);
        // Top line in the window colour, the bottom one stepped toward the tint; the border
        // all round, and the corners cut off the window.
        EXPECT_EQ(Pixel(shot, w / 2, 1), ToQColor(colors.Top));
        const int k = h - 2;
        auto toward = [&](int from, int to) { return from + int(std::ceil(double(k) * (to - from) / h)); };
        EXPECT_EQ(Pixel(shot, w / 2, k), QColor(toward(ColorRed(colors.Top), ColorRed(colors.Bottom)),
                                            toward(ColorGreen(colors.Top), ColorGreen(colors.Bottom)),
                                            toward(ColorBlue(colors.Top), ColorBlue(colors.Bottom))));
        // Checks the midpoint of each of the four edges, away from the cut corners.
        for (const QPoint edge : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
            EXPECT_EQ(Pixel(shot, edge.x(), edge.y()), QColor(0x76, 0x76, 0x76)) << edge.x() << "," << edge.y();
        // With opposite corners left out of the mask and the centre kept, the window is shaped
        // rather than rectangular.
        EXPECT_FALSE(tip->mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(tip->mask().contains(QPoint(w - 1, h - 1)));
        EXPECT_TRUE(tip->mask().contains(QPoint(w / 2, h / 2)));
        // The text itself is drawn over the gradient in the hint's text colour.
        bool textColour = false;
        // The scan stops at the first pixel in the text colour, since one such pixel shows the
        // text was drawn in it.
        for (int y = 0; y < h && !textColour; ++y)
            for (int x = 0; x < w && !textColour; ++x)
                textColour = Pixel(shot, x, y) == ToQColor(colors.Text);
        EXPECT_TRUE(textColour);
        QToolTip::hideText();
    }
}

}  // namespace
