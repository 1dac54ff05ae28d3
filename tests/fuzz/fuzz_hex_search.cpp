// links: plendor_disktools
// Searches arbitrary bytes for arbitrary patterns, forward and backward, in blocks of 64 KiB
// over data tiled past several block edges, with reads that stop short or fail in places.
// Input: byte 0 the options (bit 0 backward, bit 1 case ignored, bit 2 whole words, bit 3 hex
// text, bits 4-7 the encoding), byte 1 the pattern's length, then the pattern, then the data.
// Every exact byte search is checked against a plain scan of the bytes that were delivered.
#include "disktools/uHexSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t kBlock = 64 * 1024;

// The offset that fails, a sector of it: none below 0.
std::int64_t Bad(std::int64_t Size, unsigned Seed)
{
    return Seed % 3 == 0 ? -1 : std::int64_t(Seed * 2654435761u % std::uint64_t(std::max<std::int64_t>(1, Size)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, size_t Size)
{
    if (Size < 3)
        return 0;
    const unsigned flags = Data[0];
    const size_t plen = std::min<size_t>(Data[1], Size - 2);
    const QByteArray pattern(reinterpret_cast<const char *>(Data + 2), int(plen));
    QByteArray tile(reinterpret_cast<const char *>(Data + 2 + plen), int(Size - 2 - plen));
    if (tile.isEmpty())
        tile = "x";
    // Tiled to cross block edges; the pattern planted across the edge of the search's second
    // block (blocks start at the search's start going forward, end there going backward).
    QByteArray data;
    while (data.size() < 3 * kBlock)
        data += tile;
    const bool backward = flags & 1;
    const std::int64_t start = backward ? data.size() - 1 - std::int64_t(Size % 97) : std::int64_t(Size % 97);
    const std::int64_t edge = backward ? start - kBlock + 1 : start + kBlock;
    const QByteArray planted = (flags & 8) ? QByteArray() : pattern;
    if (!planted.isEmpty() && planted.size() < kBlock)
        data.replace(int(edge - planted.size() / 2), planted.size(), planted);
    const std::int64_t bad = Bad(data.size(), flags * 131u + unsigned(plen));

    THexSearchSource s;
    s.Size = data.size();
    s.BytesPerSector = 512;
    s.SectorsCount = data.size() / 512;
    s.Read = [&data, bad](std::int64_t Offset, void *Buffer, std::int64_t N, std::int64_t &Got) {
        // Bytes past what is delivered hold junk that would match anything.
        std::memset(Buffer, 0x41, size_t(N));
        TReadEnd e;
        std::int64_t end = std::min<std::int64_t>(data.size(), Offset + N);
        if (bad >= 0) {
            const std::int64_t b = bad / 512 * 512;
            if (Offset < b + 512 && end > b) {
                end = std::max(Offset, b);
                e.Status = TReadStatus::Failed;
            }
        }
        Got = std::max<std::int64_t>(0, end - Offset);
        std::memcpy(Buffer, data.constData() + Offset, size_t(Got));
        if (!e.failed() && Got < N)
            e.Status = TReadStatus::EndOfData;
        return e;
    };

    THexViewerFindOptions o;
    o.Backward = flags & 1;
    o.CaseSensitive = !(flags & 2);
    o.WholeWords = flags & 4;
    o.HexData = flags & 8;
    o.Text = o.HexData ? QString::fromLatin1(pattern) : QString::fromLatin1(pattern);
    const TATEncoding encoding = TATEncoding((flags >> 4) * 5 % kEncodingsCount);
    THexPattern p;
    if (p.Build(o, encoding) != THexPattern::TBuild::Ok)
        return 0;
    if (o.HexData && p.Length() < kBlock)
        data.replace(int(edge - p.Length() / 2), p.Length(), p.Bytes());
    THexSearchProgress progress;
    const THexSearchResult r = HexSearch(s, p, start, o.Backward, progress, kBlock);
    if (r.Status == THexSearchResult::TStatus::Found &&
        (r.Position < 0 || r.Position + r.Length > data.size() || r.Length != p.Length()))
        std::abort();
    // Exact bytes: the first (last) delivered match from the start.
    const bool exact = o.HexData || (o.CaseSensitive && !o.WholeWords && encoding == vEncANSI);
    if (exact) {
        const QByteArray &needle = p.Bytes();
        const std::int64_t n = needle.size();
        auto delivered = [&](std::int64_t at) {
            return bad < 0 || at + n <= bad / 512 * 512 || at >= bad / 512 * 512 + 512;
        };
        std::int64_t want = -1;
        if (!o.Backward) {
            for (std::int64_t at = std::max<std::int64_t>(0, start); at + n <= data.size() && want < 0; ++at)
                if (delivered(at) && std::memcmp(data.constData() + at, needle.constData(), size_t(n)) == 0)
                    want = at;
        } else {
            for (std::int64_t at = std::min<std::int64_t>(start, data.size() - n); at >= 0 && want < 0; --at)
                if (delivered(at) && std::memcmp(data.constData() + at, needle.constData(), size_t(n)) == 0)
                    want = at;
        }
        const std::int64_t got = r.Status == THexSearchResult::TStatus::Found ? r.Position : -1;
        if (got != want)
            std::abort();
    }
    return 0;
}
