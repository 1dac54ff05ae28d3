/*
 * Marks each cluster of one FAT table as used or free, one bit per cluster, and keeps a running
 * count of used clusters before each block of 64, so the number used in any range is the
 * difference of two prefix counts. FATUsedMapOf keeps one map per drive and builds a new one when
 * the table's storage or length has changed.
 */
#include "engine/fat/e_uFATUsedMap.h"

#include "engine/e_uDriveInfo.h"

#include <algorithm>
#include <bit>

TFATUsedMap::TFATUsedMap(const std::vector<Cardinal> &Table) : FTable(Table.data()), FSize(Int64(Table.size()))
{
    // Rounds up, so 130 clusters give 3 blocks with 2 clusters in the last. FBefore gets one extra
    // entry so that UsedBelow(FSize) can read FBefore[blocks] when FSize is a multiple of 64.
    const size_t blocks = size_t((FSize + 63) / 64);
    FBits.assign(blocks, 0);
    FBefore.assign(blocks + 1, 0);
    for (size_t b = 0; b < blocks; ++b) {
        uint64_t word = 0;
        const size_t first = b * 64, last = std::min(size_t(FSize), first + 64);
        for (size_t c = first; c < last; ++c)
            word |= uint64_t(Table[c] != 0) << (c - first);
        FBits[b] = word;
        // A table holds at most 2^28 clusters, so the count fits.
        FBefore[b + 1] = FBefore[b] + uint32_t(std::popcount(word));
    }
}

Int64 TFATUsedMap::UsedBelow(Int64 X) const
{
    const size_t b = size_t(X / 64);
    const unsigned bit = unsigned(X % 64);
    // For X = 70 this takes FBefore[1] (clusters 0..63) and adds the popcount of bits 0..5 of
    // block 1.
    Int64 n = FBefore[b];
    if (bit != 0)
        n += std::popcount(FBits[b] & ((uint64_t(1) << bit) - 1));
    return n;
}

Int64 TFATUsedMap::UsedIn(Int64 First, Int64 Count) const
{
    const Int64 from = std::clamp<Int64>(First, 0, FSize);
    const Int64 to = std::clamp<Int64>(First + std::max<Int64>(0, Count), 0, FSize);
    // The range is clipped to the table and a negative Count counts as 0, so First -5 with Count
    // 10 counts clusters 0..4.
    return to > from ? UsedBelow(to) - UsedBelow(from) : 0;
}

const TFATUsedMap &FATUsedMapOf(const TDriveInfo &d)
{
    std::shared_ptr<const TFATUsedMap> &kept = d.FATInfo.UsedMap;
    if (!kept || !kept->IsOf(d.FATInfo.FATTable))
        kept = std::make_shared<const TFATUsedMap>(d.FATInfo.FATTable);
    return *kept;
}
