// Windows Write documents: a 128-byte header whose fcMac (offset 14) is one past the last
// byte of text; the text runs from 0x80 to fcMac in Windows-1252, paragraphs ended by CR LF.
// Pictures and objects are paragraphs of their own whose bytes sit in the text: the
// paragraph pages (128 bytes each, from page pnPara at offset 18 up to pnFntb at offset 20)
// mark them with fGraphics (bit 4 of the paragraph properties' byte 16), and their bytes are
// left out.
#include "preview/decode/documents/Cp1252.h"
#include "preview/decode/documents/DocumentText.h"

#include <algorithm>

namespace plendor::decode::docs {

namespace {

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t(Le16(b, at)) | std::uint32_t(Le16(b, at + 2)) << 16;
}

// The byte ranges of picture and object paragraphs, from the paragraph pages. Damaged pages
// are passed over: at worst a picture's bytes show as characters.
std::vector<std::pair<std::uint32_t, std::uint32_t>> GraphicsRanges(std::span<const std::uint8_t> bytes)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const std::size_t first = Le16(bytes, 18), last = Le16(bytes, 20);
    for (std::size_t page = first; page < last && (page + 1) * 128 <= bytes.size(); ++page) {
        const std::span<const std::uint8_t> p = bytes.subspan(page * 128, 128);
        std::uint32_t start = Le32(p, 0);
        const std::size_t count = std::min<std::size_t>(p[127], (127 - 4) / 6);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t lim = Le32(p, 4 + i * 6);
            const std::uint16_t prop = Le16(p, 4 + i * 6 + 4);
            // The properties lie at prop + 4 in the page: a length, then that many bytes.
            if (prop != 0xFFFF && 4 + std::size_t(prop) < 127) {
                const std::size_t at = 4 + std::size_t(prop);
                const std::size_t cch = p[at];
                if (cch > 16 && at + 1 + 16 < 127 && (p[at + 1 + 16] & 0x10) && lim > start)
                    out.emplace_back(start, lim);
            }
            start = lim;
        }
    }
    return out;
}

}  // namespace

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
    auto graphics = GraphicsRanges(bytes);
    std::sort(graphics.begin(), graphics.end());
    std::size_t next = 0;  // the first picture range not yet behind the walk
    LineCollector lines;
    for (std::size_t i = 0x80; i < end && !lines.Full(); ++i) {
        while (next < graphics.size() && graphics[next].second <= i)
            ++next;
        if (next < graphics.size() && graphics[next].first <= i) {
            i = graphics[next].second - 1;
            continue;
        }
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
