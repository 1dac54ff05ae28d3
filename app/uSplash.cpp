/*
 * Draws the splash artwork in code into a transparent ARGB image and shows it in a frameless,
 * always-on-top window centred on the primary screen. The window fixes its size to the image and
 * paints it in source mode, so the image's alpha replaces the background instead of blending with
 * it. fSplash holds the splash that start-up shows and the main window closes.
 */
#include "app/uSplash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

TfSplash *fSplash = nullptr;

QImage LoadSplashBitmap()
{
    QImage image(602, 322, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A rounded card with a soft edge: the one-pixel rim carries the alpha.
    QPainterPath card;
    // The 1.5 inset keeps the 1.5-wide rim stroked below inside the image: 1.5 + 599 + 1.5 = 602
    // and 1.5 + 319 + 1.5 = 322.
    card.addRoundedRect(QRectF(1.5, 1.5, 599, 319), 14, 14);
    QLinearGradient fill(0, 0, 0, 322);
    fill.setColorAt(0, QColor(0x1E, 0x39, 0x5B));
    fill.setColorAt(1, QColor(0x0C, 0x1A, 0x2C));
    p.fillPath(card, fill);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.5));
    p.drawPath(card);

    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(40, 90, 520, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Plendor"));
    QFont version = title;
    version.setPixelSize(22);
    version.setBold(false);
    p.setFont(version);
    p.setPen(QColor(0xB8, 0xCC, 0xE4));
    p.drawText(QRect(44, 160, 520, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("4.1"));
    QFont small = version;
    small.setPixelSize(13);
    p.setFont(small);
    p.drawText(QRect(44, 270, 520, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Loading..."));
    return image;
}

TfSplash::TfSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The 600 x 320 size stays only when the image is null; otherwise FormCreate fixes it at 602 x
    // 322 before centring reads rect().
    resize(600, 320);
    FormCreate();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfSplash::FormCreate()
{
    // Without a compositor the translucent parts show as black; the card still reads.
    FBitmap = LoadSplashBitmap();
    if (FBitmap.isNull())
        return;  // an ordinary, empty borderless window
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(FBitmap.size());
}

void TfSplash::paintEvent(QPaintEvent *)
{
    if (FBitmap.isNull())
        return;
    QPainter p(this);
    // Source mode copies each pixel's alpha as is, so the transparent corners stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, FBitmap);
}
