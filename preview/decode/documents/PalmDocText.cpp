// The database header (78 bytes) names type and creator at 60 and 64 and the number of records
// at 76; a record list of 8-byte entries (offset, attributes, id) follows. Record 0 is the
// document's header: compression (1 none, 2 PalmDoc), text length, record count and size.
// Records 1 .. count hold the text in Windows-1252. All numbers are big-endian.
#include "preview/decode/documents/PalmDocText.h"

#include "preview/decode/documents/Cp1252.h"
#include "preview/decode/documents/DocumentText.h"

#include <cstring>

namespace plendor::decode::docs {

namespace {

std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t Be16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] << 8 | b[at + 1]);
}

// A record never decompresses to more than this; real ones hold 4 KiB.
constexpr std::size_t kRecordCap = 64 * 1024;

}  // namespace

bool PalmDocDecompress(std::span<const std::uint8_t> in, std::vector<std::uint8_t> &out, std::size_t cap)
{
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < in.size() && out.size() - start < cap;) {
        const std::uint8_t c = in[i++];
        if (c >= 1 && c <= 8) {
            for (int k = 0; k < c && i < in.size(); ++k)
                out.push_back(in[i++]);
        } else if (c < 0x80) {
            out.push_back(c);
        } else if (c >= 0xC0) {
            out.push_back(' ');
            out.push_back(std::uint8_t(c ^ 0x80));
        } else {
            if (i >= in.size())
                return true;  // a pair cut at the record's end
            const unsigned pair = unsigned(c) << 8 | in[i++];
            const std::size_t distance = (pair >> 3) & 0x7FF;
            const std::size_t length = (pair & 7) + 3;
            if (distance == 0 || distance > out.size() - start)
                return false;
            // Byte by byte: a reference may overlap what it writes.
            for (std::size_t k = 0; k < length; ++k)
                out.push_back(out[out.size() - distance]);
        }
    }
    if (out.size() - start > cap)
        out.resize(start + cap);
    return true;
}

DocumentText ReadPalmDoc(std::span<const std::uint8_t> bytes)
{
    DocumentText out;
    if (bytes.size() < 78 || std::memcmp(bytes.data() + 60, "TEXtREAd", 8) != 0) {
        out.Status = DocStatus::WrongSignature;
        out.Message = "no Palm document (type TEXt, creator REAd)";
        return out;
    }
    const std::size_t records = Be16(bytes, 76);
    if (records < 2 || 78 + records * 8 > bytes.size()) {
        out.Message = "the record list does not fit the file";
        return out;
    }
    auto recordSpan = [&](std::size_t n, std::span<const std::uint8_t> &span) {
        const std::size_t from = Be32(bytes, 78 + n * 8);
        const std::size_t to = n + 1 < records ? Be32(bytes, 78 + (n + 1) * 8) : bytes.size();
        if (from > to || to > bytes.size())
            return false;
        span = bytes.subspan(from, to - from);
        return true;
    };
    std::span<const std::uint8_t> header;
    if (!recordSpan(0, header) || header.size() < 16) {
        out.Message = "the document header is damaged";
        return out;
    }
    const std::uint16_t compression = Be16(header, 0);
    const std::size_t textRecords = Be16(header, 8);
    if (compression != 1 && compression != 2) {
        out.Message = "unknown compression " + std::to_string(compression);
        return out;
    }
    std::vector<std::uint8_t> text;
    const std::size_t total = std::size_t(MaxTextChars);
    for (std::size_t n = 1; n <= textRecords && n < records && text.size() < total; ++n) {
        std::span<const std::uint8_t> record;
        if (!recordSpan(n, record))
            break;
        if (compression == 1) {
            text.insert(text.end(), record.begin(), record.begin() + std::min(record.size(), kRecordCap));
        } else if (!PalmDocDecompress(record, text, kRecordCap)) {
            break;  // a damaged record ends the text; what came before stays
        }
    }
    LineCollector lines;
    for (std::uint8_t b : text) {
        if (b == '\n')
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
