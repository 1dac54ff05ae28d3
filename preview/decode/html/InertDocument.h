#pragma once
// The document the helper lays pages and mail bodies out in for their thumbnails: it resolves
// no resource, so no file and no address named by a found file is ever read for it.
#include "_shared_units/units/gui/uInertText.h"

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace plendor::decode {

class TInertDocument final : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl &name) override { return InertResource(name); }
};

}  // namespace plendor::decode
