// Office Open XML word-processing documents: the zip's word/document.xml gives the text
// (runs w:t, tabs w:tab, breaks w:br and w:cr, a line per paragraph w:p); docProps/core.xml
// and docProps/app.xml give the summary.
#include "preview/decode/archive/ArchiveReader.h"
#include "preview/decode/documents/DocumentText.h"
#include "preview/decode/documents/OfficeProperties.h"
#include "preview/decode/documents/SafeXml.h"

namespace plendor::decode::docs {

// A missing word/document.xml leaves the default Damaged status with a message.
DocumentText ReadDocx(std::span<const std::uint8_t> bytes)
{
    DocumentText out;
    const std::unique_ptr<ArchiveReader> zip = ArchiveReader::FromMemory(bytes);
    std::string part;
    if (zip->Read("word/document.xml", part, MaxPartBytes) != ArchiveStatus::Ok) {
        out.Message = "the document has no readable word/document.xml";
        return out;
    }
    LineCollector lines;
    SafeXml xml(part);
    int inText = 0;  // inside w:t
    for (auto t = xml.Next(); t != QXmlStreamReader::NoToken && !lines.Full(); t = xml.Next()) {
        QXmlStreamReader &r = xml.Reader();
        if (t == QXmlStreamReader::StartElement) {
            const QStringView name = r.name();
            // Names are compared by local name only, so any element called t, tab, br or cr
            // counts, whatever its namespace.
            if (name == u"t")
                ++inText;
            else if (name == u"tab")
                lines.AddChar(QLatin1Char('\t'));
            else if (name == u"br" || name == u"cr")
                lines.Break();
        } else if (t == QXmlStreamReader::EndElement) {
            const QStringView name = r.name();
            if (name == u"t" && inText > 0)
                --inText;
            else if (name == u"p")
                lines.Break();
        } else if (t == QXmlStreamReader::Characters && inText > 0) {
            // Only text inside a t element is kept; whitespace between elements is not.
            lines.Add(r.text());
        }
    }
    // A parse error fails the document unless the text cap was already reached.
    if (!xml.Ok() && !lines.Full()) {
        out.Message = "word/document.xml: " + xml.Error().toStdString();
        return out;
    }
    out.Lines = lines.Take();
    out.Status = DocStatus::Ok;
    // HasSummary is false when neither properties part could be read.
    out.HasSummary = ReadOfficeProperties(*zip, out.Summary);
    return out;
}

}  // namespace plendor::decode::docs
