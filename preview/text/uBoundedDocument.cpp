/*
 * Builds a Qt document from bounded HTML, then breaks any block longer than kMaxLineChars into
 * several blocks so that layout stays quick. When the markup was cut or a block was broken, a note
 * in the program's own colours is inserted as a new first block.
 */
#include "preview/text/uBoundedDocument.h"

#include "core/uLanguage.h"

#include <QTextBlock>
#include <QTextCursor>

#include <vector>

QString LayoutCutNote()
{
    return TextOr(Preview[6], "Part of this file is shown without its layout: it is nested too deeply, holds too many "
                              "elements or too long lines.");
}

bool SplitLongParagraphs(QTextDocument &Document)
{
    std::vector<int> breaks;  // positions to break at, ascending
    for (QTextBlock b = Document.begin(); b.isValid(); b = b.next()) {
        // A block's length counts its separator, hence the minus one.
        const int length = b.length() - 1;
        if (length <= kMaxLineChars)
            continue;
        const QString text = b.text();
        int from = 0;
        while (length - from > kMaxLineChars) {
            int at = from + kMaxLineChars;
            // At a blank near the limit when there is one, never inside a surrogate pair.
            for (int k = at; k > at - 200 && k > from; --k) {
                if (text[k - 1].isSpace()) {
                    at = k;
                    break;
                }
            }
            // A break before a low surrogate would cut it from its high half, so the break moves
            // one character earlier, before the pair.
            if (text[at].isLowSurrogate())
                --at;
            // Breaks are stored as document positions, ascending, and applied only after the scan
            // so the block walk is not disturbed.
            breaks.push_back(b.position() + at);
            from = at;
        }
    }
    if (breaks.empty())
        return false;
    QTextCursor cursor(&Document);
    cursor.beginEditBlock();
    // From the end, so the positions before stay valid.
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
        cursor.setPosition(*it);
        cursor.insertBlock();
    }
    cursor.endEditBlock();
    return true;
}

std::unique_ptr<TNoResourceDocument> BoundedHtmlDocument(const QString &Html, const QFont &Font, const QPalette &Own)
{
    auto doc = std::make_unique<TNoResourceDocument>();
    doc->setDefaultFont(Font);
    const THtmlBounded bounded = BoundHtml(Html);
    doc->setHtml(bounded.Html);
    const bool split = SplitLongParagraphs(*doc);
    if (bounded.Cut || split) {
        QTextCursor top(doc.get());
        top.movePosition(QTextCursor::Start);
        // The note gets a new empty first block, so it never takes on the format of the page's
        // first paragraph.
        top.insertBlock();
        top.movePosition(QTextCursor::Start);
        // A band of the program's own colours: the page's background may be any colour.
        QTextBlockFormat band;
        band.setBackground(Own.color(QPalette::Active, QPalette::Window));
        top.setBlockFormat(band);
        QTextCharFormat note;
        note.setForeground(Own.color(QPalette::Active, QPalette::WindowText));
        note.setBackground(Own.color(QPalette::Active, QPalette::Window));
        note.setFontItalic(true);
        top.insertText(LayoutCutNote(), note);
    }
    return doc;
}
