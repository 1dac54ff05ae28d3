// Windows Write documents: a 128-byte header whose fcMac (offset 14) is one past the last
// byte of text; the text runs from 0x80 to fcMac in Windows-1252, paragraphs ended by CR LF.
// Pictures and objects are paragraphs of their own that carry no text worth showing.
#include "preview/decode/documents/Cp1252.h"
#include "preview/decode/documents/DocumentText.h"

namespace plendor::decode::docs {

DocumentText ReadWrite(std::span<const std::uint8_t> bytes)
{
    DocumentText out;
    if (bytes.size() < 0x80) {
        out.Message = "the file is shorter than a Write header";
        return out;
    }
    const std::uint32_t fcMac = std::uint32_t(bytes[14]) | std::uint32_t(bytes[15]) << 8 |
                                std::uint32_t(bytes[16]) << 16 | std::uint32_t(bytes[17]) << 24;
    if (fcMac < 0x80) {
        out.Message = "the text end lies inside the header";
        return out;
    }
    // A file cut short keeps the text that is there.
    const std::size_t end = std::min<std::size_t>(fcMac, bytes.size());
    LineCollector lines;
    for (std::size_t i = 0x80; i < end && !lines.Full(); ++i) {
        const std::uint8_t b = bytes[i];
        if (b == '\n' || b == 0x0C)
            lines.Break();
        else if (b == '\t')
            lines.AddChar(QLatin1Char('\t'));
        else if (b >= 0x20)
            lines.AddChar(Cp1252(b));
    }
    out.Lines = lines.Take();
    out.Status = DocStatus::Ok;
    return out;
}

}  // namespace plendor::decode::docs
