#pragma once
// The maps the hex viewer's structure panel shows: where a found file's sectors lie, the runs
// of an NTFS volume's MFT, the boot sectors of a FAT volume, and the entries of each FAT copy.
//
// Everything here is kept as runs or read on demand, never one object per sector or cluster:
// a FAT32 copy has up to 2^28 entries and a large file millions of sectors, and the panel
// shows only the rows in view. FAT entries are read from the disk in 64 KiB blocks as rows
// are drawn, through a small cache of recently used blocks.
#include "engine/e_uDriveInfo.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

using Int64 = std::int64_t;

// A stretch of a found file: Count sectors from SectorInDrive on, the file's sectors
// SectorInFile on. Guessed: the file system's chain did not lead here (it ended early or was
// broken, or the file is deleted) and the place is the engine's guess. Sparse: the file has
// no sectors there (NTFS sparse runs); SectorInDrive is -1.
struct THexFileRun {
    Int64 SectorInDrive = 0;
    Int64 SectorInFile = 0;
    Int64 Count = 0;
    bool Guessed = false;
    bool Sparse = false;
};

// A carved file: one stretch from its first sector, as many sectors as its size fills.
std::vector<THexFileRun> DeepScanFileRuns(Int64 FirstSector, Int64 Size, int BytesPerSector);

// FAT data-area geometry of a volume, volume-relative sectors.
struct TFATChainGeometry {
    Int64 DataFirstSector = 0;  // sector of cluster 2
    int SectorsPerCluster = 0;
    Int64 LastCluster = 1;      // highest cluster inside the volume
    int BytesPerSector = 512;
};
// The cluster after one of a file's, and whether the chain itself said so.
struct TNextCluster {
    Int64 Cluster = 0;  // 0: no next cluster
    bool Guessed = false;
};
// A FAT file's sectors along its clusters, from FirstCluster on, as far as its size needs.
// The walk ends at a cluster outside the volume, at one it met before (a chain that loops)
// and with no cluster size; once a cluster is a guess, the rest of the file is.
std::vector<THexFileRun> FATFileRuns(const TFATChainGeometry &G, Int64 FirstCluster, Int64 Size,
                                     const std::function<TNextCluster(Int64 Cluster)> &Next);

// A file's sectors in file order, as runs; negative values (sparse) make runs of their own.
std::vector<THexFileRun> SectorListRuns(const std::vector<Int64> &Sectors);

// A run of MFT records that follow each other on the disk: records FirstRecord ..
// FirstRecord + Count - 1 at FirstSector + i x SectorsPerRecord.
struct THexMFTRun {
    Int64 FirstRecord = 0;
    Int64 FirstSector = 0;
    Int64 Count = 0;
};
// The MFT map (volume-relative first sector per record) cut where a record does not follow
// the one before.
std::vector<THexMFTRun> MFTRuns(const std::vector<Int64> &MFTStructure, Int64 SectorsPerRecord);

// The boot sectors of a FAT volume: 0, and the backup at 6 on FAT32.
std::vector<Int64> FATBootSectors(TDriveSystem System);

// Entries of one FAT copy, read on demand. Read gets Size bytes at byte Offset of the copy;
// true when all of them arrived.
class TFATEntryCache {
public:
    using TRead = std::function<bool(Int64 Offset, char *Buffer, int Size)>;
    static constexpr int kBlockBytes = 64 * 1024;

    // Entries: entries of the copy counted from entry 0; CopyBytes: the copy's size.
    TFATEntryCache(TDriveSystem System, Int64 Entries, Int64 CopyBytes, TRead Read, int MaxBlocks = 32);

    Int64 Entries() const { return FEntries; }
    // Entry of cluster Cluster; false when its bytes could not be read.
    bool Entry(Int64 Cluster, std::uint32_t &Value);
    // Bytes the cache holds now.
    Int64 CachedBytes() const;

private:
    struct TBlock {
        QByteArray Bytes;
        bool Ok = false;
        std::list<Int64>::iterator Age;
    };
    const TBlock &Block(Int64 Index);

    TDriveSystem FSystem;
    Int64 FEntries;
    Int64 FCopyBytes;
    TRead FRead;
    int FMaxBlocks;
    std::unordered_map<Int64, TBlock> FBlocks;
    std::list<Int64> FAges;  // most recent first
};

// The entries a FAT copy holds, as the engine's table reader counts them: no more than the
// clusters of the volume, the copy's bytes and the entry width can address.
Int64 FATCopyEntries(const TDriveInfo &d);
