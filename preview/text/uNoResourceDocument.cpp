#include "preview/text/uNoResourceDocument.h"

#include "_shared_units/units/gui/uInertText.h"

void TNoResourceDocument::SetResourceResolver(TResourceResolver resolver)
{
    FResolver = std::move(resolver);
}

QVariant TNoResourceDocument::loadResource(int type, const QUrl &name)
{
    if (FResolver) {
        QVariant held = FResolver(type, name);
        if (held.isValid())
            return held;
    }
    // Never the base class: it opens the name as a local file. A style sheet or a page gets
    // nothing at all.
    return type == QTextDocument::ImageResource ? InertResource(name) : QVariant();
}
