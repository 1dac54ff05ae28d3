#pragma once
// Which live file or folder of a FAT volume holds a cluster: the runs of every live entry's
// chain (and the FAT32 root folder's), each with the entry's found-file id. Only a live chain
// proves a deleted file's bytes written over (e_uDeletedData.h); a cluster the table marks
// used that no live chain reaches (a lost chain, a damaged table) is not proof.
//
// Made from the found-file list and the table when first asked after an analysis, kept with
// the drive's FAT layout and made again when the table is read again (each analysis does).
// Each chain is walked once and no cluster is walked twice (chains that run into each other
// stop where the walk was before), so it costs one step per cluster in use and a few runs per
// file, whatever the volume's size; chains in as many pieces as clusters turn it into an owner
// per cluster (TClusterOwners), never more than the table's own size. A live chain is the one
// its data is read from: where it breaks in the table and the other copy goes on, the other
// copy's (TFAT::LiveNext). Only what the table's own chains hold is proof (TableHolds): the
// clusters a chain reaches only through the other copy are kept apart (OtherHeld), a claim.
// What a file whose chain breaks in both copies takes after the break is a guess, no proof,
// and is not in the map (e_uFATReadFrom.h keeps it, to name the files read from it too); so
// is all of a live folder's listing where both copies have its chain free from its first
// cluster, as a live file's entry whose first cluster is free is listed as deleted.
//
// Every chain is walked in the table first, each up to where the table breaks it, and only
// then are the broken ones followed on in the other copy: a value of the other copy that names
// a cluster one of the table's chains holds breaks the chain in both copies (the table's
// chain is not given up for it), whichever file the folders list first.
// User-interface thread only, as the table's other readers.
#include "engine/e_uClusterOwners.h"
#include "engine/e_uTypes.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <limits>
#include <vector>

struct TDriveInfo;

struct TFATLiveOwners {
    // The owner id standing for the FAT32 root folder, which has no entry of its own.
    static constexpr std::int64_t kRoot = std::numeric_limits<std::int64_t>::max();

    const void *Table = nullptr;
    Int64 TableSize = 0;
    unsigned Generation = 0;
    bool Complete = false;  // made after the drive's analysis, from all its live entries
    TClusterOwners Owners;
    // The deleted entries (files and folders) of the drive by the low half of the first
    // cluster their entry holds, sorted: where two deleted entries begin at one cluster the
    // data read from it is one of theirs. Keyed by the low half because a FAT32 entry deleted
    // as Windows deletes keeps only that, and its start is one of the clusters with that low
    // half (see TFAT::StartOfAnotherEntry).
    struct TDeletedStart {
        Int64 Low;
        std::int64_t Id;
        bool operator<(const TDeletedStart &o) const { return Low < o.Low || (Low == o.Low && Id < o.Id); }
    };
    std::vector<TDeletedStart> DeletedStarts;
    // Clusters that the table's live chains hold though the table has them free (where a chain
    // breaks at a free entry, the cluster whose entry it is), as runs (first, count) in
    // ascending order: no deleted file's data is read from them. Mostly none.
    std::vector<std::pair<Int64, Int64>> FreeHeld;
    bool FreeHeldIn(Int64 First, Int64 Count) const { return RunsMeet(FreeHeld, First, Count); }
    // Clusters that live chains reach only through the other copy (where the table breaks them),
    // as runs in ascending order. No proof that they are taken, as a deleted file's chain in the
    // other copy is none: no deleted file is refused for them, and one read from them is named
    // with the live file (e_uFATReadFrom.h); a deleted file that only passes them on its walk
    // over free clusters passes them, as the live file's bytes likely lie there.
    std::vector<std::pair<Int64, Int64>> OtherHeld;
    bool OtherHeldIn(Int64 First, Int64 Count) const { return RunsMeet(OtherHeld, First, Count); }
    // Whether runs (first, count), ascending and apart, meet clusters [First, First + Count).
    static bool RunsMeet(const std::vector<std::pair<Int64, Int64>> &Runs, Int64 First, Int64 Count)
    {
        const auto it = std::upper_bound(Runs.begin(), Runs.end(), First,
                                         [](Int64 c, const std::pair<Int64, Int64> &r) { return c < r.first; });
        if (it != Runs.begin() && std::prev(it)->first + std::prev(it)->second > First)
            return true;
        return it != Runs.end() && it->first < First + Count;
    }
    // The clusters the table's own chains hold (each live chain up to where the table breaks
    // it), one bit each, kept where a chain went on in the other copy; otherwise empty, and
    // Owners holds just those.
    std::vector<std::uint64_t> TableHeld;
    bool TableHolds(Int64 Cluster) { return TableHeld.empty() ? Owners.Holds(Cluster) : ClusterBit(TableHeld, Cluster); }
    // Whether Bits, one a cluster, has Cluster's set.
    static bool ClusterBit(const std::vector<std::uint64_t> &Bits, Int64 Cluster)
    {
        return Cluster >= 0 && size_t(Cluster >> 6) < Bits.size() && ((Bits[size_t(Cluster >> 6)] >> (Cluster & 63)) & 1);
    }
    // Where a live chain runs into one walked before it (the cluster, the entry whose chain ran
    // into it, the entry that holds it): both files take the clusters from there.
    struct TJoin {
        Int64 Cluster;
        std::int64_t Joiner;
        std::int64_t Owner;
    };
    std::vector<TJoin> Joins;
    // The live files whose chain took a value from the other copy, ends before their size,
    // reaches it in a cluster the table has free (FATChainEndsInFree), runs into another or is
    // run into (sorted ids): the only ones TFAT::BrokenChainDoubt and TFAT::CopiesDifferDoubt
    // have anything to say of.
    std::vector<std::int64_t> Noted;
};

// The map of drive aDriveNumber (whose record is d).
TFATLiveOwners &FATLiveOwnersOf(const TDriveInfo &d, int aDriveNumber);

// The path, from the volume's root, of the live file or folder Owner (an id of the map).
QString FATOwnerPath(int aDriveNumber, std::int64_t Owner);
