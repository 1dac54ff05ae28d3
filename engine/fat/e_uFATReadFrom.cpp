#include "engine/fat/e_uFATReadFrom.h"

#include "engine/e_uDeletedData.h"
#include "engine/e_uDriveInfo.h"
#include "engine/e_uFiles.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/fat/e_uFATClusterSet.h"
#include "engine/fat/e_uFATIndexStamp.h"
#include "engine/fat/e_uFATLiveOwners.h"

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <unordered_map>

namespace {

// Parts read from one file by other deleted files that are kept to be named on it: a line
// names the first few (kClaimsNamed) after joining the parts of one file; the rest is counted.
constexpr size_t kCrossingsKept = 4 * kClaimsNamed;

Int64 clustersOf(Int64 Size, Int64 ClusterBytes)
{
    return ClusterBytes > 0 ? (std::max<Int64>(0, Size) + ClusterBytes - 1) / ClusterBytes : 0;
}

// What an index was made from: the found-file list's generation and the table's reading.
struct TKept {
    TFATIndexStamp Stamp;
    std::shared_ptr<TFATReadFrom> Index;
};

// A deleted file with data on the drive: its first cluster as the list holds it now.
struct TDeleted {
    Int64 First;
    Int64 Size;
    std::int64_t Id;
    bool operator<(const TDeleted &o) const { return First < o.First || (First == o.First && Id < o.Id); }
};

// Adds the runs of a file's data from byte From up to byte To (-1: its end) to the index.
void addRuns(TFATReadFrom &Index, const std::vector<TFAT::TRun> &Runs, Int64 ClusterBytes, Int64 From, Int64 To,
             std::int64_t Id, TFATReadFrom::TWay Way)
{
    Int64 at = 0;
    for (const TFAT::TRun &r : Runs) {
        const Int64 bytes = Int64(r.Count) * ClusterBytes;
        const Int64 a = std::max(at, From), b = To < 0 ? at + bytes : std::min(at + bytes, To);
        if (a < b) {
            const Int64 skip = (a - at) / ClusterBytes;
            const Int64 count = (b - at + ClusterBytes - 1) / ClusterBytes - skip;
            Index.Runs.push_back({Int64(r.First) + skip, count, Id, at + skip * ClusterBytes, Way});
        }
        at += bytes;
    }
}

}  // namespace

bool TFATReadFrom::ChainIsFor(Int64 First, Int64 Clusters) const
{
    const auto it = std::lower_bound(SharedStarts.begin(), SharedStarts.end(), TSharedStart{First, -1});
    if (it == SharedStarts.end() || it->Cluster != First)
        return true;
    return it->Fits < 0 || it->Fits == Clusters;
}

std::vector<TFATReadFrom::TPart> TFATReadFrom::PartsIn(Int64 First, Int64 Count, std::int64_t Self) const
{
    std::vector<TPart> parts;
    if (Count <= 0 || Runs.empty())
        return parts;
    const Int64 end = First + Count;
    // The reach only grows: runs before the first whose reach passes First end before it.
    const size_t from = size_t(std::upper_bound(Reach.begin(), Reach.end(), First) - Reach.begin());
    for (size_t i = from; i < Runs.size() && Runs[i].First < end; ++i) {
        if (Runs[i].Id == Self)
            continue;
        const Int64 a = std::max(First, Runs[i].First), b = std::min(end, Runs[i].First + Runs[i].Count);
        if (a < b)
            parts.push_back({a, b - a, &Runs[i]});
    }
    return parts;
}

std::pair<const TFATReadFrom::TCrossing *, const TFATReadFrom::TCrossing *> TFATReadFrom::CrossingsOf(std::int64_t Owner,
                                                                                                    size_t &More) const
{
    const auto byOwner = [](const TCrossing &c, std::int64_t o) { return c.Owner < o; };
    const auto from = std::lower_bound(Crossings.begin(), Crossings.end(), Owner, byOwner);
    auto to = from;
    while (to != Crossings.end() && to->Owner == Owner)
        ++to;
    const auto more = std::lower_bound(MoreCrossings.begin(), MoreCrossings.end(), std::make_pair(Owner, size_t(0)));
    More = more != MoreCrossings.end() && more->first == Owner ? more->second : 0;
    return {Crossings.data() + (from - Crossings.begin()), Crossings.data() + (to - Crossings.begin())};
}

bool TFAT::OwnChainFor(const TDriveInfo &d, int aDriveNumber, Int64 First, Int64 Size) const
{
    if (!OwnChainInOtherCopy(d, aDriveNumber, First, Size))
        return false;
    const Int64 cb = FATClusterBytes(d);
    return FATReadFromOf(d, aDriveNumber).ChainIsFor(First, (Size + cb - 1) / cb);
}

const TFATReadFrom &FATReadFromOf(const TDriveInfo &d, int aDriveNumber)
{
    static const TFATReadFrom none;
    static std::map<int, TKept> kept;
    // While the analysis runs the list is not whole, and the live chains are not known.
    if (FAT.WalkingDrive() == aDriveNumber)
        return none;
    const TFATIndexStamp now = FATIndexStampOf(d);
    TKept &k = kept[aDriveNumber];
    if (k.Index && k.Stamp == now)
        return *k.Index;
    k = TKept{now, std::make_shared<TFATReadFrom>()};
    // The walks below ask this index whose chain a shared start is (filled first); held here
    // so that it outlives them whatever they make anew.
    const std::shared_ptr<TFATReadFrom> held = k.Index;
    TFATReadFrom &index = *held;
    const Int64 cb = FATClusterBytes(d);
    if (d.FATInfo.FATTable.empty() || cb <= 0)
        return index;
    try {
        TFATLiveOwners &owners = FATLiveOwnersOf(d, aDriveNumber);
        std::vector<TDeleted> deleted;
        std::vector<TDeleted> freeStarts;  // live entries listed as deleted (TFAT::FreeStartOf)
        for (const TFile &f : Files.List) {
            const TFileInfo &i = f.FileInfo;
            if (i.aDriveNumber == aDriveNumber && i.blnDeleted && !i.blnFolder && !i.aDeepAnalyse && i.aSize > 0
                && FATIsDataCluster(d, i.FirstCluster)) {
                deleted.push_back({i.FirstCluster, i.aSize, f.Id});
                if (FAT.FreeStartOf(f.Id))
                    freeStarts.push_back(deleted.back());
            }
        }
        std::sort(deleted.begin(), deleted.end());
        std::unordered_map<std::int64_t, Int64> sizes;  // of the files in the index

        // Deleted files read through their own chain in the other copy, by start (so that the
        // other copy is read in order); where several begin at one, the one the chain fits.
        if (FAT.OtherCopyOf(d)) {
            std::vector<std::pair<size_t, size_t>> chainStarts;  // [from, to) of deleted, one start each
            for (size_t from = 0, to = 0; from < deleted.size(); from = to) {
                Int64 most = 0;
                for (to = from; to < deleted.size() && deleted[to].First == deleted[from].First; ++to)
                    most = std::max(most, deleted[to].Size);
                const Int64 first = deleted[from].First;
                if (!FAT.OwnChainInOtherCopy(d, aDriveNumber, first, most))
                    continue;
                chainStarts.push_back({from, to});
                if (to - from > 1) {
                    const Int64 length = FAT.OtherChainLength(d, first, clustersOf(most, cb) + 1);
                    bool fits = false;
                    for (size_t i = from; i < to; ++i)
                        fits = fits || clustersOf(deleted[i].Size, cb) == length;
                    index.SharedStarts.push_back({first, fits ? length : -1});
                }
            }
            // Each read as its data is read (RunsFrom asks the shared starts above).
            for (const auto &[from, to] : chainStarts)
                for (size_t i = from; i < to; ++i) {
                    const TDeleted &e = deleted[i];
                    TFAT::TChainNote note;
                    const std::vector<TFAT::TRun> runs = FAT.RunsFrom(aDriveNumber, e.First, e.Size, true, &note);
                    if (!note.Own)
                        continue;
                    // Through the chain as far as it went: all of it, or up to its last cluster taken.
                    Int64 end = -1;
                    if (!note.OwnReaches) {
                        Int64 at = 0;
                        for (const TFAT::TRun &r : runs) {
                            if (note.OwnEndsAt >= Int64(r.First) && note.OwnEndsAt < Int64(r.First) + r.Count) {
                                end = at + (note.OwnEndsAt - r.First + 1) * cb;
                                break;
                            }
                            at += Int64(r.Count) * cb;
                        }
                    }
                    addRuns(index, runs, cb, 0, end, e.Id, TFATReadFrom::TWay::OtherCopy);
                    sizes[e.Id] = e.Size;
                }
        }
        // Live entries whose chain is free from the first cluster: all of their data, read as a
        // rest is.
        for (const TDeleted &e : freeStarts) {
            addRuns(index, FAT.RunsFrom(aDriveNumber, e.First, e.Size, false), cb, 0, -1, e.Id, TFATReadFrom::TWay::FreeStart);
            sizes[e.Id] = e.Size;
        }
        // Live files whose chain both copies break, or that go on in the other copy: the map's
        // walk noted the few that may.
        for (const std::int64_t id : owners.Noted) {
            const int n = Files.IndexOfId(id);
            if (n < 0)
                continue;
            const TFileInfo &i = Files.List[size_t(n)].FileInfo;
            if (i.blnDeleted || i.blnFolder || i.aSize <= 0 || i.aDriveNumber != aDriveNumber)
                continue;
            TFAT::TChainNote note;
            const std::vector<TFAT::TRun> runs = FAT.RunsFrom(aDriveNumber, i.FirstCluster, i.aSize, false, &note);
            if (note.RestAt < 0 && note.OtherAt < 0)
                continue;
            if (note.RestAt >= 0)
                addRuns(index, runs, cb, note.RestByte, -1, id, TFATReadFrom::TWay::Rest);
            // The clusters of its chain that only the other copy gives (before any rest).
            if (note.OtherAt >= 0 && !owners.OtherHeld.empty()) {
                Int64 at = 0;
                for (const TFAT::TRun &r : runs) {
                    const Int64 first = r.First, end = first + r.Count;
                    auto o = std::upper_bound(owners.OtherHeld.begin(), owners.OtherHeld.end(), first,
                                              [](Int64 c, const std::pair<Int64, Int64> &h) { return c < h.first; });
                    if (o != owners.OtherHeld.begin())
                        --o;
                    for (; o != owners.OtherHeld.end() && o->first < end; ++o) {
                        const Int64 a = std::max(first, o->first), b = std::min(end, o->first + o->second);
                        const Int64 byte = at + (a - first) * cb;
                        if (a < b && (note.RestAt < 0 || byte < note.RestByte))
                            index.Runs.push_back({a, b - a, id, byte, TFATReadFrom::TWay::LiveOtherCopy});
                    }
                    at += Int64(r.Count) * cb;
                }
            }
            sizes[id] = i.aSize;
        }
        std::sort(index.Runs.begin(), index.Runs.end(), [](const TFATReadFrom::TRun &a, const TFATReadFrom::TRun &b) {
            return a.First != b.First ? a.First < b.First : a.Id < b.Id;
        });
        index.Reach.resize(index.Runs.size());
        Int64 reach = -1;
        for (size_t i = 0; i < index.Runs.size(); ++i) {
            reach = std::max(reach, index.Runs[i].First + index.Runs[i].Count);
            index.Reach[i] = reach;
        }
        if (index.Runs.empty())
            return index;

        // Which deleted files are read from those runs, walking from their start over the
        // free clusters: each walked once. One whose start a live chain holds is not written.
        std::unordered_map<std::int64_t, size_t> named, more;
        for (const TDeleted &e : deleted) {
            if (owners.TableHolds(e.First))
                continue;
            for (const TFAT::TRun &r : FAT.RunsFrom(aDriveNumber, e.First, e.Size, !FAT.FreeStartOf(e.Id))) {
                for (const TFATReadFrom::TPart &p : index.PartsIn(r.First, r.Count, e.Id)) {
                    const std::int64_t owner = p.Run->Id;
                    if (named[owner] >= kCrossingsKept) {
                        ++more[owner];
                        continue;
                    }
                    ++named[owner];
                    const Int64 firstByte = p.Run->Byte + (p.First - p.Run->First) * cb;
                    const Int64 lastByte = std::min(firstByte + p.Count * cb, sizes[owner]) - 1;
                    if (lastByte >= firstByte)
                        index.Crossings.push_back({owner, e.Id, firstByte, lastByte});
                }
            }
        }
        std::stable_sort(index.Crossings.begin(), index.Crossings.end(),
                         [](const TFATReadFrom::TCrossing &a, const TFATReadFrom::TCrossing &b) { return a.Owner < b.Owner; });
        index.MoreCrossings.assign(more.begin(), more.end());
        std::sort(index.MoreCrossings.begin(), index.MoreCrossings.end());
    } catch (...) {
    }
    return index;
}

std::vector<TClusterClaim> FATReadFromClaims(const TDriveInfo &d, int aDriveNumber, std::int64_t Id,
                                             const std::vector<TFAT::TRun> &Runs, Int64 Size, size_t &More)
{
    std::vector<TClusterClaim> claims;
    More = 0;
    const TFATReadFrom &index = FATReadFromOf(d, aDriveNumber);
    const Int64 cb = FATClusterBytes(d);
    if (index.Empty() || cb <= 0)
        return claims;
    const bool twoCopies = FAT.OtherCopyOf(d) != nullptr;
    Int64 at = 0;
    for (const TFAT::TRun &r : Runs) {
        for (const TFATReadFrom::TPart &p : index.PartsIn(r.First, r.Count, Id)) {
            const int other = Files.IndexOfId(p.Run->Id);
            if (other < 0)
                continue;
            TClusterClaim claim;
            claim.FirstByte = at + (p.First - Int64(r.First)) * cb;
            claim.LastByte = std::min(claim.FirstByte + p.Count * cb, Size) - 1;
            claim.Key = other;
            switch (p.Run->Way) {
            case TFATReadFrom::TWay::Rest:
                claim.Read = twoCopies ? TClaimRead::Rest : TClaimRead::RestOneCopy;
                break;
            case TFATReadFrom::TWay::OtherCopy: claim.Read = TClaimRead::OtherCopy; break;
            case TFATReadFrom::TWay::FreeStart:
                claim.Read = twoCopies ? TClaimRead::FreeStart : TClaimRead::FreeStartOneCopy;
                break;
            case TFATReadFrom::TWay::LiveOtherCopy: claim.Read = TClaimRead::LiveOtherCopy; break;
            }
            if (claim.LastByte >= claim.FirstByte)
                claims.push_back(claim);
        }
        at += Int64(r.Count) * cb;
    }
    const auto [from, to] = index.CrossingsOf(Id, More);
    for (const TFATReadFrom::TCrossing *c = from; c != to; ++c) {
        const int other = Files.IndexOfId(c->Reader);
        if (other < 0)
            continue;
        TClusterClaim claim;
        claim.FirstByte = c->FirstByte;
        claim.LastByte = c->LastByte;
        claim.Key = other;
        // A live entry listed as deleted for its free first cluster, read from there.
        claim.Read = !FAT.FreeStartOf(c->Reader) ? TClaimRead::Walk
                     : twoCopies                 ? TClaimRead::FreeStart
                                                 : TClaimRead::FreeStartOneCopy;
        claims.push_back(claim);
    }
    return claims;
}
