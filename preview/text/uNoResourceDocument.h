#pragma once
// A rich-text document that reads nothing from the computer: every resource it names (a
// picture, a style sheet, a file: URL, a path or a relative name) is answered here, never by
// Qt's loader, which reads the named local file (a found page naming /dev/zero read it
// without end, a FIFO froze the window). The pictures the owner holds (those of a mail) are
// answered by the owner; anything else as every document of the program is answered
// (InertResource: a blank picture).
// Built on a worker thread and moved to the user-interface thread before it is shown.
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <functional>

using TResourceResolver = std::function<QVariant(int type, const QUrl &)>;

class TNoResourceDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

    // The resources the owner holds (the pictures of a mail); without one, none.
    void SetResourceResolver(TResourceResolver resolver);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    TResourceResolver FResolver;
};
