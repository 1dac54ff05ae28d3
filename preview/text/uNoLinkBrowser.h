#pragma once
// A read-only rich-text view for content that came off a disk: it follows no link (a click
// neither navigates nor opens a program) and loads no resource, so a document cannot make the
// program read a local file or reach the network. A frame that does hold the resources of its
// document (the pictures of a mail message) answers them through a resolver.
// Every document it shows is a TNoResourceDocument: its own, or one the frame built.
#include "preview/text/uNoResourceDocument.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVariant>

#include <functional>

class TNoLinkBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TNoLinkBrowser(QWidget *parent = nullptr);

    // Shows pages as a web browser does, whatever the desktop's colours: what a page does not
    // colour itself is dark text on white. Pages are written for that; under a dark palette a
    // page that sets only its background white would otherwise show light text on it.
    void UsePageColours();

    // Answers loadResource; without one every resource is empty.
    void SetResourceResolver(TResourceResolver resolver);

    QVariant loadResource(int type, const QUrl &name) override;

    // Shows a document that loads nothing; none puts the browser's own empty one back
    // (QTextEdit would make a plain document, which reads local files).
    void setDocument(TNoResourceDocument *document);

private:
    TResourceResolver FResolver;
    TNoResourceDocument *FOwnDocument = nullptr;
};
