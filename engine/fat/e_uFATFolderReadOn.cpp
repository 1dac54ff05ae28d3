// The read-on of listings whose chains broke.
//
// A live folder's chain that both copies break before its listing ends (a free entry, a
// reserved value, the bad-cluster mark, a value past the volume) lost the entries between: its
// listing goes on in clusters that the table no longer names, and it is read on into them as a
// file's rest is. Nothing names those clusters, so a cluster is read on into only where the
// volume gives it to no other folder or file:
// - not one walked or queued as a folder's, one a found live entry begins at (or whose data,
//   its first cluster free, is read as contiguous over it), nor one an entry of either copy of
//   the table names (the middle of another chain); these are passed, as a file's rest passes
//   live chains, and so is the first cluster of another folder ("." and "..");
// - not one whose subfolders' ".." entries name another folder (where that folder's own chain
//   broke, the cluster is read as its listing), nor one where a long name the listing left
//   open at the end of its last cluster does not go on, nor one that begins inside a long name
//   the listing did not leave open; these are passed too.
// The chain's own cut-off tail (a cluster the table has in use that no entry names and no
// found entry begins at) is such a cluster, and once read on into, its chain in the table is
// followed. The read-ons wait until every folder whose chain holds has been walked, and go on
// in rounds, a cluster of each listing a round: a cluster that two listings would go on in from
// where they stand, or that a listing which may go on anywhere (a deleted folder's whose
// listing filled its first cluster, a live one stopped in part) may go on in, is neither's,
// unless its live subfolders or a long name whose checksum no other open listing carries show
// whose it is; all of a round is worked out before anything of it is taken, so the order of the
// walk never decides. A listing whose chain ended at an end mark with its last cluster full
// ended there, unless the table holds its cut-off tail: a chain no entry names that begins with
// folder entries (or with zeros, for the one such listing that may go on in it) and in which no
// folder whose own chain broke could go on; it never contests another's read-on. A
// listing ends where a cluster read of it holds an entry of zeros after entries of it, or where
// the chain of its tail ends; anywhere else (a cluster of no folder entries, or one that begins
// with an entry of zeros, as a cluster never written does; a contested one; none left) its
// folder is read only in part, and named for it.
#include "engine/fat/e_uFAT.h"

#include "_shared_units/units/uPump.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"

#include <algorithm>
#include <bit>
#include <map>

namespace {

// Clusters of folder entries a listing's read-on passes in one step as another's, at most: a
// volume of thousands of listings none of which goes on costs each a bounded look.
constexpr int kMaxPassed = 256;

const Byte *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const Byte *>(a.constData());
}

Int64 entryCluster(const Byte *e)
{
    return Int64(e[26] | (e[27] << 8)) + Int64(e[20] | (e[21] << 8)) * 65536;
}

bool beginsWithZeros(const QByteArray &b)
{
    return b.size() >= 32 && std::all_of(b.begin(), b.begin() + 32, [](char c) { return c == 0; });
}

// A long-name part that is not deleted: its order number is its first byte's low bits, the
// first part written (the name's end) carries 0x40 too.
bool isLiveLongNamePart(const Byte *e)
{
    return e[11] == 0x0F && e[0] != 0xE5 && e[0] != 0;
}

}  // namespace

void TFAT::HoldForReadOn(Int64 Cluster, Int64 Count)
{
    if (FReadOnHeld.empty() || Cluster < 0)
        return;
    const Int64 end = std::min<Int64>(Cluster + std::max<Int64>(Count, 0), Int64(FReadOnHeld.size()) * 64);
    for (Int64 c = Cluster; c < end; ++c)
        FReadOnHeld[size_t(c >> 6)] |= std::uint64_t(1) << (c & 63);
}

void TFAT::HoldEntryForReadOn(const TFileInfo &Info, bool FreeStart)
{
    if (FReadOnHeld.empty() || Drives.IsWrongNumber(FDrive))
        return;
    const TDriveInfo &d = Drives.List[FDrive];
    if (!FATIsDataCluster(d, Info.FirstCluster))
        return;
    const Int64 cb = FATClusterBytes(d);
    // A live entry whose first cluster is free is read as contiguous from there for its size.
    const Int64 count = FreeStart && cb > 0 ? std::min<Int64>((Info.aSize + cb - 1) / cb, FATLastDataCluster(d) + 1 - Info.FirstCluster) : 1;
    HoldForReadOn(Info.FirstCluster, std::max<Int64>(count, 1));
}

Int64 TFAT::ListingOwner(const TDriveInfo &d, const QByteArray &Bytes)
{
    Int64 owner = -1;
    const Int64 root = d.DriveSystem == dsFAT32 ? Int64(d.FATInfo.RootDirFirstCluster) : -1;
    for (Int64 i = 0; i + 32 <= Bytes.size(); i += 32) {
        const Byte *e = bytesOf(Bytes) + i;
        // A deleted subfolder names nothing: its cluster may be a newer folder's, or the
        // folder moved elsewhere, its ".." naming its new parent.
        if (e[0] == 0 || e[0] == 0xE5 || e[11] == 0x0F || (e[11] & 0x18) != 0x10 || IsDotEntry({e, 32}) || IsDotDotEntry({e, 32}))
            continue;
        const Int64 first = entryCluster(e);
        if (!FATIsDataCluster(d, first))
            continue;
        // What its first cluster's ".." gives (read here: the read-on is rare, and a cluster a
        // few subfolders are asked of); a "." there must name it, so that another folder's
        // first cluster in a deleted subfolder's freed one says nothing of this listing.
        const QByteArray s = ReadVolumeSectors(d, FATClusterSector(d, first) - d.FirstSector, 1);
        const Byte *p = bytesOf(s);
        if (s.size() < 64 || !IsDotDotEntry({p + 32, 32}) || (IsDotEntry({p, 32}) && entryCluster(p) != first))
            continue;
        Int64 up = entryCluster(p + 32);
        if (up == root)
            up = 0;  // FAT32 writers may give the root's own cluster
        if (owner == -1)
            owner = up;
        else if (owner != up)
            return -2;
    }
    return owner;
}

void TFAT::NoteListingEnd(TPendingListing &p, Int64 c, const QByteArray &Bytes)
{
    p.Last = c;
    p.Parts = FParts;
    p.OpenSeq = 0;
    p.OpenSum = 0;
    if (Bytes.size() >= 32 && !FParts.empty()) {
        const Byte *e = bytesOf(Bytes) + (Bytes.size() / 32 - 1) * 32;
        if (isLiveLongNamePart(e)) {
            p.OpenSeq = e[0] & 0x1F;
            p.OpenSum = e[13];
        }
    }
    if (!Drives.IsWrongNumber(FDrive)) {
        const std::vector<Cardinal> &t = Drives.List[FDrive].FATInfo.FATTable;
        p.InTail = p.Rest.At >= 0 && c != p.Rest.At && c >= 0 && c < Int64(t.size()) && t[size_t(c)] != 0;
    }
}

void TFAT::KeepFolderRest(const TPendingListing &p)
{
    if (!p.Live || Drives.IsWrongNumber(FDrive))
        return;
    // A listing that ended at an end mark with nothing read on after it, and nothing shown
    // that it goes on, ended there: only where the table has clusters of it free is it said.
    if (p.EndMark && !p.Rest.InPart && p.Rest.Fault == TListingFault::None) {
        Int64 all = 0;
        for (const TRun &r : p.Rest.Runs)
            all += Int64(r.Count);
        const Int64 cb = FATClusterBytes(Drives.List[FDrive]);
        if (cb > 0 && all * cb <= p.Rest.Byte) {
            if (p.FreeInTable) {
                TFolderRest r = p.Rest;
                r.At = -1;
                FFolderRests[{FDrive, Int64(p.F)}] = r;
            }
            return;
        }
    }
    FFolderRests[{FDrive, Int64(p.F)}] = p.Rest;
    if (p.Rest.InPart)
        Drives.List[FDrive].DamagedFolders.insert(p.Parent);
}

void TFAT::ReadOnListings()
{
    const auto anyLive = [&] {
        return std::any_of(FPending.begin(), FPending.end(), [](const TPendingListing &p) { return p.Live && !p.Done; });
    };
    if (Drives.IsWrongNumber(FDrive) || !anyLive())
        return;
    if (!anyLive())
        return;
    // The first clusters of the cut-off tails a listing that ended at an end mark may go on in.
    std::vector<std::uint64_t> orphans;
    {
        // What the volume gives to other folders and files, as the walk left it.
        const TDriveInfo &d = Drives.List[FDrive];
        const Int64 last = FATLastDataCluster(d);
        if (last < 2)
            return;
        FReadOnHeld.assign(size_t(last / 64 + 1), 0);
        for (const Cardinal c : FWalkedClusters)
            HoldForReadOn(c);
        for (const Cardinal c : FAnalysed)
            HoldForReadOn(c);
        for (const Cardinal c : FWaiting)
            HoldForReadOn(c);
        for (const TFile &f : Files.List)
            if (f.FileInfo.aDriveNumber == FDrive && !f.FileInfo.aDeepAnalyse && (!f.FileInfo.blnDeleted || FreeStartOf(f.Id)))
                HoldEntryForReadOn(f.FileInfo, FreeStartOf(f.Id));
        const std::vector<Cardinal> &t = d.FATInfo.FATTable;
        const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
        for (Int64 c = 2; c <= last && c < Int64(t.size()); ++c)
            if (const Cardinal v = t[size_t(c)] & mask; FATIsDataCluster(d, v))
                HoldForReadOn(v);
        if (TFATOtherCopy *other = OtherCopyOf(d)) {
            OtherCopyNames(d, 2);  // makes the copy's bits
            for (size_t w = 0; w < FReadOnHeld.size() && w < other->Named.size(); ++w)
                FReadOnHeld[w] |= other->Named[w];
        }
    }

    // The next cluster after From (round from the data area's start) that the volume gives to
    // no other folder or file, among Only's where given (the first clusters of chains no entry
    // names, for a listing that ended at an end mark); 0 where none is left before Stop.
    const auto nextUnheld = [&](const std::vector<std::uint64_t> *Only, Int64 From, Int64 Stop, Int64 Last) -> Int64 {
        const auto scan = [&](Int64 a, Int64 b) -> Int64 {  // [a, b)
            for (Int64 c = a; c < b;) {
                const size_t w = size_t(c >> 6);
                if (w >= FReadOnHeld.size() || (Only && w >= Only->size()))
                    return 0;
                const std::uint64_t word = ((Only ? (*Only)[w] : ~std::uint64_t(0)) & ~FReadOnHeld[w]) >> (c & 63);
                if (word == 0) {
                    c = (c | 63) + 1;
                    continue;
                }
                c += std::countr_zero(word);
                return c < b ? c : 0;
            }
            return 0;
        };
        if (From < Stop)  // round already
            return scan(std::max<Int64>(2, From + 1), Stop);
        if (const Int64 c = scan(std::max<Int64>(2, From + 1), Last + 1))
            return c;
        return scan(2, std::min(Stop, Last + 1));
    };
    const auto nextFree = [&](Int64 From, Int64 Stop, Int64 Last) { return nextUnheld(nullptr, From, Stop, Last); };
    const auto nextOrphan = [&](Int64 From, Int64 Stop, Int64 Last) { return nextUnheld(&orphans, From, Stop, Last); };

    struct TNext {
        Int64 At = -1;
        TListingStop Stop = TListingStop::Nothing;
        bool Taken = false;   // it is read of the listing (else it stops there)
        bool Proven = false;  // its subfolders, a long name left open or the tail's chain show it the listing's
        Int64 Passed = 0;     // clusters others hold passed on the way (Stop Passed)
    };
    std::map<Int64, QByteArray> read;  // clusters read this round
    const auto bytesAt = [&](const TDriveInfo &d, Int64 c) -> const QByteArray & {
        auto it = read.find(c);
        if (it == read.end())
            it = read.emplace(c, ReadClusters(d, c, 1)).first;
        return it->second;
    };
    // Clusters passed as the listing of another folder whose chain broke (by its ".."
    // identity), to be read as that folder's.
    std::map<Int64, Int64> given;

    // What a cluster of folder entries shows of whose listing it may be.
    struct TShown {
        Int64 Owner = -1;      // ListingOwner
        bool Inside = false;   // it begins inside a long name (a part that is not the name's last)
        int Seq = 0, Sum = 0;  // that part's order number and checksum
        int ShortSum = -1;     // it begins with a live short entry: its name's checksum
        bool AllDeleted = true;  // no live entry: it may be a deleted folder's
    };
    std::map<Int64, TShown> shown;
    const auto shownOf = [&](const TDriveInfo &d, Int64 x, const QByteArray &b) -> const TShown & {
        auto it = shown.find(x);
        if (it != shown.end())
            return it->second;
        TShown s;
        const Byte *e = bytesOf(b);
        s.Owner = ListingOwner(d, b);
        s.Inside = isLiveLongNamePart(e) && (e[0] & 0x40) == 0;
        s.Seq = e[0] & 0x1F;
        s.Sum = e[13];
        if (e[11] != 0x0F && (e[11] & 0x08) == 0 && e[0] != 0xE5 && e[0] != 0)
            s.ShortSum = ShortNameChecksum({e, 11});
        for (Int64 i = 0; i + 32 <= b.size() && s.AllDeleted; i += 32)
            s.AllDeleted = e[i] == 0xE5 || std::all_of(e + i, e + i + 32, [](Byte c) { return c == 0; }) || e[i] == 0;
        return shown.emplace(x, s).first->second;
    };
    // Long names left open by listings whose end is not shown, by checksum: a name's checksum
    // proves a cluster a listing's only where no other such listing carries it (cameras give
    // every folder the same short names).
    std::map<int, int> openSums;
    // Whether listing q may go on in a cluster that shows s: its subfolders name no other folder,
    // a long name q left open goes on in it, it begins inside none q did not leave open, and a
    // deleted folder's holds no live entry. Proven: it shows q's (its subfolders or the long name).
    const auto mayGoOn = [&openSums](const TPendingListing &q, const TShown &s, bool *Proven = nullptr) {
        bool proven = s.Owner >= 0 && s.Owner == q.DotDot;
        bool may = s.Owner == -1 || proven;
        const auto sumProves = [&] {
            const auto it = openSums.find(q.OpenSum);
            return it == openSums.end() || it->second <= 1;
        };
        if (q.OpenSeq > 1) {
            const bool goesOn = s.Inside && s.Seq == q.OpenSeq - 1 && s.Sum == q.OpenSum;
            may = may && goesOn;
            proven = proven || (goesOn && sumProves());
        } else if (q.OpenSeq == 1) {
            const bool goesOn = s.ShortSum == q.OpenSum;
            may = may && goesOn;
            proven = proven || (goesOn && sumProves());
        } else {
            may = may && !s.Inside;
        }
        may = may && (q.Live || s.AllDeleted);
        if (Proven)
            *Proven = may && proven;
        return may;
    };
    // A listing whose end was not shown and that goes on from nowhere it stands (a deleted
    // folder's that filled its first cluster, a live one stopped in part): its folder's listing
    // may go on anywhere. A listing still read on contests only the cluster it would go on in
    // from where it stands.
    const auto isOpen = [](const TPendingListing &q) { return !q.Live || !q.Done || q.Rest.InPart; };
    const auto goesOnAnywhere = [](const TPendingListing &q) { return q.Live ? q.Done && q.Rest.InPart : !q.Done; };

    // A listing that ended at an end mark with its last cluster full ended there, unless the
    // table holds its cut-off tail: a chain whose first cluster no entry of the table names, no
    // found entry begins at and no walk took, that begins with folder entries (not with a
    // folder's "." and ".."), and in which no folder whose own chain broke could go on. A
    // bad-cluster mark is no chain, and a lost chain of file data or the first cluster of a
    // file whose folder is not read yet holds no folder entries. Where the volume has no such
    // chain (a sound table), each such listing ended at its end mark, and nothing more is asked.
    if (std::any_of(FPending.begin(), FPending.end(), [](const TPendingListing &p) { return p.Live && !p.Done && p.EndMark; })) {
        const TDriveInfo &d = Drives.List[FDrive];
        const Int64 last = FATLastDataCluster(d);
        const std::vector<Cardinal> &t = d.FATInfo.FATTable;
        const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
        const Cardinal bad = FATBadClusterMark(d.DriveSystem);
        std::vector<std::uint64_t> starts(size_t(std::max<Int64>(last, 0) / 64 + 1), 0);
        for (const TFile &f : Files.List)
            if (f.FileInfo.aDriveNumber == FDrive && !f.FileInfo.aDeepAnalyse && (!f.FileInfo.blnDeleted || FreeStartOf(f.Id))
                && FATIsDataCluster(d, f.FileInfo.FirstCluster))
                starts[size_t(f.FileInfo.FirstCluster >> 6)] |= std::uint64_t(1) << (f.FileInfo.FirstCluster & 63);
        // The folders whose own chain broke, as they stand: those read on, a deleted one's
        // whose listing filled its first cluster, those whose walk along their chain ended in a
        // fault.
        // Looked up by what a cluster shows (its subfolders' "..", the long name it goes on
        // in), so that each cluster asks the few listings that may go on in it, not every one.
        std::multimap<Int64, const TPendingListing *> byDotDot;
        std::multimap<std::pair<int, int>, const TPendingListing *> byOpenName;
        bool plainLive = false, plainDeleted = false;  // one with no long name left open
        const auto noteBroken = [&](const TPendingListing &q) {
            byDotDot.emplace(q.DotDot, &q);
            if (q.OpenSeq > 0)
                byOpenName.emplace(std::pair{q.OpenSeq, q.OpenSum}, &q);
            else
                (q.Live ? plainLive : plainDeleted) = true;
        };
        for (const TPendingListing &q : FPending)
            if (!q.EndMark && (q.Live ? !q.Done || q.Rest.InPart : !q.Done))
                noteBroken(q);
        for (const TPendingListing &q : FBrokenChains)
            noteBroken(q);
        const auto brokenMayGoOn = [&](const TShown &s) {
            const auto any = [&](auto range) {
                return std::any_of(range.first, range.second, [&](const auto &k) { return mayGoOn(*k.second, s); });
            };
            if (s.Owner >= 0)
                return any(byDotDot.equal_range(s.Owner));
            if (s.Owner != -1)
                return false;
            if (!s.Inside && (plainLive || (plainDeleted && s.AllDeleted)))
                return true;
            if (s.Inside)
                return any(byOpenName.equal_range(std::pair{s.Seq + 1, s.Sum}));
            return s.ShortSum >= 0 && any(byOpenName.equal_range(std::pair{1, s.ShortSum}));
        };
        // A cluster that begins with zeros shows nothing of whose it is: the listings ended at
        // an end mark with no long name left open may go on in it.
        const auto plainEndMarks = std::count_if(FPending.begin(), FPending.end(), [](const TPendingListing &q) {
            return q.Live && !q.Done && q.EndMark && q.OpenSeq == 0;
        });
        orphans.assign(starts.size(), 0);
        bool any = false;
        for (Int64 c = 2; c <= last && c < Int64(t.size()) && blnAnalysing; ++c) {
            const Cardinal v = t[size_t(c)] & mask;
            if (v == 0 || v == bad || NamedCount(c) > 0 || (starts[size_t(c >> 6)] >> (c & 63) & 1))
                continue;
            if (FWalkedClusters.count(Cardinal(c)) || FAnalysed.count(Cardinal(c)) || FWaiting.count(Cardinal(c)))
                continue;
            const QByteArray b = ReadClusters(d, c, 1);
            const Byte *e = bytesOf(b);
            const bool zeros = b.size() >= 64 && beginsWithZeros(b);
            if (b.size() < 64 || (!zeros && ((IsDotEntry({e, 32}) && IsDotDotEntry({e + 32, 32})) || !HoldsFolderEntries({e, size_t(b.size())}, last))))
                continue;
            if (brokenMayGoOn(shownOf(d, c, b)))
                continue;
            // A chain that begins with an entry of zeros may be such a tail whose bytes were
            // lost: it shows no end of the one listing that may go on in it, and is nobody's
            // where several may.
            if (zeros && plainEndMarks != 1)
                continue;
            orphans[size_t(c >> 6)] |= std::uint64_t(1) << (c & 63);
            any = true;
        }
        if (!any) {
            orphans.clear();
            for (TPendingListing &p : FPending)
                if (p.Live && !p.Done && p.EndMark) {
                    p.Done = true;
                    KeepFolderRest(p);
                }
        }
        if (!anyLive())
            return;
    }

    const auto nextOf = [&](const TPendingListing &p) -> TNext {
        const TDriveInfo &d = Drives.List[FDrive];
        const Int64 last = FATLastDataCluster(d);
        const std::vector<Cardinal> &t = d.FATInfo.FATTable;
        const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
        if (p.InTail && p.Last >= 0 && p.Last < Int64(t.size())) {
            // In the cut-off tail the table's chain goes on: its next cluster, or its end.
            const Cardinal v = t[size_t(p.Last)] & mask;
            if (FATIsDataCluster(d, v) && !FWalkedClusters.count(v) && !FAnalysed.count(v) && !FWaiting.count(v)) {
                TNext n{Int64(v), TListingStop::Ended, true, true};
                if (bytesAt(d, n.At).isEmpty())
                    n = {Int64(v), TListingStop::Unread, false, false};
                return n;
            }
            if (v > FATBadClusterMark(d.DriveSystem))
                return {-1, TListingStop::Ended, false, false};
        }
        int passed = 0;
        Int64 lastPassed = -1;
        for (Int64 x = p.Last; passed <= kMaxPassed;) {
            x = p.EndMark ? nextOrphan(x, p.Last, last) : nextFree(x, p.Last, last);
            if (x == 0)
                return {-1, TListingStop::Nothing, false, false};
            const QByteArray &b = bytesAt(d, x);
            if (b.isEmpty()) {
                if (p.EndMark) {
                    ++passed, lastPassed = x;
                    continue;
                }
                return {x, TListingStop::Unread, false, false};
            }
            const Byte *e = bytesOf(b);
            if (b.size() >= 64 && IsDotEntry({e, 32}) && IsDotDotEntry({e + 32, 32})) {
                ++passed, lastPassed = x;  // another folder's first cluster
                continue;
            }
            const bool entries = !beginsWithZeros(b) && HoldsFolderEntries({e, size_t(b.size())}, last);
            if (p.EndMark && !entries) {
                if (beginsWithZeros(b) && mayGoOn(p, shownOf(d, x, b)))
                    return {x, TListingStop::Zeros, false, false};  // its tail, its bytes lost
                ++passed, lastPassed = x;  // a chain of file data whose entry is lost
                continue;
            }
            if (!entries && x < Int64(t.size()) && t[size_t(x)] != 0) {
                // The start of a chain the table holds whose entry no folder read so far names: a
                // file's (its entry may lie in this very listing's unread part), not the tail.
                ++passed, lastPassed = x;
                continue;
            }
            if (beginsWithZeros(b))
                return {x, TListingStop::Zeros, false, false};
            if (!entries)
                return {x, TListingStop::NoEntries, false, false};
            const TShown &s = shownOf(d, x, b);
            bool proven = false;
            if (!mayGoOn(p, s, &proven)) {
                // Another's: passed, and where its subfolders name a folder, that one's.
                if (s.Owner >= 0)
                    given.emplace(x, s.Owner);
                ++passed, lastPassed = x;
                continue;
            }
            // A cluster found contested before stays so, unless it shows itself this listing's.
            if (!proven && FContested.count(Cardinal(x)))
                return {x, TListingStop::Contested, false, false};
            return {x, TListingStop::Ended, true, proven};
        }
        return {lastPassed, TListingStop::Passed, false, false, passed};
    };

    // Whether a listing was read on past the clusters of its own chain.
    const auto readOn = [&](const TPendingListing &p) {
        Int64 all = 0;
        for (const TRun &r : p.Rest.Runs)
            all += Int64(r.Count);
        return all * FATClusterBytes(Drives.List[FDrive]) > p.Rest.Byte;
    };
    const auto finish = [&](TPendingListing &p, TListingStop Stop, Int64 At, Int64 Passed = 0) {
        // A listing that ended at an end mark and finds no tail of its own ended there: only
        // a tail that does not show its end (read on into, or beginning with zeros) or one
        // another such listing may go on in as well leaves it read in part.
        if (p.EndMark && (Stop == TListingStop::Nothing || Stop == TListingStop::Passed) && !readOn(p))
            Stop = TListingStop::Ended;
        p.Done = true;
        p.Rest.Stop = Stop;
        p.Rest.StopAt = At;
        p.Rest.Passed = Passed;
        p.Rest.InPart = Stop != TListingStop::Ended || p.Rest.Fault != TListingFault::None;
        KeepFolderRest(p);
    };
    // Reads cluster c as the next of p's listing (InOrder: where its read-on goes on; else a
    // cluster its subfolders show its own, which does not move its place).
    const auto take = [&](size_t i, Int64 c, bool InOrder) {
        const TDriveInfo &d = Drives.List[FDrive];
        const QByteArray bytes = bytesAt(d, c);
        FWalkedClusters.insert(Cardinal(c));
        HoldForReadOn(c);
        TFolderRest &rest = FPending[i].Rest;
        if (!rest.Runs.empty() && Int64(rest.Runs.back().First) + rest.Runs.back().Count == c)
            ++rest.Runs.back().Count;
        else
            rest.Runs.push_back({Cardinal(c), 1});
        Int64 clusters = 0;
        for (const TRun &r : rest.Runs)
            clusters += r.Count;
        FParts = InOrder ? FPending[i].Parts : TLFNs{};
        FClusterStart = true;
        FClusterStartWhy = TCutName::ReadOn;
        const Int64 parent = FPending[i].Parent;
        const bool ended = ListCluster(bytes, parent, false, false);
        FClusterStart = false;
        if (Drives.IsWrongNumber(FDrive) || !blnAnalysing)
            return;
        TPendingListing &p = FPending[i];  // (the list may have grown)
        if (!InOrder)
            return;
        if (ended)
            finish(p, TListingStop::Ended, -1);
        else if (clusters >= kMaxChainClusters)
            finish(p, TListingStop::Nothing, -1);
        else
            NoteListingEnd(p, c, bytes);
    };

    struct TClaim {
        size_t I;
        TNext N;
        bool InOrder;  // where the listing's read-on goes on (else shown its own by its subfolders)
    };
    for (Int64 round = 0; blnAnalysing && anyLive(); ++round) {
        if (Drives.IsWrongNumber(FDrive))
            return;
        read.clear();
        given.clear();
        // Every listing's next cluster, as the volume shows it.
        shown.clear();
        std::map<Int64, std::vector<TClaim>> claims;
        openSums.clear();
        for (const TPendingListing &q : FPending)
            if (isOpen(q) && q.OpenSeq > 0)
                ++openSums[q.OpenSum];
        for (size_t i = 0; i < FPending.size(); ++i) {
            if (!FPending[i].Live || FPending[i].Done)
                continue;
            const TNext n = nextOf(FPending[i]);
            if (!n.Taken)
                finish(FPending[i], n.Stop, n.At, n.Passed);
            else
                claims[n.At].push_back({i, n, true});
        }
        // Listings that may go on anywhere, as the round found them before anything is taken.
        std::vector<size_t> anywhere;
        for (size_t k = 0; k < FPending.size(); ++k)
            if (goesOnAnywhere(FPending[k]))
                anywhere.push_back(k);
        // Clusters whose subfolders show them the listing of a live folder whose chain broke.
        for (const auto &[c, owner] : given) {
            if (FWalkedClusters.count(Cardinal(c)))
                continue;
            for (size_t i = 0; i < FPending.size(); ++i) {
                const TPendingListing &p = FPending[i];
                if (p.Live && p.DotDot == owner && (!p.Done || p.Rest.InPart)) {
                    claims[c].push_back({i, TNext{c, TListingStop::Ended, true, true}, false});
                    break;
                }
            }
        }
        for (auto &[c, who] : claims) {
            if (!blnAnalysing || Drives.IsWrongNumber(FDrive))
                return;
            // Shown whose it is by one listing alone: that listing's. Shown by none: the one
            // listing that wants it where no other listing whose end was not shown may go on
            // in it; else neither's. Listings that wanted a cluster shown another's look on.
            std::vector<size_t> proven, wanting;
            for (const TClaim &k : who) {
                std::vector<size_t> &to = k.N.Proven ? proven : wanting;
                if (std::find(to.begin(), to.end(), k.I) == to.end())
                    to.push_back(k.I);
            }
            if (proven.empty() && wanting.size() == 1) {
                const TShown &s = shown.at(c);
                bool others = false;
                for (size_t j = 0; j < anywhere.size() && !others; ++j)
                    others = anywhere[j] != wanting.front() && mayGoOn(FPending[anywhere[j]], s);
                if (!others)
                    proven = wanting;
            }
            if (proven.size() == 1) {
                const size_t w = proven.front();
                const bool inOrder = std::any_of(who.begin(), who.end(), [&](const TClaim &k) { return k.I == w && k.InOrder; });
                take(w, c, inOrder && !FPending[w].Done);
                if (FPending[w].Done)
                    KeepFolderRest(FPending[w]);
                continue;
            }
            // Nothing shows whose it is, and more than one listing may go on here: neither's.
            FContested.insert(Cardinal(c));
            for (const size_t i : proven.empty() ? wanting : proven)
                if (!FPending[i].Done)
                    finish(FPending[i], TListingStop::Contested, c);
        }
        if (!FWaiting.empty())
            ProcessWaitingClusters();
        ProcessMessages();
    }
    // Listings left (a cancelled walk) are kept as far as they were read.
    for (TPendingListing &p : FPending)
        if (p.Live && !p.Done)
            finish(p, TListingStop::Nothing, -1);
}
