#pragma once
// Finds every signature row whose begin pattern matches a sector, without testing the
// rows one by one.
//
// Each row is filed under an anchor: the first two neighbouring fixed bytes of its begin
// pattern (offset k and k + 1). Rows sharing an anchor offset form one table of 65,536
// buckets keyed by those two bytes. Nearly every row anchors at offset 0, so a sector of
// ordinary data costs a handful of table look-ups, most of them landing in empty buckets;
// only rows in the bucket the sector's bytes select are compared in full. Rows without
// two neighbouring fixed bytes (none in the shipped table) are compared on every sector.
#include "engine/e_uSignatures.h"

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
        std::vector<uint32_t> First;  // 65,537 bucket starts into Rows
        std::vector<int> Rows;        // row numbers by bucket, each bucket in table order
    };
    std::vector<TAnchor> FAnchors;
    std::vector<int> FUnanchored;
    std::vector<TSignatureBytes> FPatterns;
};
