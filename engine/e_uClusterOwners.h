#pragma once
// Which live file or folder holds a cluster: the runs of every live chain (FAT) or run list
// (NTFS) of a volume, each with the file that holds it. "A live file holds this cluster" is
// the only proof that a deleted file's bytes there were written over; the allocation record
// alone is not (see e_uDeletedData.h).
//
// Built once per analysis from the live entries (a few runs per file, whatever the cluster
// count), then sorted; a look-up is a binary search. Runs of two files may overlap on a
// damaged volume, and the runs deleted files name overlap wherever a file took another's
// clusters: Owner gives either owner, PartsIn each. Where the volume's cluster count is known
// (SetClusters) and the runs grow many (chains in as many pieces as clusters), the map turns
// into one owner number per cluster: 2 bytes a cluster while the owners are fewer than 65,536,
// 4 beyond, never more at any fragmentation; what overlaps a cluster's owner stays a run.
#include "engine/e_uTypes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

class TClusterOwners {
public:
    struct TRun {
        Int64 First;
        Int64 Count;
        std::int64_t Owner;
    };
    // Clusters: the volume's cluster count (no cluster at or past it is added). Call before
    // the first Add.
    void SetClusters(Int64 Clusters) { FClusters = Clusters; }
    // Owner: the found-file id (never reused) of the live file or folder.
    void Add(Int64 First, Int64 Count, std::int64_t Owner)
    {
        if (Count <= 0)
            return;
        ForgetStretches();
        if (FDenseOn) {
            AddDense(First, Count, Owner);
            return;
        }
        FRuns.push_back({First, Count, Owner});
        FSorted = false;
        // Runs take 24 bytes each (twice that while the list grows), an owner per cluster 2 or 4:
        // the runs give way while they hold about a byte a cluster, so that the two together
        // stay within the table's own 4 bytes a cluster while the one turns into the other.
        if (FClusters > 0 && Int64(FRuns.size()) > FClusters / kClustersPerRun)
            ToDense();
    }
    // Sorts the runs; call once after the last Add (Owner and AnyIn sort on demand too).
    void Finish()
    {
        if (FSorted)
            return;
        // By owner where they begin at one cluster, so that the parts of a cluster many claim
        // come in their owners' order (and one owner's by length).
        std::sort(FRuns.begin(), FRuns.end(), [](const TRun &a, const TRun &b) {
            return a.First != b.First ? a.First < b.First : a.Owner != b.Owner ? a.Owner < b.Owner : a.Count < b.Count;
        });
        // The furthest end of every run up to each one, so a search finds a long run that
        // began before shorter ones.
        FReach.resize(FRuns.size());
        Int64 reach = -1;
        for (size_t i = 0; i < FRuns.size(); ++i) {
            reach = std::max(reach, FRuns[i].First + FRuns[i].Count);
            FReach[i] = reach;
        }
        // How many runs so far begin where the one before does, with its owner: the owners
        // of the runs that begin at one cluster are counted without a walk over them.
        FRepeats.resize(FRuns.size());
        std::uint32_t repeats = 0;
        for (size_t i = 0; i < FRuns.size(); ++i) {
            if (i > 0 && FRuns[i].First == FRuns[i - 1].First && FRuns[i].Owner == FRuns[i - 1].Owner)
                ++repeats;
            FRepeats[i] = repeats;
        }
        FSorted = true;
    }
    void Clear()
    {
        FRuns.clear();
        FReach.clear();
        FRepeats.clear();
        FDense16 = {};
        FDense32 = {};
        FDenseOn = false;
        FOwners.clear();
        FSorted = true;
        ForgetStretches();
    }
    bool Empty() const { return FRuns.empty() && FOwners.empty(); }

    // The id of a live file or folder holding Cluster; -1 when none does.
    std::int64_t Owner(Int64 Cluster)
    {
        if (FDenseOn)
            return DenseOwner(Cluster);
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

    // The first cluster at or after Cluster that no run holds (Cluster itself when none
    // does): a walk over the clusters no file holds passes a held stretch in one step, however
    // many clusters and files it spans. The stretches are worked out on the first call after
    // the last Add.
    Int64 FreeFrom(Int64 Cluster)
    {
        if (FDenseOn)
            return DenseFreeFrom(Cluster);
        Finish();
        if (!FStretchesMade) {
            // The runs sorted by their first cluster, merged where they touch or overlap.
            for (const TRun &r : FRuns) {
                if (!FStretches.empty() && r.First <= FStretches.back().second)
                    FStretches.back().second = std::max(FStretches.back().second, r.First + r.Count);
                else
                    FStretches.push_back({r.First, r.First + r.Count});
            }
            FStretchesMade = true;
        }
        const auto it = std::upper_bound(FStretches.begin(), FStretches.end(), Cluster,
                                         [](Int64 c, const std::pair<Int64, Int64> &s) { return c < s.first; });
        return it != FStretches.begin() && std::prev(it)->second > Cluster ? std::prev(it)->second : Cluster;
    }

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
        size_t denseParts = 0;
        if (Count <= 0)
            return parts;
        if (FDenseOn) {
            // One owner a cluster: neighbours of one owner make one part.
            for (Int64 c = std::max<Int64>(0, First), end = std::min(First + Count, FClusters); c < end; ++c) {
                const std::int64_t owner = DenseOwner(c);
                if (owner < 0)
                    continue;
                if (!parts.empty() && parts.back().Owner == owner && parts.back().First + parts.back().Count == c)
                    ++parts.back().Count;
                else
                    parts.push_back({c, 1, owner});
            }
            // Then the runs that overlap those owners.
            if (FRuns.empty())
                return parts;
            denseParts = parts.size();
        }
        Finish();
        const Int64 end = First + Count;
        // The reach only grows: runs before the first whose reach passes First end before it.
        const size_t from = size_t(std::upper_bound(FReach.begin(), FReach.end(), First) - FReach.begin());
        for (size_t i = from; i < FRuns.size() && FRuns[i].First < end; ++i) {
            const Int64 a = std::max(First, FRuns[i].First), b = std::min(end, FRuns[i].First + FRuns[i].Count);
            if (a < b)
                parts.push_back({a, b - a, FRuns[i].Owner});
        }
        // Each of the two lists comes in order (the runs' parts but for those clipped to
        // First, which come first): two sorted halves, merged.
        const auto before = [](const TPart &x, const TPart &y) { return x.First < y.First; };
        const auto runsFrom = parts.begin() + std::ptrdiff_t(denseParts);
        if (!std::is_sorted(runsFrom, parts.end(), before))
            std::sort(runsFrom, parts.end(), before);
        std::inplace_merge(parts.begin(), runsFrom, parts.end(), before);
        return parts;
    }

    // The same parts of [First, First + Count), by the cluster each begins at, for a caller
    // that needs only some of them where many begin at one cluster (thousands of deleted
    // records whose runs name one cluster): a look-up costs the same whatever their number.
    // At First begin the parts of runs that began before it, clipped to it; Few holds those
    // and the parts of the owner per cluster, each clipped to the stretch; Runs the runs that
    // begin at At, in their owners' order (one owner's by length), not clipped at its end.
    struct TStart {
        Int64 At;
        size_t FewFrom, FewTo;  // in TStarts::Few, in their owners' order
        std::span<const TRun> Runs;
        size_t RunOwners;  // how many owners Runs has
    };
    struct TStarts {
        std::vector<TStart> Starts;  // in the order of At
        std::vector<TPart> Few;
    };
    void StartsIn(Int64 First, Int64 Count, TStarts &Out)
    {
        Out.Starts.clear();
        Out.Few.clear();
        if (Count <= 0)
            return;
        const Int64 end = First + Count;
        const auto byOwner = [](const TPart &x, const TPart &y) {
            return x.Owner != y.Owner ? x.Owner < y.Owner : x.Count < y.Count;
        };
        // One owner a cluster: a part begins where the owner changes.
        std::vector<TPart> dense;
        if (FDenseOn) {
            for (Int64 c = std::max<Int64>(0, First), to = std::min(end, FClusters); c < to; ++c) {
                const std::int64_t owner = DenseOwner(c);
                if (owner < 0)
                    continue;
                if (!dense.empty() && dense.back().Owner == owner && dense.back().First + dense.back().Count == c)
                    ++dense.back().Count;
                else
                    dense.push_back({c, 1, owner});
            }
        }
        Finish();
        // Runs that began before First and reach it (the reach only grows).
        size_t i = size_t(std::upper_bound(FReach.begin(), FReach.end(), First) - FReach.begin());
        std::vector<TPart> across;
        for (; i < FRuns.size() && FRuns[i].First < First; ++i)
            if (FRuns[i].First + FRuns[i].Count > First)
                across.push_back({First, std::min(end, FRuns[i].First + FRuns[i].Count) - First, FRuns[i].Owner});
        size_t d = 0;
        const auto addStart = [&](Int64 At, size_t From, size_t To) {
            TStart s{At, Out.Few.size(), Out.Few.size(), {}, 0};
            if (At == First)
                Out.Few.insert(Out.Few.end(), across.begin(), across.end());
            for (; d < dense.size() && dense[d].First == At; ++d)
                Out.Few.push_back(dense[d]);
            s.FewTo = Out.Few.size();
            std::sort(Out.Few.begin() + std::ptrdiff_t(s.FewFrom), Out.Few.end(), byOwner);
            if (From < To) {
                s.Runs = std::span<const TRun>(FRuns.data() + From, To - From);
                s.RunOwners = To - From - (FRepeats[To - 1] - FRepeats[From]);
            }
            Out.Starts.push_back(s);
        };
        // The clusters where runs begin, each once, merged with those where the owner changes.
        const auto firstAfter = [&](size_t From, Int64 At) {
            return size_t(std::upper_bound(FRuns.begin() + std::ptrdiff_t(From), FRuns.end(), At,
                                           [](Int64 c, const TRun &r) { return c < r.First; })
                          - FRuns.begin());
        };
        if (!across.empty() && (i == FRuns.size() || FRuns[i].First > First) && (dense.empty() || dense[0].First > First))
            addStart(First, 0, 0);
        while (i < FRuns.size() && FRuns[i].First < end) {
            const Int64 at = FRuns[i].First;
            for (; d < dense.size() && dense[d].First < at;)
                addStart(dense[d].First, 0, 0);
            const size_t to = firstAfter(i, at);
            addStart(at, i, to);
            i = to;
        }
        while (d < dense.size())
            addStart(dense[d].First, 0, 0);
    }

private:
    static constexpr Int64 kClustersPerRun = 48;

    void ForgetStretches()
    {
        if (!FStretchesMade && FFullBlocks.empty())
            return;
        FStretches = {};
        FStretchesMade = false;
        FFullBlocks = {};
    }
    bool DenseHeld(Int64 Cluster) const
    {
        return FDense32.empty() ? FDense16[size_t(Cluster)] != 0 : FDense32[size_t(Cluster)] != 0;
    }
    // With an owner per cluster: whole blocks of 64 held clusters are passed by a bit each,
    // 4,096 clusters a word.
    Int64 DenseFreeFrom(Int64 Cluster)
    {
        if (Cluster < 0 || Cluster >= FClusters)
            return Cluster;
        const Int64 blocks = (FClusters + 63) / 64;
        if (FFullBlocks.empty()) {
            FFullBlocks.assign(size_t((blocks + 63) / 64), 0);
            for (Int64 b = 0; b < blocks; ++b) {
                bool full = true;
                for (Int64 c = b * 64, end = std::min(c + 64, FClusters); c < end && full; ++c)
                    full = DenseHeld(c);
                if (full)
                    FFullBlocks[size_t(b >> 6)] |= std::uint64_t(1) << (b & 63);
            }
        }
        Int64 c = Cluster;
        while (c < FClusters) {
            if (c % 64 == 0) {
                // The first block from here that is not held whole.
                Int64 b = c / 64;
                size_t w = size_t(b >> 6);
                std::uint64_t open = ~FFullBlocks[w] & (~std::uint64_t(0) << (b & 63));
                while (open == 0 && ++w < FFullBlocks.size())
                    open = ~FFullBlocks[w];
                if (open == 0)
                    return FClusters;
                b = Int64(w) * 64 + std::countr_zero(open);
                if (b >= blocks)
                    return FClusters;
                c = b * 64;
            }
            if (!DenseHeld(c))
                return c;
            ++c;
        }
        return FClusters;
    }

    std::int64_t DenseOwner(Int64 Cluster) const
    {
        const bool in = Cluster >= 0 && Cluster < FClusters;
        const std::uint32_t k = !in ? 0 : FDense32.empty() ? FDense16[size_t(Cluster)] : FDense32[size_t(Cluster)];
        return k > 0 ? FOwners[k - 1] : -1;
    }
    // The first owner of a cluster stays, as a look-up among runs may give either; the
    // stretches where another owner was there first are kept as runs of the new one.
    template <class T>
    void Fill(std::vector<T> &Dense, Int64 From, Int64 To, std::uint32_t K)
    {
        Int64 over = -1;  // where the stretch over another owner began
        for (Int64 c = From; c < To; ++c) {
            T &slot = Dense[size_t(c)];
            const bool other = slot != 0 && slot != T(K) && FOwners[slot - 1] != FOwners[K - 1];
            if (slot == 0)
                slot = T(K);
            if (other && over < 0) {
                over = c;
            } else if (!other && over >= 0) {
                FRuns.push_back({over, c - over, FOwners[K - 1]});
                over = -1;
            }
        }
        if (over >= 0)
            FRuns.push_back({over, To - over, FOwners[K - 1]});
        FSorted = FSorted && FRuns.empty();
    }
    void AddDense(Int64 First, Int64 Count, std::int64_t Owner)
    {
        // A file's runs come one after another: its number is the last one given.
        if (FOwners.empty() || FOwners.back() != Owner) {
            FOwners.push_back(Owner);
            if (FOwners.size() > 0xFFFF && FDense32.empty()) {
                FDense32.assign(FDense16.begin(), FDense16.end());
                FDense16 = {};
            }
        }
        const std::uint32_t k = std::uint32_t(FOwners.size());
        const Int64 from = std::max<Int64>(0, First), to = std::min<Int64>(First + Count, FClusters);
        if (FDense32.empty())
            Fill(FDense16, from, to, k);
        else
            Fill(FDense32, from, to, k);
    }
    void ToDense()
    {
        std::vector<TRun> runs;
        runs.swap(FRuns);
        FReach = {};
        FRepeats = {};
        FSorted = true;
        FDenseOn = true;
        FDense16.assign(size_t(FClusters), 0);
        for (const TRun &r : runs)
            AddDense(r.First, r.Count, r.Owner);
    }

    std::vector<TRun> FRuns;  // once the runs gave way: those that overlap another owner
    std::vector<Int64> FReach;
    std::vector<std::uint32_t> FRepeats;
    bool FSorted = true;
    Int64 FClusters = 0;
    // Once the runs gave way: per cluster 0 (none) or k, the owner FOwners[k - 1], in 16 bits
    // while the owners are few enough, else in 32.
    bool FDenseOn = false;
    std::vector<std::uint16_t> FDense16;
    std::vector<std::uint32_t> FDense32;
    std::vector<std::int64_t> FOwners;
    // FreeFrom's, worked out on its first call after the last Add: the held stretches
    // [first, end) while the map holds runs, or one bit per block of 64 clusters all held.
    std::vector<std::pair<Int64, Int64>> FStretches;
    bool FStretchesMade = false;
    std::vector<std::uint64_t> FFullBlocks;
};
