#pragma once
// The drive record and the records it is made of. One TDriveInfo describes anything the
// engine can read sector by sector: a volume, a partition, a gap, a physical disk, a
// mounted image, a virtual or a found partition. Drives are named everywhere by their
// index in TDrives::List (the drive number); -1 to -5 name the special-folder libraries.
#include "engine/e_uTypes.h"

#include <QString>
#include <memory>
#include <set>
#include <vector>

enum TDriveSystem : int {
    dsUnknown, dsFAT12, dsFAT16, dsFAT32, dsNTFS, dsLinux, dsSolaris, dsFreeBSD, dsOpenBSD,
    dsMacOSX, dsNetBSD, dsBSDI, dsEFI, dsVmware
};

enum TReceivedType : int { rtUnknown, rtBySystem, rtByMBR, rtBySystemAndMBR, rtByUnallocatedSpace };

enum TAnalyseInformation : int { aiNone, aiPartial, aiFull };

// Drive kinds (TDriveInfo::DriveType).
enum TDriveKind : int {
    dkFloppy = 0,            // floppy volume
    dkFixedVolume = 1,       // fixed volume, partition or gap on a fixed disk
    dkRemovableVolume = 2,   // removable volume, partition or gap on a removable disk
    dkFoundOnFixed = 3,      // partition found by the search on a fixed disk
    dkFoundOnRemovable = 4,  // ... on a removable disk
    dkFoundOnImage = 5,      // ... on a mounted whole-disk or VMware image
    dkFixedDisk = 6,         // fixed physical disk
    dkRemovableDisk = 7,     // removable physical disk
    dkDiskImage = 8,         // whole-disk image file
    dkPartitionImage = 9,    // single-partition image file
    dkVirtual = 10,          // virtual partition over a sector range
    dkVMware = 11,           // VMware image
};

class TFATUsedMap;
struct TFATLiveOwners;
struct TFATOtherCopy;

struct TDiskGeometry {
    Int64 Cylinders = 0;
    Cardinal MediaType = 0;  // 11 removable media, 12 fixed media
    Cardinal TracksPerCylinder = 0;
    Cardinal SectorsPerTrack = 0;
    Int64 SectorCount = 0;
    Cardinal BytesPerSector = 0;
};

// Block table of a compressed ("DSK FILE") image.
struct TDiskImage {
    bool Compressed = false;
    Int64 CompressedFileSize = 0;  // the image file's size in bytes
    std::vector<Int64> Table;      // file offset per 64 KiB block; negative = stored raw
    // The same table as an unchanging copy that readers on other threads share; made by the
    // sector reader when a reader first needs it (e_uSectors.h), made anew once the table
    // has been replaced.
    mutable std::shared_ptr<const TDiskImage> Frozen;
};

// FAT layout of a volume, filled from its boot sector by the FAT reader.
struct TFATInfo {
    int SectorsPerCluster = 0;        // 0 = not yet read
    int FATCount = 0;                 // 2 when the boot sector says 2, else 1
    Cardinal FATFirstSector = 0;      // relative to the volume (reserved sectors)
    Cardinal FATSize = 0;             // sectors per FAT copy
    Cardinal RootDirFirstSector = 0;  // FAT12/16 fixed root; FAT32 root's first cluster
    Cardinal RootDirFirstCluster = 0; // FAT32 only
    Cardinal RootDirMaxFiles = 0;     // FAT12/16 only
    Cardinal DataFirstSector = 0;     // sector of cluster 2, relative to the volume
    std::vector<Cardinal> FATTable;   // one FAT copy indexed by cluster number
    Cardinal LastSector = 0;          // reserved, kept in analysis files
    Cardinal LastCluster = 0;         // reserved, kept in analysis files
    std::vector<Int64> WaitingSectors;  // reserved, kept in analysis files
    // Which clusters the table has in use, made from it when first asked (FATUsedMapOf).
    mutable std::shared_ptr<const TFATUsedMap> UsedMap;
    // Which live file or folder holds each cluster, made from the found entries' chains when
    // first asked after an analysis (FATLiveOwnersOf).
    mutable std::shared_ptr<TFATLiveOwners> LiveOwners;
    // The table's other copy, read where a chain needs it (TFAT::OtherCopyOf); not kept in
    // analysis files.
    mutable std::shared_ptr<TFATOtherCopy> OtherCopy;
};

struct TPartRecMFTEntry {
    Int64 MFTNumber = 0;
    Int64 SectorNumber = 0;
};

struct TUnknownFirstClusterFile {
    Int64 FileNumber = 0;
    int aDriveNumber = 0;
};

// NTFS layout of a volume, filled by the NTFS reader.
struct TNTFSInfo {
    int SectorsPerCluster = 0;          // 0 = not yet read
    int MFTRecordSize = 1024;           // bytes per MFT record
    Int64 MFTFirstSector = 0;           // sector of record 0, relative to the volume
    std::vector<Int64> MFTStructure;    // volume-relative start sector per record (0 = none)
    std::vector<TPartRecMFTEntry> PartRecMFTStructure;  // reserved
    std::vector<Byte> MFTUsage;         // the MFT's $BITMAP: bit per record
    std::vector<Byte> ClustersUsage;    // the volume's $Bitmap: bit per cluster
    bool IsMFTStructureFilled = false;
    bool IsClustersUsageFilled = false;
    std::vector<TUnknownFirstClusterFile> UnknownFirstClusterFiles;  // reserved
    bool SystemDataFolderAdded = false;
    bool CanBeTruncated = true;
    Int64 LastMFTNumber = -1;
};

// Parent index: the file numbers found under each parent number, ordered by Number. A set
// rather than a sorted array: an MFT names its folders in any order, and each new folder
// would otherwise move all the later ones (quadratic over a volume's folders). The set
// orders by Number alone, so the file numbers may change in place.
struct TParentClusterInfo {
    Int64 Number = 0;
    mutable std::vector<Int64> Files;
};
struct TParentClusterLess {
    using is_transparent = void;
    bool operator()(const TParentClusterInfo &a, const TParentClusterInfo &b) const { return a.Number < b.Number; }
    bool operator()(const TParentClusterInfo &a, Int64 b) const { return a.Number < b; }
    bool operator()(Int64 a, const TParentClusterInfo &b) const { return a < b.Number; }
};
using TParentClusters = std::set<TParentClusterInfo, TParentClusterLess>;

struct TDriveInfo {
    QString VolumeName;
    QString Caption;
    QString Drive;        // how the drive is opened: image path, disk identity, or volume node
    QString DriveLetter;
    bool IsSystem = false;
    bool IsBoot = false;
    QString Serial;
    int DriveType = 0;    // TDriveKind
    TReceivedType ReceivedType = rtUnknown;
    TDriveSystem DriveSystem = dsUnknown;
    // The file-system type the system reports for a volume of this machine ("ext4", "exfat",
    // "swap", "crypto_LUKS"); empty where it reports none (images, found partitions).
    QString SystemTypeName;
    // The file system the program recognised by its superblock on a volume it does not read
    // ("exFAT", "ext4", "XFS"; e_uOtherFileSystems.h); empty where nothing was recognised.
    // DriveSystem stays dsUnknown: it names the kinds the program reads and analysis files keep.
    QString RecognisedSystemName;
    int DriveIcon = 0;
    TFATInfo FATInfo;
    TNTFSInfo NTFSInfo;
    Int64 FirstSector = 0;
    int BytesPerSector = 0;  // 0 until known
    Int64 SectorsCount = 0;  // 0 until known
    // Bytes of the drive's declared size (from its first sector on) that its disk or image
    // does not hold: an image cut short. 0 when everything is there or the size is not known.
    Int64 MissingBytes = 0;
    // The user has been told what the image lacks of this volume (when it was mounted, or by
    // its first analysis): a box says it once per volume, not at every analysis.
    bool CutSaid = false;
    Int64 aFreeSize = 0;
    TAnalyseInformation Analysed = aiNone;
    TAnalyseInformation DeepAnalysed = aiNone;
    TDiskGeometry DiskGeometry;
    TDiskImage DiskImage;
    std::vector<int> RecycleBinFileNumbers;
    TDriveSystem DefaultSystem = dsUnknown;
    Int64 DefaultFirstSector = 0;
    Int64 DefaultBytesPerSector = 0;
    Int64 DefaultSectorsCount = 0;
    Int64 DefaultSectorsPerCluster = 0;
    TParentClusters ParentClusters;
    std::vector<Int64> FileFirstClusters;
    // Folders whose contents the last analysis could not read in full because they lie past
    // the end of a cut image, by the number their entries' children carry as parent.
    std::set<Int64> DamagedFolders;
    // Why the last analysis could not read the volume: its boot sector, or its root folder
    // (which is then among DamagedFolders); empty when it could. ReadInPart: it read the
    // volume, but only in part (the root is among DamagedFolders all the same).
    QString ReadProblem;
    bool ReadInPart = false;
    std::vector<int> SubDrives;
    bool CanBeAnalysed = true;
    bool IsSubDrive = false;
};
using TDrivesInfo = std::vector<TDriveInfo>;

struct TDriveLibrary {
    int Number = 0;  // -1 .. -5
    int IconIndex = 0;
    QString strPath;
};
