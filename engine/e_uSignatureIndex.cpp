#include "engine/e_uSignatureIndex.h"

#include <algorithm>

namespace {

// Offset of the first two neighbouring fixed values, or -1.
long anchorOf(const TSignatureBytes &p)
{
    for (size_t k = 0; k + 1 < p.size(); ++k)
        if (p[k] >= 0 && p[k + 1] >= 0)
            return static_cast<long>(k);
    return -1;
}

}  // namespace

void TSignatureIndex::Build(const TSignatures &rows)
{
    FAnchors.clear();
    FUnanchored.clear();
    FPatterns.clear();
    FPatterns.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const TSignatureBytes &p = rows[r].Data;
        FPatterns.push_back(p);
        const long k = anchorOf(p);
        if (k < 0) {
            FUnanchored.push_back(static_cast<int>(r));
            continue;
        }
        auto it = std::find_if(FAnchors.begin(), FAnchors.end(),
                               [&](const TAnchor &a) { return a.Offset == static_cast<size_t>(k); });
        if (it == FAnchors.end()) {
            FAnchors.emplace_back();
            FAnchors.back().Offset = static_cast<size_t>(k);
            it = FAnchors.end() - 1;
        }
        const uint32_t key = static_cast<uint32_t>(p[k]) | (static_cast<uint32_t>(p[k + 1]) << 8);
        it->Present[key >> 6] |= uint64_t(1) << (key & 63);
        it->Entries.emplace_back(key, static_cast<int>(r));
    }
    for (TAnchor &a : FAnchors)
        std::sort(a.Entries.begin(), a.Entries.end());
}

void TSignatureIndex::Match(std::span<const uint8_t> bytes, std::vector<int> &out) const
{
    out.clear();
    size_t sources = 0;
    for (const TAnchor &anchor : FAnchors) {
        if (bytes.size() < anchor.Offset + 2)
            continue;
        const uint32_t key = bytes[anchor.Offset] | (static_cast<uint32_t>(bytes[anchor.Offset + 1]) << 8);
        if (!(anchor.Present[key >> 6] & (uint64_t(1) << (key & 63))))
            continue;
        const size_t before = out.size();
        auto it = std::lower_bound(anchor.Entries.begin(), anchor.Entries.end(), std::make_pair(key, -1));
        for (; it != anchor.Entries.end() && it->first == key; ++it)
            if (SignatureMatches(FPatterns[it->second], bytes))
                out.push_back(it->second);
        sources += out.size() > before;
    }
    const size_t before = out.size();
    for (int r : FUnanchored)
        if (SignatureMatches(FPatterns[r], bytes))
            out.push_back(r);
    sources += out.size() > before;
    // Each source is in table order; only a mix of sources needs sorting.
    if (sources > 1)
        std::sort(out.begin(), out.end());
}
