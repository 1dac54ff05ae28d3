#pragma once
// Small pictures the program draws itself and the picture operations of its previews:
// quarter turns and mirroring, fitting a picture into a box, soft shadows behind pictures
// and thumbnails, the used-space bar of drives, the splitter line and the gradient of tool
// bars. Pixels are set one by one where the result must match the given colours exactly
// (no anti-aliasing, no pen offsets). None of them throws; what could not be drawn is left
// as it was.
#include "_shared_units/units/uColors.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

class QLabel;
class QPainter;
class QSplitterHandle;
class QWidget;

// A quarter turn counter-clockwise (left) or clockwise (right): the pixel at (x, y) goes to
// (y, width - 1 - x) or (height - 1 - y, x). The format is kept, and with it the colour table
// of 1-bit and indexed pictures.
void RotateBitmapLeft(QImage &Bitmap);
void RotateBitmapRight(QImage &Bitmap);

// Mirrors left to right (Horizontal) or upside down. The picture becomes 24 bits per pixel,
// 32 with alpha when it has transparency.
void FlipBitmap(QImage &Bitmap, bool Horizontal);
// The same for a decoded JPEG picture, by way of a bitmap of its size: the result is opaque,
// 24 bits per pixel, as a JPEG is. Found-file bytes are decoded by the caller (in the decoding
// helper), never here. Nothing for an empty picture.
void FlipJpeg(QImage &Jpeg, bool Horizontal);

// Bitmap becomes Width x Height showing Graphic scaled to cover it and centred: what sticks
// out on one axis is cut off evenly on both sides. An empty graphic or box leaves Bitmap alone.
void FitGraphicToBitmap(QImage &Bitmap, const QImage &Graphic, int Width, int Height);

// The shadow shown behind a picture of PictureSize inside a box of BoxSize (the picture is
// shrunk to fit the box when larger): BackColor with a soft darker frame, 7 pixels larger
// than the shown picture. Without Shadow the shadow is empty. False, with ShadowImage
// unchanged, when the shown picture would be less than a pixel.
bool MakeShadowedPicture(const QSize &PictureSize, const QSize &BoxSize, TColor BackColor, bool Shadow,
                         QImage &ShadowImage);
// The same for a picture shown in Image, the shadow going to ShadowImage (which the caller
// places behind it).
void MakeShadowedPicture(QLabel *Image, QLabel *ShadowImage, TColor BackColor, bool Shadow);

// Copies SourceRect of Source to TargetRect of Target with a soft dark frame shaded into it.
void DrawShadowFrame(const QImage &Source, QPainter &Target, const QRect &SourceRect, const QRect &TargetRect);

// A small shadow with stepped rounded corners under a thumbnail at Rect, shaded from the
// colour of the pixel above and left of Rect.
void DrawCornerShadow(QImage &Canvas, const QRect &Rect);

// Turns the painter about TextOrigin so that text drawn there runs at Angle degrees counter-
// clockwise, in whole tenths of a degree (the rest is cut off). The caller saves and restores
// the painter around it.
void SetCanvasFontAngle(QPainter &Canvas, float Angle, const QPointF &TextOrigin);

// In every row, the run of pixels of the top-left pixel's colour at each end becomes the
// near-white $FFFEFD.
void WhitenBitmapMargins(QImage &Bitmap);

// Makes every pixel of the bottom-left pixel's colour transparent.
void MakeBitmapTransparent(QImage &Bitmap);

// The used-space bar: Width x 13, a frame, and from the left the used share in blue, or in
// red above 90 %. Hint becomes the used percentage ("95%"). A total of 0 or less draws the
// frame only and leaves Hint alone; more free than total space draws the frame and a
// negative percentage. Nothing for Width < 5.
void DrawUsageBar(QImage &Bitmap, int Width, QString &Hint, std::int64_t TotalSize, std::int64_t FreeSize);
// The bar shown in Image with transparent corners, the percentage as its tool tip.
void ShowUsageBar(QLabel *Image, int Width, std::int64_t TotalSize, std::int64_t FreeSize);

// Paints the splitter line: one pixel along the middle of the handle in SplitterColor.
void PaintSplitterLine(QSplitterHandle *Splitter);

// The background of a tool bar of Height pixels: one pixel wide, light at the top and
// shading down. Null for a bar lower than 10 pixels (too low for the shading).
QImage CoolBarGradient(int Height);
// Gives the bar that background, tiled; a bar lower than 10 pixels keeps its own.
void PaintCoolBarGradient(QWidget *CoolBar);
