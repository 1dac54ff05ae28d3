/*
 * Turns a picture into the JPEG bytes of a thumbnail. FitInBox gives the size that fits the
 * requested box, and the picture is scaled smoothly to it and cut to the box. It is then painted
 * on an opaque fill of the tile colour, and QImageWriter compresses the result into an in-memory
 * buffer. The tile colour is read from the application palette on every call, so it follows the
 * current palette.
 */
#include "preview/uThumbnailStore.h"

#include "preview/decode/protocol/ThumbnailBox.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>

QColor ThumbnailTileColor()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Each channel is multiplied by 0.975 and truncated: a window channel of 240 gives 234, and 0
    // stays 0.
    return QColor(int(window.red() * 0.975), int(window.green() * 0.975), int(window.blue() * 0.975));
}

QByteArray SaveThumbnailJPEG(const QImage &Picture, int Width, int Height, int Quality)
{
    if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0 || Width <= 0 || Height <= 0)
        return {};
    std::uint32_t w = 0, h = 0;
    plendor::decode::FitInBox(std::uint32_t(Picture.width()), std::uint32_t(Picture.height()), std::uint32_t(Width),
                              std::uint32_t(Height), w, h);
    QImage image = QSize(int(w), int(h)) == Picture.size()
                       ? Picture
                       : Picture.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The crop keeps the top-left part if the fitted size still exceeds the box in either
    // direction.
    if (image.width() > Width || image.height() > Height)
        image = image.copy(0, 0, std::min(image.width(), Width), std::min(image.height(), Height));

    // JPEG keeps no transparency: the picture is laid on the background it is shown on.
    QImage flat(image.size(), QImage::Format_RGB888);
    if (flat.isNull())
        return {};
    flat.fill(ThumbnailTileColor());
    {
        // The painter lives in its own scope, so painting has ended before the writer reads the
        // image.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(Quality);
    if (!writer.write(flat))
        return {};
    return bytes;
}
