#include "engine/ntfs/e_uNTFSClaims.h"

#include <algorithm>
#include <limits>
#include <span>

namespace {

using TPart = TClusterOwners::TPart;
using TOwnerRun = TClusterOwners::TRun;

// A part's other file: its record and whether it is live. The line's order at one byte is
// that of the record numbers, a deleted record before a live one of the same number.
struct TKey {
    std::int64_t Owner = 0;
    bool Live = false;
    bool operator==(const TKey &) const = default;
};
bool Before(const TKey &a, const TKey &b) { return a.Owner != b.Owner ? a.Owner < b.Owner : !a.Live && b.Live; }

constexpr std::int64_t kNobody = std::numeric_limits<std::int64_t>::min();

// What one map has at one start: its parts given one by one and the runs that begin there,
// both in their owners' order, one owner's by length; Skip is an owner left out.
struct TSide {
    std::span<const TPart> Few;
    std::span<const TOwnerRun> Runs;
    size_t RunOwners = 0;
    bool Live = false;
    std::int64_t Skip = kNobody;

    // The runs of Skip: where they lie among Runs ([From, To), empty when it has none).
    std::pair<size_t, size_t> Skipped() const
    {
        const auto lo = std::lower_bound(Runs.begin(), Runs.end(), Skip,
                                         [](const TOwnerRun &r, std::int64_t o) { return r.Owner < o; });
        const auto hi = std::upper_bound(lo, Runs.end(), Skip, [](std::int64_t o, const TOwnerRun &r) { return o < r.Owner; });
        return {size_t(lo - Runs.begin()), size_t(hi - Runs.begin())};
    }
    bool RunsHold(std::int64_t Owner) const
    {
        const auto it = std::lower_bound(Runs.begin(), Runs.end(), Owner,
                                         [](const TOwnerRun &r, std::int64_t o) { return r.Owner < o; });
        return it != Runs.end() && it->Owner == Owner;
    }
};

// What the parts that begin at one byte give the line: how many parts they make there (one
// for each other file), the first and the last of those files, and how far the last one's
// parts reach (in clusters from the start).
struct TSummary {
    bool Any = false;
    size_t Files = 0;
    TKey First, Last;
    Int64 LastCount = 0;
};

void Take(TSummary &s, const TKey &k, Int64 Count)
{
    if (!s.Any || Before(k, s.First))
        s.First = k;
    if (!s.Any || Before(s.Last, k)) {
        s.Last = k;
        s.LastCount = Count;
    } else if (s.Last == k) {
        s.LastCount = std::max(s.LastCount, Count);
    }
    s.Any = true;
}

// Clip: where the stretch of the file's run ends (runs are not clipped there by the map).
void Summarise(const TSide &side, Int64 At, Int64 Clip, TSummary &s)
{
    const auto clipped = [&](const TOwnerRun &r) { return std::min(r.First + r.Count, Clip) - At; };
    size_t files = 0;
    if (!side.Runs.empty()) {
        const auto [lo, hi] = side.Skipped();
        files = side.RunOwners - (lo < hi ? 1 : 0);
        // The first and the last owner but Skip, each with its longest run last.
        if (lo > 0 || hi < side.Runs.size()) {
            const TOwnerRun &first = lo > 0 ? side.Runs[0] : side.Runs[hi];
            const TOwnerRun &last = hi < side.Runs.size() ? side.Runs.back() : side.Runs[lo - 1];
            // Take keeps the first file's length only where it is the last too, and then
            // the last run is its longest.
            Take(s, {first.Owner, side.Live}, clipped(first));
            Take(s, {last.Owner, side.Live}, clipped(last));
        }
    }
    for (size_t i = 0; i < side.Few.size(); ++i) {
        const TPart &p = side.Few[i];
        if (p.Owner == side.Skip)
            continue;
        Take(s, {p.Owner, side.Live}, p.Count);
        const bool again = i > 0 && side.Few[i - 1].Owner == p.Owner;
        if (!again && !side.RunsHold(p.Owner))
            ++files;
    }
    s.Files += files;
}

// The parts at one start in the line's order, each given to Visit(key, clusters) until it
// returns false.
template <class Visit>
void Walk(const TSide (&sides)[2], Int64 At, Int64 Clip, Visit &&visit)
{
    // Four lists, each in order: the parts given one by one and the runs, of each map.
    size_t at[4] = {0, 0, 0, 0};
    const auto size = [&](int k) { return k % 2 == 0 ? sides[k / 2].Few.size() : sides[k / 2].Runs.size(); };
    const auto owner = [&](int k, size_t i) {
        return k % 2 == 0 ? sides[k / 2].Few[i].Owner : sides[k / 2].Runs[i].Owner;
    };
    const auto count = [&](int k, size_t i) {
        if (k % 2 == 0)
            return sides[k / 2].Few[i].Count;
        const TOwnerRun &r = sides[k / 2].Runs[i];
        return std::min(r.First + r.Count, Clip) - At;
    };
    for (;;) {
        int best = -1;
        for (int k = 0; k < 4; ++k) {
            while (at[k] < size(k) && owner(k, at[k]) == sides[k / 2].Skip)
                ++at[k];
            if (at[k] == size(k))
                continue;
            if (best < 0)
                best = k;
            const TKey a{owner(k, at[k]), sides[k / 2].Live}, b{owner(best, at[best]), sides[best / 2].Live};
            if (Before(a, b) || (a == b && count(k, at[k]) < count(best, at[best])))
                best = k;
        }
        if (best < 0)
            return;
        const size_t i = at[best]++;
        if (!visit(TKey{owner(best, i), sides[best / 2].Live}, count(best, i)))
            return;
    }
}

}  // namespace

// The line orders its parts by their first byte, then by the other file, and joins a part to
// the one before it where both are of one file and the second begins at most a byte past the
// first's end. So at one byte each other file makes one part, and from one byte to the next
// only the last file before and the first file after can join: the count needs, per byte
// where parts begin, how many files begin there, the first and the last of them and how far
// the last one reaches, none of which walks the runs that begin there.
TRunClaims GatherRunClaims(const std::vector<ntfs::TRun> &Runs, Int64 ClusterBytes, Int64 Size, TClusterOwners &Live,
                           TClusterOwners &Deleted, std::int64_t Self, const std::function<bool()> &Stopped)
{
    TRunClaims out;
    if (ClusterBytes <= 0 || Size <= 0)
        return out;
    const auto first = std::find_if(Runs.begin(), Runs.end(), [](const ntfs::TRun &r) { return !r.Sparse(); });
    TClusterOwners::TStarts live, dead;
    // The parts so far: how many the line makes, and the last one (its file and where it ends),
    // which the next part joins when it is of the same file and follows on.
    size_t parts = 0;
    bool named = true;  // still gathering the parts the line names
    TKey last;
    Int64 lastEnd = -1;
    size_t walked = 0;
    for (auto r = Runs.begin(); r != Runs.end(); ++r) {
        if (r->Sparse() || r->VCN * ClusterBytes >= Size)
            continue;
        // Only the clusters that hold bytes of the file: every part then begins below Size.
        const Int64 clusters = std::min(r->Length, (Size - r->VCN * ClusterBytes + ClusterBytes - 1) / ClusterBytes);
        const Int64 clip = r->LCN + clusters;
        Live.StartsIn(r->LCN, clusters, live);
        Deleted.StartsIn(r->LCN, clusters, dead);
        if (r == first && !live.Starts.empty() && live.Starts.front().At == r->LCN)
            return {true, {}, 0};
        // Both maps' starts, in the order of their clusters.
        size_t li = 0, di = 0;
        while (li < live.Starts.size() || di < dead.Starts.size()) {
            const Int64 at = std::min(li < live.Starts.size() ? live.Starts[li].At : INT64_MAX,
                                      di < dead.Starts.size() ? dead.Starts[di].At : INT64_MAX);
            TSide sides[2];
            sides[0].Live = false;
            sides[0].Skip = Self;
            sides[1].Live = true;
            const auto fill = [](TSide &side, const TClusterOwners::TStarts &all, size_t &i, Int64 at) {
                if (i == all.Starts.size() || all.Starts[i].At != at)
                    return;
                const TClusterOwners::TStart &s = all.Starts[i++];
                side.Few = std::span<const TPart>(all.Few.data() + s.FewFrom, s.FewTo - s.FewFrom);
                side.Runs = s.Runs;
                side.RunOwners = s.RunOwners;
            };
            fill(sides[0], dead, di, at);
            fill(sides[1], live, li, at);
            TSummary here;
            Summarise(sides[0], at, clip, here);
            Summarise(sides[1], at, clip, here);
            if (here.Files == 0)
                continue;  // only the file's own runs begin here
            const Int64 firstByte = (r->VCN + (at - r->LCN)) * ClusterBytes;
            const auto lastByte = [&](Int64 Count) { return std::min(Size, firstByte + Count * ClusterBytes) - 1; };
            if (named) {
                Walk(sides, at, clip, [&](const TKey &k, Int64 Count) {
                    if (!out.Named.empty()) {
                        TClusterClaim &g = out.Named.back();
                        if (g.Key == k.Owner && g.Live == k.Live && firstByte <= g.LastByte + 1) {
                            g.LastByte = std::max(g.LastByte, lastByte(Count));
                            return true;
                        }
                    }
                    // A part past those the line names: they are all known.
                    if (out.Named.size() == kClaimsNamed) {
                        named = false;
                        return false;
                    }
                    TClusterClaim c;
                    c.FirstByte = firstByte;
                    c.LastByte = lastByte(Count);
                    c.Key = k.Owner;
                    c.Live = k.Live;
                    out.Named.push_back(c);
                    return true;
                });
            }
            // The first file here joins the last part before when it is the same one and
            // follows on; the last file here is then the last part (joined too where it is
            // the only one).
            const bool joins = parts > 0 && here.First == last && firstByte <= lastEnd + 1;
            parts += here.Files - (joins ? 1 : 0);
            const Int64 end = lastByte(here.LastCount);
            lastEnd = joins && here.Files == 1 ? std::max(lastEnd, end) : end;
            last = here.Last;
        }
        // A run that is being cancelled says what was gathered so far.
        if (Stopped && ++walked % 4096 == 0 && Stopped())
            break;
    }
    out.More = parts - out.Named.size();
    return out;
}
