#pragma once
// Which clusters of a FAT volume are in use, to answer "are these n clusters free" in
// constant time. The search for a deleted FAT32 file's first cluster asks it for up to 513
// candidates of a file that may claim gigabytes; walking the table for each would cost the
// file's cluster count per candidate.
//
// One bit per cluster (set: the table's entry is not 0) and the number of used clusters
// before each block of 64, so a count over any range is two look-ups and two popcounts:
// about 1.5 bits per cluster (6.6 MB for the 35 million clusters of a 17 GiB card with
// 512-byte clusters, beside the table's 140 MB). Made from one table and never changed; the
// owner makes a new one when the table is read again.
#include "engine/e_uTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class TFATUsedMap {
public:
    explicit TFATUsedMap(const std::vector<Cardinal> &Table);

    // Whether the map was made from this table as it is now (same storage, same length).
    bool IsOf(const std::vector<Cardinal> &Table) const
    {
        return FTable == Table.data() && FSize == Int64(Table.size());
    }
    // Clusters in use among First .. First + Count - 1; those outside the table count as free.
    Int64 UsedIn(Int64 First, Int64 Count) const;
    bool AllFree(Int64 First, Int64 Count) const { return UsedIn(First, Count) == 0; }

private:
    // Used clusters below X (0 <= X <= FSize).
    Int64 UsedBelow(Int64 X) const;

    const Cardinal *FTable = nullptr;
    Int64 FSize = 0;
    std::vector<uint64_t> FBits;
    std::vector<uint32_t> FBefore;  // used clusters before each block of 64
};

// The map of a drive's table, made on first use and kept with the drive's FAT layout until
// the table is read again. User-interface thread only, as the table's other readers.
struct TDriveInfo;
const TFATUsedMap &FATUsedMapOf(const TDriveInfo &d);
