/*
 * Tells whether a cluster a live chain reached is free: its entry is 0 and ends the chain as free,
 * and the other copy's entry, where one was read, is 0 too.
 */
#include "engine/fat/e_uFATChainIntoFree.h"

#include "engine/e_uDriveInfo.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"

#include <optional>
#include <vector>

bool FATChainEndsInFree(const TDriveInfo &d, Int64 Cluster)
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    // FAT32 ignores an entry's top four bits when testing for 0.
    const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    if (!FATIsDataCluster(d, Cluster) || Cluster >= Int64(t.size()) || (t[size_t(Cluster)] & mask) != 0
        || FAT.ChainEndAt(d, Cluster, t[size_t(Cluster)]) != TChainEnd::Free)
        return false;
    const std::optional<Cardinal> other = FAT.OtherCopyEntry(d, Cluster);
    return !other || (*other & mask) == 0;
}
