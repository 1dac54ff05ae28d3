/*
 * Maps a file's sectors onto the drive as runs of consecutive sectors: one run for a carved file,
 * runs that follow a FAT cluster chain, and runs merged from an explicit sector list where
 * negative entries are sparse. It also groups MFT record positions and gives the boot sectors of
 * FAT drives. It bounds how many entries a FAT copy holds, and decodes FAT entries through a small
 * cache of blocks read on demand, evicting the least recently used.
 */
#include "disktools/uHexStructure.h"

#include "engine/fat/e_uFATBootSector.h"
#include "engine/fat/e_uFATClusterSet.h"

#include <algorithm>

std::vector<THexFileRun> DeepScanFileRuns(Int64 FirstSector, Int64 Size, int BytesPerSector)
{
    // The file's sectors are the drive's: on a drive of 4096-byte sectors a carved file
    // fills an eighth of the 512-byte sectors it would elsewhere.
    const Int64 bps = BytesPerSector > 0 ? BytesPerSector : 512;
    // Rounds up: 10000 bytes on 4096-byte sectors make 3 sectors.
    const Int64 n = Size > 0 ? (Size + bps - 1) / bps : 0;
    if (n <= 0 || FirstSector < 0)
        return {};
    return {THexFileRun{FirstSector, 0, n, false, false}};
}

std::vector<THexFileRun> FATFileRuns(const TFATChainGeometry &G, Int64 FirstCluster, Int64 Size,
                                     const std::function<TNextCluster(Int64 Cluster)> &Next)
{
    std::vector<THexFileRun> runs;
    const Int64 bps = G.BytesPerSector > 0 ? G.BytesPerSector : 512;
    const Int64 spc = G.SectorsPerCluster;
    const Int64 wanted = Size > 0 ? (Size + bps - 1) / bps : 0;
    if (spc <= 0 || wanted <= 0 || G.LastCluster < 2)
        return runs;
    TFATClusterSet seen(G.LastCluster + 1);
    Int64 rows = 0;
    Int64 c = FirstCluster;
    Int64 previous = -1;
    bool guessed = false;
    // Each cluster adds at most spc sectors, and the last adds only what Size still needs.
    // Consecutive clusters extend the current run, while a jump or a change of the Guessed flag
    // starts a new run. The second field holds the file's sectors before the run.
    while (rows < wanted) {
        // Outside the data area, or met before: the chain leads nowhere sound.
        if (c < 2 || c > G.LastCluster || !seen.insert(c))
            break;
        const Int64 first = G.DataFirstSector + (c - 2) * spc;
        const Int64 take = std::min(spc, wanted - rows);
        if (runs.empty() || c != previous + 1 || runs.back().Guessed != guessed)
            runs.push_back({first, rows, 0, guessed, false});
        runs.back().Count += take;
        rows += take;
        if (rows >= wanted)
            break;
        previous = c;
        const TNextCluster n = Next(c);
        // Once one link is guessed, every later run is marked guessed.
        guessed = guessed || n.Guessed;
        c = n.Cluster;
    }
    return runs;
}

std::vector<THexFileRun> SectorListRuns(const std::vector<Int64> &Sectors)
{
    std::vector<THexFileRun> runs;
    for (size_t i = 0; i < Sectors.size(); ++i) {
        const Int64 s = Sectors[i];
        const bool sparse = s < 0;
        if (!runs.empty()) {
            THexFileRun &r = runs.back();
            if (sparse && r.Sparse) {
                ++r.Count;
                continue;
            }
            // A run grows while each sector follows the run's last one; sparse entries join only
            // sparse runs.
            if (!sparse && !r.Sparse && s == r.SectorInDrive + r.Count) {
                ++r.Count;
                continue;
            }
        }
        runs.push_back({sparse ? -1 : s, Int64(i), 1, false, sparse});
    }
    return runs;
}

std::vector<THexMFTRun> MFTRuns(const std::vector<Int64> &MFTStructure, Int64 SectorsPerRecord)
{
    std::vector<THexMFTRun> runs;
    for (size_t i = 0; i < MFTStructure.size(); ++i) {
        const Int64 s = MFTStructure[i];
        // A new run starts whenever a record's sector is not exactly SectorsPerRecord past the
        // previous one.
        if (i == 0 || s - MFTStructure[i - 1] != SectorsPerRecord)
            runs.push_back({Int64(i), s, 0});
        ++runs.back().Count;
    }
    return runs;
}

std::vector<Int64> FATBootSectors(TDriveSystem System)
{
    // FAT32 also keeps a backup boot sector at sector 6.
    if (System == dsFAT32)
        return {0, 6};
    return {0};
}

Int64 FATCopyEntries(const TDriveInfo &d)
{
    const TFATInfo &f = d.FATInfo;
    if (f.SectorsPerCluster <= 0 || d.BytesPerSector <= 0 || f.FATSize == 0)
        return 0;
    const Int64 bytes = Int64(f.FATSize) * d.BytesPerSector;
    const Int64 byWidth = d.DriveSystem == dsFAT12 ? bytes * 2 / 3 : d.DriveSystem == dsFAT16 ? bytes / 2 : bytes / 4;
    const Int64 addressable = d.DriveSystem == dsFAT12 ? 4096 : d.DriveSystem == dsFAT16 ? 65536 : 0x10000000;
    // The least of the cluster estimate plus the two reserved entries, what the table's bytes
    // hold, and what the entry width can address. A FAT16 table of 256 sectors of 512 bytes holds
    // 65536 entries.
    return std::min({FATClusterEstimate(d) + 2, byWidth, addressable});
}

// ---- FAT entries on demand --------------------------------------------------------------------------

TFATEntryCache::TFATEntryCache(TDriveSystem System, Int64 Entries, Int64 CopyBytes, TRead Read, int MaxBlocks)
    : FSystem(System), FEntries(std::max<Int64>(0, Entries)), FCopyBytes(std::max<Int64>(0, CopyBytes)),
      FRead(std::move(Read)), FMaxBlocks(std::max(2, MaxBlocks))
{
}

const TFATEntryCache::TBlock &TFATEntryCache::Block(Int64 Index)
{
    auto it = FBlocks.find(Index);
    if (it != FBlocks.end()) {
        FAges.splice(FAges.begin(), FAges, it->second.Age);
        return it->second;
    }
    // Evicts from the back of FAges, the least recently used, before adding, so at most FMaxBlocks
    // blocks stay cached. A reference returned earlier is lost once its block is evicted.
    while (Int64(FBlocks.size()) >= FMaxBlocks) {
        FBlocks.erase(FAges.back());
        FAges.pop_back();
    }
    TBlock b;
    const Int64 from = Index * kBlockBytes;
    // The last block is cut at CopyBytes; a block wholly past it reads nothing and stays empty.
    const int size = int(std::clamp<Int64>(FCopyBytes - from, 0, kBlockBytes));
    if (size > 0 && FRead) {
        b.Bytes = QByteArray(size, Qt::Uninitialized);
        // A failed read is cached too and is not retried until the block is evicted.
        b.Ok = FRead(from, b.Bytes.data(), size);
    }
    FAges.push_front(Index);
    b.Age = FAges.begin();
    return FBlocks.emplace(Index, std::move(b)).first->second;
}

bool TFATEntryCache::Entry(Int64 Cluster, std::uint32_t &Value)
{
    Value = 0;
    if (Cluster < 0 || Cluster >= FEntries)
        return false;
    // Byte offset of the entry and its width; a FAT12 entry takes a byte and a half, and the
    // whole FAT12 table (at most 6 KiB) lies in the first block.
    const Int64 at = FSystem == dsFAT12 ? Cluster * 3 / 2 : FSystem == dsFAT16 ? Cluster * 2 : Cluster * 4;
    const int width = FSystem == dsFAT32 ? 4 : 2;
    const Int64 index = at / kBlockBytes;
    const TBlock &b = Block(index);
    const Int64 o = at - index * kBlockBytes;
    // Fails when the block's read failed or the entry would run past the bytes it holds.
    if (!b.Ok || o + width > b.Bytes.size())
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(b.Bytes.constData()) + o;
    if (FSystem == dsFAT12)
        Value = Cluster % 2 == 0 ? ((p[1] << 8) | p[0]) & 0xFFF : ((p[1] << 4) | (p[0] >> 4)) & 0xFFF;
    else if (FSystem == dsFAT16)
        Value = std::uint32_t(p[0] | (p[1] << 8));
    else  // the top four bits of a FAT32 entry are reserved
        Value = (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24) &
                0x0FFFFFFF;
    return true;
}

Int64 TFATEntryCache::CachedBytes() const
{
    Int64 n = 0;
    for (const auto &[i, b] : FBlocks)
        n += b.Bytes.size();
    return n;
}
