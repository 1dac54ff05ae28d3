// Found FAT files' data: cluster chains, the recovery chain of deleted files and the
// candidate first clusters of deleted FAT32 files.
//
// A live file follows its chain and ends at its end-of-chain mark. A deleted file's chain
// entries are free, so its data is taken from its first cluster and then from the next
// free clusters, skipping clusters that other files use: that is where the file system
// put the data when the volume had room after it. (A live file on a volume whose table
// could not be read is read the same way: contiguous is the best guess left.) The
// preview, the hex viewer and recovery all use these rules, so they show and write the
// same bytes.
//
// Bounds: a file's data is never longer than its size, a walk never takes more clusters
// than the data area holds and never visits a cluster twice, so a damaged size (larger
// than the chain, or than the volume) gives the bytes its chain gives and nothing more.
// The walks look at the drive list and its table, so they run on the user-interface thread;
// the runs they give are read on any thread by TFoundFileReader. None of them pumps messages.
#include "engine/fat/e_uFAT.h"

#include "engine/e_uDeletedData.h"
#include "engine/e_uDrives.h"
#include "engine/e_uSignatures.h"

#include <algorithm>

namespace {

constexpr int kMaxHighHalves = 513;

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

Cardinal TFAT::GetNextRecoveryCluster(int aDriveNumber, Cardinal ClusterNumber) const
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
        auto isFree = [&t](Int64 c) { return t.empty() || c >= Int64(t.size()) || t[size_t(c)] == 0; };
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

std::vector<TFAT::TRun> TFAT::GetFileRuns(const TFileInfo &Info) const
{
    std::vector<TRun> runs;
    try {
        const int drive = Info.aDriveNumber;
        if (Info.aSize <= 0 || Drives.IsWrongNumber(drive))
            return runs;
        const TDriveInfo &d = Drives.List[drive];
        const Int64 cb = FATClusterBytes(d);
        if (cb <= 0 || !FATIsDataCluster(d, Info.FirstCluster))
            return runs;
        const bool followTable = !Info.blnDeleted && !d.FATInfo.FATTable.empty();
        const Int64 limit = std::min((Info.aSize + cb - 1) / cb, dataClusters(d));
        TFATClusterSet seen(FATLastDataCluster(d) + 1);
        Int64 c = Info.FirstCluster;
        seen.insert(c);
        for (Int64 taken = 0; taken < limit; ++taken) {
            if (!runs.empty() && runs.back().First + runs.back().Count == c)
                ++runs.back().Count;
            else
                runs.push_back({c, 1});
            if (taken + 1 >= limit)
                break;
            const Cardinal next = followTable ? GetNextCluster(drive, Cardinal(c)) : GetNextRecoveryCluster(drive, Cardinal(c));
            // The end of the chain, a cluster outside the data area, or one the walk passed
            // already (a chain that loops or runs into another) ends the file's data.
            if (next == 0 || !FATIsDataCluster(d, next) || !seen.insert(next))
                break;
            c = next;
        }
    } catch (...) {
        runs.clear();
    }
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
// The entry's own first cluster (both halves as the entry stores them) is where the file
// began unless the entry lost its high half or another file took that cluster since.
// mtools and Linux keep the high half of a deleted entry; Windows clears it, so a file that
// lay above cluster 65535 shows a low start inside whatever lay there before: another live
// file, or (after "delete all") another deleted file's old bytes in free clusters. So the
// own start is kept without a search only where nothing speaks against it: it is free and
// either has a full cluster number above 65535, or begins as the file's type does, or the
// file has no type row to tell. Otherwise the other high halves are guesses: h x 65536 + the
// low half, for every h whose cluster is free. With a type row the guess must begin as the
// type does; without one, each of the file's clusters from the guess must be free. A guess
// whose first cluster holds only zeros comes after every guess that holds data (an empty
// stretch of the volume is no file). An own start in use stays as the last choice; a free
// own start that does not begin as the type does is no choice, but is kept when no guess
// is found.
void TFAT::ChangeFileFirstCluster(TFileInfo &FileInfo) const
{
    try {
        if (FileInfo.blnFolder || !FileInfo.blnDeleted || FileInfo.aDeepAnalyse || FileInfo.FirstClustersChanged
            || FileInfo.aSize <= 0 || FileInfo.FirstCluster < 0 || FileInfo.FirstCluster > 0x0FFFFFFF
            || Drives.IsWrongNumber(FileInfo.aDriveNumber))
            return;
        const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
        if (d.DriveSystem != dsFAT32)
            return;
        if (!FileInfo.FirstClusters().empty())
            FileInfo.EditFirstClusters().clear();
        FileInfo.FirstClustersChanged = true;
        const Int64 own = FileInfo.FirstCluster;
        const Int64 cb = FATClusterBytes(d);
        if (cb <= 0 || d.FATInfo.FATTable.empty())
            return;
        const int row = GetSignatureRowOfFileName(FileInfo.strName);
        const bool hasRow = row >= 0 && row < int(Signatures.size());
        const auto firstSector = [&](Int64 cluster) {
            return ReadVolumeSectors(d, d.FATInfo.DataFirstSector + (cluster - 2) * d.FATInfo.SectorsPerCluster, 1);
        };
        const auto beginsAsType = [&](const QByteArray &sector) {
            return !sector.isEmpty()
                && BeginMatches(Signatures[size_t(row)], std::span<const uint8_t>(bytesOf(sector), size_t(sector.size())));
        };
        const bool ownFree = FATIsDataCluster(d, own) && !IsClusterInUse(d, own);
        if (ownFree && (own > 0xFFFF || !hasRow || beginsAsType(firstSector(own))))
            return;
        const Int64 low = own & 0xFFFF;
        const Int64 count = (FileInfo.aSize + cb - 1) / cb;
        std::vector<Int64> withData, zeros;
        for (int h = 0; h < kMaxHighHalves; ++h) {
            const Int64 candidate = Int64(h) * 65536 + low;
            if (candidate > FATLastDataCluster(d))
                break;
            if (candidate == own || !FATIsDataCluster(d, candidate) || IsClusterInUse(d, candidate))
                continue;
            if (hasRow) {
                const QByteArray sector = firstSector(candidate);
                if (sector.isEmpty())
                    break;
                if (!beginsAsType(sector))
                    continue;
            } else {
                bool allFree = true;
                for (Int64 i = 1; i < count && allFree && FATIsDataCluster(d, candidate + i); ++i)
                    allFree = !IsClusterInUse(d, candidate + i);
                if (!allFree)
                    continue;
            }
            (ClusterHoldsOnlyZeros(d, candidate) ? zeros : withData).push_back(candidate);
        }
        if (withData.empty() && zeros.empty())
            return;
        std::vector<Int64> &list = FileInfo.EditFirstClusters();
        list = withData;
        list.insert(list.end(), zeros.begin(), zeros.end());
        if (FATIsDataCluster(d, own) && !ownFree)
            list.push_back(own);
        FileInfo.FirstCluster = list.front();
    } catch (...) {
    }
}

QString TFAT::DeletedDataProblem(const TFileInfo &FileInfo) const
{
    try {
        if (FileInfo.blnFolder || !FileInfo.blnDeleted || FileInfo.aDeepAnalyse || FileInfo.aSize <= 0
            || Drives.IsWrongNumber(FileInfo.aDriveNumber))
            return {};
        const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
        if (d.DriveSystem != dsFAT12 && d.DriveSystem != dsFAT16 && d.DriveSystem != dsFAT32)
            return {};
        const Int64 c = FileInfo.FirstCluster;
        // A candidate the user picked over the first one is written as picked: the
        // first-cluster dialog showed its bytes.
        const std::vector<Int64> &candidates = FileInfo.FirstClusters();
        if (!candidates.empty() && c != candidates.front()
            && std::find(candidates.begin(), candidates.end(), c) != candidates.end())
            return {};
        const TClusterUse use = !FATIsDataCluster(d, c) ? TClusterUse::Outside
                                : IsClusterInUse(d, c)   ? TClusterUse::InUse
                                                         : TClusterUse::Free;
        if (QString why = DeletedFirstClusterProblem(c, use); !why.isEmpty())
            return why;
        if (!FileInfo.FirstClusters().empty() && ClusterHoldsOnlyZeros(d, c))
            return QStringLiteral("its first cluster is not known (the entry kept only its low half) and no cluster "
                                  "it may have begun at holds data");
    } catch (...) {
    }
    return {};
}
