#include "preview/text/uNoResourceDocument.h"

#include "_shared_units/units/gui/uInertText.h"

TNoResourceDocument::TNoResourceDocument(QObject *parent) : QTextDocument(parent)
{
    // A provider of its own answers nothing, so every name comes to loadResource below with
    // its type, where the owner's resolver is asked first: the program's default provider
    // would answer every picture blank before the resolver was asked.
    setResourceProvider([](const QUrl &) { return QVariant(); });
}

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
