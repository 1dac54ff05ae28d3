#pragma once
// Finds every signature row whose begin pattern matches a sector, without testing the
// rows one by one.
//
// Each begin pattern (a row may have several) is filed under an anchor: the first two
// neighbouring fixed bytes of the pattern (offset k and k + 1). Patterns sharing an anchor
// offset form one table keyed by those two bytes: a bit per key value (8 KiB, so it stays
// in the first-level cache) says whether any pattern has that key, and a short sorted list
// gives the patterns of a key. Nearly every pattern anchors at offset 0, so a sector of
// ordinary data costs a handful of bit tests; only patterns whose key the sector's bytes
// hit are compared in full. Patterns without two neighbouring fixed bytes (none in the
// shipped table) are compared on every sector.
#include "engine/e_uSignatures.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TSignatureIndex {
public:
    TSignatureIndex() = default;
    explicit TSignatureIndex(const TSignatures &rows) { Build(rows); }

    void Build(const TSignatures &rows);

    // Row numbers whose begin pattern matches bytes from offset 0 (the whole pattern
    // inside bytes), in table order. out is cleared first; its storage is reused.
    void Match(std::span<const uint8_t> bytes, std::vector<int> &out) const;

private:
    struct TAnchor {
        size_t Offset = 0;
        std::array<uint64_t, 1024> Present{};           // bit per two-byte key
        std::vector<std::pair<uint32_t, int>> Entries;  // (key, pattern), sorted
    };
    std::vector<TAnchor> FAnchors;
    std::vector<int> FUnanchored;            // patterns compared on every sector
    std::vector<TSignatureBytes> FPatterns;  // every begin pattern of every row
    std::vector<int> FRowOf;                 // the row of each pattern
};
