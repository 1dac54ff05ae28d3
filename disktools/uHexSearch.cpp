/*
 * Turns the find options and the view's code page into the bytes to look for, with case folding
 * done through a byte table for single-byte pages or unit by unit for UTF-16, and gives the fast
 * scan a set of accepted bytes for each offset. Build must run before Find. Find lets that scan
 * propose candidates, confirms each through MatchesAt and WholeWordAt, and falls back to PlainFind
 * where the scan gives up. HexSearch plans overlapping blocks, lets THexBlockReader fetch them
 * ahead, searches only the stretches that arrived, and stops at the first match.
 */
#include "disktools/uHexSearch.h"

#include "disktools/uHexBlockReader.h"

#include <QChar>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

bool IsBlank(QChar c)
{
    // Only space and tab separate groups; any other character, a newline included, reaches
    // HexDigit and makes the text invalid.
    return c == u' ' || c == u'\t';
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool IsWordChar(char16_t c)
{
    const QChar q(c);
    // A zero unit never counts as a word character.
    return c != 0 && (q.isLetterOrNumber() || c == u'_');
}

char16_t FoldUnit(char16_t c)
{
    // Folds one UTF-16 unit to one unit, so a folded pattern keeps its length.
    return QChar(c).toLower().unicode();
}

}  // namespace

// For example, "4D5A 0" fails on the odd group "0", and text of blanks only yields no bytes and so
// returns false.
bool HexTextToBytes(const QString &Text, QByteArray &Bytes)
{
    Bytes.clear();
    int i = 0;
    const int n = int(Text.size());
    while (i < n) {
        if (IsBlank(Text[i])) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !IsBlank(Text[j]))
            ++j;
        // One group of digits between blanks: pairs from the left, never half a byte.
        if ((j - i) % 2 != 0)
            return false;
        for (int k = i; k < j; k += 2) {
            const int hi = HexDigit(Text[k]), lo = HexDigit(Text[k + 1]);
            if (hi < 0 || lo < 0)
                return false;
            Bytes.append(char(hi * 16 + lo));
        }
        i = j;
    }
    return !Bytes.isEmpty();
}

THexPattern::TBuild THexPattern::Build(const THexViewerFindOptions &Options, TATEncoding Encoding)
{
    const TBuild built = BuildBytes(Options, Encoding);
    if (built == TBuild::Ok)
        BuildScan();
    else
        FScan.Build({});
    return built;
}

THexPattern::TBuild THexPattern::BuildBytes(const THexViewerFindOptions &Options, TATEncoding Encoding)
{
    FBytes.clear();
    // Every flag is reset first, so a rebuild never keeps the folding or byte order of an earlier
    // pattern.
    FFolded = FUnicodeFold = FBigEndian = FWholeWords = false;
    FUnit = 1;
    FEncoding = Encoding;
    if (Options.Text.isEmpty())
        return TBuild::Empty;
    if (Options.HexData)
        return HexTextToBytes(Options.Text, FBytes) ? TBuild::Ok : TBuild::InvalidHex;

    FWholeWords = Options.WholeWords;
    // Each character becomes two bytes in the page's order: 'A' is 41 00 little-endian and 00 41
    // big-endian. When case is ignored, the stored unit is the folded one.
    if (IsUnicodeEncoding(Encoding)) {
        FUnit = 2;
        FBigEndian = Encoding == vEncUnicodeBE;
        FUnicodeFold = !Options.CaseSensitive;
        for (QChar c : Options.Text) {
            const char16_t u = FUnicodeFold ? FoldUnit(c.unicode()) : c.unicode();
            const char lo = char(u & 0xFF), hi = char(u >> 8);
            if (FBigEndian) {
                FBytes.append(hi);
                FBytes.append(lo);
            } else {
                FBytes.append(lo);
                FBytes.append(hi);
            }
        }
        return TBuild::Ok;
    }

    const TCodePageTable *table = CodePageTable(Encoding);
    if (!table)
        return TBuild::NotEncodable;
    // Character -> byte of this page; the lowest byte where a character appears twice.
    auto byteOf = [table](char16_t c, int &b) {
        for (int i = 0; i < 256; ++i)
            if ((*table)[i] == c && (c != 0 || i == 0)) {
                b = i;
                return true;
            }
        return false;
    };
    // The identity, so with case kept FFold changes nothing.
    for (int i = 0; i < 256; ++i)
        FFold[i] = static_cast<unsigned char>(i);
    FFolded = !Options.CaseSensitive;
    if (FFolded) {
        // Each byte stands for its lower-case letter where the page has one.
        for (int i = 0; i < 256; ++i) {
            const char16_t c = (*table)[i];
            const char16_t l = FoldUnit(c);
            int b = 0;
            // Maps an upper-case byte to the byte of its lower-case letter. Bytes whose letter has
            // no lower-case form on this page keep their own value.
            if (c != 0 && l != c && byteOf(l, b))
                FFold[i] = static_cast<unsigned char>(b);
        }
    }
    for (QChar c : Options.Text) {
        int b = 0;
        if (!byteOf(c.unicode(), b))
            return TBuild::NotEncodable;
        // The pattern is stored folded, so a data byte matches when FFold of it equals the
        // pattern's byte.
        FBytes.append(char(FFold[b]));
    }
    return TBuild::Ok;
}

void THexPattern::BuildScan()
{
    const auto *pat = reinterpret_cast<const unsigned char *>(FBytes.constData());
    const int n = Length();
    // One set of 256 flags per pattern offset: accept[i][b] says byte b may stand at offset i of a
    // match.
    std::vector<TBytePatternScan::TAccept> accept(static_cast<size_t>(n));
    if (FUnicodeFold) {
        // Every code unit whose fold is one of the pattern's: its two bytes are accepted at
        // that unit's two offsets.
        std::vector<char16_t> units(static_cast<size_t>(n / 2));
        for (int i = 0; i < n; i += 2)
            units[size_t(i / 2)] = FBigEndian ? char16_t(pat[i] << 8 | pat[i + 1]) : char16_t(pat[i + 1] << 8 | pat[i]);
        std::vector<char16_t> sorted = units;
        std::sort(sorted.begin(), sorted.end());
        // Tries all 65536 units. For pattern 'a' little-endian, both 'A' (41 00) and 'a' (61 00)
        // fold to 'a', so offset 0 accepts 41 and 61 and offset 1 accepts 00. The two offsets are
        // accepted separately, so the scan can propose pairs that do not fold to the pattern;
        // ConfirmAt rejects those.
        for (unsigned w = 0; w <= 0xFFFF; ++w) {
            const char16_t f = FoldUnit(char16_t(w));
            if (!std::binary_search(sorted.begin(), sorted.end(), f))
                continue;
            const unsigned char lo = static_cast<unsigned char>(w & 0xFF), hi = static_cast<unsigned char>(w >> 8);
            for (size_t j = 0; j < units.size(); ++j) {
                if (units[j] != f)
                    continue;
                accept[2 * j][FBigEndian ? hi : lo] = true;
                accept[2 * j + 1][FBigEndian ? lo : hi] = true;
            }
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (!FFolded) {
                accept[size_t(i)][pat[i]] = true;
                continue;
            }
            // Every byte whose fold equals the pattern's byte, e.g. both cases of a letter.
            for (int b = 0; b < 256; ++b)
                if (FFold[size_t(b)] == pat[i])
                    accept[size_t(i)][size_t(b)] = true;
        }
    }
    FScan.Build(accept);
}

bool THexPattern::IsWordUnit(const unsigned char *P) const
{
    // The unit's two bytes are joined in the pattern's byte order; a single-byte unit is looked up
    // in the page's table, and with no table nothing is a word unit.
    if (FUnit == 2)
        return IsWordChar(FBigEndian ? char16_t(P[0] << 8 | P[1]) : char16_t(P[1] << 8 | P[0]));
    const TCodePageTable *table = CodePageTable(FEncoding);
    return table && IsWordChar((*table)[P[0]]);
}

// P must have Length bytes behind it; Find's bounds on To keep that true.
bool THexPattern::MatchesAt(const unsigned char *P) const
{
    const auto *pat = reinterpret_cast<const unsigned char *>(FBytes.constData());
    const int n = Length();
    if (FFolded) {
        for (int i = 0; i < n; ++i)
            if (FFold[P[i]] != pat[i])
                return false;
        return true;
    }
    // Only the data's unit is folded: the pattern's units were stored folded by BuildBytes.
    if (FUnicodeFold) {
        for (int i = 0; i < n; i += 2) {
            const char16_t u = FBigEndian ? char16_t(P[i] << 8 | P[i + 1]) : char16_t(P[i + 1] << 8 | P[i]);
            const char16_t f = FoldUnit(u);
            const char16_t want = FBigEndian ? char16_t(pat[i] << 8 | pat[i + 1]) : char16_t(pat[i + 1] << 8 | pat[i]);
            if (f != want)
                return false;
        }
        return true;
    }
    return std::memcmp(P, pat, size_t(n)) == 0;
}

bool THexPattern::WholeWordAt(const unsigned char *Data, std::int64_t Size, std::int64_t At,
                              const std::function<bool(bool Before)> &IsWordOutside) const
{
    if (!FWholeWords)
        return true;
    const std::int64_t end = At + Length();
    // The unit before a match is read from Data when a whole unit lies before At; otherwise
    // IsWordOutside is asked, and an empty function counts as no word. In UTF-16 a match at At = 1
    // has only one byte before it, so the neighbour outside is asked.
    const bool before = At >= FUnit ? IsWordUnit(Data + At - FUnit) : (IsWordOutside && IsWordOutside(true));
    if (before)
        return false;
    // The unit after the match counts only when a whole unit fits before Size; otherwise the
    // neighbour outside is asked.
    const bool after = end + FUnit <= Size ? IsWordUnit(Data + end) : (IsWordOutside && IsWordOutside(false));
    return !after;
}

namespace {

// What the fast scan's confirmation needs to know.
struct TConfirmContext {
    const THexPattern *Pattern;
    const unsigned char *Data;
    std::int64_t Size;
    const std::function<bool(bool Before)> *IsWordOutside;
};

}  // namespace

// The fast scan's callback: a candidate from the accepted-byte sets counts only when the real
// comparison and the whole-word test both pass.
bool THexPattern::ConfirmAt(const void *Context, std::int64_t At)
{
    const auto &c = *static_cast<const TConfirmContext *>(Context);
    return c.Pattern->MatchesAt(c.Data + At) && c.Pattern->WholeWordAt(c.Data, c.Size, At, *c.IsWordOutside);
}

std::int64_t THexPattern::Find(const unsigned char *Data, std::int64_t Size, std::int64_t From, std::int64_t To,
                               bool Backward, const std::function<bool(bool Before)> &IsWordOutside) const
{
    const std::int64_t n = Length();
    // An empty pattern, or data shorter than the pattern, has no match.
    if (n == 0 || Size < n)
        return -1;
    From = std::max<std::int64_t>(0, From);
    // With Size 100 and a pattern of 4 bytes, To is at most 97, so the last start tried is 96.
    To = std::min(To, Size - n + 1);  // past the last start whose match still ends inside
    if (From >= To)
        return -1;
    const TConfirmContext context{this, Data, Size, &IsWordOutside};
    const TBytePatternScan::TEnd end =
        Backward ? FScan.Last(Data, From, To, &ConfirmAt, &context) : FScan.First(Data, From, To, &ConfirmAt, &context);
    // A negative GaveUpAt means the scan covered the whole range and Found is the answer.
    // Otherwise the rest goes to PlainFind: forward from GaveUpAt to To, backward from From
    // through GaveUpAt itself.
    if (end.GaveUpAt < 0)
        return end.Found;
    // The scan gave up (or had nothing to look for): the rest of the range the plain way.
    return Backward ? PlainFind(Data, Size, From, end.GaveUpAt + 1, true, IsWordOutside)
                    : PlainFind(Data, Size, end.GaveUpAt, To, false, IsWordOutside);
}

std::int64_t THexPattern::PlainFind(const unsigned char *Data, std::int64_t Size, std::int64_t From, std::int64_t To,
                                    bool Backward, const std::function<bool(bool Before)> &IsWordOutside) const
{
    const std::int64_t n = Length();
    if (From >= To)
        return -1;
    const auto *pat = reinterpret_cast<const unsigned char *>(FBytes.constData());

    // Every byte offset is tried, because a UTF-16 match may start on an odd byte.
    if (FUnicodeFold) {
        // Case ignored in UTF-16: unit by unit through the fold.
        if (!Backward) {
            for (std::int64_t m = From; m < To; ++m)
                if (MatchesAt(Data + m) && WholeWordAt(Data, Size, m, IsWordOutside))
                    return m;
        } else {
            for (std::int64_t m = To - 1; m >= From; --m)
                if (MatchesAt(Data + m) && WholeWordAt(Data, Size, m, IsWordOutside))
                    return m;
        }
        return -1;
    }

    // A single-byte page with case ignored: the block is folded once through the page's
    // table and searched like bytes (folding keeps letters letters, so whole words hold).
    thread_local std::vector<unsigned char> folded;
    // The buffer is per thread, so searches on two threads do not share it; it keeps its size
    // between calls.
    if (FFolded) {
        folded.resize(size_t(Size));
        for (std::int64_t i = 0; i < Size; ++i)
            folded[size_t(i)] = FFold[Data[i]];
        Data = folded.data();
    }

    if (!Backward) {
        // memmem: the C library's two-way search, vectorised for short patterns.
        std::int64_t at = From;
        while (at < To) {
            // The length covers every start in [at, To) together with its full match: at 0, To 97
            // and a 4-byte pattern give 100 bytes.
            const void *hit = memmem(Data + at, size_t(To - 1 + n - at), pat, size_t(n));
            if (!hit)
                return -1;
            const std::int64_t m = static_cast<const unsigned char *>(hit) - Data;
            if (WholeWordAt(Data, Size, m, IsWordOutside))
                return m;
            // A hit that fails the whole-word test is skipped by one byte only, so overlapping
            // matches are still tried.
            at = m + 1;
        }
        return -1;
    }
    // Backward: the reversed pattern over the reversed range; a hit is the match's last byte.
    std::vector<unsigned char> rpat(pat, pat + n);
    std::reverse(rpat.begin(), rpat.end());
    const std::boyer_moore_horspool_searcher searcher(rpat.begin(), rpat.end());
    using R = std::reverse_iterator<const unsigned char *>;
    // A reverse iterator reads the byte before its base, so the first byte looked at is Data[To -
    // 2 + n], the last byte of a match that starts at To - 1.
    R first(Data + To - 1 + n);
    const R last(Data + From);
    while (first != last) {
        const R hit = std::search(first, last, searcher);
        if (hit == last)
            return -1;
        // The hit is the match's last byte: with n 4 and a hit at byte 50, the match starts at 47.
        const std::int64_t m = (&*hit - Data) - n + 1;
        if (WholeWordAt(Data, Size, m, IsWordOutside))
            return m;
        // The next search begins at byte m + n - 2, the last byte of a match that starts at m - 1.
        first = R(Data + m + n - 1);
    }
    return -1;
}

std::int64_t HexSearchStart(std::int64_t SelStart, std::int64_t SelLength, std::int64_t TopSectorByte, bool Backward)
{
    // With a selection at 100 of length 10, forward starts at 110 and backward at 99.
    if (SelLength != 0)
        return Backward ? SelStart - 1 : SelStart + SelLength;
    return Backward ? TopSectorByte - 1 : TopSectorByte;
}

THexSearchResult HexSearch(const THexSearchSource &Source, const THexPattern &Pattern, std::int64_t Start,
                           bool Backward, THexSearchProgress &Progress, std::int64_t BlockSize)
{
    THexSearchResult result;
    const std::int64_t n = Pattern.Length();
    const std::int64_t size = Source.Size;
    const int bps = Source.BytesPerSector > 0 ? Source.BytesPerSector : 512;
    // Blocks are never smaller than 64 KiB, whatever the caller asks.
    BlockSize = std::max<std::int64_t>(BlockSize, 64 * 1024);
    // An empty pattern, a source shorter than the pattern, or no reader gives the default NotFound
    // result.
    if (n == 0 || size < n || !Source.Read)
        return result;

    // The blocks in the order the search looks at them. Forward, block K holds the matches
    // that start in [first + K x BlockSize, + BlockSize), and the pattern's length less one
    // byte more, so that a match across two blocks is found; backward likewise from the
    // last start allowed down.
    const std::int64_t first = std::max<std::int64_t>(0, Start);
    // Backward, no match may start later than size - n, since it would run past the end.
    const std::int64_t last = std::min(Start, size - n);
    // The bytes whose match starts belong to block K. Forward with Start 1000 and BlockSize 65536,
    // block 1 owns [66536, 132072), clipped to size. Forward stops once a match can no longer fit;
    // backward, To is exclusive and stops at 0.
    auto owned = [&](std::int64_t K, std::int64_t &From, std::int64_t &To) {
        if (!Backward) {
            From = first + K * BlockSize;
            To = std::min(size, From + BlockSize);
            return From + n <= size;
        }
        To = last - K * BlockSize + 1;
        From = std::max<std::int64_t>(0, To - BlockSize);
        return To > 0;
    };
    // One reading thread per read function, two when the source has a second read.
    std::vector<THexSearchRead> reads{Source.Read};
    if (Source.SecondRead)
        reads.push_back(Source.SecondRead);
    THexBlockReader reader(
        std::move(reads), bps, BlockSize + n - 1,
        [&](std::int64_t K, std::int64_t &From, std::int64_t &To) {
            // The plan asks the reader for the owned stretch plus n - 1 bytes past its end,
            // clipped to size. That lets a match that starts near the end of a block finish inside
            // it, and it is why the reader's largest block is BlockSize + n - 1.
            std::int64_t own = 0;
            if (!owned(K, From, own))
                return false;
            To = std::min(size, own + n - 1);
            return true;
        },
        Progress.Cancelled);

    // Whether the character just outside a stretch is part of a word: read on its own.
    const int unit = Pattern.UnitSize();
    // The neighbour just outside a segment is read on its own on this thread. An offset off the
    // source, a failed read or a short read all count as no word character.
    auto wordOutside = [&](std::int64_t Offset) {
        if (Offset < 0 || Offset + unit > size)
            return false;
        unsigned char b[2] = {0, 0};
        std::int64_t got = 0;
        const TReadEnd e = Source.Read(Offset, b, unit, got);
        return !e.failed() && got == unit && Pattern.IsWordUnit(b);
    };
    auto findIn = [&](const THexBlock &Block, const std::pair<std::int64_t, std::int64_t> &Seg, std::int64_t From,
                      std::int64_t To) -> std::int64_t {
        // Find sees one segment as the whole of its data, so bytes outside the stretches that
        // arrived never take part in a match. Its neighbours come through wordOutside instead.
        const unsigned char *data = Block.Data + (Seg.first - Block.From);
        const std::int64_t len = Seg.second - Seg.first;
        const std::int64_t m = Pattern.Find(data, len, From - Seg.first, To - Seg.first, Backward, [&](bool Before) {
            return wordOutside(Before ? Seg.first - unit : Seg.second);
        });
        return m < 0 ? -1 : Seg.first + m;
    };

    // The block from the reader must be block k of the same plan, so owned's bounds for k limit
    // the match starts searched in it.
    for (std::int64_t k = 0;; ++k) {
        std::int64_t from = 0, to = 0;
        if (!owned(k, from, to))
            break;
        Progress.Sector.store((Backward ? to - 1 : from) / bps);
        // Nullptr means the plan ended or the search was cancelled.
        const THexBlock *block = reader.Next();
        if (!block)
            break;
        // The block already leaves out failures its predecessor reported, so adding them counts
        // each sector once.
        result.FailedSectors += block->FailedSectors;
        if (result.FirstError.isEmpty())
            result.FirstError = block->FirstError;
        std::int64_t m = -1;
        if (!Backward) {
            // Forward, segments are tried in order and the first hit wins; backward, they are
            // tried from the last segment, so the hit is the latest start.
            for (auto seg = block->Segments.begin(); m < 0 && seg != block->Segments.end(); ++seg)
                m = findIn(*block, *seg, std::max(seg->first, from), std::min(seg->second, to));
        } else {
            for (auto seg = block->Segments.rbegin(); m < 0 && seg != block->Segments.rend(); ++seg)
                m = findIn(*block, *seg, std::max(seg->first, from), std::min(seg->second, to));
        }
        if (m >= 0) {
            result.Status = THexSearchResult::TStatus::Found;
            result.Position = m;
            result.Length = n;
            return result;
        }
    }
    // A search ended by cancelling is reported as such; otherwise the result stays NotFound.
    // Progress is set to the end either way.
    if (Progress.Cancelled.load())
        result.Status = THexSearchResult::TStatus::Cancelled;
    Progress.Sector.store(size / bps);
    return result;
}
