#pragma once
// A rich-text document that loads nothing: every resource it names (a picture, a style
// sheet, a file: URL or a relative name) is answered empty. Qt's own loadResource reads local
// files, so a found page could otherwise show, or a crafted one probe, the user's files.
// Built on a worker thread and moved to the user-interface thread before it is shown.
#include <QTextDocument>

class TNoResourceDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
