#pragma once
// Which live file or folder holds a cluster: the runs of every live chain (FAT) or run list
// (NTFS) of a volume, each with the file that holds it. "A live file holds this cluster" is
// the only proof that a deleted file's bytes there were written over; the allocation record
// alone is not (see e_uDeletedData.h).
//
// Built once per analysis from the live entries (a few runs per file, whatever the cluster
// count), then sorted; a look-up is a binary search. Runs of two files may overlap on a
// damaged volume: either owner is an answer. Where the volume's cluster count is known
// (SetClusters) and the runs grow many (chains in as many pieces as clusters), the map turns
// into one owner number per cluster: never more than 4 bytes a cluster, at any fragmentation.
#include "engine/e_uTypes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class TClusterOwners {
public:
    // Clusters: the volume's cluster count (no cluster at or past it is added). Call before
    // the first Add.
    void SetClusters(Int64 Clusters) { FClusters = Clusters; }
    // Owner: the found-file id (never reused) of the live file or folder.
    void Add(Int64 First, Int64 Count, std::int64_t Owner)
    {
        if (Count <= 0)
            return;
        if (!FDense.empty()) {
            AddDense(First, Count, Owner);
            return;
        }
        FRuns.push_back({First, Count, Owner});
        FSorted = false;
        // Runs take 24 bytes each (twice that while the list grows), an owner per cluster 4: the
        // runs give way while they hold about a byte a cluster, so that the two together stay
        // below 5 bytes a cluster while the one turns into the other.
        if (FClusters > 0 && Int64(FRuns.size()) > FClusters / kClustersPerRun)
            ToDense();
    }
    // Sorts the runs; call once after the last Add (Owner and AnyIn sort on demand too).
    void Finish()
    {
        if (FSorted)
            return;
        std::sort(FRuns.begin(), FRuns.end(), [](const TRun &a, const TRun &b) { return a.First < b.First; });
        // The furthest end of every run up to each one, so a search finds a long run that
        // began before shorter ones.
        FReach.resize(FRuns.size());
        Int64 reach = -1;
        for (size_t i = 0; i < FRuns.size(); ++i) {
            reach = std::max(reach, FRuns[i].First + FRuns[i].Count);
            FReach[i] = reach;
        }
        FSorted = true;
    }
    void Clear()
    {
        FRuns.clear();
        FReach.clear();
        FDense = {};
        FOwners.clear();
        FSorted = true;
    }
    bool Empty() const { return FRuns.empty() && FOwners.empty(); }

    // The id of a live file or folder holding Cluster; -1 when none does.
    std::int64_t Owner(Int64 Cluster)
    {
        if (!FDense.empty()) {
            const std::uint32_t k = Cluster >= 0 && Cluster < Int64(FDense.size()) ? FDense[size_t(Cluster)] : 0;
            return k > 0 ? FOwners[k - 1] : -1;
        }
        Finish();
        // The last run beginning at or before Cluster, and back while an earlier run may
        // still reach it.
        auto it = std::upper_bound(FRuns.begin(), FRuns.end(), Cluster, [](Int64 c, const TRun &r) { return c < r.First; });
        for (size_t i = size_t(it - FRuns.begin()); i-- > 0;) {
            if (FReach[i] <= Cluster)
                break;
            if (Cluster < FRuns[i].First + FRuns[i].Count)
                return FRuns[i].Owner;
        }
        return -1;
    }
    bool Holds(Int64 Cluster) { return Owner(Cluster) >= 0; }

private:
    static constexpr Int64 kClustersPerRun = 48;

    void AddDense(Int64 First, Int64 Count, std::int64_t Owner)
    {
        // A file's runs come one after another: its number is the last one given.
        if (FOwners.empty() || FOwners.back() != Owner)
            FOwners.push_back(Owner);
        const std::uint32_t k = std::uint32_t(FOwners.size());
        const Int64 from = std::max<Int64>(0, First), to = std::min<Int64>(First + Count, Int64(FDense.size()));
        for (Int64 c = from; c < to; ++c)
            if (FDense[size_t(c)] == 0)  // the first owner stays, as a look-up among runs may give either
                FDense[size_t(c)] = k;
    }
    void ToDense()
    {
        std::vector<TRun> runs;
        runs.swap(FRuns);
        FReach = {};
        FSorted = true;
        FDense.assign(size_t(FClusters), 0);
        for (const TRun &r : runs)
            AddDense(r.First, r.Count, r.Owner);
    }

    struct TRun {
        Int64 First;
        Int64 Count;
        std::int64_t Owner;
    };
    std::vector<TRun> FRuns;
    std::vector<Int64> FReach;
    bool FSorted = true;
    Int64 FClusters = 0;
    // Per cluster: 0 (none) or k, the owner FOwners[k - 1]; empty while the runs hold the map.
    std::vector<std::uint32_t> FDense;
    std::vector<std::int64_t> FOwners;
};
