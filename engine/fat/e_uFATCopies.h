#pragma once
// The two copies of a FAT volume's allocation table.
//
// The file system writes both copies together, so where they differ one of them was damaged
// on the way. A sector of the copy read that holds only zeros or cannot be read, where the
// other copy's sector holds chain values, is what a crash or a failing card leaves (freeing a
// cluster frees it in both copies): the other copy's entries are taken for that sector
// (TFAT::MendTableFromOtherCopy). Where the copies still differ entry by entry, the table
// alone cannot say which is right: the copy read stays the table, and the other copy's values
// of those entries are kept here, so that a live file whose chain passes one of them is read
// from the chain that reaches its size and is named (TFAT::LiveChainOf).
#include "engine/e_uTypes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct TFATCopyDiffs {
    // The table (the copy read, mended) these differences are of.
    const Cardinal *Table = nullptr;
    Int64 TableSize = 0;
    int OtherCopy = 1;  // the copy the values below come from (0: the first, 1: the second)
    // (cluster, the other copy's entry) where the entries differ, ascending by cluster.
    std::vector<std::pair<Cardinal, Cardinal>> Entries;

    bool IsOf(const std::vector<Cardinal> &t) const { return Table == t.data() && TableSize == Int64(t.size()); }
    // The other copy's entry of Cluster where it differs from the table's.
    std::optional<Cardinal> Other(Int64 Cluster) const
    {
        if (Entries.empty() || Cluster < 0 || Cluster > Int64(0xFFFFFFFF))
            return std::nullopt;
        const auto it = std::lower_bound(Entries.begin(), Entries.end(), Cardinal(Cluster),
                                         [](const std::pair<Cardinal, Cardinal> &e, Cardinal c) { return e.first < c; });
        if (it == Entries.end() || it->first != Cardinal(Cluster))
            return std::nullopt;
        return it->second;
    }
};

struct TDriveInfo;
// The differences kept with the drive's table; null when the copies agree (or the volume has
// one copy, or the table was read again since).
const TFATCopyDiffs *FATCopyDiffsOf(const TDriveInfo &d);
