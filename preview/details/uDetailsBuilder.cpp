/*
 * Builds the caption and value rows of the details list for pictures, word-processor documents,
 * spreadsheets, PDFs, HTML pages and plain texts. Each TPreviewDetails method fills a TRows, which
 * opens groups under headings and drops blank rows. Its Finish removes a heading left with no rows
 * beneath it. Captions come from the language section s_PreviewDetails through the enum's indexes.
 * The helpers split text into lines, fill one %d or %s placeholder, read meta tags from HTML and
 * turn a PDF date string into a TDateTime. Nothing is kept between calls.
 */
#include "preview/details/uDetailsBuilder.h"

#include "_shared_units/units/uNumbers.h"
#include "core/uLanguage.h"

#include <vector>

const TPreviewDetails PreviewDetails;

namespace {

// Caption texts of [s_PreviewDetails].
enum : int {
    // Each value is a position in s_PreviewDetails, so inserting or reordering texts there shifts
    // which caption each name fetches.
    dtGeneral = 0, dtContent = 1, dtDatesPeople = 2, dtPicture = 3, dtFileName = 4, dtTitle = 5,
    dtAuthor = 6, dtCompany = 7, dtManager = 8, dtApplication = 9, dtTemplate = 10, dtPages = 11,
    dtLines = 12, dtCharacters = 13, dtCreated = 14, dtSaved = 15, dtPrinted = 16, dtLastAuthor = 17,
    dtSheets = 18, dtSheetName = 19, dtRows = 20, dtColumns = 21, dtCharset = 22, dtDescription = 23,
    dtKeywords = 24, dtDimensions = 25, dtWidth = 26, dtHeight = 27, dtPixels = 28,
};

const QString kDateFormat = QStringLiteral("c");

class TRows {
public:
    // A heading right after a heading takes its place: a heading never stands without rows.
    void Group(const QString &caption)
    {
        // A blank slot is pushed only when the last row is not a heading, and then the last slot
        // is overwritten. So Group(a) followed by Group(b) leaves just b.
        if (rows.empty() || !rows.back().IsGroup)
            rows.push_back({});
        rows.back() = TDetail{true, caption, QString()};
    }
    void Group(int text) { Group(s_PreviewDetails[text]); }

    void Row(const QString &caption, const QString &value)
    {
        // A row is dropped only when its caption and value are both blank; a captioned row with an
        // empty value is kept.
        if ((caption + value).trimmed().isEmpty())
            return;
        rows.push_back(TDetail{false, caption, value});
    }
    void Row(int text, const QString &value) { Row(s_PreviewDetails[text], value); }

    TDetails Finish()
    {
        // Group never leaves two headings in a row, so removing one trailing heading is enough.
        if (!rows.empty() && rows.back().IsGroup)
            rows.pop_back();
        return std::move(rows);
    }

private:
    TDetails rows;
};

// Fills the first "%d" or "%s" of a language text.
QString FormatOne(const QString &text, const QString &arg)
{
    // A doubled "%%" is stepped over as a literal percent, and after the replacement every "%%"
    // becomes "%". For "%d%%" and "5" the result is "5%". A text with no %d or %s comes back
    // unchanged, its "%%" included.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        const QChar kind = text[i + 1];
        if (kind == u'%') {
            ++i;
            continue;
        }
        if (kind == u'd' || kind == u's')
            return QString(text).replace(i, 2, arg).replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return text;
}

// Lines as a text file holds them: CR LF, LF or CR end a line; a break at the end starts no
// further line.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one break: "a\r\nb\n" gives "a" and "b", "a\n\nb" gives "a", "" and "b",
        // and an empty text gives no lines at all.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

qint64 CountCharacters(const QStringList &lines)
{
    qint64 count = 0;
    // Sizes are QString lengths in UTF-16 units, and the line breaks removed by SplitLines are not
    // counted.
    for (const QString &line : lines)
        count += line.size();
    return count;
}

// Lower case character by character, so that positions found in it hold in the original.
QString LowerSameLength(const QString &text)
{
    // Callers search this copy and cut the original at the same indexes, which holds only while
    // every character keeps its length.
    QString lower(text);
    for (QChar &c : lower)
        c = c.toLower();
    return lower;
}

bool IsQuote(QChar c) { return c == u'"' || c == u'\''; }

// The content value of one tag (lower-cased alongside) whose name is name.
bool NamedMetaValue(const QString &tag, const QString &lower, const QString &name, QString &value)
{
    const QString nameKey = QStringLiteral("name=");
    qsizetype at = lower.indexOf(nameKey);
    // Only the first "name=" of the tag is examined, and at least two characters must follow it.
    if (at < 0 || lower.size() - (at + nameKey.size()) <= 1)
        return false;
    at += nameKey.size();
    QChar quote;
    if (IsQuote(lower[at]))
        quote = lower[at++];
    // The name is compared in the lowered copy, so name="Author" matches "author". The value below
    // is cut from the original tag and keeps its case.
    if (lower.mid(at, name.size()) != name)
        return false;
    // The name must end there: "author" is not the tag of "authorship".
    const qsizetype after = at + name.size();
    if (after < lower.size()) {
        const QChar c = lower[after];
        // A quoted name must end at the same quote mark; an unquoted one must end at a blank, '>'
        // or '/'.
        if (quote.isNull() ? !(c.isSpace() || c == u'>' || c == u'/') : c != quote)
            return false;
    }
    const QString contentKey = QStringLiteral("content=");
    // content= is found anywhere in the tag, before or after name=. For <meta name="x"
    // content="abc"> the value is abc.
    qsizetype content = lower.indexOf(contentKey);
    if (content < 0)
        return false;
    content += contentKey.size();
    if (content >= tag.size() - 1)
        return false;
    if (IsQuote(tag[content])) {
        const QChar mark = tag[content];
        const qsizetype end = tag.indexOf(mark, content + 1);
        if (end < 0)
            return false;
        value = tag.mid(content + 1, end - content - 1);
        return true;
    }
    // Unquoted, as HTML allows: up to a blank or the end of the tag.
    qsizetype end = content;
    while (end < tag.size() && !tag[end].isSpace() && tag[end] != u'>')
        ++end;
    value = tag.mid(content, end - content);
    return true;
}

bool CharsetMetaValue(const QString &tag, const QString &lower, QString &value)
{
    const QString key = QStringLiteral("charset=");
    qsizetype at = lower.indexOf(key);
    // charset= may stand alone, as in <meta charset="utf-8">, or sit inside a content type, as in
    // content="text/html; charset=utf-8". Either gives utf-8.
    if (at < 0 || lower.size() - (at + key.size()) <= 1)
        return false;
    at += key.size();
    if (IsQuote(tag[at]))
        ++at;
    qsizetype end = at;
    // The stop at a quote keeps the closing quote of a content attribute out of the name.
    while (end < tag.size() && tag[end] != u' ' && !IsQuote(tag[end]) && tag[end] != u'/' && tag[end] != u'>' &&
           tag[end] != u'\r' && tag[end] != u'\n')
        ++end;
    value = tag.mid(at, end - at).trimmed();
    // An empty name counts as not found, so the search moves on to the next meta tag.
    return !value.isEmpty();
}

}  // namespace

bool GetHTMLMetaValue(const QString &Html, const QString &Name, QString &Value)
{
    // Value is cleared first so that a miss leaves it empty; GetHTMLDetails reuses one variable
    // across lookups and depends on this.
    Value.clear();
    const QString lower = LowerSameLength(Html);
    const QString name = Name.toLower();
    const bool charset = name == QStringLiteral("charset");
    qsizetype from = 0;
    while (from < lower.size()) {
        const qsizetype start = lower.indexOf(QStringLiteral("<meta"), from);
        if (start < 0)
            return false;
        // A tag ends at the first '>' after "<meta". When there is none, no later tag can close
        // either, so the search ends.
        const qsizetype close = lower.indexOf(u'>', start);
        if (close < 0)
            return false;
        const QString tag = Html.mid(start, close - start + 1);
        const QString tagLower = lower.mid(start, close - start + 1);
        QString value;
        const bool found = charset ? CharsetMetaValue(tag, tagLower, value) : NamedMetaValue(tag, tagLower, name, value);
        // The first tag that yields a value wins.
        if (found) {
            Value = value;
            return true;
        }
        from = close + 1;
    }
    return false;
}

TDateTime PDFDateToDateTime(const QString &Value)
{
    // The shortest accepted form is "D:" plus fourteen digits: the year at positions 2 to 5, then
    // month, day, hour, minute and second of two digits each.
    if (Value.size() < 16 || Value.left(2).compare(QStringLiteral("D:"), Qt::CaseInsensitive) != 0)
        return 0;
    int parts[6];
    const int starts[6] = {2, 6, 8, 10, 12, 14};
    const int lengths[6] = {4, 2, 2, 2, 2, 2};
    for (int k = 0; k < 6; ++k) {
        int v = 0;
        for (int i = 0; i < lengths[k]; ++i) {
            const QChar c = Value[starts[k] + i];
            if (c < u'0' || c > u'9')
                return 0;
            v = v * 10 + (c.unicode() - '0');
        }
        parts[k] = v;
    }
    // Hour, minute and second are bounded here; month and day go to EncodeDateTime as read.
    if (parts[3] > 23 || parts[4] > 59 || parts[5] > 59)
        return 0;
    return EncodeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

TDetails TPreviewDetails::GetImageDetails(int iWidth, int iHeight) const
{
    TRows rows;
    rows.Group(dtPicture);
    // A width of 640 and a height of 480 give "640 x 480". The width and height rows fill the
    // pixel text's placeholder with each number alone.
    rows.Row(dtDimensions, QStringLiteral("%1 x %2").arg(iWidth).arg(iHeight));
    rows.Row(dtWidth, FormatOne(s_PreviewDetails[dtPixels], QString::number(iWidth)));
    rows.Row(dtHeight, FormatOne(s_PreviewDetails[dtPixels], QString::number(iHeight)));
    return rows.Finish();
}

TDetails TPreviewDetails::GetDocumentDetails(const std::optional<TDocumentSummary> &anInfo, const QStringList &Strings,
                                             const QString &AppName) const
{
    TRows rows;
    rows.Group(dtGeneral);
    rows.Row(dtTitle, anInfo ? anInfo->Title : QString());
    if (anInfo && !anInfo->Author.isEmpty())
        rows.Row(dtAuthor, anInfo->Author);
    // An application name passed in takes precedence over the one in the summary.
    rows.Row(dtApplication, !AppName.isEmpty() ? AppName : anInfo ? anInfo->AppName : QString());
    if (anInfo && !anInfo->Template.isEmpty())
        rows.Row(dtTemplate, anInfo->Template);

    rows.Group(dtContent);
    rows.Row(dtCharacters, FormatNumber(CountCharacters(Strings)));
    if (anInfo && anInfo->PageCount != 0)
        rows.Row(dtPages, FormatNumber(anInfo->PageCount));

    rows.Group(dtDatesPeople);
    // Without a summary this heading stays last, and Finish removes it.
    if (anInfo) {
        if (!anInfo->Company.isEmpty())
            rows.Row(dtCompany, anInfo->Company);
        if (!anInfo->Manager.isEmpty())
            rows.Row(dtManager, anInfo->Manager);
        bool dated = false;
        if (anInfo->Created != 0) {
            rows.Row(dtCreated, FormatFileDateTime(kDateFormat, anInfo->Created));
            dated = true;
        }
        if (anInfo->LastSaved != 0) {
            rows.Row(dtSaved, FormatFileDateTime(kDateFormat, anInfo->LastSaved));
            dated = true;
        }
        // The printed row is offered whenever a creation or save date exists, whatever LastPrinted
        // holds.
        if (dated)
            rows.Row(dtPrinted, FormatFileDateTime(kDateFormat, anInfo->LastPrinted));
        if (!anInfo->LastAuthor.isEmpty())
            rows.Row(dtLastAuthor, anInfo->LastAuthor);
    }
    return rows.Finish();
}

TDetails TPreviewDetails::GetSpreadsheetDetails(const QString &AppName, int SheetCount, const QString &SheetName,
                                                int RowCount, int ColCount) const
{
    TRows rows;
    rows.Group(dtGeneral);
    rows.Row(dtApplication, AppName);
    rows.Row(dtSheets, FormatNumber(SheetCount));
    rows.Group(dtContent);
    rows.Row(dtSheetName, SheetName);
    rows.Row(dtRows, FormatNumber(RowCount));
    rows.Row(dtColumns, FormatNumber(ColCount));
    return rows.Finish();
}

TDetails TPreviewDetails::GetPDFDetails(const QStringList &Strings) const
{
    // No information lines give no rows at all, not even the heading.
    if (Strings.isEmpty())
        return {};
    TRows rows;
    rows.Group(dtGeneral);
    std::vector<std::pair<QString, QString>> dates;
    for (const QString &raw : Strings) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Each line splits at its first '=', so later '=' signs stay in the value. A line without
        // one becomes a caption with an empty value.
        const QString caption = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        const TDateTime date = PDFDateToDateTime(value);
        // Lines whose value is a PDF date are held back and shown, formatted, under a second
        // heading after all other lines, in their original order.
        if (date != 0)
            dates.emplace_back(caption, FormatFileDateTime(kDateFormat, date));
        else
            rows.Row(caption, value);
    }
    if (!dates.empty()) {
        rows.Group(dtDatesPeople);
        for (const auto &[caption, value] : dates)
            rows.Row(caption, value);
    }
    return rows.Finish();
}

TDetails TPreviewDetails::GetHTMLDetails(const QString &Title, const QString &Source) const
{
    TRows rows;
    rows.Group(dtGeneral);
    rows.Row(dtTitle, Title);

    QString head = Source;
    const QString lower = LowerSameLength(Source);
    const qsizetype open = lower.indexOf(QStringLiteral("<head"));
    const qsizetype close = lower.indexOf(QStringLiteral("</head"));
    // The offset 6 steps over "<head>". The search is narrowed to the head only when both markers
    // exist in order; otherwise the whole source is searched.
    if (open >= 0 && close >= 0 && open < close)
        head = Source.mid(open + 6, close - (open + 6)).trimmed();

    QString value;
    // Each lookup clears value first, so a missing tag yields an empty value rather than the
    // previous tag's.
    GetHTMLMetaValue(head, QStringLiteral("author"), value);
    rows.Row(dtAuthor, value);
    GetHTMLMetaValue(head, QStringLiteral("charset"), value);
    rows.Row(dtCharset, value);

    rows.Group(dtContent);
    GetHTMLMetaValue(head, QStringLiteral("description"), value);
    rows.Row(dtDescription, value);
    GetHTMLMetaValue(head, QStringLiteral("keywords"), value);
    rows.Row(dtKeywords, value);
    return rows.Finish();
}

TDetails TPreviewDetails::GetTextDetails(const QString &FileName, const QString &Text) const
{
    // The name without its extension; a name that is all extension (".profile") stays whole.
    QString name = FileName;
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a/.profile" has slash 1 and dot 2, so it stays whole, while "a/b.txt" becomes "a/b". Any
    // folder part is kept.
    if (dot > slash + 1)
        name.truncate(dot);

    const QStringList lines = SplitLines(Text);
    TRows rows;
    rows.Group(dtGeneral);
    rows.Row(dtFileName, name);
    rows.Group(dtContent);
    rows.Row(dtCharacters, FormatNumber(CountCharacters(lines)));
    rows.Row(dtLines, FormatNumber(lines.size()));
    return rows.Finish();
}
