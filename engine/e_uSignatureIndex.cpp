#include "engine/e_uSignatureIndex.h"

#include <algorithm>

namespace {

constexpr size_t kBuckets = 65536;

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
    std::vector<std::vector<int>> byAnchor;  // anchor index -> row numbers
    for (size_t r = 0; r < rows.size(); ++r) {
        FPatterns.push_back(rows[r].Data);
        const long k = anchorOf(rows[r].Data);
        if (k < 0) {
            FUnanchored.push_back(static_cast<int>(r));
            continue;
        }
        auto it = std::find_if(FAnchors.begin(), FAnchors.end(),
                               [&](const TAnchor &a) { return a.Offset == static_cast<size_t>(k); });
        if (it == FAnchors.end()) {
            FAnchors.push_back({});
            FAnchors.back().Offset = static_cast<size_t>(k);
            byAnchor.emplace_back();
            it = FAnchors.end() - 1;
        }
        byAnchor[it - FAnchors.begin()].push_back(static_cast<int>(r));
    }
    for (size_t a = 0; a < FAnchors.size(); ++a) {
        TAnchor &anchor = FAnchors[a];
        auto keyOf = [&](int r) {
            const TSignatureBytes &p = FPatterns[r];
            return static_cast<size_t>(p[anchor.Offset]) | (static_cast<size_t>(p[anchor.Offset + 1]) << 8);
        };
        // Counting sort by key keeps each bucket in table order.
        anchor.First.assign(kBuckets + 1, 0);
        for (int r : byAnchor[a])
            ++anchor.First[keyOf(r) + 1];
        for (size_t i = 0; i < kBuckets; ++i)
            anchor.First[i + 1] += anchor.First[i];
        anchor.Rows.assign(byAnchor[a].size(), 0);
        std::vector<uint32_t> fill(anchor.First.begin(), anchor.First.end() - 1);
        for (int r : byAnchor[a])
            anchor.Rows[fill[keyOf(r)]++] = r;
    }
}

void TSignatureIndex::Match(std::span<const uint8_t> bytes, std::vector<int> &out) const
{
    out.clear();
    size_t sources = 0;
    for (const TAnchor &anchor : FAnchors) {
        if (bytes.size() < anchor.Offset + 2)
            continue;
        const size_t key = bytes[anchor.Offset] | (static_cast<size_t>(bytes[anchor.Offset + 1]) << 8);
        const uint32_t from = anchor.First[key];
        const uint32_t to = anchor.First[key + 1];
        const size_t before = out.size();
        for (uint32_t i = from; i < to; ++i)
            if (SignatureMatches(FPatterns[anchor.Rows[i]], bytes))
                out.push_back(anchor.Rows[i]);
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
