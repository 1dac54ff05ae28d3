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
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace {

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
                                                                                                    TMoreParts &More) const
{
    const auto byOwner = [](const TCrossing &c, std::int64_t o) { return c.Owner < o; };
    const auto from = std::lower_bound(Crossings.begin(), Crossings.end(), Owner, byOwner);
    auto to = from;
    while (to != Crossings.end() && to->Owner == Owner)
        ++to;
    const auto more = std::lower_bound(MoreCrossings.begin(), MoreCrossings.end(), std::make_pair(Owner, size_t(0)));
    More = more != MoreCrossings.end() && more->first == Owner ? TMoreParts(more->second, true) : TMoreParts();
    return {Crossings.data() + (from - Crossings.begin()), Crossings.data() + (to - Crossings.begin())};
}

void TFATReadFrom::Finish()
{
    std::sort(Runs.begin(), Runs.end(), [](const TRun &a, const TRun &b) {
        return a.First != b.First ? a.First < b.First : a.Id != b.Id ? a.Id < b.Id : a.Count < b.Count;
    });
    Reach.resize(Runs.size());
    Repeats.resize(Runs.size());
    Int64 reach = -1;
    std::uint32_t repeats = 0;
    for (size_t i = 0; i < Runs.size(); ++i) {
        reach = std::max(reach, Runs[i].First + Runs[i].Count);
        Reach[i] = reach;
        if (i > 0 && Runs[i].First == Runs[i - 1].First && Runs[i].Id == Runs[i - 1].Id)
            ++repeats;
        Repeats[i] = repeats;
    }
    RunFiles.clear();
    for (const TRun &r : Runs)
        RunFiles.push_back(r.Id);
    std::sort(RunFiles.begin(), RunFiles.end());
    RunFiles.erase(std::unique(RunFiles.begin(), RunFiles.end()), RunFiles.end());
}

void TFATReadFrom::Cross(std::int64_t Reader, const std::vector<TFAT::TRun> &Walk, Int64 From, Int64 ClusterBytes,
                         size_t Kept)
{
    const Int64 cb = ClusterBytes;
    // A walk is kept whole or not at all: one cut at the bound would have a part cut in two
    // and the rest of it counted part by part.
    const bool keep = Crossings.size() < Kept;
    // Past the bound: per owner, the stretches of its bytes this walk reads (see MoreCrossings).
    struct TStretches {
        Int64 First = -1, Last = -1;  // of the part read last, and the furthest byte read
        size_t Count = 0;
        bool InOrder = true;
    };
    std::unordered_map<std::int64_t, TStretches> stretches;
    Int64 at = 0;
    for (const TFAT::TRun &w : Walk) {
        Int64 first = w.First, count = w.Count;
        const Int64 bytes = count * cb;
        at += bytes;
        if (at <= From)
            continue;
        if (at - bytes < From) {  // the run the index's part ends in: the clusters after it
            const Int64 skip = (From - (at - bytes) + cb - 1) / cb;
            first += skip;
            count -= skip;
        }
        for (const TPart &p : PartsIn(first, count, Reader)) {
            const std::int64_t owner = p.Run->Id;
            const Int64 firstByte = p.Run->Byte + (p.First - p.Run->First) * cb;
            const auto size = Sizes.find(owner);
            const Int64 lastByte = (size == Sizes.end() ? firstByte + p.Count * cb
                                                        : std::min(firstByte + p.Count * cb, size->second)) - 1;
            if (lastByte < firstByte)
                continue;
            if (keep) {
                Crossings.push_back({owner, Reader, firstByte, lastByte});
                continue;
            }
            // A stretch begins where a part begins past the furthest byte read so far.
            TStretches &s = stretches[owner];
            if (s.Count == 0 || firstByte > s.Last + 1)
                ++s.Count;
            s.InOrder = s.InOrder && firstByte >= s.First;
            s.First = firstByte;
            s.Last = std::max(s.Last, lastByte);
        }
    }
    const bool hasRuns = std::binary_search(RunFiles.begin(), RunFiles.end(), Reader);
    for (const auto &[owner, s] : stretches)
        Beyond[owner] += hasRuns ? 0 : s.InOrder ? s.Count : 1;
}

void TFATReadFrom::FinishCrossings()
{
    std::sort(Crossings.begin(), Crossings.end(), [](const TCrossing &a, const TCrossing &b) {
        return std::tie(a.Owner, a.FirstByte, a.Reader, a.LastByte) < std::tie(b.Owner, b.FirstByte, b.Reader, b.LastByte);
    });
    MoreCrossings.assign(Beyond.begin(), Beyond.end());
    std::sort(MoreCrossings.begin(), MoreCrossings.end());
    Beyond = {};
    Sizes = {};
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
        // Live folders whose listing is read from clusters the table has free (TFAT::FolderRestOf).
        std::vector<std::pair<const TFAT::TFolderRest *, std::int64_t>> folderRests;
        for (const TFile &f : Files.List) {
            const TFileInfo &i = f.FileInfo;
            if (i.blnFolder && !i.blnDeleted && i.aDriveNumber == aDriveNumber && !i.aDeepAnalyse)
                if (const TFAT::TFolderRest *rest = FAT.FolderRestOf(aDriveNumber, i.FirstCluster))
                    folderRests.push_back({rest, f.Id});
            if (i.aDriveNumber == aDriveNumber && i.blnDeleted && !i.blnFolder && !i.aDeepAnalyse && i.aSize > 0
                && FATIsDataCluster(d, i.FirstCluster)) {
                deleted.push_back({i.FirstCluster, i.aSize, f.Id});
                if (FAT.FreeStartOf(f.Id))
                    freeStarts.push_back(deleted.back());
            }
        }
        std::sort(deleted.begin(), deleted.end());
        // Of the deleted files read through their chain in the other copy: the byte up to which
        // the index holds their data (-1: all of it).
        std::unordered_map<std::int64_t, Int64> ownTo;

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
                    index.Sizes[e.Id] = e.Size;
                    ownTo[e.Id] = end;
                }
        }
        // Live entries whose chain is free from the first cluster: all of their data, read as a
        // rest is.
        for (const TDeleted &e : freeStarts) {
            addRuns(index, FAT.RunsFrom(aDriveNumber, e.First, e.Size, false), cb, 0, -1, e.Id, TFATReadFrom::TWay::FreeStart);
            index.Sizes[e.Id] = e.Size;
        }
        // Every cluster a live folder's listing is read from that no chain of the table holds:
        // the rest read on past its break, as a file's rest is, and before it the clusters the
        // table has free (its chain free from its first cluster, or broken at a free entry)
        // or that only the other copy's chain gives it. A deleted file read over them names
        // the folder, and the folder names it.
        const std::vector<Cardinal> &table = d.FATInfo.FATTable;
        const bool twoCopies = FAT.OtherCopyOf(d) != nullptr;
        const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
        for (const auto &[rest, id] : folderRests) {
            const Int64 restByte = rest->At >= 0 ? rest->Byte : std::numeric_limits<Int64>::max();
            Int64 at = 0;
            size_t last = index.Runs.size();  // the run this folder's listing added last
            for (const TFAT::TRun &r : rest->Runs) {
                for (Int64 k = 0; k < Int64(r.Count) && at + k * cb < restByte; ++k) {
                    const Int64 c = Int64(r.First) + k, byte = at + k * cb;
                    if (c < Int64(table.size()) && table[size_t(c)] != 0)
                        continue;
                    const std::optional<Cardinal> other = twoCopies ? FAT.OtherCopyEntry(d, c) : std::nullopt;
                    const TFATReadFrom::TWay way =
                        other && (*other & mask) != 0 ? TFATReadFrom::TWay::LiveOtherCopy : TFATReadFrom::TWay::Listing;
                    if (last < index.Runs.size()) {
                        TFATReadFrom::TRun &b = index.Runs[last];
                        if (b.Way == way && b.First + b.Count == c && b.Byte + b.Count * cb == byte) {
                            ++b.Count;
                            continue;
                        }
                    }
                    last = index.Runs.size();
                    index.Runs.push_back({c, 1, id, byte, way});
                }
                at += Int64(r.Count) * cb;
            }
            if (rest->At >= 0)
                addRuns(index, rest->Runs, cb, rest->Byte, -1, id, TFATReadFrom::TWay::Rest);
            index.Sizes[id] = at;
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
            index.Sizes[id] = i.aSize;
        }
        index.Finish();
        if (index.Runs.empty())
            return index;

        // Which deleted files are read from those runs, walking from their start over the
        // free clusters: each walked once. One whose start a live chain holds is not written.
        // What the index holds as a file's own (its chain in the other copy, all of a live
        // entry read from its free first cluster) is not walked: the line of each file of the
        // index asks the index for the others read from its runs.
        for (const TDeleted &e : deleted) {
            const auto own = ownTo.find(e.Id);
            const Int64 from = own == ownTo.end() ? 0 : own->second;
            if (from < 0 || FAT.FreeStartOf(e.Id) || owners.TableHolds(e.First))
                continue;
            index.Cross(e.Id, FAT.RunsFrom(aDriveNumber, e.First, e.Size, true), from, cb);
        }
        index.FinishCrossings();
    } catch (...) {
    }
    return index;
}

namespace {

// How a run of the index is read, as a claim says it.
TClaimRead readOf(TFATReadFrom::TWay Way, bool TwoCopies)
{
    switch (Way) {
    case TFATReadFrom::TWay::OtherCopy:
        return TClaimRead::OtherCopy;
    case TFATReadFrom::TWay::LiveOtherCopy:
        return TClaimRead::LiveOtherCopy;
    case TFATReadFrom::TWay::FreeStart:
        return TwoCopies ? TClaimRead::FreeStart : TClaimRead::FreeStartOneCopy;
    case TFATReadFrom::TWay::Listing:
        return TwoCopies ? TClaimRead::Listing : TClaimRead::ListingOneCopy;
    case TFATReadFrom::TWay::Rest:
        break;
    }
    return TwoCopies ? TClaimRead::Rest : TClaimRead::RestOneCopy;
}

// A part that begins at one byte of the file's data given by itself: a run of the index that
// began before the file's run and reaches into it, or a crossing kept. Rank keeps the order in
// which they were said before where all else is equal: those runs, the runs that begin there,
// the crossings.
struct TOne {
    std::int64_t Id;
    Int64 LastByte;
    int Rank;
    TClaimRead Read;
    bool operator<(const TOne &o) const { return std::tie(Id, LastByte, Rank) < std::tie(o.Id, o.LastByte, o.Rank); }
};

// The parts of one file's data as its line joins them (ClaimedClustersParts: by first byte,
// then by the other file; a part joins the one before it where both are of one file and it
// begins at most a byte past that one's end), given a byte at a time. At one byte each other
// file makes one part, and from one byte to the next only the last file before and the first
// after may join: the count needs, per byte, how many files begin there, the first and the
// last of them and how far the last reaches, none of which walks the runs that begin there.
class TLineParts {
public:
    TLineParts(const TFATReadFrom &Index, std::int64_t Self, Int64 Size, Int64 ClusterBytes, bool TwoCopies)
        : FIndex(Index), FSelf(Self), FSize(Size), FCb(ClusterBytes), FTwoCopies(TwoCopies)
    {
    }

    // The parts that begin at Byte: Few (in any order), and the runs [From, To) of the index,
    // which begin at cluster Start, clipped at cluster Clip (where the file's run ends).
    void At(Int64 Byte, std::vector<TOne> &Few, size_t From, size_t To, Int64 Start, Int64 Clip)
    {
        const std::vector<TFATReadFrom::TRun> &runs = FIndex.Runs;
        std::sort(Few.begin(), Few.end());
        const auto lastByte = [&](size_t i) {
            return std::min(FSize, Byte + (std::min(runs[i].First + runs[i].Count, Clip) - Start) * FCb) - 1;
        };
        // The file's own runs among those that begin here: [selfFrom, selfTo).
        const auto byId = [](const TFATReadFrom::TRun &r, std::int64_t id) { return r.Id < id; };
        const size_t selfFrom = size_t(std::lower_bound(runs.begin() + std::ptrdiff_t(From), runs.begin() + std::ptrdiff_t(To),
                                                        FSelf, byId) - runs.begin());
        size_t selfTo = selfFrom;
        while (selfTo < To && runs[selfTo].Id == FSelf)
            ++selfTo;
        const auto sliceHolds = [&](std::int64_t id) {
            const auto it = std::lower_bound(runs.begin() + std::ptrdiff_t(From), runs.begin() + std::ptrdiff_t(To), id, byId);
            return it != runs.begin() + std::ptrdiff_t(To) && it->Id == id;
        };

        // How many files begin here, the first and the last of them, and how far the last reaches.
        size_t files = 0;
        bool any = false;
        std::int64_t first = 0, last = 0;
        Int64 lastEnd = -1;
        const auto take = [&](std::int64_t id, Int64 end) {
            if (!any || id < first)
                first = id;
            if (!any || id > last) {
                last = id;
                lastEnd = end;
            } else if (id == last) {
                lastEnd = std::max(lastEnd, end);
            }
            any = true;
        };
        if (From < To) {
            files = (To - From) - (FIndex.Repeats[To - 1] - FIndex.Repeats[From]) - (selfFrom < selfTo ? 1 : 0);
            if (selfFrom > From || selfTo < To) {
                // One file's runs by length: its last one is its longest.
                const size_t a = selfFrom > From ? From : selfTo;
                const size_t b = selfTo < To ? To - 1 : selfFrom - 1;
                take(runs[a].Id, lastByte(a));
                take(runs[b].Id, lastByte(b));
            }
        }
        for (size_t i = 0; i < Few.size(); ++i) {
            if (Few[i].Id == FSelf)
                continue;
            take(Few[i].Id, Few[i].LastByte);
            if ((i == 0 || Few[i - 1].Id != Few[i].Id) && !sliceHolds(Few[i].Id))
                ++files;
        }
        if (files == 0)
            return;

        // The parts the line names, in its order, as far as it names them.
        size_t f = 0, r = From;
        while (FNaming) {
            while (f < Few.size() && Few[f].Id == FSelf)
                ++f;
            if (r == selfFrom)
                r = selfTo;
            const bool haveFew = f < Few.size(), haveRun = r < To;
            if (!haveFew && !haveRun)
                break;
            TOne next;
            if (haveRun && (!haveFew || TOne{runs[r].Id, lastByte(r), 1, {}} < Few[f])) {
                next = {runs[r].Id, lastByte(r), 1, readOf(runs[r].Way, FTwoCopies)};
                ++r;
            } else {
                next = Few[f++];
            }
            if (!FNamed.empty()) {
                TClusterClaim &back = FNamed.back();
                if (back.Key == next.Id && Byte <= back.LastByte + 1) {
                    back.LastByte = std::max(back.LastByte, next.LastByte);
                    continue;
                }
            }
            // A part past those the line names: they are all known.
            if (FNamed.size() == kClaimsNamed) {
                FNaming = false;
                break;
            }
            TClusterClaim claim;
            claim.FirstByte = Byte;
            claim.LastByte = next.LastByte;
            claim.Key = next.Id;
            claim.Read = next.Read;
            FNamed.push_back(claim);
        }

        // The first file here joins the last part before when it is the same one and follows
        // on; the last file here is then the last part (joined too where it is the only one).
        const bool joins = FParts > 0 && first == FLast && Byte <= FLastEnd + 1;
        FParts += files - (joins ? 1 : 0);
        FLastEnd = joins && files == 1 ? std::max(FLastEnd, lastEnd) : lastEnd;
        FLast = last;
    }

    // The parts named (Key: the other file's id) and how many follow them.
    std::vector<TClusterClaim> &Named() { return FNamed; }
    size_t Parts() const { return FParts; }

private:
    const TFATReadFrom &FIndex;
    std::int64_t FSelf;
    Int64 FSize, FCb;
    bool FTwoCopies;
    std::vector<TClusterClaim> FNamed;
    bool FNaming = true;
    size_t FParts = 0;
    std::int64_t FLast = 0;
    Int64 FLastEnd = -1;
};

}  // namespace

std::vector<TClusterClaim> TFATReadFrom::ClaimsOf(std::int64_t Self, const std::vector<TFAT::TRun> &FileRuns, Int64 Size,
                                                  Int64 ClusterBytes, bool TwoCopies, TMoreParts &More) const
{
    More = {};
    const Int64 cb = ClusterBytes;
    if (cb <= 0 || Size <= 0)
        return {};
    TLineParts line(*this, Self, Size, cb, TwoCopies);

    // The parts other deleted files are read from, all kept for this file, by their first
    // byte (FinishCrossings).
    TMoreParts moreCrossings;
    const auto [crossFrom, crossTo] = CrossingsOf(Self, moreCrossings);
    const TCrossing *nextCrossing = crossFrom;
    std::vector<TOne> few, here;
    // The crossings that begin before Byte, each byte's at once; then those at Byte into few.
    const auto crossingsUpTo = [&](Int64 Byte) {
        while (nextCrossing != crossTo && nextCrossing->FirstByte < Byte) {
            const Int64 at = nextCrossing->FirstByte;
            here.clear();
            for (; nextCrossing != crossTo && nextCrossing->FirstByte == at; ++nextCrossing)
                here.push_back({nextCrossing->Reader, nextCrossing->LastByte, 2, TClaimRead::Walk});
            line.At(at, here, 0, 0, 0, 0);
        }
        for (; nextCrossing != crossTo && nextCrossing->FirstByte == Byte; ++nextCrossing)
            few.push_back({nextCrossing->Reader, nextCrossing->LastByte, 2, TClaimRead::Walk});
    };

    // The first run from From on that begins at Cluster or after it.
    const auto firstAt = [&](size_t From, Int64 Cluster) {
        return size_t(std::lower_bound(Runs.begin() + std::ptrdiff_t(From), Runs.end(), Cluster,
                                       [](const TRun &x, Int64 c) { return x.First < c; })
                      - Runs.begin());
    };
    Int64 at = 0;
    for (const TFAT::TRun &r : FileRuns) {
        if (at >= Size)
            break;
        // Only the clusters that hold bytes of the file.
        const Int64 first = r.First, count = std::min<Int64>(r.Count, (Size - at + cb - 1) / cb), end = first + count;
        // Runs that began before this one and reach into it (the reach only grows).
        const size_t reaching = size_t(std::upper_bound(Reach.begin(), Reach.end(), first) - Reach.begin());
        size_t i = firstAt(reaching, first);
        few.clear();
        crossingsUpTo(at);
        for (size_t k = reaching; k < i; ++k)
            if (Runs[k].First + Runs[k].Count > first && Runs[k].Id != Self)
                few.push_back({Runs[k].Id, std::min(Size, at + (std::min(end, Runs[k].First + Runs[k].Count) - first) * cb) - 1, 0,
                               readOf(Runs[k].Way, TwoCopies)});
        if (i == Runs.size() || Runs[i].First != first) {
            if (!few.empty())
                line.At(at, few, 0, 0, first, end);
        }
        // The runs that begin at each cluster of this one, a slice at a time.
        while (i < Runs.size() && Runs[i].First < end) {
            const Int64 start = Runs[i].First;
            const size_t to = firstAt(i, start + 1);
            const Int64 byte = at + (start - first) * cb;
            if (start != first) {
                few.clear();
                crossingsUpTo(byte);
            }
            line.At(byte, few, i, to, start, end);
            few.clear();
            i = to;
        }
        at += Int64(r.Count) * cb;
    }
    crossingsUpTo(std::numeric_limits<Int64>::max());

    More = line.Parts() - line.Named().size();
    More += moreCrossings;
    return std::move(line.Named());
}

std::vector<TClusterClaim> FATReadFromClaims(const TDriveInfo &d, int aDriveNumber, std::int64_t Id,
                                             const std::vector<TFAT::TRun> &Runs, Int64 Size, TMoreParts &More)
{
    More = {};
    const TFATReadFrom &index = FATReadFromOf(d, aDriveNumber);
    if (index.Empty())
        return {};
    std::vector<TClusterClaim> claims =
        index.ClaimsOf(Id, Runs, Size, FATClusterBytes(d), FAT.OtherCopyOf(d) != nullptr, More);
    // The files by their number in the list.
    std::erase_if(claims, [](TClusterClaim &c) {
        const int other = Files.IndexOfId(c.Key);
        c.Key = other;
        return other < 0;
    });
    return claims;
}
