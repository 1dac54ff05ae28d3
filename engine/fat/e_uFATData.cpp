// Found FAT files' data: cluster chains, the recovery chain of deleted files and the
// candidate first clusters of deleted FAT32 files.
//
// A live file follows its chain and ends at its end-of-chain mark. Where the table breaks
// its chain before its size, the table's other copy goes on where it can (e_uFATCopies.h);
// where both break it, the rest is read as contiguous: the chain's own tail where the table
// still holds one, else the next clusters no live chain holds. A deleted file's chain
// entries are free, so its data is taken from its first cluster and then from the next
// free clusters, skipping clusters that other files use: that is where the file system
// put the data when the volume had room after it (unless the other copy still holds its
// chain: then that, where it is the file's, e_uFATReadFrom.h). (A live file on a volume whose table could not be read is read the
// same way: contiguous is the best guess left.) The preview, the hex viewer and recovery
// all use these rules, so they show and write the same bytes.
//
// Bounds: a file's data is never longer than its size, a walk never takes more clusters
// than the data area holds and never visits a cluster twice, so a damaged size (larger
// than the chain, or than the volume) gives the bytes its chain gives and nothing more.
// The walks look at the drive list and its table, so they run on the user-interface thread;
// the runs they give are read on any thread by TFoundFileReader. None of them pumps messages.
#include "engine/fat/e_uFAT.h"

#include "engine/e_uDeletedData.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uSignatures.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFATClaims.h"
#include "engine/fat/e_uFATLiveOwners.h"
#include "engine/fat/e_uFATUsedMap.h"

#include <algorithm>
#include <map>

namespace {

constexpr int kMaxHighHalves = 513;
// The search over many files reads candidates' first sectors closer together than this in
// one read, and reads at most this much at once.
constexpr Int64 kCandidateGapBytes = 128 << 10;
constexpr Int64 kCandidateReadBytes = 4 << 20;
// An end pattern found in a file's last sector may begin in the sector before when the last
// one holds fewer bytes of the file than this.
constexpr Int64 kEndLookBack = 64;
// The search over many files reads the ends of at most about this many sectors at once.
constexpr Int64 kEndBatchSectors = 32768;

const Byte *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const Byte *>(a.constData());
}

// Data clusters of the volume: 2 .. FATLastDataCluster.
Int64 dataClusters(const TDriveInfo &d)
{
    return std::max<Int64>(0, FATLastDataCluster(d) - 1);
}

}  // namespace

Cardinal TFAT::GetNextCluster(int aDriveNumber, Cardinal Cluster) const
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return 0;
    const TDriveInfo &d = Drives.List[aDriveNumber];
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    if (t.empty() || Cluster >= t.size())
        return 0;
    const Cardinal v = t[Cluster];
    if (v >= FATBadClusterMark(d.DriveSystem))
        return 0;
    // A value that names no data cluster (0, 1, or past the volume) ends the chain.
    return FATIsDataCluster(d, v) ? v : 0;
}

Cardinal TFAT::GetNextRecoveryCluster(int aDriveNumber, Cardinal ClusterNumber, bool OverOtherHeld) const
{
    try {
        const Cardinal n = GetNextCluster(aDriveNumber, ClusterNumber);
        if (n != 0)
            return n;
        if (Drives.IsWrongNumber(aDriveNumber))
            return 0;
        const TDriveInfo &d = Drives.List[aDriveNumber];
        const std::vector<Cardinal> &t = d.FATInfo.FATTable;
        const Int64 last = FATLastDataCluster(d);
        if (last < 2)
            return 0;
        auto following = [last](Int64 c) { return c + 1 > last ? Int64(2) : c + 1; };
        // Free in the table, and held by no live chain (nor read on in the other copy, unless
        // the walk is to go over such clusters).
        auto isFree = [&](Int64 c) {
            return t.empty() || c >= Int64(t.size())
                   || (t[size_t(c)] == 0 && !HeldWhileFree(d, aDriveNumber, c, 1, !OverOtherHeld));
        };
        // The next free cluster after this one, once round the volume at most; none left
        // (every other cluster is in use) ends the data here.
        Int64 candidate = ClusterNumber;
        for (Int64 i = 0; i < last; ++i) {
            candidate = following(candidate);
            if (candidate == Int64(ClusterNumber))
                return 0;
            if (isFree(candidate))
                return Cardinal(candidate);
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

std::vector<TFAT::TRun> TFAT::GetFileRuns(const TFileInfo &Info, std::int64_t Id) const
{
    return RunsFrom(Info.aDriveNumber, Info.FirstCluster, Info.aSize, Info.blnDeleted && !FFreeStarts.count(Id));
}

std::vector<TFAT::TRun> TFAT::RunsFrom(int drive, Int64 First, Int64 Size, bool Deleted, TChainNote *Note) const
{
    std::vector<TRun> runs;
    TChainNote note;
    try {
        if (Size <= 0 || Drives.IsWrongNumber(drive))
            return runs;
        const TDriveInfo &d = Drives.List[drive];
        const Int64 cb = FATClusterBytes(d);
        if (cb <= 0 || !FATIsDataCluster(d, First))
            return runs;
        const std::vector<Cardinal> &t = d.FATInfo.FATTable;
        const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
        // A live file: its chain, then where both copies break it the rest as contiguous. A
        // deleted one: its own chain where the other copy still holds it, then free clusters.
        enum class TWay { Chain, Rest, Own, Free };
        TWay way = !Deleted && !t.empty()                         ? TWay::Chain
                   : OwnChainFor(d, drive, First, Size)         ? TWay::Own
                                                                : TWay::Free;
        note.Own = way == TWay::Own;
        // A deleted file that begins in clusters a live chain reaches only through the other copy
        // is read on over them from its start, as over free ones: that chain is no proof, and
        // this file claims them as much (both are named, e_uFATReadFrom.h). Any other walk
        // passes them: the live file's bytes likely lie there.
        const bool overOther = way == TWay::Free && WalkingDrive() != drive && !t.empty() && First < Int64(t.size())
                               && t[size_t(First)] == 0 && FATLiveOwnersOf(d, drive).OtherHeldIn(First, 1);
        const Int64 limit = std::min((Size + cb - 1) / cb, dataClusters(d));
        TFATClusterSet seen(FATLastDataCluster(d) + 1);
        Int64 c = First;
        seen.insert(c);
        // Where a value of the other copy leads (LiveNext): back into this chain, or into a
        // chain the table holds (the live-owner map knows them once the analysis is over).
        Int64 leadTo = -1;
        const auto lead = [&](Int64 w) {
            leadTo = w;
            if (seen.contains(w))
                return TOtherLead::OwnChain;
            if (WalkingDrive() == drive)
                return TOtherLead::On;
            TFATLiveOwners &owners = FATLiveOwnersOf(d, drive);
            if (owners.TableHolds(w))
                return TOtherLead::LiveChain;
            if (DeletedChainAt(d, owners, w) >= 0)
                return TOtherLead::DeletedChain;
            return TOtherLead::On;
        };
        const Int64 last = FATLastDataCluster(d);
        // A deleted file's data takes the free clusters from its start upwards, once round
        // the volume: the first free one it takes (freeStart) ends the walk when it comes
        // round again. A stretch of free clusters is taken whole (the used-cluster map says
        // how long it is), so a file claiming gigabytes costs no step per cluster.
        Int64 freeStart = -1;
        bool wrapped = false;
        for (Int64 taken = 0; taken < limit; ++taken) {
            if (!runs.empty() && Int64(runs.back().First) + runs.back().Count == c)
                ++runs.back().Count;
            else
                runs.push_back({Cardinal(c), 1});
            if (taken + 1 >= limit) {
                note.OwnReaches = way == TWay::Own;
                break;
            }
            if (way == TWay::Free && (c >= Int64(t.size()) || t[size_t(c)] == 0)) {
                if (freeStart < 0)
                    freeStart = c;
                const Int64 room = std::min(limit - taken - 1, (wrapped ? freeStart - 1 : last) - c);
                Int64 lo = 0, hi = std::max<Int64>(0, room);
                const TFATUsedMap &used = FATUsedMapOf(d);
                while (lo < hi) {  // the longest free stretch after c, up to room
                    const Int64 mid = lo + (hi - lo + 1) / 2;
                    if (used.AllFree(c + 1, mid) && !HeldWhileFree(d, drive, c + 1, mid, !overOther))
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                if (lo > 0) {
                    runs.back().Count += Cardinal(lo);
                    taken += lo;
                    c += lo;
                    if (taken + 1 >= limit)
                        break;
                }
            }
            Int64 next = 0;
            switch (way) {
            case TWay::Chain: {
                TChainEnd end = TChainEnd::None;
                bool other = false;
                TOtherLead led = TOtherLead::On;
                next = LiveNext(d, c, TChainWant::More, end, other, lead, &led);
                if (other && note.OtherAt < 0) {
                    note.OtherAt = c;
                    note.OtherWhy = end;
                }
                // An end of chain in both copies ends the file's data there: its size is what
                // is wrong. Any other break lost the entries between (an other copy's value
                // that leads into a chain the table holds, or back into this one, is no way
                // on): the rest is read as contiguous. (A chain that runs back into itself in
                // the table ends below.)
                if (next == 0 && end != TChainEnd::EndMark) {
                    note.RestAt = c;
                    note.RestWhy = end;
                    note.RestOtherWhy = OtherCopyEnd(d, c);
                    note.RestByte = (taken + 1) * cb;
                    note.RestLead = led;
                    note.RestLeadTo = led != TOtherLead::On ? leadTo : -1;
                    way = TWay::Rest;
                    next = RestNext(d, drive, c, seen);
                }
                break;
            }
            case TWay::Rest:
                next = RestNext(d, drive, c, seen);
                break;
            case TWay::Own: {
                // Its chain, as far as its clusters are free now and no live chain holds them.
                const std::optional<Cardinal> o = OtherCopyEntry(d, c);
                const Cardinal w = o ? *o & mask : 0;
                if (FATIsDataCluster(d, w) && Int64(w) < Int64(t.size()) && t[size_t(w)] == 0 && !seen.contains(w)
                    && !HeldWhileFree(d, drive, w, 1)) {
                    next = w;
                    break;
                }
                note.OwnEndsAt = c;
                way = TWay::Free;
                next = GetNextRecoveryCluster(drive, Cardinal(c));
                break;
            }
            case TWay::Free:
                next = GetNextRecoveryCluster(drive, Cardinal(c), overOther);
                break;
            }
            if (next != 0 && next < c)
                wrapped = true;
            // The end of the chain, a cluster outside the data area, or one the walk passed
            // already (a chain that loops or runs into another) ends the file's data.
            if (next == 0 || !FATIsDataCluster(d, next) || !seen.insert(next))
                break;
            c = next;
        }
    } catch (...) {
        runs.clear();
    }
    if (Note)
        *Note = note;
    return runs;
}

QByteArray TFAT::GetClusterData(int aDriveNumber, Int64 ClusterNumber, Int64 SizeInBytes) const
{
    if (SizeInBytes <= 0 || Drives.IsWrongNumber(aDriveNumber))
        return {};
    try {
        const TDriveInfo &d = Drives.List[aDriveNumber];
        const Int64 cb = FATClusterBytes(d);
        if (cb <= 0)
            return {};
        // Never more clusters than the data area holds; the rest stays zeros.
        const Int64 count = std::min((SizeInBytes + cb - 1) / cb, std::max<Int64>(1, dataClusters(d)));
        QByteArray result(count * cb, '\0');
        TFATClusterSet seen(FATLastDataCluster(d) + 1);
        Int64 c = ClusterNumber;
        for (Int64 i = 0; i < count && FATIsDataCluster(d, c) && seen.insert(c); ++i) {
            const QByteArray one = ReadClusters(d, c, 1);
            if (one.isEmpty())
                break;
            std::copy(one.begin(), one.end(), result.begin() + i * cb);
            c = GetNextRecoveryCluster(aDriveNumber, Cardinal(c));
        }
        return result;
    } catch (...) {
        return {};
    }
}

bool TFAT::IsClusterInUse(const TDriveInfo &d, Int64 Cluster)
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    return Cluster >= 0 && Cluster < Int64(t.size()) && t[size_t(Cluster)] != 0;
}

bool TFAT::ClusterHoldsOnlyZeros(const TDriveInfo &d, Int64 Cluster) const
{
    const QByteArray one = ReadClusters(d, Cluster, 1);
    return one.isEmpty() || std::all_of(one.begin(), one.end(), [](char c) { return c == 0; });
}

// Where a deleted FAT32 file's data begins.
//
// Windows clears the high half of a deleted entry's first cluster (mtools and Linux keep it),
// so an entry whose first cluster is at most 65535 may have begun at any h x 65536 + its low
// half: every such candidate is looked at, the entry's own low start among them (h = 0). An
// entry whose first cluster is above 65535 kept its high half and is not searched. A
// candidate that a live file's or folder's chain holds is never one (its bytes are that
// file's now); one the table alone marks used is looked at as a free one. A start holding
// only zeros is no start (an empty stretch of the volume is no file).
//
// With a type row every start whose first sector begins as the type does is kept, in order,
// and the user picks one when the file is written out. Where the row says how the type ends
// (a JPEG's FF D9, a docx's closing directory), the starts are ranked by how the file's data,
// read as the file is read, ends (EndOfStart): exactly at its size first, then followed by
// zeros only (a camera's padding), then elsewhere in its last sector: the photo whose size is
// the entry's, before another photo's start that shares the low half, and before a photo a
// few bytes shorter whose end and slack read for the entry's size look like padding.
//
// Without a type row there are two: (a) the first start, h = 0, 1, ..., from which each of
// the file's clusters is free in the table (where the file system puts a file when there is
// room), and (b) the entry's own low start when it holds data and is not (a): a file written
// around a live file that took the gap after an earlier deletion fails (a) at its true start,
// and is read from there as any deleted file is, skipping the clusters in use. (a) comes
// first: a low start in front of a live file is more often an older file's last cluster.
//
// When nothing is found the entry keeps its own first cluster. A search that reached the
// missing part of a cut image without finding a start lost the file with that part.
//
// The search is split in steps so that a run over many files reads the candidates' first
// sectors of all of them in disk order (SearchFirstClusters) and decides each by the same
// rule as the search of one file.
enum class TFAT::TCandidateLook : uint8_t {
    Failed,   // the first sector could not be read: the search ends there
    PastEnd,  // it lies past the end of a cut image, as every later candidate
    NotType,  // it does not begin as the file's type does
    Data,     // a start holding data
    Zeros,    // a start whose first cluster holds only zeros
};

struct TFAT::TCandidateSearch {
    int Drive = -1;
    Int64 Own = 0;    // the entry's own first cluster
    Int64 Low = 0;    // its low half: every candidate is h x 65536 + Low
    Int64 Size = 0;   // the file's size
    Int64 Count = 0;  // its clusters
    int Row = -1;     // signature row of its type; -1: none
    bool Hopeless = false;  // searched, but the volume's table or geometry is missing
    bool Ended = false;
    std::vector<Int64> Starts;  // with a type: the starts that begin as it, in order
    Int64 WholeFree = -1;       // without one: (a)
    Int64 OwnStart = -1;        // without one: (b)
};

bool TFAT::StartCandidateSearch(const TFileInfo &FileInfo, TCandidateSearch &Search) const
{
    if (FileInfo.blnFolder || !FileInfo.blnDeleted || FileInfo.aDeepAnalyse || FileInfo.FirstClustersChanged
        || FileInfo.aSize <= 0 || FileInfo.FirstCluster < 0 || FileInfo.FirstCluster > 0xFFFF
        || Drives.IsWrongNumber(FileInfo.aDriveNumber))
        return false;
    const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
    if (d.DriveSystem != dsFAT32)
        return false;
    Search = {};
    Search.Drive = FileInfo.aDriveNumber;
    Search.Own = FileInfo.FirstCluster;
    Search.Low = Search.Own;
    Search.Size = FileInfo.aSize;
    const Int64 cb = FATClusterBytes(d);
    if (cb <= 0 || d.FATInfo.FATTable.empty()) {
        Search.Hopeless = true;
        return true;
    }
    Search.Count = (FileInfo.aSize + cb - 1) / cb;
    const int row = GetSignatureRowOfFileName(FileInfo.strName);
    Search.Row = row >= 0 && row < int(Signatures.size()) ? row : -1;
    return true;
}

bool TFAT::HeldByLiveFile(const TDriveInfo &d, int aDriveNumber, Int64 Cluster) const
{
    return (IsClusterInUse(d, Cluster) || HeldWhileFree(d, aDriveNumber, Cluster, 1, false))
           && FATLiveOwnersOf(d, aDriveNumber).TableHolds(Cluster);
}

bool TFAT::WholeRunFree(const TDriveInfo &d, const TCandidateSearch &Search, Int64 c) const
{
    // The whole file in clusters the table has free. (The cluster before it is not asked to
    // be free or to end a chain: a file written right after a folder that grew later, or
    // after a fragmented file, would be refused its true start.)
    const Int64 inVolume = std::min(Search.Count, FATLastDataCluster(d) - c + 1);
    return FATUsedMapOf(d).AllFree(c, inVolume) && !HeldWhileFree(d, Search.Drive, c, inVolume);
}

bool TFAT::IsCandidateToLook(const TDriveInfo &d, const TCandidateSearch &Search, Int64 c) const
{
    if (Search.Ended || !FATIsDataCluster(d, c) || HeldByLiveFile(d, Search.Drive, c))
        return false;
    if (Search.Row >= 0)
        return true;
    return (c == Search.Low && Search.OwnStart < 0) || (Search.WholeFree < 0 && WholeRunFree(d, Search, c));
}

QByteArray TFAT::CandidateFirstSector(const TDriveInfo &d, Int64 c) const
{
    return ReadVolumeSectors(d, d.FATInfo.DataFirstSector + (c - 2) * d.FATInfo.SectorsPerCluster, 1);
}

TFAT::TCandidateLook TFAT::LookAtCandidate(const TDriveInfo &d, int Row, Int64 c, const QByteArray &FirstSector) const
{
    if (FirstSector.isEmpty())
        return SectorsPastEnd(d, d.FATInfo.DataFirstSector + (c - 2) * d.FATInfo.SectorsPerCluster, 1)
                   ? TCandidateLook::PastEnd
                   : TCandidateLook::Failed;
    if (Row >= 0 && !BeginMatches(Signatures[size_t(Row)], std::span<const uint8_t>(bytesOf(FirstSector), size_t(FirstSector.size()))))
        return TCandidateLook::NotType;
    if (std::any_of(FirstSector.begin(), FirstSector.end(), [](char b) { return b != 0; }))
        return TCandidateLook::Data;
    // The first sector is empty; the rest of the cluster decides (seldom read).
    if (d.FATInfo.SectorsPerCluster > 1 && !ClusterHoldsOnlyZeros(d, c))
        return TCandidateLook::Data;
    return TCandidateLook::Zeros;
}

void TFAT::TakeCandidate(const TDriveInfo &d, TCandidateSearch &Search, Int64 c, TCandidateLook Look) const
{
    switch (Look) {
    case TCandidateLook::Failed:
    case TCandidateLook::PastEnd:
        Search.Ended = true;
        break;
    case TCandidateLook::NotType:
    case TCandidateLook::Zeros:
        break;
    case TCandidateLook::Data:
        if (Search.Row >= 0) {
            Search.Starts.push_back(c);
        } else if (Search.WholeFree < 0 && WholeRunFree(d, Search, c)) {
            Search.WholeFree = c;
            Search.Ended = true;  // (b) was looked at first: it is h = 0
        } else if (c == Search.Low) {
            Search.OwnStart = c;
        }
        break;
    }
}

bool TFAT::NeedsEndCheck(const TCandidateSearch &Search)
{
    return Search.Row >= 0 && Search.Starts.size() > 1 && !Signatures[size_t(Search.Row)].EndData.empty();
}

bool TFAT::DataTailSectors(int aDriveNumber, Int64 First, Int64 Size, Int64 Want, std::vector<Int64> &Sectors,
                           Int64 &FileEnd) const
{
    Sectors.clear();
    FileEnd = 0;
    if (Drives.IsWrongNumber(aDriveNumber) || Size <= 0)
        return false;
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    const Int64 cb = FATClusterBytes(d);
    const Int64 spc = d.FATInfo.SectorsPerCluster, bps = d.BytesPerSector;
    if (cb <= 0 || spc <= 0 || bps <= 0)
        return false;
    // From a sector boundary Want bytes before the file's end (or its start) to the end of
    // the cluster that holds its last byte.
    const Int64 from = std::max<Int64>(0, Size - std::max<Int64>(Want, 1)) / bps * bps;
    const Int64 to = (Size + cb - 1) / cb * cb;
    Int64 at = 0;  // the file's byte where the run begins
    for (const TRun &r : RunsFrom(aDriveNumber, First, Size, true)) {
        const Int64 runBytes = r.Count * cb;
        for (Int64 b = std::max(from, at); b < std::min(to, at + runBytes); b += bps)
            Sectors.push_back(Int64(d.FATInfo.DataFirstSector) + (r.First - 2) * spc + (b - at) / bps);
        at += runBytes;
        if (at >= to)
            break;
    }
    if (at < Size)
        return false;  // the data read from there is shorter than the file
    FileEnd = Size - from;
    return true;
}

TFAT::TDataEnd TFAT::EndsAsItsType(int Row, const QByteArray &Tail, Int64 FileEnd, Int64 BytesPerSector, Int64 *Zeros)
{
    if (Row < 0 || Row >= int(Signatures.size()) || Tail.isEmpty() || FileEnd <= 0 || FileEnd > Tail.size()
        || BytesPerSector <= 0)
        return TDataEnd::None;
    const TSignatureBytes &end = Signatures[size_t(Row)].EndData;
    const Int64 length = Int64(end.size());
    if (length == 0)
        return TDataEnd::None;
    const std::span<const uint8_t> bytes(bytesOf(Tail), size_t(Tail.size()));
    const auto at = [&](Int64 i) { return i >= 0 && i + length <= FileEnd && SignatureMatches(end, bytes, size_t(i)); };
    if (at(FileEnd - length))
        return TDataEnd::Exact;
    // Cameras pad a photo with zeros after its end mark, within its size and to the end of
    // its last cluster: followed by nothing but zeros there, the mark ends the file as well.
    // Anything else after it in the cluster (data of the file, or an older file's in the
    // slack) is not such padding; nor is a run of zeros longer than the last cluster (free
    // clusters never written, read after a shorter file). A shorter file's end and the zeros
    // of its slack look the same, so such an end ranks below an exact one.
    Int64 last = Tail.size() - 1;  // the last byte that is not 0
    while (last >= 0 && Tail[qsizetype(last)] == 0)
        --last;
    if (last >= 0 && last < FileEnd)
        for (Int64 i = std::min(FileEnd - length, last); i >= 0 && i + length > last; --i)
            if (at(i)) {
                if (Zeros)
                    *Zeros = FileEnd - (i + length);
                return TDataEnd::Padded;
            }
    // Elsewhere in the file's last sector, or just before it where it holds only a byte or
    // two of the file: a writer's padding of other bytes, or the mark by chance in other data.
    const Int64 tail = (FileEnd - 1) % BytesPerSector + 1;
    const Int64 from = std::max<Int64>(0, FileEnd - tail - (tail < kEndLookBack ? BytesPerSector : 0));
    for (Int64 i = FileEnd - length; i >= from; --i)
        if (at(i))
            return TDataEnd::InLastSector;
    return TDataEnd::None;
}

TFAT::TDataEnd TFAT::EndOfStart(int aDriveNumber, int Row, Int64 c, Int64 Size, const QByteArray &Tail, Int64 FileEnd,
                                bool Several) const
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return TDataEnd::None;
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    Int64 zeros = 0;
    const TDataEnd end = EndsAsItsType(Row, Tail, FileEnd, d.BytesPerSector, &zeros);
    // A photo written after another at the same low half, a few bytes shorter: read for the
    // longer one's size, the shorter one's end mark and its slack look like padding. Where the
    // mark ends exactly at another deleted entry's size and that entry may begin here, the
    // bytes are that file's, whole. A padded photo with no other start keeps its end: there is
    // nothing to rank it against, and its own start is the one it is written from.
    if (end == TDataEnd::Padded && Several && zeros > 0 && StartOfAnotherEntry(d, aDriveNumber, Row, c, Size - zeros))
        return TDataEnd::None;
    return end;
}

bool TFAT::StartOfAnotherEntry(const TDriveInfo &d, int aDriveNumber, int Row, Int64 c, Int64 Size) const
{
    const std::vector<TFATLiveOwners::TDeletedStart> &starts = FATLiveOwnersOf(d, aDriveNumber).DeletedStarts;
    const Int64 low = c & 0xFFFF;
    QByteArray first;  // c's first sector, read for an entry of another type
    for (auto it = std::lower_bound(starts.begin(), starts.end(),
                                    TFATLiveOwners::TDeletedStart{low, std::numeric_limits<std::int64_t>::min()});
         it != starts.end() && it->Low == low; ++it) {
        const int n = Files.IndexOfId(it->Id);
        if (n < 0)
            continue;
        const TFileInfo &other = Files.List[size_t(n)].FileInfo;
        if (other.blnFolder || other.aSize != Size)
            continue;
        if (other.FirstClustersChanged) {
            const std::vector<Int64> &found = other.FirstClusters();
            if (other.FirstCluster == c || std::find(found.begin(), found.end(), c) != found.end())
                return true;
            continue;
        }
        TCandidateSearch search;
        if (!StartCandidateSearch(other, search) || search.Hopeless || search.Row < 0) {
            if (other.FirstCluster == c)
                return true;
            continue;
        }
        // Its search looks at c (the caller's found it, so no live file holds it): c is one
        // of its starts where it begins as its type.
        if (search.Row == Row)
            return true;
        if (first.isEmpty())
            first = CandidateFirstSector(d, c);
        if (LookAtCandidate(d, search.Row, c, first) == TCandidateLook::Data)
            return true;
    }
    return false;
}

Int64 TFAT::EndWindow(const TDriveInfo &d, Int64 Size)
{
    const Int64 cb = FATClusterBytes(d);
    // The file's bytes in its last cluster and the sector before them.
    return cb <= 0 ? 0 : (Size - 1) % cb + 1 + d.BytesPerSector;
}

TFAT::TDataEnd TFAT::EndOfDataRead(int Row, int aDriveNumber, Int64 First, Int64 Size, bool Several) const
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return TDataEnd::None;
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    std::vector<Int64> sectors;
    Int64 fileEnd = 0;
    if (!DataTailSectors(aDriveNumber, First, Size, EndWindow(d, Size), sectors, fileEnd))
        return TDataEnd::None;
    QByteArray tail;
    for (size_t k = 0; k < sectors.size();) {
        size_t n = 1;
        while (k + n < sectors.size() && sectors[k + n] == sectors[k] + Int64(n))
            ++n;
        const QByteArray piece = ReadVolumeSectors(d, sectors[k], Int64(n));
        if (piece.isEmpty())
            return TDataEnd::None;
        tail += piece;
        k += n;
    }
    return EndOfStart(aDriveNumber, Row, First, Size, tail, fileEnd, Several);
}

std::optional<TFAT::TDataEnd> TFAT::DataEndsAsItsType(const TFileInfo &FileInfo) const
{
    const int row = GetSignatureRowOfFileName(FileInfo.strName);
    if (row < 0 || row >= int(Signatures.size()) || Signatures[size_t(row)].EndData.empty())
        return std::nullopt;
    return EndOfDataRead(row, FileInfo.aDriveNumber, FileInfo.FirstCluster, FileInfo.aSize,
                         FileInfo.FirstClusters().size() > 1);
}

void TFAT::OrderByEnd(TCandidateSearch &Search, const std::vector<char> &Ends)
{
    std::vector<size_t> order(Search.Starts.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    const auto rank = [&](size_t k) { return k < Ends.size() ? int(Ends[k]) : 0; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) > rank(b); });
    std::vector<Int64> starts;
    for (const size_t k : order)
        starts.push_back(Search.Starts[k]);
    Search.Starts = std::move(starts);
}

void TFAT::FinishCandidateSearch(TFileInfo &FileInfo, const TCandidateSearch &Search)
{
    if (!FileInfo.FirstClusters().empty())
        FileInfo.EditFirstClusters().clear();
    FileInfo.FirstClustersChanged = true;
    if (Search.Hopeless)
        return;
    std::vector<Int64> list = Search.Starts;
    if (Search.Row < 0) {
        if (Search.WholeFree >= 0)
            list.push_back(Search.WholeFree);
        if (Search.OwnStart >= 0)
            list.push_back(Search.OwnStart);
    }
    if (list.empty())
        return;
    FileInfo.FirstCluster = list.front();
    FileInfo.EditFirstClusters() = std::move(list);
}

void TFAT::ChangeFileFirstCluster(TFileInfo &FileInfo) const
{
    try {
        TCandidateSearch search;
        if (!StartCandidateSearch(FileInfo, search))
            return;
        if (!search.Hopeless) {
            const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
            const Int64 last = FATLastDataCluster(d);
            for (int h = 0; h < kMaxHighHalves && !search.Ended; ++h) {
                const Int64 c = Int64(h) * 65536 + search.Low;
                if (c > last)
                    break;
                if (IsCandidateToLook(d, search, c))
                    TakeCandidate(d, search, c, LookAtCandidate(d, search.Row, c, CandidateFirstSector(d, c)));
            }
            if (NeedsEndCheck(search)) {
                std::vector<char> ends;
                for (const Int64 c : search.Starts)
                    ends.push_back(char(EndOfDataRead(search.Row, search.Drive, c, search.Size, true)));
                OrderByEnd(search, ends);
            }
        }
        FinishCandidateSearch(FileInfo, search);
    } catch (...) {
    }
}

void TFAT::ReadSectorsInOrder(const TDriveInfo &d, const std::vector<Int64> &Sectors,
                              const std::function<void(size_t, const QByteArray &)> &Take) const
{
    const Int64 bps = d.BytesPerSector;
    if (bps <= 0)
        return;
    const Int64 gapSectors = std::max<Int64>(1, kCandidateGapBytes / bps);
    const Int64 readSectors = std::max<Int64>(1, kCandidateReadBytes / bps);
    for (size_t k = 0; k < Sectors.size();) {
        // One read from this sector over the sectors close after it.
        const Int64 first = Sectors[k];
        size_t end = k + 1;
        Int64 until = first + 1;
        while (end < Sectors.size()) {
            const Int64 s = Sectors[end];
            if (s - until > gapSectors || s + 1 - first > readSectors)
                break;
            until = std::max(until, s + 1);
            ++end;
        }
        const QByteArray block = ReadVolumeSectors(d, first, until - first);
        for (size_t j = k; j < end; ++j) {
            // A failed read of the block is tried again sector by sector, so a bad sector
            // ends only the searches that need it, as it would one by one.
            Take(j, block.isEmpty() ? ReadVolumeSectors(d, Sectors[j], 1) : block.mid((Sectors[j] - first) * bps, bps));
        }
        k = end;
    }
}

void TFAT::SearchFirstClusters(const std::vector<int> &FileNumbers, const std::function<bool()> &Stopped)
{
    try {
        // The entries to search, per drive, grouped by the low half their candidates share.
        struct TPending {
            TFileId Id;
            TCandidateSearch Search;
        };
        std::map<int, std::vector<TPending>> byDrive;
        for (const int n : FileNumbers) {
            if (Files.IsWrongNumber(n))
                continue;
            TCandidateSearch search;
            TFileInfo &f = Files.List[size_t(n)].FileInfo;
            if (!StartCandidateSearch(f, search))
                continue;
            if (search.Hopeless)
                FinishCandidateSearch(f, search);
            else
                byDrive[f.aDriveNumber].push_back({Files.List[size_t(n)].Id, std::move(search)});
        }
        for (auto &[drive, pending] : byDrive) {
            std::map<Int64, std::vector<size_t>> byLow;
            for (size_t i = 0; i < pending.size(); ++i)
                byLow[pending[i].Search.Low].push_back(i);
            // Candidates of one high half lie in one stretch of 65536 clusters, in the order
            // of their low halves: the high halves one after the other are one pass in disk
            // order. Sectors closer than a read's worth are read through in one read.
            for (int h = 0; h < kMaxHighHalves; ++h) {
                // Looked up again each time: Stopped may have let the drive list change.
                if (Drives.IsWrongNumber(drive))
                    return;
                const TDriveInfo &d = Drives.List[size_t(drive)];
                const Int64 last = FATLastDataCluster(d);
                if (Int64(h) * 65536 > last)
                    break;
                const Int64 spc = d.FATInfo.SectorsPerCluster;
                const auto sectorOf = [&](Int64 c) { return Int64(d.FATInfo.DataFirstSector) + (c - 2) * spc; };
                std::vector<Int64> needed;  // clusters of this high half to look at, ascending
                std::vector<Int64> sectors;
                for (const auto &[low, files] : byLow) {
                    const Int64 c = Int64(h) * 65536 + low;
                    if (c > last)
                        break;
                    if (std::any_of(files.begin(), files.end(), [&](size_t i) { return IsCandidateToLook(d, pending[i].Search, c); })) {
                        needed.push_back(c);
                        sectors.push_back(sectorOf(c));
                    }
                }
                ReadSectorsInOrder(d, sectors, [&](size_t j, const QByteArray &sector) {
                    const Int64 c = needed[j];
                    for (const size_t i : byLow[c & 0xFFFF]) {
                        TCandidateSearch &search = pending[i].Search;
                        if (IsCandidateToLook(d, search, c))
                            TakeCandidate(d, search, c, LookAtCandidate(d, search.Row, c, sector));
                    }
                });
                if (Stopped && Stopped())
                    return;
            }
            // The starts of a type with an end pattern, where there are several: the end of
            // the data read from each, read as the file would be read, in disk order too.
            if (Drives.IsWrongNumber(drive))
                return;
            const TDriveInfo &d = Drives.List[size_t(drive)];
            struct TEnd {
                size_t File, Start;
                std::vector<Int64> Sectors;  // in file order
                Int64 FileEnd;
            };
            std::vector<std::vector<char>> ends(pending.size());
            std::vector<TEnd> endings;
            for (size_t i = 0; i < pending.size(); ++i) {
                const TCandidateSearch &search = pending[i].Search;
                if (!NeedsEndCheck(search))
                    continue;
                ends[i].assign(search.Starts.size(), 0);
                for (size_t k = 0; k < search.Starts.size(); ++k) {
                    TEnd e{i, k, {}, 0};
                    if (DataTailSectors(drive, search.Starts[k], search.Size, EndWindow(d, search.Size), e.Sectors,
                                        e.FileEnd) && !e.Sectors.empty())
                        endings.push_back(std::move(e));
                }
            }
            std::sort(endings.begin(), endings.end(),
                      [](const TEnd &a, const TEnd &b) { return a.Sectors.front() < b.Sectors.front(); });
            // Some at a time, so that what is held at once stays a few megabytes.
            for (size_t from = 0, to = 0; from < endings.size(); from = to) {
                std::vector<Int64> sectors;  // each once, ascending
                Int64 held = 0;
                for (to = from; to < endings.size() && (to == from || held < kEndBatchSectors); ++to) {
                    sectors.insert(sectors.end(), endings[to].Sectors.begin(), endings[to].Sectors.end());
                    held += Int64(endings[to].Sectors.size());
                }
                std::sort(sectors.begin(), sectors.end());
                sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
                std::vector<QByteArray> read(sectors.size());
                ReadSectorsInOrder(d, sectors, [&](size_t j, const QByteArray &sector) { read[j] = sector; });
                for (size_t e = from; e < to; ++e) {
                    const TEnd &end = endings[e];
                    // Data of which a sector could not be read is not looked at, as it would
                    // not be when read for one file.
                    QByteArray tail;
                    for (const Int64 s : end.Sectors) {
                        const QByteArray &one = read[size_t(std::lower_bound(sectors.begin(), sectors.end(), s) - sectors.begin())];
                        if (one.size() < d.BytesPerSector) {
                            tail.clear();
                            break;
                        }
                        tail += one;
                    }
                    const TCandidateSearch &search = pending[end.File].Search;
                    ends[end.File][end.Start] = char(EndOfStart(drive, search.Row, search.Starts[end.Start], search.Size,
                                                                tail, end.FileEnd, true));
                }
                if (Stopped && Stopped())
                    return;
            }
            for (size_t i = 0; i < pending.size(); ++i)
                if (NeedsEndCheck(pending[i].Search))
                    OrderByEnd(pending[i].Search, ends[i]);
            if (Stopped && Stopped())
                return;
            for (TPending &p : pending) {
                const int n = Files.IndexOfId(p.Id);
                if (n >= 0 && !Files.List[size_t(n)].FileInfo.FirstClustersChanged)
                    FinishCandidateSearch(Files.List[size_t(n)].FileInfo, p.Search);
            }
        }
    } catch (...) {
    }
}

TClusterUse TFAT::ClusterUse(const TDriveInfo &d, int aDriveNumber, Int64 Cluster, std::int64_t *Owner) const
{
    if (!FATIsDataCluster(d, Cluster))
        return TClusterUse::Outside;
    if (d.FATInfo.FATTable.empty())
        return TClusterUse::Unknown;
    // Only the table's own chains are proof: a cluster a live chain reaches only through the
    // other copy is claimed, not held (e_uFATReadFrom.h names the files read from it).
    if (!IsClusterInUse(d, Cluster) && !HeldWhileFree(d, aDriveNumber, Cluster, 1, false))
        return TClusterUse::Free;
    TFATLiveOwners &owners = FATLiveOwnersOf(d, aDriveNumber);
    const std::int64_t owner = owners.TableHolds(Cluster) ? owners.Owners.Owner(Cluster) : -1;
    if (Owner)
        *Owner = owner;
    return owner >= 0 ? TClusterUse::InUse : TClusterUse::MarkedOnly;
}

bool TFAT::SearchLostWithCutPart(const TFileInfo &FileInfo) const
{
    if (!FileInfo.FirstClustersChanged || !FileInfo.FirstClusters().empty() || Drives.IsWrongNumber(FileInfo.aDriveNumber)
        || Drives.List[FileInfo.aDriveNumber].MissingBytes <= 0)
        return false;
    TFileInfo again = FileInfo;
    again.FirstClustersChanged = false;
    TCandidateSearch search;
    if (!StartCandidateSearch(again, search) || search.Hopeless)
        return false;
    // The search found nothing; it went into the missing part when a candidate there was one
    // to look at (the search ends at the first it cannot read, so none before it held a start).
    const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
    const Int64 last = FATLastDataCluster(d);
    for (int h = 0; h < kMaxHighHalves; ++h) {
        const Int64 c = Int64(h) * 65536 + search.Low;
        if (c > last)
            break;
        if (SectorsPastEnd(d, FATClusterSector(d, c) - d.FirstSector, 1) && IsCandidateToLook(d, search, c))
            return true;
    }
    return false;
}

namespace {

// The drive of a deleted FAT file that has data (not a folder, not carved); null for any other
// entry. The deleted-data rules ask only of such files.
const TDriveInfo *deletedFATFileDrive(const TFileInfo &FileInfo)
{
    if (FileInfo.blnFolder || !FileInfo.blnDeleted || FileInfo.aDeepAnalyse || FileInfo.aSize <= 0
        || Drives.IsWrongNumber(FileInfo.aDriveNumber))
        return nullptr;
    const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
    return d.DriveSystem == dsFAT12 || d.DriveSystem == dsFAT16 || d.DriveSystem == dsFAT32 ? &d : nullptr;
}

}  // namespace

QString TFAT::DeletedDataProblem(const TFileInfo &FileInfo) const
{
    try {
        const TDriveInfo *drive = deletedFATFileDrive(FileInfo);
        if (!drive)
            return {};
        const TDriveInfo &d = *drive;
        const Int64 c = FileInfo.FirstCluster;
        std::int64_t owner = -1;
        const TClusterUse use = ClusterUse(d, FileInfo.aDriveNumber, c, &owner);
        if (QString why = DeletedFirstClusterProblem(c, use, use == TClusterUse::InUse ? FATOwnerPath(FileInfo.aDriveNumber, owner) : QString());
            !why.isEmpty())
            return why;
        if (SearchLostWithCutPart(FileInfo))
            return PastEndReason(QStringLiteral("where it began (the entry kept only the low half of its first cluster, "
                                                "and no start of it was found before the missing part)"),
                                 d.SectorsCount * d.BytesPerSector - d.MissingBytes, d.SectorsCount * d.BytesPerSector);
    } catch (...) {
    }
    return {};
}

// Searched over every high half and nothing begins as the file's type does: its start was
// taken by another file or written over, and the low start holds something else. Such a file
// is judged bad, as any deleted file whose start does not begin as its type, and is still
// written from its low start as such files are (a format its row does not know, a file whose
// extension lies, would otherwise be lost).
bool TFAT::NoStartOfItsType(const TFileInfo &Entry) const
{
    try {
        if (Entry.blnFolder || !Entry.blnDeleted || Entry.aDeepAnalyse || Drives.IsWrongNumber(Entry.aDriveNumber))
            return false;
        const TDriveInfo &d = Drives.List[Entry.aDriveNumber];
        // An entry not searched yet is judged by what its search gives.
        TFileInfo FileInfo = Entry;
        ChangeFileFirstCluster(FileInfo);
        const Int64 c = FileInfo.FirstCluster;
        if (d.DriveSystem != dsFAT32 || !FileInfo.FirstClustersChanged || !FileInfo.FirstClusters().empty() || c > 0xFFFF
            || !FATIsDataCluster(d, c))
            return false;
        const int row = GetSignatureRowOfFileName(FileInfo.strName);
        return row >= 0 && row < int(Signatures.size())
               && LookAtCandidate(d, row, c, CandidateFirstSector(d, c)) == TCandidateLook::NotType;
    } catch (...) {
        return false;
    }
}

QString TFAT::DeletedDataDoubt(const TFileInfo &FileInfo) const
{
    try {
        const TDriveInfo *drive = deletedFATFileDrive(FileInfo);
        if (!drive)
            return {};
        const TDriveInfo &d = *drive;
        TFileInfo settled = FileInfo;
        ChangeFileFirstCluster(settled);
        return DeletedFirstClusterDoubt(settled.FirstCluster, ClusterUse(d, FileInfo.aDriveNumber, settled.FirstCluster));
    } catch (...) {
        return {};
    }
}

// Two deleted entries that begin at one cluster (e_uFATClaims.h). A live entry read as a
// deleted file is says first why (BrokenChainDoubt), then this.
QString TFAT::ClaimedDataDoubt(const TFile &aFile) const
{
    return FFreeStarts.count(aFile.Id) ? QString() : FATClaimedDataDoubt(aFile);
}
