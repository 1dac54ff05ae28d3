/*
 * Fills the summary from docProps/core.xml and docProps/app.xml, each read up to 16 MiB by
 * ReadSimple with a table that maps an element's local name to a summary key. Only direct children
 * of each part's root are taken, and the result is true when at least one part could be read.
 */
#include "preview/decode/documents/OfficeProperties.h"

#include "preview/decode/documents/DocumentText.h"
#include "preview/decode/documents/SafeXml.h"

namespace plendor::decode::docs {

namespace {

// Simple properties: the text of each element named in the table, by its local name.
bool ReadSimple(ArchiveReader &zip, const char *partName,
                std::initializer_list<std::pair<const char16_t *, const char *>> table,
                std::map<std::string, QString> &out)
{
    std::string part;
    if (zip.Read(partName, part, 16u << 20) != ArchiveStatus::Ok)
        return false;
    SafeXml xml(part);
    // Example: for a root holding Pages with 3, the root's start makes depth 1, Pages makes it 2
    // and is read, then depth drops back to 1 and the root's end takes it to 0.
    int depth = 0;
    for (auto t = xml.Next(); t != QXmlStreamReader::NoToken; t = xml.Next()) {
        QXmlStreamReader &r = xml.Reader();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            // Properties are children of the root; nested ones (HeadingPairs) are not ours.
            if (depth != 2)
                continue;
            for (const auto &[local, key] : table) {
                if (r.name() == QStringView(local)) {
                    const QString value = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                    // readElementText has already consumed the end tag, so its EndElement never
                    // arrives and depth is lowered here instead.
                    --depth;
                    if (!value.isEmpty())
                        out[key] = value;
                    break;
                }
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // True once the part was read, even if it held no match or its XML broke off.
    return true;
}

}  // namespace

bool ReadOfficeProperties(ArchiveReader &zip, std::map<std::string, QString> &out)
{
    const bool core = ReadSimple(zip, "docProps/core.xml",
                                 {{u"title", field::Title},
                                  {u"creator", field::Author},
                                  {u"lastModifiedBy", field::LastAuthor},
                                  {u"created", field::Created},
                                  {u"modified", field::LastSaved},
                                  {u"lastPrinted", field::LastPrinted}},
                                 out);
    const bool app = ReadSimple(zip, "docProps/app.xml",
                                {{u"Application", field::AppName},
                                 {u"Template", field::Template},
                                 {u"Pages", field::Pages},
                                 {u"Company", field::Company},
                                 {u"Manager", field::Manager}},
                                out);
    // Both parts are read, whatever the first returned.
    return core || app;
}

}  // namespace plendor::decode::docs
