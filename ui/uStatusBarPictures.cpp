#include "ui/uStatusBarPictures.h"

#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uSystemColors.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
// The shadow is 7 pixels larger than the picture, its frame about 3 on every side.
constexpr int ShadowMargin = 3;
}  // namespace

void TStatusGradient::SetColors(const QColor &Start, const QColor &End)
{
    FStart = Start;
    FEnd = End;
    update();
}

void TStatusGradient::paintEvent(QPaintEvent *)
{
    if (!FStart.isValid() || !FEnd.isValid())
        return;
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, FStart);
    g.setColorAt(1, FEnd);
    p.fillRect(rect(), g);
}

void TStatusPicture::SetPicture(const QImage &Picture, const QColor &BackColor, const QRect &Box)
{
    Clear();
    if (Picture.isNull() || Box.isEmpty())
        return;
    // A larger picture is shrunk into the box keeping its proportions; a smaller one keeps
    // its size. Either way it sits in the box's middle.
    QSize shown = Picture.size();
    if (shown.width() > Box.width() || shown.height() > Box.height())
        shown.scale(Box.size(), Qt::KeepAspectRatio);
    if (shown.width() < 1 || shown.height() < 1)
        return;
    FPictureRect = QRect(QPoint(0, 0), shown);
    FPictureRect.moveCenter(Box.center());
    FPicture = QPixmap::fromImage(Picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QImage shadow;
    if (MakeShadowedPicture(Picture.size(), Box.size(), FromQColor(BackColor), true, shadow))
        FShadow = shadow;
    update();
}

void TStatusPicture::Clear()
{
    FPicture = QPixmap();
    FShadow = QImage();
    FPictureRect = QRect();
    update();
}

void TStatusPicture::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter p(this);
    if (!FShadow.isNull())
        p.drawImage(FPictureRect.topLeft() - QPoint(ShadowMargin, ShadowMargin), FShadow);
    p.drawPixmap(FPictureRect.topLeft(), FPicture);
}
