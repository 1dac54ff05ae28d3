#include "preview/text/uNoLinkBrowser.h"

TNoLinkBrowser::TNoLinkBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

void TNoLinkBrowser::SetResourceResolver(TResourceResolver resolver)
{
    FResolver = std::move(resolver);
}

QVariant TNoLinkBrowser::loadResource(int type, const QUrl &name)
{
    if (FResolver)
        return FResolver(type, name);
    return {};
}
