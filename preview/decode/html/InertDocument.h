#pragma once
// The document the helper lays pages and mail bodies out in for their thumbnails: it resolves
// no resource, so no file and no address named by a found file is ever read for it. A picture
// is answered by a blank one: an empty answer makes Qt's picture handler load the name as a
// local file itself.
#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace plendor::decode {

class TInertDocument final : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl &) override
    {
        if (type != QTextDocument::ImageResource)
            return {};
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
};

}  // namespace plendor::decode
