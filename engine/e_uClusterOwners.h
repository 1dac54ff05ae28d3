#pragma once
// Which live file or folder holds a cluster: the runs of every live chain (FAT) or run list
// (NTFS) of a volume, each with the file that holds it. "A live file holds this cluster" is
// the only proof that a deleted file's bytes there were written over; the allocation record
// alone is not (see e_uDeletedData.h).
//
// Built once per analysis from the live entries (a few runs per file, whatever the cluster
// count), then sorted; a look-up is a binary search. Runs of two files may overlap on a
// damaged volume: either owner is an answer.
#include "engine/e_uTypes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class TClusterOwners {
public:
    // Owner: the found-file id (never reused) of the live file or folder.
    void Add(Int64 First, Int64 Count, std::int64_t Owner)
    {
        if (Count <= 0)
            return;
        FRuns.push_back({First, Count, Owner});
        FSorted = false;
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
        FSorted = true;
    }
    bool Empty() const { return FRuns.empty(); }

    // The id of a live file or folder holding Cluster; -1 when none does.
    std::int64_t Owner(Int64 Cluster)
    {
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

    // The parts of the clusters [First, First + Count) that runs hold, each clipped to that
    // stretch, with its owner, in the order of their first cluster. Overlapping runs give a
    // part each.
    struct TPart {
        Int64 First;
        Int64 Count;
        std::int64_t Owner;
    };
    std::vector<TPart> PartsIn(Int64 First, Int64 Count)
    {
        std::vector<TPart> parts;
        if (Count <= 0)
            return parts;
        Finish();
        const Int64 end = First + Count;
        // The reach only grows: runs before the first whose reach passes First end before it.
        const size_t from = size_t(std::upper_bound(FReach.begin(), FReach.end(), First) - FReach.begin());
        for (size_t i = from; i < FRuns.size() && FRuns[i].First < end; ++i) {
            const Int64 a = std::max(First, FRuns[i].First), b = std::min(end, FRuns[i].First + FRuns[i].Count);
            if (a < b)
                parts.push_back({a, b - a, FRuns[i].Owner});
        }
        std::sort(parts.begin(), parts.end(), [](const TPart &x, const TPart &y) { return x.First < y.First; });
        return parts;
    }

private:
    struct TRun {
        Int64 First;
        Int64 Count;
        std::int64_t Owner;
    };
    std::vector<TRun> FRuns;
    std::vector<Int64> FReach;
    bool FSorted = true;
};
