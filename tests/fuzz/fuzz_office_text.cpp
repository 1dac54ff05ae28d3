// links: plendor_decode_formats
// Arbitrary bytes as the main part of a docx (word/document.xml) and of an OpenDocument file
// (content.xml, with the same bytes as meta.xml), packed into a zip: the XML readers must end
// on every input, refuse DTDs, and give no more text than the part's bytes.
#include "preview/decode/documents/DocumentText.h"
#include "tests/preview/documents/OfficeZip.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string part(reinterpret_cast<const char *>(data), size);
    for (const auto &[key, name] : {std::pair{"docx", "word/document.xml"}, std::pair{"odt", "content.xml"}}) {
        const auto zip = docstest::MakeZip({{name, part}, {"meta.xml", part}, {"docProps/core.xml", part}});
        const auto t = plendor::decode::docs::ReadDocument(zip, QString::fromLatin1(key));
        qsizetype chars = 0;
        for (const QString &l : t.Lines)
            chars += l.size();
        // Runs of spaces (text:s) are the one way to grow: at most 1,024 per 10 bytes.
        if (std::size_t(chars) > size * 103)
            std::abort();
    }
    // The whole input as a container.
    (void)plendor::decode::docs::ReadDocument({data, size}, QStringLiteral("docx"));
    return 0;
}
