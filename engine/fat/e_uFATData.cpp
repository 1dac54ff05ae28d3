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
// None of these reads pumps messages: a worker thread may call them.
#include "engine/fat/e_uFAT.h"

#include "engine/e_uDrives.h"
#include "engine/e_uSignatures.h"

#include <algorithm>

namespace {

// Clusters read at once when they are consecutive.
constexpr Int64 kMaxRunBytes = 4 << 20;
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

std::vector<Cardinal> TFAT::FileClusters(const TFileInfo &Info, Int64 FirstIndex, Int64 LastIndex)
{
    std::vector<Cardinal> out;
    const int drive = Info.aDriveNumber;
    const TDriveInfo &d = Drives.List[drive];
    const Int64 cb = FATClusterBytes(d);
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const std::lock_guard<std::mutex> lock(FChainLock);
    TFileChain &ch = FChain;
    const bool followTable = !Info.blnDeleted && !t.empty();
    const Int64 limit = std::min((Info.aSize + cb - 1) / cb, dataClusters(d));
    if (!(ch.Drive == drive && ch.DriveName == d.Drive && ch.FirstSector == d.FirstSector && ch.ClusterBytes == cb
          && ch.FirstCluster == Info.FirstCluster && ch.Limit == limit && ch.Table == t.data() && ch.TableSize == t.size()
          && ch.TableGeneration == FTableGeneration && ch.FollowTable == followTable)) {
        ch = TFileChain();
        ch.Drive = drive;
        ch.DriveName = d.Drive;
        ch.FirstSector = d.FirstSector;
        ch.ClusterBytes = cb;
        ch.FirstCluster = Info.FirstCluster;
        ch.Limit = limit;
        ch.Table = t.data();
        ch.TableSize = t.size();
        ch.TableGeneration = FTableGeneration;
        ch.FollowTable = followTable;
        ch.Seen = TFATClusterSet(FATLastDataCluster(d) + 1);
        if (limit > 0 && FATIsDataCluster(d, Info.FirstCluster) && ch.Seen.insert(Info.FirstCluster))
            ch.Clusters.push_back(Cardinal(Info.FirstCluster));
        else
            ch.Ended = true;
    }
    while (!ch.Ended && Int64(ch.Clusters.size()) <= LastIndex) {
        if (Int64(ch.Clusters.size()) >= ch.Limit) {
            ch.Ended = true;
            break;
        }
        const Cardinal c = ch.Clusters.back();
        const Cardinal next = followTable ? GetNextCluster(drive, c) : GetNextRecoveryCluster(drive, c);
        // The end of the chain, a cluster outside the data area, or one the walk passed
        // already (a chain that loops or runs into another) ends the file's data.
        if (next == 0 || !FATIsDataCluster(d, next) || !ch.Seen.insert(next)) {
            ch.Ended = true;
            break;
        }
        ch.Clusters.push_back(next);
    }
    const Int64 end = std::min<Int64>(LastIndex + 1, Int64(ch.Clusters.size()));
    if (FirstIndex < end)
        out.assign(ch.Clusters.begin() + FirstIndex, ch.Clusters.begin() + end);
    return out;
}

QByteArray TFAT::GetFileData(const TFile &aFile, Int64 iStart, Int64 iSize)
{
    QByteArray result;
    try {
        TFileInfo info = aFile.FileInfo;
        ChangeFileFirstCluster(info);
        const int drive = info.aDriveNumber;
        if (info.aSize <= 0 || iSize <= 0 || iStart < 0 || iStart >= info.aSize || Drives.IsWrongNumber(drive))
            return result;
        const TDriveInfo &d = Drives.List[drive];
        const Int64 cb = FATClusterBytes(d);
        if (cb <= 0 || !FATIsDataCluster(d, info.FirstCluster))
            return result;
        const Int64 end = std::min(info.aSize, iStart + std::min(iSize, info.aSize));
        const Int64 firstIndex = iStart / cb;
        const Int64 lastIndex = (end - 1) / cb;
        const std::vector<Cardinal> clusters = FileClusters(info, firstIndex, lastIndex);
        result.reserve(std::min<Int64>(end - iStart, Int64(clusters.size()) * cb));

        // Read runs of consecutive clusters with one read each.
        const Int64 maxRun = std::max<Int64>(1, kMaxRunBytes / cb);
        size_t k = 0;
        while (k < clusters.size()) {
            size_t runEnd = k + 1;
            while (runEnd < clusters.size() && clusters[runEnd] == clusters[runEnd - 1] + 1 && Int64(runEnd - k) < maxRun)
                ++runEnd;
            const QByteArray run = ReadClusters(d, clusters[k], Int64(runEnd - k));
            if (run.isEmpty())
                break;
            for (size_t j = k; j < runEnd; ++j) {
                const Int64 index = firstIndex + Int64(j);
                const Int64 shareStart = index * cb;
                const Int64 from = std::max(shareStart, iStart);
                const Int64 to = std::min(shareStart + cb, end);
                if (to > from)
                    result.append(run.constData() + Int64(j - k) * cb + (from - shareStart), to - from);
            }
            k = runEnd;
        }
    } catch (...) {
    }
    return result;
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

void TFAT::ChangeFileFirstCluster(TFileInfo &FileInfo) const
{
    try {
        if (FileInfo.blnFolder || !FileInfo.blnDeleted || FileInfo.aDeepAnalyse || FileInfo.FirstClustersChanged
            || FileInfo.aSize <= 0 || FileInfo.FirstCluster < 0 || FileInfo.FirstCluster > 0xFFFF
            || Drives.IsWrongNumber(FileInfo.aDriveNumber))
            return;
        const TDriveInfo &d = Drives.List[FileInfo.aDriveNumber];
        if (d.DriveSystem != dsFAT32)
            return;
        if (!FileInfo.FirstClusters().empty())
            FileInfo.EditFirstClusters().clear();
        FileInfo.FirstClustersChanged = true;
        const Int64 low = FileInfo.FirstCluster;
        const Int64 cb = FATClusterBytes(d);
        if (cb <= 0)
            return;
        const Int64 count = (FileInfo.aSize + cb - 1) / cb;
        const std::vector<Cardinal> &t = d.FATInfo.FATTable;
        const int row = GetSignatureRowOfFileName(FileInfo.strName);
        const bool hasRow = row >= 0 && row < int(Signatures.size());
        for (int h = 0; h < kMaxHighHalves; ++h) {
            const Int64 candidate = Int64(h) * 65536 + low;
            if (candidate > FATLastDataCluster(d))
                break;
            if (candidate < 2)
                continue;
            if (hasRow) {
                const QByteArray sector = ReadVolumeSectors(d, d.FATInfo.DataFirstSector + (candidate - 2) * d.FATInfo.SectorsPerCluster, 1);
                if (sector.isEmpty())
                    break;
                if (BeginMatches(Signatures[size_t(row)], std::span<const uint8_t>(bytesOf(sector), size_t(sector.size())))) {
                    FileInfo.EditFirstClusters().push_back(candidate);
                    FileInfo.FirstCluster = FileInfo.FirstClusters()[0];
                }
            } else {
                const Int64 before = candidate - 1;
                if (before >= Int64(t.size()) || !(t[size_t(before)] == 0 || t[size_t(before)] >= 0x0FFFFFF7))
                    continue;
                bool allFree = true;
                for (Int64 i = 0; i < count && allFree; ++i) {
                    const Int64 c = candidate + i;
                    if (c < Int64(t.size()) && t[size_t(c)] != 0)
                        allFree = false;
                }
                if (allFree) {
                    FileInfo.EditFirstClusters().push_back(candidate);
                    FileInfo.FirstCluster = candidate;
                    break;
                }
            }
        }
    } catch (...) {
    }
}
