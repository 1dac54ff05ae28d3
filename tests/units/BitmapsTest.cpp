// Pictures the program draws itself: turns and mirrors keep every pixel, fitting cuts evenly,
// the used-space bar picks its colours by the used share and never divides by an empty
// drive, the shadows and the tool-bar gradient shade exactly.
#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uSystemColors.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <cmath>

namespace {

TColor At(const QImage &Image, int X, int Y)
{
    return FromQColor(QColor(Image.pixel(X, Y)));
}

// A picture whose every pixel differs: (x, y) holds red x * 40, green y * 40, blue 7.
QImage Numbered(int W, int H, QImage::Format Format)
{
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            img.setPixel(x, y, qRgb(x * 40, y * 40, 7));
    return img.convertToFormat(Format);
}

TEST(Bitmaps, QuarterTurnsMoveEveryPixelAndKeepTheFormat)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                  QImage::Format_RGB16, QImage::Format_Indexed8}) {
        const QImage original = Numbered(3, 2, format);
        QImage left = original;
        RotateBitmapLeft(left);
        ASSERT_EQ(left.size(), QSize(2, 3)) << format;
        EXPECT_EQ(left.format(), format);
        // Counter-clockwise: the top-right corner comes to the top left.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(left.pixel(y, 2 - x), original.pixel(x, y)) << format << " " << x << "," << y;
        QImage right = original;
        RotateBitmapRight(right);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(right.pixel(1 - y, x), original.pixel(x, y)) << format << " " << x << "," << y;
        RotateBitmapRight(left);
        EXPECT_EQ(left, original) << format;
    }
}

TEST(Bitmaps, OneBitPicturesTurnWithinTheirPalette)
{
    for (QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        // Two colours that are not black and white, and a row longer than one byte.
        QImage mono(11, 3, format);
        mono.setColorTable({qRgb(200, 10, 10), qRgb(10, 10, 200)});
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                mono.setPixel(x, y, uint((x * 3 + y) % 2 == 0 || x == 10));
        QImage turned = mono;
        RotateBitmapLeft(turned);
        ASSERT_EQ(turned.size(), QSize(3, 11));
        EXPECT_EQ(turned.format(), format);
        EXPECT_EQ(turned.colorTable(), mono.colorTable());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                EXPECT_EQ(turned.pixelIndex(y, 10 - x), mono.pixelIndex(x, y)) << x << "," << y;
        RotateBitmapRight(turned);
        EXPECT_EQ(turned, mono);
    }
}

TEST(Bitmaps, FlipMirrorsOnTheChosenAxis)
{
    const QImage original = Numbered(3, 2, QImage::Format_Indexed8);
    QImage h = original, v = original;
    FlipBitmap(h, true);
    FlipBitmap(v, false);
    EXPECT_EQ(h.format(), QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(h.pixel(2 - x, y), original.pixel(x, y));
            EXPECT_EQ(v.pixel(x, 1 - y), original.pixel(x, y));
        }
}

// A JPEG picture is mirrored as a bitmap and comes back opaque (a JPEG has no transparency).
TEST(Bitmaps, FlipJpegMirrorsAnOpaquePicture)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgba(x * 100, y * 100, 50, 255));
    picture.setPixel(2, 1, qRgba(0, 0, 0, 0));
    const struct {
        bool Horizontal;
        QPoint From, To;
    } cases[] = {{true, {0, 0}, {2, 0}}, {true, {1, 1}, {1, 1}}, {false, {0, 0}, {0, 1}}, {false, {2, 0}, {2, 1}}};
    for (const auto &c : cases) {
        QImage flipped = picture;
        FlipJpeg(flipped, c.Horizontal);
        ASSERT_EQ(flipped.size(), picture.size());
        EXPECT_FALSE(flipped.hasAlphaChannel());
        EXPECT_EQ(flipped.pixel(c.To), picture.pixel(c.From)) << c.Horizontal << c.From.x() << c.From.y();
    }
    // The transparent pixel becomes white, the bitmap's own colour, wherever it goes.
    QImage flipped = picture;
    FlipJpeg(flipped, true);
    EXPECT_EQ(flipped.pixel(0, 1), qRgb(255, 255, 255));
    QImage empty;
    FlipJpeg(empty, true);
    EXPECT_TRUE(empty.isNull());
}

TEST(Bitmaps, FitCoversTheBoxAndCutsEvenly)
{
    // Columns and rows in bands of 50 pixels, each band its own colour.
    QImage graphic(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            graphic.setPixel(x, y, qRgb((x / 50) * 60, (y / 50) * 200, 0));

    QImage square;
    FitGraphicToBitmap(square, graphic, 100, 100);
    ASSERT_EQ(square.size(), QSize(100, 100));
    // Unscaled: the middle 100 columns, 50 .. 149.
    for (int x : {0, 49, 50, 99})
        for (int y : {0, 99})
            EXPECT_EQ(square.pixel(x, y), graphic.pixel(x + 50, y)) << x << "," << y;

    QImage wide;
    FitGraphicToBitmap(wide, graphic, 300, 100);
    ASSERT_EQ(wide.size(), QSize(300, 100));
    // Scaled to 300 x 150 with 25 rows cut at the top and at the bottom: row 0 of the box is
    // row 25 of the scaled picture (first row band), row 99 is row 124 (second band).
    EXPECT_EQ(qGreen(wide.pixel(10, 0)), 0);
    EXPECT_EQ(qGreen(wide.pixel(10, 45)), 0);
    EXPECT_EQ(qGreen(wide.pixel(10, 55)), 200);
    EXPECT_EQ(qGreen(wide.pixel(10, 99)), 200);
    // The four column bands each take 75 of the 300 columns.
    EXPECT_EQ(qRed(wide.pixel(70, 50)), 0);
    EXPECT_EQ(qRed(wide.pixel(80, 50)), 60);
    EXPECT_EQ(qRed(wide.pixel(299, 50)), 180);

    QImage untouched(5, 5, QImage::Format_RGB32);
    FitGraphicToBitmap(untouched, QImage(), 100, 100);
    FitGraphicToBitmap(untouched, graphic, 0, 100);
    EXPECT_EQ(untouched.size(), QSize(5, 5));
}

TEST(Bitmaps, UsageBarColoursAndHint)
{
    const TColor border = SystemColor(TSystemColor::ActiveBorder);
    const struct {
        const char *what;
        std::int64_t total, free;
        const char *hint;    // nullptr: left as it was
        int filled;          // columns of bar colour after the frame
        TColor firstRow;     // row 1 of the bar's outer ends (no shading there)
    } cases[] = {
        {"90 % used: blue", 100, 10, "90%", 90, 0xFFD700},
        {"95 % used: red", 100, 5, "95%", 95, 0xBBBBFF},
        {"full", 100, 0, "100%", 100, 0xBBBBFF},
        {"empty drive", 100, 100, "0%", 0, 0},
        {"more free than total: frame only", 100, 150, "-50%", 0, 0},
        {"no size: frame only, no division", 0, 0, nullptr, 0, 0},
        {"negative size", -5, 0, nullptr, 0, 0},
    };
    for (const auto &c : cases) {
        QImage bar;
        QString hint = QStringLiteral("before");
        DrawUsageBar(bar, 102, hint, c.total, c.free);
        ASSERT_EQ(bar.size(), QSize(102, 13)) << c.what;
        EXPECT_EQ(hint, c.hint ? QString::fromLatin1(c.hint) : QStringLiteral("before")) << c.what;
        EXPECT_EQ(At(bar, 1, 0), DarkenColor(border, 5)) << c.what;
        EXPECT_EQ(At(bar, 0, 0), 0x00FF00u) << c.what;
        EXPECT_EQ(At(bar, 101, 12), 0x00FF00u) << c.what;
        if (c.filled > 0) {
            // The middle of the bar is lightened by up to 17 %, its ends not at all.
            const double half = c.filled / 2.0;
            for (int x : {0, c.filled / 2, c.filled - 1})
                EXPECT_EQ(At(bar, x + 1, 1), DarkenColor(c.firstRow, -17 * (1 - std::abs(half - x) / half)))
                    << c.what << " column " << x;
            EXPECT_EQ(At(bar, 1, 1), c.firstRow) << c.what;
        }
        // Beyond the used share: the inner frame and the light background.
        if (c.filled < 98) {
            EXPECT_EQ(At(bar, 98, 6), 0xFBFBFBu) << c.what;
            EXPECT_EQ(At(bar, 100, 6), DarkenColor(border, -17.5)) << c.what;
        }
    }

    QImage none;
    QString hint;
    DrawUsageBar(none, 4, hint, 100, 10);
    EXPECT_TRUE(none.isNull());

    QLabel label;
    ShowUsageBar(&label, 60, 0, 0);
    EXPECT_TRUE(label.toolTip().isEmpty());
    const QImage shown = label.pixmap().toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, 12)), 0);  // corners drop out
    EXPECT_EQ(qAlpha(shown.pixel(1, 12)), 255);
    ShowUsageBar(&label, 60, 1000, 250);
    EXPECT_EQ(label.toolTip(), QStringLiteral("75%"));
}

TEST(Bitmaps, PictureShadowSizeAndShades)
{
    const struct {
        const char *what;
        QSize picture, box;
        bool made;
        QSize shadow;  // empty: no picture
    } cases[] = {
        {"fits the box", {40, 30}, {48, 48}, true, {47, 37}},
        {"shrunk to the box", {200, 100}, {48, 48}, true, {55, 31}},
        {"less than a pixel when shrunk", {1000, 1}, {48, 48}, false, {}},
        {"empty picture", {0, 0}, {48, 48}, false, {}},
        {"empty box", {20, 20}, {0, 0}, false, {}},
    };
    for (const auto &c : cases) {
        QImage shadow(3, 3, QImage::Format_RGB32);
        EXPECT_EQ(MakeShadowedPicture(c.picture, c.box, 0xFFFFFF, true, shadow), c.made) << c.what;
        EXPECT_EQ(shadow.size(), c.made ? c.shadow : QSize(3, 3)) << c.what;  // untouched when refused
    }
    QImage shadow;
    ASSERT_TRUE(MakeShadowedPicture({40, 30}, {48, 48}, 0xFFFFFF, true, shadow));
    EXPECT_EQ(At(shadow, 0, 0), 0xFFFFFFu);  // 0.5 % rounds to nothing
    EXPECT_EQ(At(shadow, 1, 0), 0xFCFCFCu);  // 1 %
    EXPECT_EQ(At(shadow, 20, 0), DarkenColor(0xFFFFFF, 4));  // the outer row's middle
    EXPECT_EQ(At(shadow, 20, 20), DarkenColor(0xFFFFFF, 28));  // the middle takes the innermost shade
    EXPECT_EQ(At(shadow, 0, 20), DarkenColor(0xFFFFFF, 4));

    QImage none(3, 3, QImage::Format_RGB32);
    EXPECT_TRUE(MakeShadowedPicture({40, 30}, {48, 48}, 0xFFFFFF, false, none));
    EXPECT_TRUE(none.isNull());
}

TEST(Bitmaps, CornerShadowStepsFromTheBackgroundColour)
{
    QImage canvas(40, 40, QImage::Format_RGB32);
    canvas.fill(qRgb(0x40, 0x80, 0xC0));
    const TColor back = RGBToColor(0x40, 0x80, 0xC0);
    const QRect rect(10, 10, 20, 20);  // right and bottom edges at 30
    DrawCornerShadow(canvas, rect);
    EXPECT_EQ(At(canvas, 15, 15), DarkenColor(back, 20));  // the core
    EXPECT_EQ(At(canvas, 29, 12), DarkenColor(back, 4));   // the outer step on the right
    EXPECT_EQ(At(canvas, 29, 11), back);                   // the corner above it stays open
    EXPECT_EQ(At(canvas, 28, 11), DarkenColor(back, 10));
    EXPECT_EQ(At(canvas, 10, 10), back);                   // top-left corner left open
    EXPECT_EQ(At(canvas, 30, 15), back);                   // nothing beyond the rectangle
}

TEST(Bitmaps, MarginsWhitenedFromBothEnds)
{
    QImage img(6, 2, QImage::Format_RGB32);
    img.fill(qRgb(1, 2, 3));
    img.setPixel(2, 0, qRgb(9, 9, 9));  // row 0: back back X back back back
    WhitenBitmapMargins(img);
    const TColor white = 0xFFFEFD;
    EXPECT_EQ(At(img, 0, 0), white);
    EXPECT_EQ(At(img, 1, 0), white);
    EXPECT_EQ(At(img, 2, 0), RGBToColor(9, 9, 9));
    EXPECT_EQ(At(img, 3, 0), white);
    EXPECT_EQ(At(img, 5, 1), white);  // a row of background only
}

TEST(Bitmaps, CoolBarGradientNeedsTenPixels)
{
    for (int h : {0, 7, 8, 9})
        EXPECT_TRUE(CoolBarGradient(h).isNull()) << h;
    const TColor g = SystemColor(TSystemColor::GradientInactiveCaption);
    for (int h : {10, 23, 24}) {
        const QImage bar = CoolBarGradient(h);
        ASSERT_EQ(bar.size(), QSize(1, h));
        const int m = h / 2;
        const TColor t = DarkenColor(g, -4.5);
        EXPECT_EQ(At(bar, 0, m - 1), t) << h;
        EXPECT_EQ(At(bar, 0, 3), DarkenColor(t, -5)) << h;
        EXPECT_EQ(At(bar, 0, 0), DarkenColor(DarkenColor(t, -5), -3.75)) << h;
        EXPECT_EQ(At(bar, 0, m), g) << h;
        EXPECT_EQ(At(bar, 0, h - 2), DarkenColor(g, -4)) << h;
        EXPECT_EQ(At(bar, 0, h - 1), DarkenColor(DarkenColor(g, -4), 9)) << h;
    }
    QWidget bar;
    bar.resize(100, 9);
    const QBrush before = bar.palette().brush(QPalette::Window);
    PaintCoolBarGradient(&bar);
    EXPECT_EQ(bar.palette().brush(QPalette::Window), before);
}

TEST(Bitmaps, FontAngleTurnsCounterClockwiseInWholeTenths)
{
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter p(&canvas);
    p.save();
    SetCanvasFontAngle(p, 90, QPointF(5, 5));
    const QPointF moved = p.transform().map(QPointF(6, 5));  // one to the right of the origin
    EXPECT_NEAR(moved.x(), 5, 1e-9);
    EXPECT_NEAR(moved.y(), 4, 1e-9);  // ... runs upward
    p.restore();
    SetCanvasFontAngle(p, 30.09f, QPointF(0, 0));
    EXPECT_NEAR(p.transform().map(QPointF(1, 0)).y(), -0.5, 1e-9);  // 30.0, not 30.1
}

}  // namespace
