/*
 * Draws the thumbnail for a protected file. A tile is filled with a slightly darkened window
 * colour, the file type's icon is centred on it, and a lock is painted at a fixed corner over the
 * icon's lower right. The lock comes from the icon theme (object-locked, then emblem-locked); when
 * neither gives a pixmap, one is drawn by hand. A width or height of zero or less gives a null
 * image.
 */
#include "preview/host/uProtectedThumbnail.h"

#include "_shared_units/units/widgets/uFileIcons.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>

QImage DrawProtectedThumbnail(const QString &FileName, int Width, int Height)
{
    if (Width <= 0 || Height <= 0)
        return {};
    QImage tile(Width, Height, QImage::Format_RGB888);
    // Each channel is scaled, then truncated: a window channel of 200 becomes int(195.0) = 195.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // The tiles' background: the window colour darkened by 2.5 percent.
    tile.fill(QColor(int(window.red() * 0.975), int(window.green() * 0.975), int(window.blue() * 0.975)));
    QPainter painter(&tile);
    const int type = FileIcons().GetFileIconIndex(FileName, false, false, false, false);
    const QPixmap icon = FileIcons().Icon(type).pixmap(ProtectedIconSide, ProtectedIconSide);
    // Centred by integer halving: a 120 by 100 tile puts the 48-pixel icon at (36, 26).
    painter.drawPixmap((Width - ProtectedIconSide) / 2, (Height - ProtectedIconSide) / 2, icon);
    QIcon lock = QIcon::fromTheme(QStringLiteral("object-locked"));
    if (lock.isNull())
        lock = QIcon::fromTheme(QStringLiteral("emblem-locked"));
    QPixmap lockPixmap = lock.pixmap(ProtectedIconSide, ProtectedIconSide);
    if (lockPixmap.isNull()) {
        // No themed lock: a drawn one, body and shackle.
        lockPixmap = QPixmap(ProtectedIconSide, ProtectedIconSide);
        lockPixmap.fill(Qt::transparent);
        QPainter p(&lockPixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 5));
        // Angles count in sixteenths of a degree, so 0 to 180*16 is the upper half of a 22 by 26
        // ellipse. The two lines below carry its ends down as the shackle's legs.
        p.drawArc(QRect(13, 4, 22, 26), 0, 180 * 16);
        p.drawLine(13, 17, 13, 24);
        p.drawLine(35, 17, 35, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD8, 0xA4, 0x20));
        // Painted after the shackle, so the body from y 22 covers the legs' lower ends.
        p.drawRoundedRect(QRect(8, 22, 32, 24), 4, 4);
    }
    painter.drawPixmap(ProtectedLockLeft, ProtectedLockTop, lockPixmap);
    return tile;
}
