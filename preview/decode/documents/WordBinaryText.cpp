// The FIB: wIdent 0xA5EC at 0, flags at 0x0A (fEncrypted 0x0100, fWhichTblStm 0x0200,
// fObfuscated 0x8000), ccpText at 0x4C in FibRgLw97, fcClx and lcbClx at 0x1A2 and 0x1A6 in
// FibRgFcLcb97. The Clx is a run of Prc blocks (0x01, size, grpprl) ended by the Pcdt (0x02,
// size, PlcPcd); the PlcPcd holds n + 1 character positions and n 8-byte piece descriptors
// whose fc (offset 2) has bit 30 set for an 8-bit piece at fc / 2 and clear for UTF-16 at fc.
#include "preview/decode/documents/WordBinaryText.h"

#include "preview/decode/cfb/CompoundFile.h"
#include "preview/decode/documents/Cp1252.h"
#include "preview/decode/documents/DocumentText.h"

namespace plendor::decode::docs {

namespace {

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// Word's control characters in the text stream turned into lines; field codes (between 0x13
// and 0x14) are left out, their results (0x14 to 0x15) kept.
class WordChars {
public:
    explicit WordChars(LineCollector &lines) : m_lines(lines) {}
    void Put(char16_t c)
    {
        switch (c) {
        case 0x13: ++m_fieldDepth; m_inCode = true; return;
        case 0x14: m_inCode = false; return;
        case 0x15: if (m_fieldDepth) --m_fieldDepth; m_inCode = false; return;
        default: break;
        }
        if (m_inCode)
            return;
        switch (c) {
        case 0x0D: case 0x0B: case 0x0C: m_lines.Break(); break;
        case 0x07: m_lines.AddChar(QLatin1Char('\t')); break;  // end of a table cell
        case 0x09: m_lines.AddChar(QLatin1Char('\t')); break;
        case 0x1E: m_lines.AddChar(QLatin1Char('-')); break;   // non-breaking hyphen
        case 0xA0: m_lines.AddChar(QLatin1Char(' ')); break;
        default:
            if (c >= 0x20)
                m_lines.AddChar(QChar(c));
        }
    }

private:
    LineCollector &m_lines;
    int m_fieldDepth = 0;
    bool m_inCode = false;
};

}  // namespace

bool ReadWordFib(std::span<const std::uint8_t> doc, WordFib &fib, std::string *error)
{
    if (doc.size() < 0x1AA || Le16(doc, 0) != 0xA5EC) {
        if (error)
            *error = "the WordDocument stream holds no Word 97 header";
        return false;
    }
    const std::uint16_t flags = Le16(doc, 0x0A);
    fib.Encrypted = (flags & 0x0100) || (flags & 0x8000);
    fib.Table1 = flags & 0x0200;
    fib.CcpText = Le32(doc, 0x4C);
    fib.FcClx = Le32(doc, 0x1A2);
    fib.LcbClx = Le32(doc, 0x1A6);
    return true;
}

bool ReadWordPieces(std::span<const std::uint8_t> doc, std::span<const std::uint8_t> table, const WordFib &fib,
                    QStringList &out, std::string *error)
{
    auto fail = [error](const char *what) {
        if (error)
            *error = what;
        return false;
    };
    if (std::uint64_t(fib.FcClx) + fib.LcbClx > table.size() || fib.LcbClx == 0)
        return fail("the piece table lies outside the table stream");
    std::span<const std::uint8_t> clx = table.subspan(fib.FcClx, fib.LcbClx);
    std::size_t at = 0;
    // Property modifiers come first; each is skipped by its size.
    while (at < clx.size() && clx[at] == 0x01) {
        if (at + 3 > clx.size())
            return fail("a property block of the piece table is cut");
        at += 3 + Le16(clx, at + 1);
    }
    if (at + 5 > clx.size() || clx[at] != 0x02)
        return fail("the piece table is missing");
    const std::uint32_t lcb = Le32(clx, at + 1);
    at += 5;
    if (lcb > clx.size() - at || lcb < 16 || (lcb - 4) % 12 != 0)
        return fail("the piece table's size is not valid");
    std::span<const std::uint8_t> plc = clx.subspan(at, lcb);
    const std::size_t pieces = (lcb - 4) / 12;
    LineCollector lines;
    WordChars chars(lines);
    std::uint32_t done = 0;  // character positions gathered so far
    for (std::size_t i = 0; i < pieces && done < fib.CcpText && !lines.Full(); ++i) {
        const std::uint32_t cpStart = Le32(plc, i * 4);
        const std::uint32_t cpEnd = Le32(plc, (i + 1) * 4);
        if (cpEnd <= cpStart || cpStart < done)
            continue;  // an empty or backward piece adds nothing
        const std::uint32_t count = std::min(cpEnd, fib.CcpText) - cpStart;
        const std::uint32_t fc = Le32(plc, (pieces + 1) * 4 + i * 8 + 2);
        const bool compressed = fc & 0x40000000u;
        const std::uint64_t offset = compressed ? (fc & ~0x40000000u) / 2 : fc;
        const std::uint64_t bytes = compressed ? count : std::uint64_t(count) * 2;
        if (offset + bytes > doc.size())
            return fail("a piece of text lies outside the document stream");
        for (std::uint32_t k = 0; k < count; ++k)
            chars.Put(compressed ? Cp1252(doc[offset + k]).unicode() : Le16(doc, offset + std::size_t(k) * 2));
        done = cpStart + count;
    }
    out = lines.Take();
    return true;
}

DocumentText ReadWordBinary(std::span<const std::uint8_t> bytes)
{
    DocumentText out;
    std::string error;
    const std::unique_ptr<CompoundFile> cf = CompoundFile::Open(bytes, &error);
    if (!cf) {
        out.Message = error;
        return out;
    }
    std::vector<std::uint8_t> doc;
    if (!cf->ReadStream("WordDocument", doc, MaxPartBytes)) {
        out.Message = "the compound file holds no WordDocument stream";
        return out;
    }
    WordFib fib;
    if (!ReadWordFib(doc, fib, &error)) {
        out.Message = error;
        return out;
    }
    if (fib.Encrypted) {
        out.Status = DocStatus::Encrypted;
        return out;
    }
    std::vector<std::uint8_t> table;
    if (!cf->ReadStream(fib.Table1 ? "1Table" : "0Table", table, MaxPartBytes)) {
        out.Message = "the table stream is missing";
        return out;
    }
    if (!ReadWordPieces(doc, table, fib, out.Lines, &error)) {
        out.Message = error;
        return out;
    }
    out.Status = DocStatus::Ok;
    const std::map<std::string, std::string> summary = cf->Summary();
    static const std::pair<const char *, const char *> names[] = {
        {"dc:title", field::Title},          {"dc:creator", field::Author},
        {"gsf:last-saved-by", field::LastAuthor},
        {"meta:generator", field::AppName},  {"meta:template", field::Template},
        {"dc:publisher", field::Company},    {"gsf:company", field::Company},
        {"gsf:manager", field::Manager},     {"gsf:page-count", field::Pages},
        {"meta:creation-date", field::Created}, {"dc:date", field::LastSaved},
        {"gsf:last-printed", field::LastPrinted}, {"meta:print-date", field::LastPrinted}};
    for (const auto &[gsfName, key] : names) {
        const auto it = summary.find(gsfName);
        if (it != summary.end() && !it->second.empty())
            out.Summary[key] = QString::fromStdString(it->second);
    }
    out.HasSummary = !summary.empty();
    return out;
}

}  // namespace plendor::decode::docs
