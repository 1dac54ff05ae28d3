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
    FRowOf.clear();
    auto file = [this](const TSignatureBytes &p, int row) {
        const int n = static_cast<int>(FPatterns.size());
        FPatterns.push_back(p);
        FRowOf.push_back(row);
        const long k = anchorOf(p);
        if (k < 0) {
            FUnanchored.push_back(n);
            return;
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
        it->Entries.emplace_back(key, n);
    };
    // Patterns are numbered row by row, so sorting by pattern keeps table order.
    for (size_t r = 0; r < rows.size(); ++r) {
        file(rows[r].Data, static_cast<int>(r));
        for (const TSignatureBytes &p : rows[r].OtherBeginData)
            file(p, static_cast<int>(r));
    }
    for (TAnchor &a : FAnchors)
        std::sort(a.Entries.begin(), a.Entries.end());
}

void TSignatureIndex::Match(std::span<const uint8_t> bytes, std::vector<int> &out) const
{
    out.clear();
    size_t sources = 0;
    // A row whose patterns match more than once is named once; its patterns are
    // neighbours within one source.
    auto add = [&out](int row) {
        if (out.empty() || out.back() != row)
            out.push_back(row);
    };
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
                add(FRowOf[it->second]);
        sources += out.size() > before;
    }
    const size_t before = out.size();
    for (int n : FUnanchored)
        if (SignatureMatches(FPatterns[n], bytes))
            add(FRowOf[n]);
    sources += out.size() > before;
    // Each source is in table order; only a mix of sources needs sorting, and a row whose
    // patterns sit in two sources would appear twice.
    if (sources > 1) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
}
