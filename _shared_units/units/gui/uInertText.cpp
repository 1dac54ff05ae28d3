/*
 * Answers every rich-text resource request in the process with one transparent pixel, built once
 * on first use and shared from then on.
 */
#include "_shared_units/units/gui/uInertText.h"

#include <QTextDocument>

const QImage &BlankPicture()
{
    static const QImage blank = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }();
    return blank;
}

QVariant InertResource(const QUrl &)
{
    return BlankPicture();
}

void InstallInertTextLayout()
{
    QTextDocument::setDefaultResourceProvider(&InertResource);
}
