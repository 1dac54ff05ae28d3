/*
 * Bounds HTML and text before layout. BoundHtml makes one forward pass over the page and copies
 * text and tags into its result. As it goes it keeps a stack of the kept elements still open,
 * counts by name of the tags left out, and the table depth. Every opening and closing tag counts
 * toward kHtmlMaxElements; past it, the rest of the page keeps only its text, with breaks where
 * blocks ended. BreakLongLines first checks whether any line is too long and only then rewrites
 * the text, and CutLongLine shortens one line to a set length and adds an ellipsis.
 */
#include "preview/decode/html/HtmlLimits.h"

#include <map>
#include <vector>

namespace {

// Elements with no content or end tag: they are copied but never pushed onto the open stack.
bool IsVoid(const QString &name)
{
    static const char *const voids[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                        "meta", "param", "source", "track", "wbr", "basefont", "frame", "isindex"};
    for (const char *v : voids)
        if (name == QLatin1String(v))
            return true;
    return false;
}

// Contents of these are not markup: copied as they stand up to their end tag.
bool IsRaw(const QString &name)
{
    return name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("textarea")
        || name == QLatin1String("title") || name == QLatin1String("xmp");
}

// Table rows, cells and groups; inside a table that was left out they become a break or a blank.
bool IsTablePart(const QString &name)
{
    static const char *const parts[] = {"tr", "td", "th", "tbody", "thead", "tfoot", "caption", "colgroup", "col"};
    for (const char *p : parts)
        if (name == QLatin1String(p))
            return true;
    return false;
}

// Where the tag starting at the '<' at from ends (one past its '>'), quotes respected.
qsizetype TagEnd(QStringView h, qsizetype from)
{
    // A " or ' hides every '>' until the same quote closes. For example, <a title="x>y"> ends
    // after its last '>'. With no '>' outside quotes, the tag runs to the end of the text.
    QChar quote;
    for (qsizetype k = from; k < h.size(); ++k) {
        const QChar c = h[k];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return k + 1;
        }
    }
    return h.size();
}

}  // namespace

THtmlBounded BoundHtml(QStringView h)
{
    THtmlBounded out;
    QString &o = out.Html;
    o.reserve(h.size());
    std::vector<QString> open;               // elements kept and still open, outermost first
    std::map<QString, int> leftOpen;         // elements left out and not closed yet, by name
    // tables counts kept tables still open, leftTables counts left-out table tags not yet closed,
    // and elements counts every opening and closing tag seen.
    int tables = 0, leftTables = 0, elements = 0;
    const qsizetype n = h.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = h.indexOf(u'<', i);
        if (lt < 0) {
            o += h.mid(i);
            break;
        }
        o += h.mid(i, lt - i);
        // A comment is kept only while under the element limit; one with no "-->" runs to the end
        // of the page.
        if (h.mid(lt).startsWith(u"<!--")) {
            const qsizetype close = h.indexOf(u"-->", lt + 4);
            const qsizetype end = close < 0 ? n : close + 3;
            if (elements <= kHtmlMaxElements)
                o += h.mid(lt, end - lt);
            i = end;
            continue;
        }
        qsizetype j = lt + 1;
        const bool closing = j < n && h[j] == u'/';
        if (closing)
            ++j;
        const qsizetype nameStart = j;
        while (j < n && (h[j].isLetterOrNumber() || h[j] == u'-' || h[j] == u':'))
            ++j;
        // With no name, or one not starting with a letter, this is either a declaration or a stray
        // '<'. For example, "a < b" becomes "a &lt; b", and scanning resumes just after the '<'.
        if (j == nameStart || !h[nameStart].isLetter()) {
            if (!closing && nameStart < n && (h[nameStart] == u'!' || h[nameStart] == u'?')) {
                // A declaration (<!DOCTYPE ...>) or processing instruction.
                const qsizetype end = TagEnd(h, nameStart);
                if (elements <= kHtmlMaxElements)
                    o += h.mid(lt, end - lt);
                i = end;
            } else {
                o += QStringLiteral("&lt;");
                i = lt + 1;
            }
            continue;
        }
        // Names are compared in lower case, so <TD> and <td> close and imply each other.
        const QString name = h.mid(nameStart, j - nameStart).toString().toLower();
        const qsizetype end = TagEnd(h, j);
        const QStringView tag = h.mid(lt, end - lt);
        i = end;
        // Closing tags count too: the 20,001st tag of either kind starts the text-only tail and is
        // itself dropped.
        if (++elements > kHtmlMaxElements) {
            // The rest without its markup: its text only, a break where a block ended.
            out.Cut = true;
            // A raw element's contents are skipped along with it, up to and past its end tag.
            if (!closing && IsRaw(name)) {
                const qsizetype close = h.indexOf(QString(QStringLiteral("</") + name), i, Qt::CaseInsensitive);
                i = close < 0 ? n : TagEnd(h, close);
            } else if (name == QLatin1String("br") || name == QLatin1String("p") || name == QLatin1String("div")
                       || name == QLatin1String("tr") || name == QLatin1String("li")) {
                o += QStringLiteral("<br>");
            } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
                o += u' ';
            }
            continue;
        }
        if (closing) {
            // End tags of elements left out are swallowed here, so they cannot close a kept
            // element of the same name further out.
            if (name == QLatin1String("table") && leftTables > 0) {
                --leftTables;
                continue;
            }
            if (auto left = leftOpen.find(name); left != leftOpen.end() && left->second > 0) {
                --left->second;
                continue;
            }
            // Searches outward from the innermost open element, and closing one pops everything
            // inside it too, keeping the table count in step. For example, with [div, table, tr,
            // td] open, </table> pops td, tr and table.
            qsizetype at = qsizetype(open.size()) - 1;
            while (at >= 0 && open[size_t(at)] != name)
                --at;
            if (at < 0)
                continue;  // closes nothing that is open
            while (qsizetype(open.size()) > at) {
                if (open.back() == QLatin1String("table"))
                    --tables;
                open.pop_back();
            }
            o += tag;
            continue;
        }
        // Only opening tags reach here: a row of a left-out table writes a break, and any other
        // table part a blank.
        if (leftTables > 0 && IsTablePart(name)) {
            // A cell or row of a table left out: its text stays, apart from the next.
            out.Cut = true;
            o += name == QLatin1String("tr") ? QStringLiteral("<br>") : QStringLiteral(" ");
            continue;
        }
        // Copies the tag, its contents and its end tag unchanged; with no "</name" ahead, the rest
        // of the page is taken as contents.
        if (IsRaw(name)) {
            const qsizetype close = h.indexOf(QString(QStringLiteral("</") + name), i, Qt::CaseInsensitive);
            const qsizetype rawEnd = close < 0 ? n : TagEnd(h, close);
            o += tag;
            o += h.mid(i, rawEnd - i);
            i = rawEnd;
            continue;
        }
        // Self-closed and void elements are copied without opening anything.
        const bool selfClosed = tag.endsWith(u"/>");
        if (IsVoid(name) || selfClosed) {
            o += tag;
            continue;
        }
        // Elements HTML closes by opening the next of their kind.
        if (!open.empty()) {
            // Only the innermost element is checked. A new <p> in a <p> closes it, a cell closes a
            // cell, and a <tr> in a cell closes the cell and its row; for example, [table, tr, td]
            // leaves [table] before the new row is pushed.
            const QString &top = open.back();
            const bool cell = name == QLatin1String("td") || name == QLatin1String("th");
            const bool topCell = top == QLatin1String("td") || top == QLatin1String("th");
            if ((top == name && (name == QLatin1String("p") || name == QLatin1String("li") || name == QLatin1String("dt")
                                 || name == QLatin1String("dd") || name == QLatin1String("option")
                                 || name == QLatin1String("tr")))
                || (cell && topCell)) {
                open.pop_back();
            } else if (name == QLatin1String("tr") && topCell) {
                open.pop_back();
                if (!open.empty() && open.back() == QLatin1String("tr"))
                    open.pop_back();
            }
        }
        const bool table = name == QLatin1String("table");
        // A table past the depth limit is dropped with its tag and counted, so its own end tag is
        // swallowed later.
        if (table && tables >= kHtmlMaxTableDepth) {
            out.Cut = true;
            ++leftTables;
            continue;
        }
        // Any element opening beyond 32 levels is dropped and counted by name, so its end tag is
        // swallowed later.
        if (int(open.size()) >= kHtmlMaxDepth) {
            out.Cut = true;
            ++leftOpen[name];
            continue;
        }
        open.push_back(name);
        if (table)
            ++tables;
        o += tag;
    }
    return out;
}

QString BreakLongLines(const QString &Text, bool *Cut)
{
    bool cut = false;
    QString out;
    qsizetype lineStart = 0;
    const qsizetype n = Text.size();
    // Fast path: no line is long.
    for (qsizetype k = 0; k <= n; ++k) {
        // \r and \n each end a line, so a CRLF pair holds an empty line between them, which is
        // never long.
        if (k == n || Text[k] == u'\n' || Text[k] == u'\r') {
            if (k - lineStart > kMaxLineChars) {
                cut = true;
                break;
            }
            lineStart = k + 1;
        }
    }
    // Cut is written on both paths whenever it is given.
    if (Cut)
        *Cut = cut;
    if (!cut)
        return Text;
    // Leaves room for one added break per kMaxLineChars characters.
    out.reserve(n + n / kMaxLineChars + 1);
    qsizetype run = 0;  // characters since the last line break written
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        if (c == u'\n' || c == u'\r') {
            out += c;
            run = 0;
            ++i;
            continue;
        }
        // Reached just before the 2001st character of a line would be written.
        if (run >= kMaxLineChars) {
            // Back to a blank among the last characters written, when there is one.
            const qsizetype back = std::min<qsizetype>(200, run - 1);
            qsizetype at = -1;
            for (qsizetype b = 0; b < back; ++b) {
                if (out[out.size() - 1 - b].isSpace()) {
                    at = out.size() - b;
                    break;
                }
            }
            if (at > 0) {
                // The break goes right after the blank, and the characters after it start the new
                // line. For example, a blank 5th from the end moves the 4 characters after it, so
                // run becomes 4.
                out.insert(at, u'\n');
                run = out.size() - at - 1;
            } else {
                // Never between the halves of a surrogate pair.
                if (c.isLowSurrogate() && !out.isEmpty()) {
                    const QChar high = out.back();
                    out.chop(1);
                    out += u'\n';
                    out += high;
                    run = 1;
                } else {
                    out += u'\n';
                    run = 0;
                }
            }
        }
        out += c;
        ++run;
        ++i;
    }
    return out;
}

QString CutLongLine(const QString &Text, int Max)
{
    // Text of Max characters or fewer comes back unchanged; for example, Max 5 and "abcdefg" give
    // "abcde…".
    if (Text.size() <= Max)
        return Text;
    int at = Max;
    // When the cut would split a surrogate pair it moves one place earlier, so the result can be
    // Max - 1 characters plus the ellipsis.
    if (Text[at].isLowSurrogate())
        --at;
    return Text.left(at) + QChar(0x2026);
}
