/*
 * Draws and transforms small QImage pictures pixel by pixel through the helpers in the anonymous
 * namespace. SetPixel, Darken and FillCells clip to the image, Pixel clamps its coordinates, and
 * MakeDirect first converts an image to a 32-bit format so that those reads and writes agree.
 * ShadeFrame, built on Darken, makes the shadows of MakeShadowedPicture and DrawShadowFrame, and
 * Rotated serves both quarter turns. ShowUsageBar has DrawUsageBar draw the bar and then has
 * MakeBitmapTransparent key it; CoolBarGradient's one-pixel column becomes a widget's window
 * brush.
 */
#include "_shared_units/units/widgets/uBitmaps.h"

#include "_shared_units/units/uArith.h"
#include "_shared_units/units/widgets/uSystemColors.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSplitterHandle>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

QRgb ToRgb(TColor Color)
{
    return qRgb(ColorRed(Color), ColorGreen(Color), ColorBlue(Color));
}

TColor FromRgb(QRgb Pixel)
{
    return RGBToColor(qRed(Pixel), qGreen(Pixel), qBlue(Pixel));
}

// Pixels are read and written as 32-bit values; anything else is converted first.
void MakeDirect(QImage &Image)
{
    if (Image.format() != QImage::Format_RGB32 && Image.format() != QImage::Format_ARGB32)
        Image.convertTo(Image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void SetPixel(QImage &Image, int X, int Y, TColor Color)
{
    if (X >= 0 && Y >= 0 && X < Image.width() && Y < Image.height())
        Image.setPixel(X, Y, ToRgb(Color));
}

TColor Pixel(const QImage &Image, int X, int Y)
{
    // Out-of-range coordinates are clamped to the nearest edge pixel, so DrawCornerShadow can read
    // the pixel above and left of a rectangle at the image's corner.
    X = std::clamp(X, 0, Image.width() - 1);
    Y = std::clamp(Y, 0, Image.height() - 1);
    return FromRgb(Image.pixel(X, Y));
}

// The cells X1 .. X2 - 1, Y1 .. Y2 - 1 filled with Color (clipped to the image).
void FillCells(QImage &Image, int X1, int Y1, int X2, int Y2, TColor Color)
{
    // A rectangle partly or wholly outside the image fills only what lies inside, and nothing when
    // the clipped range is empty.
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Image.width());
    Y2 = std::min(Y2, Image.height());
    for (int y = Y1; y < Y2; ++y)
        for (int x = X1; x < X2; ++x)
            Image.setPixel(x, y, ToRgb(Color));
}

// A rectangle over the cells X1 .. X2 - 1, Y1 .. Y2 - 1: a one-pixel outline in Pen, the
// inside in Brush.
void Rectangle(QImage &Image, int X1, int Y1, int X2, int Y2, TColor Pen, std::optional<TColor> Brush)
{
    if (X2 <= X1 || Y2 <= Y1)
        return;
    if (Brush)
        FillCells(Image, X1 + 1, Y1 + 1, X2 - 1, Y2 - 1, *Brush);
    FillCells(Image, X1, Y1, X2, Y1 + 1, Pen);
    FillCells(Image, X1, Y2 - 1, X2, Y2, Pen);
    FillCells(Image, X1, Y1, X1 + 1, Y2, Pen);
    FillCells(Image, X2 - 1, Y1, X2, Y2, Pen);
}

void Darken(QImage &Image, int X, int Y, double Percent)
{
    if (X >= 0 && Y >= 0 && X < Image.width() && Y < Image.height())
        Image.setPixel(X, Y, ToRgb(DarkenColor(FromRgb(Image.pixel(X, Y)), Percent)));
}

QImage Rotated(const QImage &Source, bool Left)
{
    const int w = Source.width(), h = Source.height();
    QImage out(h, w, Source.format());
    // A result that could not be made comes back null, which RotateBitmapLeft and
    // RotateBitmapRight take as no change.
    if (out.isNull())
        return {};
    out.setColorTable(Source.colorTable());
    out.setDotsPerMeterX(Source.dotsPerMeterY());
    out.setDotsPerMeterY(Source.dotsPerMeterX());
    // Example: for a 3-pixel-wide source turned left, pixel (0, 0) goes to (0, 2).
    auto target = [&](int x, int y) { return Left ? QPoint(y, w - 1 - x) : QPoint(h - 1 - y, x); };
    if (Source.depth() >= 8) {
        // Pictures of 8 bits or more copy each pixel's bytes whole, so the pixel layout and any
        // colour index carry over unchanged.
        const int bytes = Source.depth() / 8;
        for (int y = 0; y < h; ++y) {
            const uchar *from = Source.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const QPoint t = target(x, y);
                std::memcpy(out.scanLine(t.y()) + std::size_t(t.x()) * bytes, from + std::size_t(x) * bytes, bytes);
            }
        }
    } else {
        // 1-bit pictures: the colour index moves, the colour table stays.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QPoint t = target(x, y);
                out.setPixel(t, uint(Source.pixelIndex(x, y)));
            }
    }
    return out;
}

// The soft frame of the shadows: C rows and columns from each edge darkened more toward the
// inside, the corners fading in, the middle filled with the innermost shade. Scale 0.5 gives
// the picture shadow, 1 the stronger frame.
void ShadeFrame(QImage &Work, double Scale)
{
    const int width = Work.width(), height = Work.height();
    const int c = std::min({6, width / 2, height / 2});
    for (int i = 0; i <= c; ++i)
        for (int j = 0; j < width; ++j) {
            // Across the top and bottom bands the darkening ramps up over the first and last
            // columns and is 8 * Scale in between; each row further in multiplies it by its depth.
            double factor = 8 * Scale;
            if (j <= c)
                factor = (j + 1) * Scale;
            else if (j > width - c - 2)
                factor = (width - j) * Scale;
            // Example, Scale 0.5: in a middle column row 0 darkens by 4 % and row 6 by 28 %; at
            // column 0, row 0 gets RoundHalfEven(0.5) = 0.
            const double percent = double(RoundHalfEven((long double)(i + 1) * factor));
            Darken(Work, j, i, percent);
            Darken(Work, j, height - 1 - i, percent);
        }
    // The side bands cover only the rows between the top and bottom bands, so the corner pixels
    // are darkened by the first loop alone.
    for (int j = 0; j <= c; ++j)
        for (int row = c + 1; row <= height - c - 2; ++row) {
            const double percent = double(RoundHalfEven((long double)(j + 1) * 8 * Scale));
            Darken(Work, j, row, percent);
            Darken(Work, width - 1 - j, row, percent);
        }
    // The middle takes the colour of pixel (c + 1, c), the innermost row of the top band; images
    // too small to leave a middle skip this.
    if (width > 2 * c + 2 && height >= 2 * c + 2)
        FillCells(Work, c + 1, c + 1, width - c - 1, height - c - 1, Pixel(Work, c + 1, c));
}

}  // namespace

void RotateBitmapLeft(QImage &Bitmap)
{
    if (!Bitmap.isNull())
        if (QImage r = Rotated(Bitmap, true); !r.isNull())
            Bitmap = std::move(r);
}

void RotateBitmapRight(QImage &Bitmap)
{
    if (!Bitmap.isNull())
        if (QImage r = Rotated(Bitmap, false); !r.isNull())
            Bitmap = std::move(r);
}

void FlipBitmap(QImage &Bitmap, bool Horizontal)
{
    if (Bitmap.isNull())
        return;
    // Converting first gives 24-bit RGB for opaque images and 32-bit ARGB when there is alpha, and
    // the mirrored copy keeps that format.
    Bitmap.convertTo(Bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    Bitmap = Bitmap.mirrored(Horizontal, !Horizontal);
}

void FlipJpeg(QImage &Jpeg, bool Horizontal)
{
    if (Jpeg.width() <= 0 || Jpeg.height() <= 0)
        return;
    QImage bitmap(Jpeg.size(), QImage::Format_RGB888);
    // The JPEG is painted over white, so any transparency it has becomes white in the opaque
    // result.
    bitmap.fill(Qt::white);
    QPainter p(&bitmap);
    p.drawImage(0, 0, Jpeg);
    p.end();
    FlipBitmap(bitmap, Horizontal);
    Jpeg = std::move(bitmap);
}

void FitGraphicToBitmap(QImage &Bitmap, const QImage &Graphic, int Width, int Height)
{
    const int gw = Graphic.width(), gh = Graphic.height();
    if (gw <= 0 || gh <= 0 || Width <= 0 || Height <= 0)
        return;
    // s scales the graphic to cover the box. Example: box 200 x 100, graphic 400 x 400: the box is
    // wider, so s = 2, the graphic becomes 200 x 200 and is drawn at y = -50, losing 50 rows at
    // the top and bottom.
    const double s = double(Width) / Height >= double(gw) / gh ? double(gw) / Width : double(gh) / Height;
    const int sw = int(std::max<std::int64_t>(1, RoundHalfEven(gw / s)));
    const int sh = int(std::max<std::int64_t>(1, RoundHalfEven(gh / s)));
    const QImage scaled =
        sw == gw && sh == gh ? Graphic : Graphic.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(Width, Height, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage((Width - sw) / 2, (Height - sh) / 2, scaled);
    p.end();
    Bitmap = std::move(out);
}

bool MakeShadowedPicture(const QSize &PictureSize, const QSize &BoxSize, TColor BackColor, bool Shadow,
                         QImage &ShadowImage)
{
    std::int64_t w = PictureSize.width(), h = PictureSize.height();
    // Only a picture larger than the box is shrunk, by the smaller ratio: 400 x 200 in a 200 x 200
    // box becomes 200 x 100. The sign check guards the division.
    if (w > BoxSize.width() || h > BoxSize.height()) {
        if (w <= 0 || h <= 0)
            return false;
        const double f = std::min(double(BoxSize.width()) / double(w), double(BoxSize.height()) / double(h));
        w = RoundHalfEven(w * f);
        h = RoundHalfEven(h * f);
    }
    // Also rejects a zero or negative size that fitted the box unscaled, and a shrink that rounds
    // to nothing.
    if (w < 1 || h < 1)
        return false;
    if (!Shadow) {
        ShadowImage = QImage();
        return true;
    }
    QImage work(int(w) + 7, int(h) + 7, QImage::Format_RGB32);
    work.fill(ToRgb(BackColor));
    ShadeFrame(work, 0.5);
    ShadowImage = std::move(work);
    return true;
}

void MakeShadowedPicture(QLabel *Image, QLabel *ShadowImage, TColor BackColor, bool Shadow)
{
    if (!Image || !ShadowImage)
        return;
    const QPixmap picture = Image->pixmap();
    QImage shadow;
    // The pixmap is measured in device-independent pixels, as it is shown; on false the shadow
    // label keeps its pixmap.
    if (MakeShadowedPicture(picture.deviceIndependentSize().toSize(), Image->size(), BackColor, Shadow, shadow))
        ShadowImage->setPixmap(shadow.isNull() ? QPixmap() : QPixmap::fromImage(shadow));
}

void DrawShadowFrame(const QImage &Source, QPainter &Target, const QRect &SourceRect, const QRect &TargetRect)
{
    if (SourceRect.isEmpty() || TargetRect.isEmpty() || Source.isNull())
        return;
    // Only the copy is shaded. MakeDirect is needed because the copy keeps Source's format; with
    // Scale 1 the frame reaches 7 * 8 = 56 % at a depth of 6.
    QImage work = Source.copy(SourceRect);
    MakeDirect(work);
    ShadeFrame(work, 1);
    Target.drawImage(TargetRect, work);
}

void DrawCornerShadow(QImage &Canvas, const QRect &Rect)
{
    if (Canvas.isNull())
        return;
    MakeDirect(Canvas);
    // r and b are one past Rect's right and bottom edges, the exclusive ends that FillCells
    // expects.
    const int l = Rect.left(), t = Rect.top(), r = Rect.left() + Rect.width(), b = Rect.top() + Rect.height();
    const TColor back = Pixel(Canvas, l - 1, t - 1);
    // Edge offsets from Rect (left, top, right, bottom) and how much darker, painted in order:
    // two light outer steps, two darker, two light corner steps, the darkest core.
    static const int steps[8][5] = {{3, 2, 0, -1, 4},   {2, 3, -1, 0, 4},   {2, 1, -1, -2, 10}, {1, 2, -2, -1, 10},
                                    {1, 0, -2, -3, 4},  {0, 1, -3, -2, 4},  {1, 1, -2, -3, 20}, {1, 1, -3, -2, 20}};
    // Each shade is taken from the same background pixel, so later rectangles replace the darkness
    // of earlier ones rather than adding to it.
    for (const auto &s : steps)
        FillCells(Canvas, l + s[0], t + s[1], r + s[2], b + s[3], DarkenColor(back, s[4]));
}

void SetCanvasFontAngle(QPainter &Canvas, float Angle, const QPointF &TextOrigin)
{
    // Example: 45.67 degrees becomes 456 tenths, a turn of 45.6 degrees. A NaN or infinite angle
    // leaves the painter untouched.
    const double tenths = std::trunc(double(Angle) * 10);
    if (!std::isfinite(tenths))
        return;
    // Qt turns clockwise on the screen; the angle counts counter-clockwise.
    Canvas.translate(TextOrigin);
    Canvas.rotate(-tenths / 10);
    Canvas.translate(-TextOrigin);
}

void WhitenBitmapMargins(QImage &Bitmap)
{
    if (Bitmap.isNull())
        return;
    MakeDirect(Bitmap);
    const QRgb back = Bitmap.pixel(0, 0);
    const QRgb white = ToRgb(0xFFFEFD);
    const int w = Bitmap.width();
    for (int y = 0; y < Bitmap.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(Bitmap.scanLine(y));
        // Each pass stops at the first pixel of another colour; in a row made only of the margin
        // colour, the left pass whitens the whole row.
        for (int x = 0; x < w && row[x] == back; ++x)
            row[x] = white;
        for (int x = w - 1; x >= 0 && row[x] == back; --x)
            row[x] = white;
    }
}

void MakeBitmapTransparent(QImage &Bitmap)
{
    if (Bitmap.isNull())
        return;
    Bitmap.convertTo(QImage::Format_ARGB32);
    // The key is the bottom-left colour made opaque, and each pixel is also compared as opaque, so
    // pixels match on colour alone; a match becomes 0, fully transparent.
    const QRgb key = qRgb(qRed(Bitmap.pixel(0, Bitmap.height() - 1)), qGreen(Bitmap.pixel(0, Bitmap.height() - 1)),
                          qBlue(Bitmap.pixel(0, Bitmap.height() - 1)));
    for (int y = 0; y < Bitmap.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(Bitmap.scanLine(y));
        for (int x = 0; x < Bitmap.width(); ++x)
            if ((row[x] | 0xFF000000u) == key)
                row[x] = 0;
    }
}

void DrawUsageBar(QImage &Bitmap, int Width, QString &Hint, std::int64_t TotalSize, std::int64_t FreeSize)
{
    // Too narrow for the two frames: Bitmap and Hint stay as they were.
    if (Width < 5)
        return;
    QImage bar(Width, 13, QImage::Format_RGB32);
    if (bar.isNull())
        return;
    const TColor border = SystemColor(TSystemColor::ActiveBorder);
    // Two nested filled frames: the outer one a little darker than the system border, the inner
    // one lighter, since a negative percentage lightens. The second fill covers the inside of the
    // first.
    Rectangle(bar, 0, 0, Width, 13, DarkenColor(border, 5), 0xFBFBFB);
    Rectangle(bar, 1, 1, Width - 1, 12, DarkenColor(border, -17.5), 0xFBFBFB);
    if (TotalSize > 0 && TotalSize >= FreeSize) {
        const double used = double(TotalSize - FreeSize) / double(TotalSize);
        // The used share in pixels of the inner width: Width 102 with a quarter used gives l = 25.
        const std::int64_t l = RoundHalfEven(used * (Width - 2));
        const std::int64_t percent = RoundHalfEven(used * 100);
        // Rows 1 to 11, top to bottom: blue while the drive has room, red when nearly full.
        static const TColor normal[11] = {0xFFD700, 0xFFCC00, 0xFFC700, 0xFFBC00, 0xFBB600, 0xFBB600,
                                          0xB27A00, 0xB27A00, 0xB97D00, 0xC08000, 0xE0A400};
        static const TColor full[11] = {0xBBBBFF, 0xABABFF, 0xA3A3FF, 0x8D8DFF, 0x8282FF, 0x8282FF,
                                        0x0E0EEB, 0x1010EB, 0x1313ED, 0x1717EE, 0x5A5AFD};
        const TColor *rows = percent > 90 ? full : normal;
        const double half = double(l) / 2;
        for (std::int64_t x = 0; x < l; ++x) {
            // The middle of the bar is lightened by up to 17 %, its ends not at all.
            const double shade = -17 * (1 - std::abs(half - double(x)) / half);
            for (int row = 1; row <= 11; ++row)
                SetPixel(bar, int(x) + 1, row, DarkenColor(rows[row - 1], shade));
        }
    }
    // Corners in a colour of their own, which the transparent bar drops.
    for (const QPoint &p : {QPoint(0, 0), QPoint(Width - 1, 0), QPoint(0, 12), QPoint(Width - 1, 12)})
        SetPixel(bar, p.x(), p.y(), 0x00FF00);
    Bitmap = std::move(bar);
    // No share of nothing: the hint stays as it was.
    if (TotalSize > 0)
        Hint = QString::number(RoundHalfEven((long double)(TotalSize - FreeSize) / TotalSize * 100)) + u'%';
}

void ShowUsageBar(QLabel *Image, int Width, std::int64_t TotalSize, std::int64_t FreeSize)
{
    if (!Image)
        return;
    QImage bar;
    QString hint;
    DrawUsageBar(bar, Width, hint, TotalSize, FreeSize);
    // A null bar (Width under 5) leaves the label's picture and tool tip unchanged.
    if (bar.isNull())
        return;
    MakeBitmapTransparent(bar);
    Image->setPixmap(QPixmap::fromImage(bar));
    Image->setToolTip(hint);
}

void PaintSplitterLine(QSplitterHandle *Splitter)
{
    if (!Splitter)
        return;
    const int w = Splitter->width(), h = Splitter->height();
    QPainter p(Splitter);
    const QColor line = ToQColor(SplitterColor);
    // A vertical splitter stacks its panes: the handle lies across, the line too.
    if (Splitter->orientation() == Qt::Vertical)
        p.fillRect(0, h / 2, w, 1, line);
    else
        p.fillRect(w / 2, 0, 1, h, line);
}

QImage CoolBarGradient(int Height)
{
    // The upper half shades over M - 4 steps: bars of 8 and 9 pixels have none.
    const int m = Height / 2;
    if (Height < 10)
        return {};
    const TColor g = SystemColor(TSystemColor::GradientInactiveCaption);
    QImage bar(1, Height, QImage::Format_RGB32);
    bar.fill(ToRgb(g));
    const TColor t = DarkenColor(g, -4.5);
    for (int k = 0; k <= m - 4; ++k)
        SetPixel(bar, 0, m - 1 - k, DarkenColor(t, -5.0 * k / (m - 4)));
    const TColor t2 = DarkenColor(t, -5);
    for (int i = 0; i <= 2; ++i)
        SetPixel(bar, 0, 2 - i, DarkenColor(t2, -1.25 * (i + 1)));
    for (int k = 0; k <= m - 3; ++k)
        SetPixel(bar, 0, m + k, DarkenColor(g, -double(k) / (m - 3)));
    const TColor g2 = DarkenColor(g, -4);
    SetPixel(bar, 0, Height - 2, g2);
    SetPixel(bar, 0, Height - 1, DarkenColor(g2, 9));
    return bar;
}

void PaintCoolBarGradient(QWidget *CoolBar)
{
    if (!CoolBar)
        return;
    const QImage bar = CoolBarGradient(CoolBar->height());
    if (bar.isNull())
        return;
    QPalette pal = CoolBar->palette();
    // A pixmap brush tiles, so the one-pixel column repeats across the bar; autoFillBackground
    // makes the widget paint it.
    pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(bar)));
    CoolBar->setPalette(pal);
    CoolBar->setAutoFillBackground(true);
}
