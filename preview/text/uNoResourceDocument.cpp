#include "preview/text/uNoResourceDocument.h"

#include <QImage>

void TNoResourceDocument::SetResourceResolver(TResourceResolver resolver)
{
    FResolver = std::move(resolver);
}

const QImage &TNoResourceDocument::BlankPicture()
{
    static const QImage blank = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }();
    return blank;
}

QVariant TNoResourceDocument::loadResource(int type, const QUrl &name)
{
    if (FResolver) {
        QVariant held = FResolver(type, name);
        if (held.isValid())
            return held;
    }
    // Never the base class: it opens the name as a local file. A picture must not come back
    // empty either, or the picture handler loads the name as a file.
    if (type == QTextDocument::ImageResource)
        return BlankPicture();
    return QVariant();
}
