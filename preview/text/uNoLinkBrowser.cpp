#include "preview/text/uNoLinkBrowser.h"

TNoLinkBrowser::TNoLinkBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    FOwnDocument = new TNoResourceDocument(this);
    FOwnDocument->SetResourceResolver([this](int type, const QUrl &name) { return loadResource(type, name); });
    setDocument(nullptr);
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

void TNoLinkBrowser::setDocument(TNoResourceDocument *document)
{
    if (!document) {
        FOwnDocument->clear();
        document = FOwnDocument;
    }
    QTextBrowser::setDocument(document);
    // Read-only again: QTextEdit takes the flags of the new document's control.
    setUndoRedoEnabled(false);
}
