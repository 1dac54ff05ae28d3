// OpenDocument text, spreadsheets and presentations: content.xml gives the text, a line per
// paragraph or heading (text:p, text:h) wherever it stands (table cells, frames, slides),
// with tabs, line breaks and runs of spaces (text:s); meta.xml gives the summary.
#include "preview/decode/archive/ArchiveReader.h"
#include "preview/decode/documents/DocumentText.h"
#include "preview/decode/documents/SafeXml.h"

namespace plendor::decode::docs {

namespace {

// Elements are matched by these namespace URIs, not by prefix, so a file that binds text or office
// to another prefix still reads.
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

// Fields come from meta.xml, read only up to 16 MiB; names match by local name in any namespace,
// and a later element of the same name overwrites an earlier one. Without a readable meta.xml,
// HasSummary stays false.
void ReadMeta(ArchiveReader &zip, DocumentText &out)
{
    std::string part;
    if (zip.Read("meta.xml", part, 16u << 20) != ArchiveStatus::Ok)
        return;
    SafeXml xml(part);
    for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
        if (t != QXmlStreamReader::StartElement)
            continue;
        QXmlStreamReader &r = xml.Reader();
        const QStringView name = r.name();
        const char *key = nullptr;
        if (name == u"title")
            key = field::Title;
        else if (name == u"initial-creator")
            key = field::Author;
        else if (name == u"creator")
            key = field::LastAuthor;
        else if (name == u"generator")
            key = field::AppName;
        else if (name == u"creation-date")
            key = field::Created;
        else if (name == u"date")
            key = field::LastSaved;
        else if (name == u"print-date")
            key = field::LastPrinted;
        // These two carry their values in attributes, looked up by qualified name; the template
        // takes its title, else its link.
        if (name == u"document-statistic") {
            const QStringView pages = r.attributes().value(QStringLiteral("meta:page-count"));
            if (!pages.isEmpty())
                out.Summary[field::Pages] = pages.toString();
        } else if (name == u"template") {
            const QStringView title = r.attributes().value(QStringLiteral("xlink:title"));
            const QStringView href = r.attributes().value(QStringLiteral("xlink:href"));
            out.Summary[field::Template] = (title.isEmpty() ? href : title).toString();
        }
        if (key) {
            // readElementText consumes the element through its end tag, so the loop never sees its
            // children or its end.
            const QString value = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            if (!value.isEmpty())
                out.Summary[key] = value;
        }
    }
    // Set even when no field was found or the XML broke off.
    out.HasSummary = true;
}

}  // namespace

DocumentText ReadOpenDocument(std::span<const std::uint8_t> bytes)
{
    DocumentText out;
    const std::unique_ptr<ArchiveReader> zip = ArchiveReader::FromMemory(bytes);
    std::string part;
    // out keeps its default status, Damaged.
    if (zip->Read("content.xml", part, MaxPartBytes) != ArchiveStatus::Ok) {
        out.Message = "the document has no readable content.xml";
        return out;
    }
    LineCollector lines;
    SafeXml xml(part);
    int inParagraph = 0;  // text:p and text:h nest in notes and frames
    int inBody = 0;       // only office:body holds the text; styles and scripts do not
    // Parsing stops as soon as the collector is full.
    for (auto t = xml.Next(); t != QXmlStreamReader::NoToken && !lines.Full(); t = xml.Next()) {
        QXmlStreamReader &r = xml.Reader();
        if (t == QXmlStreamReader::StartElement) {
            const QStringView name = r.name();
            if (r.namespaceUri() == kOfficeNs && name == u"body") {
                ++inBody;
            } else if (inBody && r.namespaceUri() == kTextNs) {
                if (name == u"p" || name == u"h") {
                    // A paragraph inside a paragraph (a frame's caption) starts its own line.
                    if (inParagraph)
                        lines.Break();
                    ++inParagraph;
                } else if (name == u"tab") {
                    lines.AddChar(QLatin1Char('\t'));
                } else if (name == u"line-break") {
                    lines.Break();
                } else if (name == u"s") {
                    bool ok = false;
                    // The count comes from text:c; a missing or non-numeric value, or one below
                    // one, means one space, and the count is capped at 1024, so c="5" adds five
                    // spaces and c="100000" adds 1024.
                    int count = r.attributes().value(kTextNs, QStringLiteral("c")).toInt(&ok);
                    if (!ok || count < 1)
                        count = 1;
                    lines.Add(QString(qMin(count, 1024), QLatin1Char(' ')));
                }
            }
        } else if (t == QXmlStreamReader::EndElement) {
            const QStringView name = r.name();
            // The counter checks keep a stray end tag from taking a counter below zero.
            if (r.namespaceUri() == kOfficeNs && name == u"body" && inBody) {
                --inBody;
            } else if (inBody && r.namespaceUri() == kTextNs && (name == u"p" || name == u"h") && inParagraph) {
                --inParagraph;
                lines.Break();
            }
        } else if (t == QXmlStreamReader::Characters && inParagraph) {
            // Text outside paragraphs, such as whitespace between elements, is dropped.
            lines.Add(r.text());
        }
    }
    // A parse error discards the document only while below the cap; once full, the gathered lines
    // are kept.
    if (!xml.Ok() && !lines.Full()) {
        out.Message = "content.xml: " + xml.Error().toStdString();
        return out;
    }
    out.Lines = lines.Take();
    out.Status = DocStatus::Ok;
    // The summary is read only after the text succeeded.
    ReadMeta(*zip, out);
    return out;
}

}  // namespace plendor::decode::docs
