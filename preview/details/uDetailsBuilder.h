#pragma once
// The rows of the properties dialog's details list for a found file's content: the preview's
// readers gather raw facts (a picture's size, a document's summary, a PDF's information
// lines, an HTML page's meta tags, a text's lines) and these builders turn them into group
// headings and caption-value rows with the captions of the language section
// [s_PreviewDetails].
//
// Pure: no widgets, no state between calls, safe on any thread once the language is loaded.
#include "_shared_units/units/uDates.h"
#include "engine/e_uDetails.h"

#include <QString>
#include <QStringList>

#include <optional>

// A word-processor document's summary information; text members empty and dates 0 where the
// document holds none.
struct TDocumentSummary {
    QString Title;
    QString Author;
    QString AppName;
    QString Template;
    QString Company;
    QString Manager;
    QString LastAuthor;
    int PageCount = 0;
    TDateTime Created = 0;
    TDateTime LastSaved = 0;
    TDateTime LastPrinted = 0;
};

class TPreviewDetails {
public:
    TDetails GetImageDetails(int iWidth, int iHeight) const;
    // Summary absent when the document has none; Strings the document's text lines.
    TDetails GetDocumentDetails(const std::optional<TDocumentSummary> &anInfo, const QStringList &Strings,
                                const QString &AppName) const;
    TDetails GetSpreadsheetDetails(const QString &AppName, int SheetCount, const QString &SheetName, int RowCount,
                                   int ColCount) const;
    // The PDF's document information as lines "key=value".
    TDetails GetPDFDetails(const QStringList &Strings) const;
    TDetails GetHTMLDetails(const QString &Title, const QString &Source) const;
    TDetails GetTextDetails(const QString &FileName, const QString &Text) const;
};

extern const TPreviewDetails PreviewDetails;

// The value of a meta tag of an HTML text: for "charset" the character set named by any tag
// (<meta charset=...> or a content type's "charset="), for any other name the content of the
// tag with that name. Names compare without regard to case; a quoted content ends at its
// closing quote (none: no value), an unquoted one at a blank or the tag's end. Empty and
// false when no tag gives a value.
bool GetHTMLMetaValue(const QString &Html, const QString &Name, QString &Value);

// A PDF date "D:YYYYMMDDHHmmSS..." (what follows the seconds, such as a time zone, is
// ignored); 0 when the value is no valid date of that form.
TDateTime PDFDateToDateTime(const QString &Value);
