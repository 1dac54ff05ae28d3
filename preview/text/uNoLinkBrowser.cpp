/*
 * A QTextBrowser that navigates no link and hands every resource load to a resolver its owner
 * sets. Whenever it is handed no document, it shows its own empty TNoResourceDocument, and that
 * document's resources are routed back through this browser's loadResource.
 */
#include "preview/text/uNoLinkBrowser.h"

#include <QPalette>

TNoLinkBrowser::TNoLinkBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    FOwnDocument = new TNoResourceDocument(this);
    FOwnDocument->SetResourceResolver([this](int type, const QUrl &name) { return loadResource(type, name); });
    // Replaces the document QTextBrowser created with the browser's own document.
    setDocument(nullptr);
}

void TNoLinkBrowser::UsePageColours()
{
    QPalette p = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::Link, QColor(0x00, 0x00, 0xEE));
        p.setColor(group, QPalette::LinkVisited, QColor(0x55, 0x1A, 0x8B));
    }
    // The Disabled group gets white Base and grey text but no link colours; Active and Inactive
    // share the page colours above.
    p.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6D, 0x6D, 0x6D));
    setPalette(p);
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
