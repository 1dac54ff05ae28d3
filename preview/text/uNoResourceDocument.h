#pragma once
// A rich-text document that reads nothing from the computer: every resource it names (a
// picture, a style sheet, a file: URL, a path or a relative name) is answered here, never by
// Qt. Qt's own loadResource reads the named local file, and when a picture comes back empty
// its picture handler loads the name as a file itself: a found page naming /dev/zero read
// it without end, a FIFO froze the window. So a picture the owner does not hold is answered
// by a blank one, and anything else by nothing.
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

    // The picture that stands for one the document may not load: one transparent pixel.
    static const QImage &BlankPicture();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    TResourceResolver FResolver;
};

// A tool tip showing Text as it stands. Qt takes a tip that looks like markup as rich text
// and loads the pictures it names; text off a disk is escaped first.
inline QString PlainToolTip(const QString &Text)
{
    return Text.isEmpty() ? QString() : QStringLiteral("<qt>") + Text.toHtmlEscaped() + QStringLiteral("</qt>");
}
