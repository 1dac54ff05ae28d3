// WordPerfect documents through libwpd, its text generator writing plain text; the
// encryption it recognises in the header gives the password notice.
#include "preview/decode/documents/DocumentText.h"

#include <libwpd/libwpd.h>
#include <librevenge-generators/librevenge-generators.h>
#include <librevenge-stream/librevenge-stream.h>

namespace plendor::decode::docs {

DocumentText ReadWordPerfect(std::span<const std::uint8_t> bytes)
{
    DocumentText out;
    // The size is clamped to 0x7FFFFFFF so the cast to unsigned cannot wrap on a larger span.
    librevenge::RVNGStringStream input(bytes.data(), unsigned(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF)));
    const libwpd::WPDConfidence confidence = libwpd::WPDocument::isFileFormatSupported(&input);
    // An encrypted document ends here with the Encrypted status and no message; no password is
    // tried.
    if (confidence == libwpd::WPD_CONFIDENCE_SUPPORTED_ENCRYPTION) {
        out.Status = DocStatus::Encrypted;
        return out;
    }
    if (confidence != libwpd::WPD_CONFIDENCE_EXCELLENT) {
        out.Message = "libwpd does not take the file for a WordPerfect document";
        return out;
    }
    librevenge::RVNGString text;
    librevenge::RVNGTextTextGenerator generator(text, false);
    // The format check read from the stream, so it is rewound to the start before parsing.
    input.seek(0, librevenge::RVNG_SEEK_SET);
    // No password is passed, since encrypted files returned above.
    const libwpd::WPDResult result = libwpd::WPDocument::parse(&input, &generator, nullptr);
    if (result != libwpd::WPD_OK) {
        out.Message = "libwpd could not read the document";
        return out;
    }
    // The generator's UTF-8 text is cut to MaxTextChars characters before it is split at line
    // feeds.
    const QString all = QString::fromUtf8(text.cstr(), qsizetype(text.size())).left(MaxTextChars);
    out.Lines = all.split(QLatin1Char('\n'));
    out.Status = DocStatus::Ok;
    return out;
}

}  // namespace plendor::decode::docs
