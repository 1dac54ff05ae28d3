// The directory walk of a FAT analysis.
//
// The root is walked first, then the queue of folders found, breadth-first in the order
// of discovery. Each directory cluster is walked at most once per analysis (a cluster
// reached again through a looping chain, a cross-linked chain or a folder that names
// itself or an ancestor is skipped), so every entry is listed once and the walk ends
// whatever the volume holds.
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATChainIntoFree.h"

#include "_shared_units/units/uPump.h"
#include "engine/e_uDeletedData.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/e_uSignatures.h"

#include <algorithm>

namespace {

// Bounds against damaged volumes.
constexpr int kMaxRootEntries = 8193;
constexpr int kMaxHighHalves = 513;

const Byte *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const Byte *>(a.constData());
}

Int64 entryCluster(const Byte *e)
{
    return Int64(e[26] | (e[27] << 8)) + Int64(e[20] | (e[21] << 8)) * 65536;
}

// Whether the table's chain from cluster K comes back into K through another entry than
// From's, within Bound steps: a second name of K that the chain through K gives itself (a
// loop), not one of another chain.
bool chainComesBack(const TDriveInfo &d, Int64 From, Cardinal K, int Bound)
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    Cardinal c = K;
    for (int n = 0; n < Bound && c < t.size(); ++n) {
        const Cardinal v = t[c] & mask;
        if (v == K)
            return Int64(c) != From;
        if (!FATIsDataCluster(d, v))
            return false;
        c = v;
    }
    return false;
}

}  // namespace

bool TFAT::IsFirstClusterFree(const TDriveInfo &d, Int64 Cluster) const
{
    if (!blnWinNT)
        return false;
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    if (t.empty() || Cluster < 0 || Cluster >= Int64(t.size()))
        return true;
    const Cardinal bad = FATBadClusterMark(d.DriveSystem);
    const auto isFree = [bad](Cardinal v) { return v == 0 || v == bad; };
    if (!isFree(t[size_t(Cluster)]))
        return false;
    // A cluster the other copy of the table has in a chain is not free: the table lost it (a
    // sector emptied or unreadable), and the file is read from the other copy's chain.
    if (const std::optional<Cardinal> other = OtherCopyEntry(d, Cluster))
        return isFree(*other & (d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF));
    return true;
}

bool TFAT::IsDirectoryCluster(const TDriveInfo &d, const Byte *p, Int64 size, bool Root) const
{
    if (Root) {
        if (d.FATInfo.SectorsPerCluster <= 0 || size < 64)
            return false;
        const Int64 estimate = FATClusterEstimate(d);
        for (int i = 0; i < 2; ++i) {
            const Byte *e = p + i * 32;
            if (e[11] != 0x0F && entryCluster(e) > estimate)
                return false;
        }
        return true;
    }
    return size >= 64 && IsDotEntry({p, 32}) && IsDotDotEntry({p + 32, 32});
}

void TFAT::AnalyseSystem(int aDriveNumber)
{
    try {
        if (OnAnalyseProgress)
            OnAnalyseProgress(0);
        if (Drives.IsWrongNumber(aDriveNumber))
            return;
        FDrive = aDriveNumber;
        FWalking = true;
        Drives.List[FDrive].Analysed = aiPartial;
        AnalysedClusters.clear();
        WaitingClusters.clear();
        FAnalysed.clear();
        FWaiting.clear();
        FWalkedClusters.clear();
        FDeletedFolders.clear();
        FPending.clear();
        FBrokenChains.clear();
        FReadOnHeld.clear();
        FContested.clear();
        FDeletedWaiting.clear();
        FLiveFolders.clear();
        FWaitingHead = 0;
        Drives.List[FDrive].DamagedFolders.clear();
        std::erase_if(FFolderRests, [&](const auto &r) { return r.first.first == FDrive; });
        FRootLines.erase(FDrive);
        std::erase_if(FSharedListings, [&](const auto &r) { return r.first.first == FDrive; });
        FRootEntries = 0;
        if (!GetDriveInfo(Drives.List[FDrive], true)) {
            VolumeUnread(LastError);
            return;
        }
        const TDriveInfo &d = Drives.List[FDrive];
        CountNamedClusters(d);
        // Room for about one entry per cluster in use, so the list does not move while it
        // grows on a full volume (untouched room costs no memory).
        const auto used = std::count_if(d.FATInfo.FATTable.begin(), d.FATInfo.FATTable.end(), [](Cardinal v) { return v != 0; });
        Files.Reserve(size_t(std::min<Int64>(used, 1 << 20)));
        // What the boot sector says of the table and the root is checked against what lies
        // there: a layout that does not fit the volume lists nothing, and says so.
        QString problem;
        const Int64 fatSector = d.FATInfo.FATFirstSector;
        // Every FAT begins with the media byte (F0 to FF) and ones up to the next entry. The
        // first copy's first sector may be emptied or unreadable (a crash, a failing card):
        // the second copy, where it begins so, shows the layout right as well.
        const auto beginsAsFAT = [](const QByteArray &fat) { return fat.size() >= 2 && Byte(fat[0]) >= 0xF0 && Byte(fat[1]) == 0xFF; };
        const QByteArray fat = ReadVolumeSectors(d, fatSector, 1);
        const QByteArray second = d.FATInfo.FATCount >= 2 && !beginsAsFAT(fat)
            ? ReadVolumeSectors(d, fatSector + d.FATInfo.FATSize, 1)
            : QByteArray();
        const bool secondBegins = beginsAsFAT(second);
        // A first sector of zeros in both copies, where the rest of the table holds chains that
        // fit the volume (values that name its clusters or end a chain) and the root's listing
        // holds folder entries, is what a bad or wiped sector leaves, not a sign of a wrong
        // layout; over bytes that are no table, or beside a root of zeros, it is the wrong
        // layout it looks like. The root is asked by its listing: its table entry (FAT32's
        // root cluster) lies in the zeros.
        const auto zeros = [](const QByteArray &s) { return std::all_of(s.begin(), s.end(), [](char c) { return c == 0; }); };
        const auto rootHoldsEntries = [&] {
            QByteArray root;
            if (d.DriveSystem == dsFAT32) {
                if (FATIsDataCluster(d, d.FATInfo.RootDirFirstCluster))
                    root = ReadClusters(d, d.FATInfo.RootDirFirstCluster, 1);
            } else if (d.FATInfo.RootDirMaxFiles > 0) {
                root = ReadVolumeSectors(d, d.FATInfo.RootDirFirstSector, 1);
            }
            return HoldsFolderEntries({bytesOf(root), size_t(root.size())}, FATLastDataCluster(d));
        };
        // So is a table whose first entry alone is 0, its second the end mark a FAT begins with
        // (a writer that leaves the media byte out: fusefat's FAT12): the table is where the
        // boot sector puts it.
        const auto mediaLeftOut = [&](const QByteArray &s) {
            if (s.size() < 8)
                return false;
            const Byte *b = bytesOf(s);
            switch (d.DriveSystem) {
            case dsFAT12:
                return b[0] == 0 && (b[1] & 0x0F) == 0 && (b[1] >> 4 | b[2] << 4) == 0xFFF;
            case dsFAT16:
                return b[0] == 0 && b[1] == 0 && (Cardinal(b[2] | b[3] << 8) | 0xC000) == 0xFFFF;
            default:
                return (b[0] | b[1] | b[2] | (b[3] & 0x0F)) == 0
                    && ((Cardinal(b[4] | b[5] << 8 | b[6] << 16) | Cardinal(b[7] & 0x0F) << 24) | 0x0C000000) == 0x0FFFFFFF;
            }
        };
        const bool bothZeros = used > 0
            && ((zeros(fat) && (d.FATInfo.FATCount < 2 || zeros(second)))
                || (mediaLeftOut(fat) && (d.FATInfo.FATCount < 2 || mediaLeftOut(second))))
            && ImpossibleEntries(d, d.FATInfo.FATTable) * 64 <= Int64(used) && rootHoldsEntries();
        if (fat.size() >= 2 && !beginsAsFAT(fat) && !secondBegins && !bothZeros)
            problem = QStringLiteral("its FAT at sector %1, where %2 puts it, does not begin as a FAT does (with a "
                                     "media byte, F0 to FF, and FF)")
                          .arg(fatSector)
                          .arg(BootSectorName);
        if (d.DriveSystem == dsFAT32) {
            const Cardinal root = d.FATInfo.RootDirFirstCluster;
            if (FATIsDataCluster(d, root)) {
                const QByteArray first = ReadClusters(d, root, 1);
                if (!first.isEmpty()) {
                    WalkDirectoryChain(first, root);
                    if (problem.isEmpty() && !Drives.IsWrongNumber(FDrive))
                        RootLooksRead(first, FATClusterSector(d, root) - d.FirstSector, problem);
                } else {
                    MarkFolderDamaged(pcDriveRoot);
                }
                MarkClusterAnalysed(root);
            } else if (problem.isEmpty()) {
                problem = QStringLiteral("%1 puts its root folder at cluster %2, which is no cluster of its data area "
                                         "(2 to %3)")
                              .arg(BootSectorName)
                              .arg(root)
                              .arg(FATLastDataCluster(d));
            }
        } else {
            const QByteArray root = WalkFixedRoot(Drives.List[FDrive]);
            if (problem.isEmpty() && !Drives.IsWrongNumber(FDrive))
                RootLooksRead(root, Drives.List[FDrive].FATInfo.RootDirFirstSector, problem);
        }
        if (!problem.isEmpty())
            VolumeUnread(problem);
        if (blnAnalysing) {
            ProcessWaitingClusters();
            ReadOnListings();
            if (problem.isEmpty())
                RootLost();
            // A deleted folder entry that names a live folder's first cluster (an old name left
            // by a rename, a folder moved elsewhere) is not the parent of what lies there.
            bool changed = false;
            for (TFile &f : Files.List)
                if (f.FileInfo.aDriveNumber == FDrive && f.FileInfo.blnFolder && f.FileInfo.blnDeleted && !f.FileInfo.aDeepAnalyse
                    && f.FileInfo.FirstCluster >= 0 && FLiveFolders.count(Cardinal(f.FileInfo.FirstCluster))) {
                    f.FileInfo.FirstCluster = pcUnknownFirstCluster;
                    changed = true;
                }
            if (changed)
                Files.NoteChanged();
            if (blnAnalysing && !Drives.IsWrongNumber(FDrive)) {
                Drives.List[FDrive].Analysed = aiFull;
                if (OnAnalyseProgress)
                    OnAnalyseProgress(1.0);
            }
        }
    } catch (...) {
    }
    FWalking = false;
    FParts.clear();
    FAnalysed.clear();
    FWaiting.clear();
    FWalkedClusters.clear();
    FDeletedFolders.clear();
    FPending.clear();
    FBrokenChains.clear();
    FReadOnHeld = {};
    FContested.clear();
    FNamedOnce = {};
    FNamedTwice = {};
    FDeletedWaiting.clear();
    FLiveFolders.clear();
}

QByteArray TFAT::WalkFixedRoot(TDriveInfo &d)
{
    const Int64 maxFiles = d.FATInfo.RootDirMaxFiles;
    if (maxFiles == 0)
        return {};
    const Int64 sectors = (maxFiles * 32 + d.BytesPerSector - 1) / d.BytesPerSector;
    QByteArray buf;
    if (SectorsPastEnd(d, d.FATInfo.RootDirFirstSector, sectors)) {
        // A cut image that ends inside the root: the entries it holds (to its last byte, which
        // may lie inside a sector) are listed, and the root is named as read in part.
        MarkFolderDamaged(pcDriveRoot);
        const Int64 start = Int64(d.FATInfo.RootDirFirstSector) * d.BytesPerSector;
        const Int64 present = d.SectorsCount * d.BytesPerSector - d.MissingBytes - start;
        const Int64 have = std::min<Int64>((present + d.BytesPerSector - 1) / d.BytesPerSector, sectors);
        if (have <= 0)
            return {};
        buf.resize(have * d.BytesPerSector);
        const Int64 got = ReadSectors(d.Drive, d.FirstSector + d.FATInfo.RootDirFirstSector, int(have), buf.data(),
                                      d.BytesPerSector, FDrive);
        buf.truncate(std::clamp<Int64>(std::min(got, present), 0, buf.size()) / 32 * 32);
    } else {
        buf = ReadVolumeSectors(d, d.FATInfo.RootDirFirstSector, sectors);
    }
    if (!IsDirectoryCluster(d, bytesOf(buf), buf.size(), true))
        return buf;
    FParts.clear();
    const Int64 entries = std::min<Int64>({maxFiles, kMaxRootEntries, buf.size() / 32});
    for (Int64 i = 0; i < entries && blnAnalysing; ++i) {
        bool allZeros = false;
        if (!ProcessDirEntry(bytesOf(buf) + i * 32, pcDriveRoot, allZeros))
            break;
    }
    return buf;
}

// A root holds entries from its start, or nothing at all (an empty volume without a label):
// one whose first entry is not the end mark and of which the walk took nothing is not the
// root, but what lies where a wrong layout puts it (a FAT, another folder, file data).
bool TFAT::RootLooksRead(const QByteArray &Root, Int64 Sector, QString &Why) const
{
    if (FRootEntries > 0 || Root.size() < 32)
        return true;
    if (std::all_of(Root.begin(), Root.begin() + 32, [](char c) { return c == 0; }))
        return true;
    Why = QStringLiteral("its root folder at sector %1, where %2 puts it, holds no folder entries").arg(Sector).arg(BootSectorName);
    return false;
}

// A root whose listing holds no entry while the table holds chains in use besides its own
// (a bad sector over its only sector of entries, a root cluster overwritten with zeros) lost
// its entries: what they named is there, found by no walk. It is read only in part, and says
// how much the table holds that no entry names. An empty volume, or one whose table holds
// nothing but bad-cluster marks, lists nothing and is whole.
void TFAT::RootLost()
{
    if (FRootEntries > 0 || Drives.IsWrongNumber(FDrive))
        return;
    TDriveInfo &d = Drives.List[FDrive];
    // A root already said read in part says its own why (a cut image that ends before it).
    if (d.DamagedFolders.count(pcDriveRoot))
        return;
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Int64 last = FATLastDataCluster(d);
    const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    const Cardinal bad = FATBadClusterMark(d.DriveSystem);
    Int64 clusters = 0, chains = 0;
    for (Int64 c = 2; c <= last && c < Int64(t.size()); ++c) {
        const Cardinal v = t[size_t(c)] & mask;
        if (v == 0 || v == bad || FWalkedClusters.count(Cardinal(c)))
            continue;
        ++clusters;
        chains += NamedCount(c) == 0;
    }
    if (clusters == 0)
        return;
    d.DamagedFolders.insert(pcDriveRoot);
    FRootLines[FDrive] = QStringLiteral("its listing holds no entry, while the FAT holds %1 that no entry names (%2 in "
                                        "use): the root's entries were lost, it is read only in part, and the files and "
                                        "folders they named are missing")
                             .arg(chains == 1 ? QStringLiteral("1 chain") : QStringLiteral("%1 chains").arg(chains),
                                  clusters == 1 ? QStringLiteral("1 cluster") : QStringLiteral("%1 clusters").arg(clusters));
}

void TFAT::VolumeUnread(const QString &Why)
{
    if (Drives.IsWrongNumber(FDrive))
        return;
    TDriveInfo &d = Drives.List[FDrive];
    d.ReadProblem = Why;
    d.DamagedFolders.insert(pcDriveRoot);
}

bool TFAT::ListCluster(const QByteArray &Bytes, Int64 Parent, bool First, bool Root, Int64 From, Int64 *ZeroAt)
{
    if (Drives.IsWrongNumber(FDrive))
        return true;
    const TDriveInfo &d = Drives.List[FDrive];
    const Int64 bps = d.BytesPerSector;
    const Int64 perSector = bps / 32;
    const Int64 sectors = std::min<Int64>(d.FATInfo.SectorsPerCluster, Bytes.size() / bps);
    if (perSector <= 0)
        return true;
    for (Int64 s = From / perSector; s < sectors; ++s) {
        for (Int64 k = s == From / perSector ? From % perSector : 0; k < perSector; ++k) {
            bool allZeros = false;
            const bool accepted = ProcessDirEntry(bytesOf(Bytes) + s * bps + k * 32, Parent, allZeros);
            if (!blnAnalysing)
                return true;
            if (accepted)
                continue;
            if (!Root && First && s == 0 && k < 2)
                continue;  // the "." and ".." entries
            if (allZeros) {
                if (ZeroAt)
                    *ZeroAt = s * perSector + k;
                return true;  // the end of the directory
            }
            break;            // the rest of this sector
        }
    }
    return false;
}

namespace {

bool zeroEntry(const Byte *e)
{
    return std::all_of(e, e + 32, [](Byte b) { return b == 0; });
}

// Where a listing goes on after the entry of zeros at Zero in Bytes (-1: Bytes goes on from a
// stretch of zeros before it), as it does after a lost sector, which reads as zeros whole: the
// zeros fill every sector from Zero to the first entry that is not all zeros, which begins a
// sector, and a live short entry naming a data cluster lies at or after it (Live gets it).
// -1 where none does: stale entries of an older listing after the zeros that end a listing
// partway through a sector (a writer that cleared only a new folder's first sector) are none
// of it.
Int64 entryAfterLostSectors(const QByteArray &Bytes, Int64 Zero, Int64 PerSector, Int64 &Live)
{
    Int64 first = -1;
    for (Int64 i = Zero + 1; (i + 1) * 32 <= Bytes.size(); ++i) {
        const Byte *e = bytesOf(Bytes) + i * 32;
        if (first < 0) {
            if (zeroEntry(e))
                continue;
            if (i % PerSector != 0)
                return -1;
            first = i;
        }
        if (e[0] != 0xE5 && e[0] != 0 && e[11] != 0x0F && (e[11] & 0x08) == 0 && e[0] != '.' && entryCluster(e) >= 2) {
            Live = i;
            return first;
        }
    }
    return -1;
}

}  // namespace

int TFAT::NamedCount(Int64 Cluster) const
{
    if (Cluster < 0 || size_t(Cluster >> 6) >= FNamedOnce.size())
        return 0;
    const std::uint64_t bit = std::uint64_t(1) << (Cluster & 63);
    return (FNamedTwice[size_t(Cluster >> 6)] & bit) ? 2 : (FNamedOnce[size_t(Cluster >> 6)] & bit) ? 1 : 0;
}

void TFAT::CountNamedClusters(const TDriveInfo &d)
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Int64 last = FATLastDataCluster(d);
    FNamedOnce.assign(size_t(std::max<Int64>(last, 0) / 64 + 1), 0);
    FNamedTwice.assign(FNamedOnce.size(), 0);
    const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    for (Int64 c = 2; c <= last && c < Int64(t.size()); ++c) {
        const Cardinal v = t[size_t(c)] & mask;
        if (v < 2 || Int64(v) > last)
            continue;
        const std::uint64_t bit = std::uint64_t(1) << (v & 63);
        std::uint64_t &once = FNamedOnce[v >> 6];
        if (once & bit)
            FNamedTwice[v >> 6] |= bit;
        once |= bit;
    }
}

void TFAT::ChainFault(TPendingListing &p, TListingFault Fault, Int64 At, Int64 To)
{
    p.Rest.Fault = Fault;
    p.Rest.FaultAt = At;
    p.Rest.FaultTo = To;
    p.Rest.InPart = true;
    KeepFolderRest(p);
    if (p.Live)
        FBrokenChains.push_back(p);
}

bool TFAT::EntriesAfterZeros(const TDriveInfo &d, Cardinal c, const QByteArray &Bytes, Int64 Zero, Cardinal &ResumeAt,
                             QByteArray &ResumeBytes, Int64 &ResumeEntry)
{
    // The zeros begin a sector, as a lost one's do; a listing that ends in zeros partway
    // through a sector ends there.
    const Int64 perSector = d.BytesPerSector / 32;
    if (perSector <= 0 || Zero % perSector != 0)
        return false;
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    // The first live entry after them names a cluster the table has in use: entries an older
    // listing left (a root a format cleared in part) name clusters the format freed.
    const auto inUse = [&](const QByteArray &b, Int64 live) {
        const Int64 first = entryCluster(bytesOf(b) + live * 32) & (d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFF);
        if (!FATIsDataCluster(d, first) || first >= Int64(t.size()))
            return false;
        if ((t[size_t(first)] & mask) != 0)
            return true;
        const std::optional<Cardinal> other = OtherCopyEntry(d, first);
        return other && (*other & mask) != 0;
    };
    // In the same cluster: a zeroed sector of a listing whose later sectors hold entries.
    Int64 live = -1;
    if (const Int64 k = entryAfterLostSectors(Bytes, Zero, perSector, live); k >= 0) {
        if (!inUse(Bytes, live))
            return false;
        ResumeAt = c;
        ResumeBytes = Bytes;
        ResumeEntry = k;
        return true;
    }
    // In the next cluster its own chain gives (a whole cluster of it zeroed, or its last
    // sectors), where that chain holds: named by this cluster alone, in use, walked by no one.
    for (Int64 i = Zero + 1; (i + 1) * 32 <= Bytes.size(); ++i)
        if (!zeroEntry(bytesOf(Bytes) + i * 32))
            return false;
    if (c >= t.size())
        return false;
    const Cardinal v = t[c] & mask;
    if (!FATIsDataCluster(d, v) || NamedCount(v) > 1 || FWalkedClusters.count(v) || FAnalysed.count(v) || FWaiting.count(v)
        || (t[v] & mask) == 0)
        return false;
    QByteArray next = ReadClusters(d, v, 1);
    if (next.size() < 32)
        return false;
    const Byte *e = bytesOf(next);
    if (IsDotEntry({e, 32}))
        return false;
    // Its first sectors may be zeros too (the stretch goes on); a live entry after them.
    const Int64 k = entryAfterLostSectors(next, -1, perSector, live);
    if (k < 0 || (k == 0 && !HoldsFolderEntries({e, size_t(next.size())}, FATLastDataCluster(d))) || !inUse(next, live))
        return false;
    ResumeAt = v;
    ResumeBytes = std::move(next);
    ResumeEntry = k;
    return true;
}

void TFAT::WalkDirectoryChain(const QByteArray &First, Cardinal F)
{
    if (Drives.IsWrongNumber(FDrive))
        return;
    const bool root = F != 0 && F == Drives.List[FDrive].FATInfo.RootDirFirstCluster
        && Drives.List[FDrive].DriveSystem == dsFAT32;
    const bool live = FDeletedFolders.count(F) == 0;
    const Int64 parent = root ? Int64(pcDriveRoot) : Int64(F);
    {
        const TDriveInfo &d = Drives.List[FDrive];
        const Byte *p = bytesOf(First);
        if (!IsDirectoryCluster(d, p, First.size(), root)) {
            // A live folder's own chain holds its listing whatever its first slots hold (a
            // writer reuses the "." and ".." slots, or damage takes them): its ".." entry
            // standing, or the table giving it its chain over clusters of folder entries, is
            // enough. The check of both is for a deleted folder's freed cluster, which a newer
            // folder or file may hold. Without its ".." the cluster is its only where no other
            // chain holds it: an entry of the table that names it (other than its own chain
            // looping back) makes it the middle of another chain, most likely another folder's
            // listing that an entry's damaged first-cluster field (a FAT32 high half lost) names
            // too, and so does a folder's walk that took it already.
            const bool ownChain = live && !root && First.size() >= 64
                && !FATChainEndsInFree(d, F)
                && HoldsFolderEntries({p, size_t(First.size())}, FATLastDataCluster(d));
            const int named = NamedCount(F);
            const bool another = FWalkedClusters.count(F)
                || !(named == 0 || (named == 1 && chainComesBack(d, -1, F, kMaxChainClusters)));
            const bool dotDot = First.size() >= 64 && IsDotDotEntry({p + 32, 32});
            if (!live || root || First.size() < 64 || !(dotDot || (ownChain && !another))) {
                // Nothing of it can be listed: it is named as a folder read only in part, and
                // why where another chain holds what lies there.
                if (live && !root) {
                    Drives.List[FDrive].DamagedFolders.insert(parent);
                    if (ownChain && another) {
                        TFolderRest rest;
                        rest.Fault = TListingFault::NotItsStart;
                        rest.FaultAt = F;
                        rest.InPart = true;
                        FFolderRests[{FDrive, Int64(F)}] = std::move(rest);
                    }
                }
                return;
            }
        }
    }
    TPendingListing pending;
    pending.F = F;
    pending.Parent = parent;
    pending.DotDot = root ? 0 : Int64(F);
    pending.Live = live;
    TFolderRest &rest = pending.Rest;
    // Whether the table has a cluster of its listing free, in both copies: its chain is then no
    // proof that the clusters are its own, and it is kept with its runs (FolderRestOf).
    bool freeInTable = false;
    FParts.clear();
    QByteArray buf = First;
    Cardinal c = F;
    Int64 from = 0;  // the entry of c the listing goes on from
    // Whether it goes on from there after a stretch of zeros: a short entry there made from a
    // long name had its long name's parts in the sectors lost, and says so.
    bool afterZeros = false;
    for (int n = 0; n < kMaxChainClusters; ++n) {
        if (!FWalkedClusters.insert(c).second)
            break;  // this cluster was walked already (a looping or cross-linked chain)
        HoldForReadOn(c);
        if (!rest.Runs.empty() && Int64(rest.Runs.back().First) + rest.Runs.back().Count == Int64(c))
            ++rest.Runs.back().Count;
        else
            rest.Runs.push_back({c, 1});
        if (live && !freeInTable) {
            const TDriveInfo &d = Drives.List[FDrive];
            freeInTable = FATChainEndsInFree(d, c);
        }
        // The listing, and where an entry of zeros ended it but live entries follow in its own
        // chain (a sector of it zeroed), those too: it is then read only in part.
        bool ended = false, moved = false;
        for (;;) {
            Int64 zeroAt = -1;
            FClusterStart = afterZeros;
            FClusterStartWhy = TCutName::AfterZeros;
            ended = ListCluster(buf, parent, n == 0 && from == 0 && c == F, root, from, &zeroAt);
            FClusterStart = afterZeros = false;
            from = 0;
            if (!ended || !live || !blnAnalysing || Drives.IsWrongNumber(FDrive) || zeroAt < 0)
                break;
            Cardinal at = 0;
            QByteArray bytes;
            Int64 entry = 0;
            if (!EntriesAfterZeros(Drives.List[FDrive], c, buf, zeroAt, at, bytes, entry))
                break;
            if (rest.Fault == TListingFault::None) {
                rest.Fault = TListingFault::ZerosStretch;
                rest.FaultAt = at;
                rest.InPart = true;
            }
            FParts.clear();
            from = entry;
            afterZeros = true;
            if (at == c)
                continue;
            // In the next cluster of its chain, listed from that entry on.
            buf = std::move(bytes);
            c = at;
            moved = true;
            break;
        }
        if (Drives.IsWrongNumber(FDrive) || !blnAnalysing)
            return;
        if (moved)
            continue;
        if (ended) {
            if (freeInTable || rest.Fault != TListingFault::None)
                KeepFolderRest(pending);
            return;
        }
        // A live folder's chain goes on in the other copy where the table breaks it; a deleted
        // one's entries are free, and it is read in its first cluster only.
        const TDriveInfo &dr = Drives.List[FDrive];
        Cardinal next = 0;
        if (live) {
            TChainEnd end = TChainEnd::None;
            bool fromOther = false;
            // Which chains the table holds is known once the walk is over (the live-owner
            // map); a value that leads into a folder walked already ends the walk below.
            next = Cardinal(LiveNext(dr, c, TChainWant::Folder, end, fromOther, {}));
            // Broken in both copies, and not at an end mark: the entries between were lost, and
            // the listing (no entry of zeros ended it yet) goes on in clusters that follow. It is
            // read on once every folder whose chain holds has been walked, so that the clusters
            // the volume gives to them are known (ReadOnListings). At an end mark with its last
            // cluster full, nothing shows the listing ended: a cut-off tail of it that no entry
            // names may lie elsewhere, and it is looked for there.
            const bool full = buf.size() >= 32 && !std::all_of(buf.end() - 32, buf.end(), [](char b) { return b == 0; });
            if (next == 0 && end != TChainEnd::None && (end != TChainEnd::EndMark || (full && rest.Fault == TListingFault::None))) {
                rest.At = c;
                rest.Why = end;
                rest.OtherWhy = OtherCopyEnd(dr, c);
                rest.Byte = 0;
                for (const TRun &r : rest.Runs)
                    rest.Byte += Int64(r.Count) * FATClusterBytes(dr);
                pending.EndMark = end == TChainEnd::EndMark;
                pending.FreeInTable = freeInTable;
                NoteListingEnd(pending, c, buf);
                FPending.push_back(std::move(pending));
                return;
            }
            if (next != 0) {
                // Its chain leads on: into a cluster of its own walk (a loop), into one another
                // chain leads into too, another folder's listing holds or begins at (a cross
                // link: neither's proof, so each is read up to there from its own side), into one
                // the table has free, or into one that holds no folder entries: it ends there, and
                // its folder is read only in part.
                TListingFault fault = TListingFault::None;
                const auto mine = [&] {
                    return std::any_of(rest.Runs.begin(), rest.Runs.end(), [&](const TRun &r) {
                        return Int64(next) >= Int64(r.First) && Int64(next) < Int64(r.First) + r.Count;
                    });
                };
                // A cluster named twice whose second name its own chain gives on from it is
                // a loop of this chain: read up to the loop-back, where it is said (a
                // folder's first cluster that another live folder's entry names is no folder's
                // start where it holds no "." and "..": that folder cannot list it, and the
                // chain that names it keeps it).
                if (FWalkedClusters.count(next) && mine())
                    fault = TListingFault::Loops;
                else if (FWalkedClusters.count(next) || ((FAnalysed.count(next) || FWaiting.count(next)) && NamedCount(next) == 0)
                         || (NamedCount(next) > 1 && !chainComesBack(dr, c, next, kMaxChainClusters)))
                    fault = TListingFault::Crossed;
                QByteArray bytes;
                if (fault == TListingFault::None) {
                    // A cluster the table has free that holds its entries is its own, whose
                    // entry was freed (its chain breaks there); one of zeros is none of it.
                    const bool freeNext = FATChainEndsInFree(dr, next);
                    bytes = ReadClusters(dr, next, 1);
                    const Byte *e = bytesOf(bytes);
                    const bool zeros = bytes.size() >= 32 && std::all_of(e, e + 32, [](Byte b) { return b == 0; });
                    // Another folder's first cluster (its "." entry, or its ".." where a
                    // folder found begins there).
                    if (bytes.size() >= 64
                        && (IsDotEntry({e, 32})
                            || ((FAnalysed.count(next) || FWaiting.count(next)) && IsDotDotEntry({e + 32, 32}))))
                        fault = TListingFault::Crossed;
                    else if (zeros && freeNext)
                        fault = TListingFault::LeadsFree;
                    else if (!bytes.isEmpty() && !zeros && !HoldsFolderEntries({e, size_t(bytes.size())}, FATLastDataCluster(dr)))
                        fault = TListingFault::NoEntries;
                }
                if (fault != TListingFault::None) {
                    // Whether the cluster a crossing leads into holds folder entries: the
                    // files whose chains run into it then run into a listing (FATLiveOwnersOf).
                    if (fault == TListingFault::Crossed) {
                        if (bytes.isEmpty())
                            bytes = ReadClusters(dr, next, 1);
                        pending.Rest.FaultToListing
                            = !bytes.isEmpty() && HoldsFolderEntries({bytesOf(bytes), size_t(bytes.size())}, FATLastDataCluster(dr));
                    }
                    ChainFault(pending, fault, c, next);
                    return;
                }
                if (bytes.isEmpty()) {
                    MarkFolderDamaged(parent);
                    break;
                }
                buf = std::move(bytes);
                c = next;
                continue;
            }
        } else {
            next = GetNextCluster(FDrive, c);
            if (next == 0 && n == 0) {
                // Its listing filled its first cluster: it may go on in a cluster another
                // listing is read on into as well.
                NoteListingEnd(pending, c, buf);
                FPending.push_back(std::move(pending));
                return;
            }
        }
        if (next == 0 || next == c)
            break;
        buf = ReadClusters(dr, next, 1);
        if (buf.isEmpty()) {
            MarkFolderDamaged(parent);
            break;
        }
        c = next;
    }
    if (freeInTable || rest.Fault != TListingFault::None)
        KeepFolderRest(pending);
}

const TFAT::TFolderRest *TFAT::FolderRestOf(int aDriveNumber, Int64 FirstCluster) const
{
    const auto it = FFolderRests.find({aDriveNumber, FirstCluster});
    return it == FFolderRests.end() ? nullptr : &it->second;
}

bool TFAT::ProcessDirEntry(const Byte *entry, Int64 Parent, bool &AllZeros)
{
    TFileInfo info;
    TFiles::ClearInfo(info, FDrive);
    const TParsedDirEntry e = ParseDirEntry({entry, 32}, false, info);
    AllZeros = e.Kind == TDirEntryKind::AllZeros;
    if (e.Kind == TDirEntryKind::LongNamePart) {
        FParts.push_back(e.Part);
        return true;
    }
    const bool accepted = e.Kind == TDirEntryKind::Entry || e.Kind == TDirEntryKind::Skipped;
    const bool clusterStart = FClusterStart;
    FClusterStart = false;
    if (accepted && Parent == pcDriveRoot)
        ++FRootEntries;
    if (e.Kind == TDirEntryKind::Entry) {
        const TDriveInfo &d = Drives.List[FDrive];
        const bool freeStart = !info.blnDeleted && info.aSize > 0 && IsFirstClusterFree(d, info.FirstCluster);
        if (freeStart) {
            info.blnDeleted = true;
            // Its entry is live: its first cluster is whole, and no other start is searched for.
            info.FirstClustersChanged = true;
        }
        // Long-name parts are glued only to the short entry whose checksum they carry;
        // parts that belong to no entry (their short entry was overwritten) are dropped.
        // A long name is taken only whole; where pieces of it are there (a listing read in
        // pieces), the entry keeps its short name and says so.
        bool cut = false;
        const QString longName = LongNameFor(FParts, {entry, 32}, &cut);
        // A live short entry at the start of a cluster the read-on took, with no parts of its
        // own before it and a name that looks made from a long one ("~" and a number, fusefat's
        // "~19" too), may have had its parts elsewhere; a user may have named it so, too.
        const bool mayBeCut = clusterStart && longName.isEmpty() && !cut && ShortNameLooksMade({entry, 32});
        TCutName cutWhy = FClusterStartWhy;
        if (cut) {
            // Parts with its checksum right before it that are marked deleted (a writer that moved
            // the file and left this entry live) say nothing of a listing read in pieces.
            const Byte sum = ShortNameChecksum({entry, 11});
            cutWhy = std::any_of(FParts.begin(), FParts.end(), [sum](const TLFN &p) { return p.CheckSum == sum && p.Seq == 0; })
                ? TCutName::DeletedParts
                : TCutName::Pieces;
        }
        if (!longName.isEmpty())
            info.strName = longName;
        FParts.clear();
        if (info.blnFolder && !info.blnDeleted) {
            if (FATIsDataCluster(Drives.List[FDrive], info.FirstCluster)) {
                const Cardinal f = Cardinal(info.FirstCluster);
                FLiveFolders.emplace(f, -1);
                // A deleted folder entry that names the same cluster (the old name of a folder
                // renamed, a folder moved) names nothing: the listing is this folder's, walked
                // as a live one, or read on as one where its walk as a deleted one is over.
                if (FDeletedFolders.erase(f))
                    for (TPendingListing &p : FPending)
                        if (p.F == f && !p.Live && !p.Done) {
                            p.Live = true;
                            p.Rest.At = f;
                            p.Rest.Why = TChainEnd::Free;
                            p.Rest.OtherWhy = OtherCopyEnd(Drives.List[FDrive], f);
                            p.Rest.Byte = FATClusterBytes(Drives.List[FDrive]);
                        }
                QueueFolderCluster(f);
            }
        } else if (info.blnFolder) {
            switch (DeletedFolderListing(info, Parent)) {
            case TFolderListing::Own:
                // (A live folder found at the same cluster is walked as a live one.)
                if (FLiveFolders.count(Cardinal(info.FirstCluster)) == 0 && FAnalysed.count(Cardinal(info.FirstCluster)) == 0
                    && FWaiting.count(Cardinal(info.FirstCluster)) == 0)
                    FDeletedFolders.insert(Cardinal(info.FirstCluster));
                QueueFolderCluster(Cardinal(info.FirstCluster), FDeletedFolders.count(Cardinal(info.FirstCluster)) != 0);
                break;
            case TFolderListing::Gone:
                // Its first cluster holds no directory of its own: another folder's (a new
                // folder took the freed cluster), a file's, or none at all. Listing what lies
                // there would give another folder's files as this one's, so the folder is
                // kept without a first cluster and says that its listing could not be read.
                info.FirstCluster = pcUnknownFirstCluster;
                break;
            case TFolderListing::PastEnd:
                break;
            }
        }
        // A live entry's start is its own: no listing is read on into it.
        if (!info.blnDeleted || freeStart)
            HoldEntryForReadOn(info, freeStart);
        ChangeFilePrognosis(info, false);
        const int added = Files.Add(info, Parent, true);
        if (freeStart && added >= 0)
            FFreeStarts.insert(Files.List[size_t(added)].Id);
        if ((cut || mayBeCut) && added >= 0)
            FCutNames.emplace(Files.List[size_t(added)].Id, cutWhy);
        // (An entry a deleted folder's listing holds unmarked is no live name.)
        if (added >= 0 && info.blnFolder && !info.blnDeleted && FATIsDataCluster(Drives.List[FDrive], info.FirstCluster)
            && (Parent < 0 || FDeletedFolders.count(Cardinal(Parent)) == 0))
            NoteLiveFolderName(Cardinal(info.FirstCluster), Files.List[size_t(added)].Id);
    } else {
        FParts.clear();
    }
    ProcessMessages();
    return accepted;
}

void TFAT::NoteLiveFolderName(Cardinal FirstCluster, std::int64_t Id)
{
    // Two live entries never name one first cluster on a volume a driver wrote right: where
    // they do (a crossed or copied entry), each name is listed with the files, and says so.
    std::int64_t &first = FLiveFolders[FirstCluster];
    if (first < 0) {
        first = Id;
        return;
    }
    std::vector<std::int64_t> &names = FSharedListings[{FDrive, Int64(FirstCluster)}];
    if (names.empty())
        names.push_back(first);
    names.push_back(Id);
}

// A deleted folder's directory is its own when its "." entry names the cluster, its ".." entry
// names the folder's parent and no live entry holds the cluster in the table: a folder made
// later in the freed cluster holds it, and names its own parent.
bool TFAT::IsOwnDirectory(const TDriveInfo &d, const QByteArray &Sector, Int64 Cluster, Int64 Parent) const
{
    if (Sector.size() < 64 || IsClusterInUse(d, Cluster))
        return false;
    const Byte *p = bytesOf(Sector);
    if (!IsDotEntry({p, 32}) || !IsDotDotEntry({p + 32, 32}) || entryCluster(p) != Cluster)
        return false;
    // ".." names the parent's first cluster; 0 names the root (FAT32 writers may also give
    // the root's own cluster).
    const Int64 up = entryCluster(p + 32);
    if (Parent == pcDriveRoot)
        return up == 0 || (d.DriveSystem == dsFAT32 && up == Int64(d.FATInfo.RootDirFirstCluster));
    return up == Parent;
}

TFAT::TFolderListing TFAT::DeletedFolderListing(TFileInfo &Info, Int64 Parent)
{
    const TDriveInfo &d = Drives.List[FDrive];
    if (d.DriveSystem == dsFAT32 && Info.FirstCluster <= 0xFFFF)
        return RecoverFAT32FolderCluster(Info, Parent);
    if (!FATIsDataCluster(d, Info.FirstCluster))
        return TFolderListing::Gone;
    const Int64 at = d.FATInfo.DataFirstSector + (Info.FirstCluster - 2) * d.FATInfo.SectorsPerCluster;
    const QByteArray sector = ReadVolumeSectors(d, at, 1);
    if (sector.size() < 64) {
        // Its directory lies past the end of a cut image: damaged, not empty. A sector that
        // cannot be read otherwise is left to the walk, which tries the directory.
        if (SectorsPastEnd(d, at, 1)) {
            MarkFolderDamaged(Info.FirstCluster);
            return TFolderListing::PastEnd;
        }
        return TFolderListing::Own;
    }
    return IsOwnDirectory(d, sector, Info.FirstCluster, Parent) ? TFolderListing::Own : TFolderListing::Gone;
}

TFAT::TFolderListing TFAT::RecoverFAT32FolderCluster(TFileInfo &Info, Int64 Parent)
{
    // Windows clears the high half of a deleted FAT32 entry's first cluster: the candidates
    // h x 65536 + low are tried in turn.
    const Int64 low = Info.FirstCluster;
    for (int h = 0; h < kMaxHighHalves; ++h) {
        if (Drives.IsWrongNumber(FDrive))
            return TFolderListing::Gone;
        const TDriveInfo &d = Drives.List[FDrive];
        const Int64 candidate = Int64(h) * 65536 + low;
        if (candidate > FATLastDataCluster(d))
            break;
        if (candidate >= 2) {
            const Int64 at = d.FATInfo.DataFirstSector + (candidate - 2) * d.FATInfo.SectorsPerCluster;
            const QByteArray sector = ReadVolumeSectors(d, at, 1);
            if (sector.size() < 64) {
                // This candidate and every later one lie past the end of a cut image: the
                // folder's listing may be there, so it is damaged, not empty.
                if (SectorsPastEnd(d, at, 1)) {
                    MarkFolderDamaged(Info.FirstCluster);
                    return TFolderListing::PastEnd;
                }
                break;
            }
            // The "." entry names the directory's own first cluster, which tells it apart
            // from another directory whose first cluster shares the low half.
            if (IsOwnDirectory(d, sector, candidate, Parent)) {
                Info.FirstCluster = candidate;
                return TFolderListing::Own;
            }
        }
        if (!blnAnalysing)
            break;
        ProcessMessages();
    }
    return TFolderListing::Gone;
}

void TFAT::MarkFolderDamaged(Int64 Parent)
{
    // Only a cut image says why a folder cluster cannot be read; a failing disk says so in
    // the analysis's own result.
    if (Drives.IsWrongNumber(FDrive) || Drives.List[FDrive].MissingBytes <= 0)
        return;
    Drives.List[FDrive].DamagedFolders.insert(Parent);
}

void TFAT::QueueFolderCluster(Cardinal c, bool Deleted)
{
    if (FAnalysed.count(c) || FWaiting.count(c))
        return;
    FWaiting.insert(c);
    (Deleted ? FDeletedWaiting : WaitingClusters).push_back(c);
    HoldForReadOn(c);
}

void TFAT::MarkClusterAnalysed(Cardinal c)
{
    if (FWaiting.erase(c)) {
        if (FWaitingHead < WaitingClusters.size() && WaitingClusters[FWaitingHead] == c) {
            ++FWaitingHead;
        } else {
            auto it = std::find(WaitingClusters.begin() + Int64(FWaitingHead), WaitingClusters.end(), c);
            if (it != WaitingClusters.end())
                WaitingClusters.erase(it);
        }
    }
    if (FAnalysed.insert(c).second)
        AnalysedClusters.push_back(c);
}

void TFAT::ProcessWaitingClusters()
{
    double progress = 0;
    size_t deletedHead = 0;
    for (;;) {
        // Every live folder found is walked before a deleted one: a live folder that begins
        // where a deleted entry says its folder did is the one whose listing lies there.
        if (FWaitingHead >= WaitingClusters.size()) {
            if (deletedHead >= FDeletedWaiting.size())
                break;
            const Cardinal d = FDeletedWaiting[deletedHead++];
            if (FWaiting.count(d) && !FAnalysed.count(d))
                WaitingClusters.push_back(d);
            continue;
        }
        if (Drives.IsWrongNumber(FDrive))
            break;
        const Cardinal w = WaitingClusters[FWaitingHead];
        const QByteArray first = ReadClusters(Drives.List[FDrive], w, 1);
        if (!first.isEmpty())
            WalkDirectoryChain(first, w);
        else
            MarkFolderDamaged(w);
        MarkClusterAnalysed(w);
        const size_t waiting = WaitingClusters.size() - FWaitingHead + FDeletedWaiting.size() - deletedHead;
        progress = waiting == 0 ? 1.0 : progress + (1.0 - progress) / double(waiting);
        if (OnAnalyseProgress)
            OnAnalyseProgress(progress);
        ProcessMessages();
        if (!blnAnalysing)
            break;
    }
    WaitingClusters.erase(WaitingClusters.begin(), WaitingClusters.begin() + Int64(std::min(FWaitingHead, WaitingClusters.size())));
    FWaitingHead = 0;
    FDeletedWaiting.erase(FDeletedWaiting.begin(), FDeletedWaiting.begin() + Int64(std::min(deletedHead, FDeletedWaiting.size())));
}

void TFAT::ChangeFilePrognosis(TFileInfo &FileInfo, bool CanReadSectors)
{
    if (FileInfo.blnFolder)
        return;
    if (Drives.IsWrongNumber(FileInfo.aDriveNumber)) {
        FileInfo.intPrognosis = prBad;
        return;
    }
    const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
    // Data that lies past the end of a cut image is not there to recover, live or deleted.
    if (d.MissingBytes > 0 && FileInfo.aSize > 0 && DataPastEnd(FileInfo)) {
        FileInfo.intPrognosis = prBad;
        return;
    }
    // A size no data area holds: the entry is damaged, live or deleted.
    if (!SizeBeyondVolumeProblem(d, FileInfo.aSize).isEmpty()) {
        FileInfo.intPrognosis = prBad;
        return;
    }
    if (!FileInfo.blnDeleted) {
        FileInfo.intPrognosis = prGood;
        return;
    }
    if (FileInfo.aSize == 0) {
        FileInfo.intPrognosis = prBad;
        return;
    }
    // A deleted FAT32 file whose start may have lost its high half (its first cluster at most
    // 65535) is judged by where the candidate search puts it (worked out, reading the
    // candidates, only when the prognosis is asked for): nothing to read it from (its start
    // held by a live file, no candidate beginning as its type, its start lost with the cut
    // part of an image) is bad. Where its type's row has an end pattern, a start from which
    // its data also ends as the type does is good, and one from which it does not is
    // uncertain; otherwise its own start is good and one at another high half a guess.
    const int row = GetSignatureRowOfFileName(FileInfo.strName);
    const bool typed = row >= 0 && row < int(Signatures.size());
    const bool searched = d.DriveSystem == dsFAT32 && FileInfo.FirstCluster <= 0xFFFF;
    const auto judgeSearched = [&] {
        TFileInfo guess = FileInfo;
        const Int64 own = FileInfo.FirstCluster;
        ChangeFileFirstCluster(guess);
        if (!DeletedDataProblem(guess).isEmpty() || NoStartOfItsType(guess))
            return prBad;
        if (!typed)
            return prUncertain;
        if (const std::optional<TDataEnd> ends = DataEndsAsItsType(guess))
            return *ends != TDataEnd::None ? prGood : prUncertain;
        return guess.FirstCluster == own ? prGood : prUncertain;
    };
    // Only a live file's chain proves the start written over (the table alone may be
    // damaged); which chain holds it is known once the analysis is over.
    if (!FATIsDataCluster(d, FileInfo.FirstCluster) || IsClusterInUse(d, FileInfo.FirstCluster)) {
        if (!CanReadSectors)
            return;
        if (searched) {
            FileInfo.intPrognosis = judgeSearched();
            return;
        }
        if (!DeletedDataProblem(FileInfo).isEmpty()) {
            FileInfo.intPrognosis = prBad;
            return;
        }
    }
    if (!typed) {
        FileInfo.intPrognosis = prUncertain;
        return;
    }
    if (!CanReadSectors)
        return;
    try {
        QByteArray sector;
        if (FATIsDataCluster(d, FileInfo.FirstCluster))
            sector = ReadVolumeSectors(d, d.FATInfo.DataFirstSector + (FileInfo.FirstCluster - 2) * d.FATInfo.SectorsPerCluster, 1);
        if (sector.size() < d.BytesPerSector)
            sector = QByteArray(std::max(d.BytesPerSector, 512), '\0');  // a failed read leaves zeros
        const bool matches = BeginMatches(Signatures[size_t(row)],
                                          std::span<const uint8_t>(bytesOf(sector), size_t(sector.size())));
        // Only data that ends exactly at the size settles an unsearched start: padding-like
        // zeros after the mark may be a shorter file's slack, and the search ranks the others.
        const std::optional<TDataEnd> ends = searched && matches ? DataEndsAsItsType(FileInfo) : std::nullopt;
        if (searched && !FileInfo.FirstClustersChanged && (!matches || (ends && *ends != TDataEnd::Exact)))
            FileInfo.intPrognosis = judgeSearched();
        else if (!matches)
            FileInfo.intPrognosis = prBad;
        else if (searched && ends == TDataEnd::None)
            FileInfo.intPrognosis = prUncertain;
        else
            FileInfo.intPrognosis = prGood;
    } catch (...) {
        FileInfo.intPrognosis = prBad;
    }
}

void TFAT::PrognosisSectors(const TFileInfo &FileInfo, std::vector<Int64> &Sectors) const
{
    if (FileInfo.blnFolder || !FileInfo.blnDeleted || FileInfo.aSize <= 0 || Drives.IsWrongNumber(FileInfo.aDriveNumber))
        return;
    const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
    const int row = GetSignatureRowOfFileName(FileInfo.strName);
    if (row < 0 || row >= int(Signatures.size()) || !FATIsDataCluster(d, FileInfo.FirstCluster))
        return;
    Sectors.push_back(FATClusterSector(d, FileInfo.FirstCluster));
    // A start that may have lost its high half is judged by how its data ends, too.
    if (d.DriveSystem == dsFAT32 && FileInfo.FirstCluster <= 0xFFFF && !Signatures[size_t(row)].EndData.empty()) {
        std::vector<Int64> tail;
        Int64 fileEnd = 0;
        if (DataTailSectors(FileInfo.aDriveNumber, FileInfo.FirstCluster, FileInfo.aSize, EndWindow(d, FileInfo.aSize),
                            tail, fileEnd))
            for (const Int64 s : tail)
                Sectors.push_back(d.FirstSector + s);
    }
}

bool TFAT::SectorsPastEnd(const TDriveInfo &d, Int64 RelSector, Int64 Count) const
{
    if (d.MissingBytes <= 0 || d.BytesPerSector <= 0)
        return false;
    const Int64 present = d.SectorsCount * d.BytesPerSector - d.MissingBytes;
    return (RelSector + Count) * d.BytesPerSector > present;
}

bool TFAT::DataPastEnd(const TFileInfo &FileInfo) const
{
    if (Drives.IsWrongNumber(FileInfo.aDriveNumber))
        return false;
    const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
    if (d.MissingBytes <= 0 || d.BytesPerSector <= 0)
        return false;
    const Int64 present = d.SectorsCount * d.BytesPerSector - d.MissingBytes;
    const Int64 cb = FATClusterBytes(d);
    const Int64 dataStart = Int64(d.FATInfo.DataFirstSector) * d.BytesPerSector;
    Int64 left = FileInfo.aSize;
    for (const TRun &r : GetFileRuns(FileInfo)) {
        const Int64 bytes = std::min(left, r.Count * cb);
        if (dataStart + (Int64(r.First) - 2) * cb + bytes > present)
            return true;
        left -= bytes;
    }
    return false;
}
