#include "engine/e_uCarver.h"

#include "_shared_units/units/uIconFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Last position i <= last at which pattern matches hay (the whole pattern inside hay);
// -1 when none. Candidates are found with memrchr on the pattern's first fixed byte.
long lastMatch(const TSignatureBytes &pattern, std::span<const uint8_t> hay, long last)
{
    const long L = static_cast<long>(pattern.size());
    last = std::min(last, static_cast<long>(hay.size()) - L);
    if (L == 0 || last < 0)
        return -1;
    long k0 = 0;
    while (k0 < L && pattern[k0] < 0)
        ++k0;
    if (k0 == L)
        return last;  // all wildcards
    const uint8_t first = static_cast<uint8_t>(pattern[k0]);
    // Candidate positions i in [0, last] have hay[i + k0] == first.
    size_t span = static_cast<size_t>(last) + 1;
    while (span > 0) {
        const void *hit = memrchr(hay.data() + k0, first, span);
        if (!hit)
            return -1;
        const long i = static_cast<const uint8_t *>(hit) - hay.data() - k0;
        if (SignatureMatches(pattern, hay, static_cast<size_t>(i)))
            return i;
        span = static_cast<size_t>(i);
    }
    return -1;
}

bool isOpenDocument(const QString &ext)
{
    return ext == QLatin1String(".odp") || ext == QLatin1String(".ods") || ext == QLatin1String(".odt");
}

}  // namespace

bool TSignatureCarver::Begin(const TSignatures &rows, Int64 totalBytes)
{
    FRows.clear();
    FTotalBytes = totalBytes;
    FOpen = false;
    FStart = 0;
    FPredRow = 0;
    FSameSignaturesFound = false;
    FCheckedForHalfFile = false;
    FEOFSize = 0;
    FLastByteIsNil = false;
    if (rows.empty())
        return false;

    auto firstRowOf = [&](const QString &ext) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Ext == ext)
                return static_cast<int>(i);
        return -1;
    };
    FRows.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const TSignature &s = rows[i];
        TRow &r = FRows[i];
        r.FirstRow = firstRowOf(s.Ext);
        r.IsIcon = s.Ext == QLatin1String(".ico");
        r.IsOpenDocument = isOpenDocument(s.Ext);
        r.CanDeepSearch = s.CanDeepSearch;
        r.CanTruncate = s.CanTruncate;
        r.CanSplitIfLastByteNotNil = s.CanSplitIfLastByteNotNil;
        r.MinSize = s.MinSize;
        r.EndData = s.EndData;
        for (const TSignatureBytes &p : s.DuplicateBeginData)
            if (!p.empty())
                r.DuplicateBeginData.push_back(p);
        r.HasAlternatives = !s.SameSignatures.empty();
        bool fallbackSeen = false;
        for (const TSameSignature &alt : s.SameSignatures) {
            const int row = firstRowOf(alt.Ext);
            if (alt.Data.empty()) {
                if (!fallbackSeen)
                    r.FallbackRow = row;
                fallbackSeen = true;
                continue;
            }
            TAlternative a;
            a.Row = row;
            // Texts have no wildcards; a wildcard would never equal a byte.
            for (int16_t v : alt.Data)
                a.Text.push_back(static_cast<uint8_t>(v < 0 ? 0 : v));
            if (std::find(alt.Data.begin(), alt.Data.end(), int16_t(-1)) == alt.Data.end())
                r.Alternatives.push_back(std::move(a));
        }
    }
    FIndex.Build(rows);
    return true;
}

void TSignatureCarver::Add(Int64 start, Int64 size, int row)
{
    int R = row;
    if (FRows[row].HasAlternatives && !FSameSignaturesFound) {
        R = FRows[row].FallbackRow;
        if (R < 0)
            return;  // a container whose type text never showed up
    }
    if (OnCanFileBeAdded && !OnCanFileBeAdded(FRows[R].FirstRow))
        return;
    if (FEOFSize != 0)
        size = FEOFSize;
    if (FRows[R].MinSize > 0 && FRows[R].MinSize > size)
        return;
    // An icon directory may claim more than the drive holds, and a file open at the end
    // of the scan ends at the drive's last byte.
    size = std::min({size, kMaxCarvedSize, FTotalBytes - start * kCarveUnit});
    if (size <= 0)
        return;
    if (OnFileCarved)
        OnFileCarved({start, size, FRows[R].FirstRow});
}

void TSignatureCarver::Close(Int64 size)
{
    Add(FStart, size, FPredRow);
    FOpen = false;
    FStart = 0;
    FSameSignaturesFound = false;
    FEOFSize = 0;
}

void TSignatureCarver::CheckAlternatives(std::span<const uint8_t> unit)
{
    for (const TAlternative &alt : FRows[FPredRow].Alternatives) {
        // Start positions 0..511; the text may run on into the next unit.
        const size_t L = alt.Text.size();
        const size_t hay = std::min(unit.size(), size_t(kCarveUnit) - 1 + L);
        if (hay < L)
            continue;
        if (memmem(unit.data(), hay, alt.Text.data(), L)) {
            FSameSignaturesFound = true;
            if (alt.Row >= 0)
                FPredRow = alt.Row;
            return;
        }
    }
}

void TSignatureCarver::CheckEndPattern(std::span<const uint8_t> unit, Int64 U)
{
    const TSignatureBytes &end = FRows[FPredRow].EndData;
    if (end.empty())
        return;
    const long i = lastMatch(end, unit, kCarveUnit - 1);
    if (i >= 0)
        FEOFSize = (U - FStart) * kCarveUnit + i + static_cast<Int64>(end.size());
}

void TSignatureCarver::Examine(std::span<const uint8_t> unit, Int64 U)
{
    if (FRows.empty() || unit.size() < size_t(kCarveUnit))
        return;
    unit = unit.first(std::min(unit.size(), size_t(kCarveUnit + kCarveLookahead)));
    const std::span<const uint8_t> sector = unit.first(kCarveUnit);

    // 1. Begin patterns, in table order.
    FIndex.Match(sector, FMatches);
    for (int r : FMatches) {
        const TRow &row = FRows[r];
        if (row.IsIcon) {
            // Icons carry their exact size in their directory.
            Int64 size = 0;
            if (GetIcoFileSize(unit, size, 0) && size > 0) {
                if (FOpen)
                    Close((U - FStart) * kCarveUnit);
                FPredRow = r;
                FEOFSize = 0;
                FSameSignaturesFound = false;
                Add(U, size, r);
                FOpen = false;
            }
            continue;
        }
        // MP3 frames follow one another, so a frame start right after MP3 data is the next
        // frame; only one after a unit ending in 00 00 may start a new file.
        if (row.CanSplitIfLastByteNotNil && FRows[FPredRow].FirstRow == row.FirstRow && !FLastByteIsNil)
            continue;
        // The previous unit ended like the middle of a picture of this type: a begin
        // pattern right after it is taken as data, until an end pattern has been seen.
        if (FOpen && FEOFSize == 0 && FCheckedForHalfFile)
            continue;
        if (FOpen)
            Close((U - FStart) * kCarveUnit);
        if (row.CanDeepSearch) {
            FOpen = true;
            FStart = U;
            FPredRow = r;
            break;
        }
    }

    // 2. Tests on the open file.
    if (FOpen && !FRows[FPredRow].Alternatives.empty())
        CheckAlternatives(unit);

    FCheckedForHalfFile = false;
    if (FOpen) {
        for (const TSignatureBytes &p : FRows[FPredRow].DuplicateBeginData) {
            if (SignatureMatches(p, sector, sector.size() - p.size())) {
                FCheckedForHalfFile = true;
                break;
            }
        }
    }

    if (FOpen)
        CheckEndPattern(unit, U);

    if (FOpen && FRows[FPredRow].CanTruncate) {
        static const uint8_t zeros[16] = {};
        if (std::memcmp(sector.data() + 496, zeros, 16) == 0) {
            // Types that end with a zero tail end after their last non-zero byte.
            long j = 496;
            while (j >= 0 && sector[j] == 0)
                --j;
            Close((U - FStart) * kCarveUnit + j + 1);
        }
    }

    if (FOpen && FRows[FPredRow].IsOpenDocument) {
        // An OpenDocument package ends 22 bytes after its end-of-central-directory mark.
        static const TSignatureBytes zipEnd{0x50, 0x4B, 0x05, 0x06};
        const long i = lastMatch(zipEnd, unit, kCarveUnit - 1);
        if (i >= 0)
            Close((U - FStart) * kCarveUnit + i + 22);
    }

    // 3. Remembered for the next unit.
    FLastByteIsNil = sector[510] == 0 && sector[511] == 0;
}

void TSignatureCarver::Finish(Int64 LastUnit)
{
    if (FOpen)
        Close((LastUnit - FStart + 1) * kCarveUnit);
}
