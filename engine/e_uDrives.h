#pragma once
// TDrives: the one process-wide list of everything the engine can read sector by sector.
// The list operations, predicates and captions live in e_uDrives.cpp; mounting and saving
// images in e_uDriveImages.cpp; the parent index in e_uParentIndex.cpp; the machine's drive
// enumeration, VMware images and the partition search in their own files.
#include "engine/e_uDriveInfo.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

struct TPartitionTableEntry {
    Byte BootIndicator = 0;
    Byte StartingHead = 0;
    Word StartingCylAndSect = 0;
    Byte SystemIndicator = 0;
    Byte EndingHead = 0;
    Word EndingCylAndSect = 0;
    Cardinal StartingSector = 0;
    Cardinal NumberOfSects = 0;
};
using TPartitionTable = std::array<TPartitionTableEntry, 4>;

// One partition of one disk.
struct TPartInfo {
    bool IsBoot = false;
    Cardinal MediaType = 0;
    int SystemIndicator = 0;
    Int64 RelativeSector = 0;  // absolute first sector on the disk
    Int64 SectorCount = 0;
    Cardinal DriveNumber = 0;
    Cardinal VolumeNumber = 0;
};

// One physical disk with its partition tables (nested records: extended boot records).
struct TVolumeInfo {
    Byte PhysicalDriveNumber = 0;
    TPartitionTable PartitionTable{};
    TDiskGeometry DiskGeometry;
    std::array<std::shared_ptr<TVolumeInfo>, 4> LogicalDrives;
    // A disk with a GUID partition table: its partitions (PartitionTable then holds the
    // protective entry). Model and serial as the system reports them, and the device node
    // the disk was found at.
    std::vector<TPartInfo> GPTPartitions;
    QString Model;
    QString Serial;
    QString DeviceNode;
};
using TPhysicalDrives = std::vector<TVolumeInfo>;

struct TVMwareGrain {
    Int64 VirtualSector = 0;  // first virtual sector of the run (relative to its extent)
    Int64 FileSector = 0;     // sector in the extent file; -1 = reads as zeros
    Int64 SectorsCount = 0;
};
struct TVMwareFile {
    Int64 StartingSector = 0;
    Int64 SectorsCount = 0;
    std::vector<TVMwareGrain> Grains;
    QString strPath;
};
struct TVMwareInfo {
    QString Drive;
    int GrainSize = 128;
    std::vector<TVMwareFile> Files;
    // An unchanging copy for readers on other threads (e_uSectors.h), made when a reader
    // first needs it; replacing the entry drops it.
    mutable std::shared_ptr<const TVMwareInfo> Frozen;
};
using TVMwares = std::vector<TVMwareInfo>;

// What became of TDrives::Save.
enum class TSaveStatus {
    Done,       // every sector was written and the file is complete
    Cancelled,  // CanSave was cleared: the file holds the blocks written so far
    Failed,     // nothing was kept under the file name; Message says why
};
struct TSaveResult {
    TSaveStatus Status = TSaveStatus::Failed;
    QString FileName;  // the image file's name (extension .dsk)
    QString Message;
};

// File systems a partition search looks for.
using TDriveSystems = std::set<TDriveSystem>;

// What a drive's disk or image holds of it, counted from the drive's first byte. An image
// mounted as a whole (a disk or volume image, from its first byte) is all of its file: its
// last sector may be partial, and a boot sector that claims more or fewer sectors, or none,
// changes nothing. Any other drive is its claimed sectors, cut where its disk or image ends.
struct TDriveExtent {
    Int64 Bytes = 0;         // 0 when nothing can be read; then Problem says why
    int BytesPerSector = 0;  // the drive's sector size, 512 where its record knows none
    QString Problem;
};

class TDrives {
public:
    using TDriveEvent = std::function<void(int Number)>;
    using TProgressEvent = std::function<void(double NewPosition)>;

    TPhysicalDrives PhysicalDrives;
    int VirtualPartitionsCount = 0;
    std::vector<TPartInfo> Volumes;
    TDrivesInfo List;
    int Current = 0;
    bool CanSearch = false;
    bool CanSave = false;
    int FoundCount = 0;
    bool IsUpdating = false;
    std::vector<TDriveLibrary> Libraries;
    TVMwares VMwares;

    std::function<void(TDrives &aDrives)> OnBeforeFill;
    TDriveEvent OnAdded, OnBeforeDeleted, OnDeleted, OnFound, OnShowMounted;
    TProgressEvent OnFindProgressChanged, OnSaveProgressChanged;
    std::function<void(int aDriveNumber, const QString &NewName)> OnPartRecDriveCaptionChanged;

    // List operations.
    int Count() const;
    bool IsWrongNumber(int aDriveNumber) const;
    int Add(const TDriveInfo &aDrive, bool CanAddToTreeView);
    static void ClearInfo(TDriveInfo &aDrive);
    void Clear();
    void Delete(int Number);
    void ClearFound();
    int CreateVirtual(int aDriveNumber, Int64 aFirstSector, Int64 SectorsCount);
    void CloseVirtuals(std::vector<int> DriveNumbers);
    void UnmountImages(std::vector<int> DriveNumbers);
    void GetInfo(int aDriveNumber, bool CanGetFloppy, bool CanGetIfAnalyzed, bool CanFillClustersUsage);

    // Predicates.
    bool IsVolume(int n) const;
    bool IsFound(int n) const;
    bool IsDeleted(int n) const;
    bool IsPhysical(int n) const;
    bool IsMounted(int n) const;
    bool IsVirtual(int n) const;
    bool IsVMware(int n) const;
    bool IsRemovable(int n) const;
    bool IsFloppy(int n) const;
    bool IsReally(int n) const;
    bool IsSubDrive(int n) const;
    bool HasSubDrives(int n) const;
    bool IsParentDriveForSubDrive(int ParentDrive, int SubDrive) const;
    static bool IsLibrary(int n);
    bool CanBeAnalysed(int n) const;

    // Queries and captions.
    int GetAnalysedCount() const;
    int PartRecGetSubDrivesCount() const;
    QString GetDriveTypeCaption(int aDriveNumber) const;
    QString GetSystemNameBySystem(int aDriveNumber, bool CanGetUnknown) const;
    // The name of the drive's file system to show: GetSystemNameBySystem, or for a drive of
    // unknown kind the name of the file system recognised on it (OtherSystemNameOf).
    QString GetSystemName(int aDriveNumber, bool CanGetUnknown) const;
    // The name GetSystemNameBySystem gives a drive of that file system.
    static QString SystemName(TDriveSystem System, bool CanGetUnknown);
    QString GetVolumeName(int aDriveNumber) const;
    // The label the volume holds in its file system. An image of one volume is named by its
    // file (its VolumeName, by which analysis files match it): its own label is read from it
    // here, without changing the record. GetVolumeName when the volume tells none.
    QString GetVolumeLabel(int aDriveNumber) const;
    Int64 GetSize(int aDriveNumber, bool CanGetFloppy);
    Int64 GetFreeSize(int aDriveNumber, bool CanGetFloppy);
    bool IsDiskIn(int aDriveNumber, bool CanShowMessages);
    QByteArray GetDriveData(int aDriveNumber, Int64 iStart, Int64 iSize);
    TDriveLibrary GetLibrary(int aDriveNumber) const;
    static QString GetLibraryName(int aDriveNumber);
    static QString GetLibraryType(int aDriveNumber);

    // Boot-sector recognition on a 512-byte sector at offset Start of buf.
    static bool IsPartition(const QByteArray &buf, Int64 Start);
    static TDriveSystem DetectFileSystem(const QByteArray &buf, Int64 Start);
    static TDriveSystem PartitionTypeToSystem(int PartitionType);

    // Partition search (e_uDriveSearch.cpp): looks for FAT and NTFS boot sectors on sectors
    // aFirstSector .. aFirstSector + SectorsCount - 1 of a disk or whole-disk image and adds
    // each plausible one as a found partition; runs while CanSearch is set.
    void Find(int aDriveNumber, Int64 aFirstSector, Int64 SectorsCount, const TDriveSystems &Systems);
    // The sector at Start of buf (sector SectorNumber of the drive) is a plausible FAT boot
    // sector, or an NTFS boot sector whose MFT starts with a record.
    bool IsPartitionWithMFTFile(int aDriveNumber, const QByteArray &buf, Int64 SectorNumber, Int64 Start);

    // The machine's drives.
    void Fill();
    void GetVolumes();
    void DeviceInserted();
    // Looks at the machine again: drives that went are deleted, new ones added; the drives
    // still there keep their records and analyses (their numbers drop when earlier ones go).
    void Refresh();
    void UpdateLanguage();
    bool GetParentPhysicalDriveNumber(int VolumeNumber, int &ParentDriveNumber) const;
    std::vector<int> GetPhysicalDriveVolumes(int PhysicalDriveNumber, bool CanGetSubDrives) const;
    // The drives whose device has left the machine (a disk unplugged, or its node now names
    // another device): every drive lying on such a disk, found and virtual partitions too.
    // Ascending numbers; the caller removes them.
    std::vector<int> GetRemovedDrives() const;

    // VMware images: (re)builds the grain runs of every extent of the drive's image.
    void FillVMwareStructure(int aDriveNumber);

    // Disk images. Save writes SectorsCount 512-byte sectors from aFirstSector of the drive
    // to FileName with the extension .dsk, raw or compressed, through a temporary file.
    // Bytes of the drive's declared size that its disk or image does not hold (a cut image;
    // kept in the record's MissingBytes by GetInfo).
    Int64 DriveMissingBytes(int aDriveNumber) const;
    // The bytes of the drive that its disk or image really holds (what a scan of every
    // sector reads), whatever its boot sector claims; opens an image file to learn its size.
    TDriveExtent HeldExtent(int aDriveNumber) const;
    // The bytes the image file behind a drive holds as its data source reads them; -1 (and
    // Error) when it cannot be opened. The drive number must be valid.
    Int64 ImageBytes(int aDriveNumber, int &Error) const;
    bool Mount(const QString &FileName);
    TSaveResult Save(int aDriveNumber, Int64 aFirstSector, Int64 SectorsCount, const QString &FileName, bool Compressed);

    // Parent index and recycle-bin numbers.
    void AddParentCluster(int aDriveNumber, Int64 Number, Int64 FileIndex);
    void DeleteParentCluster(int aDriveNumber, Int64 Number, Int64 FileIndex);
    void ClearParentClusters(int aDriveNumber);
    std::vector<Int64> GetParentClusters(int aDriveNumber, Int64 Number) const;
    // Same as GetParentClusters without copying; nullptr when there is none.
    const std::vector<Int64> *FindParentClusters(int aDriveNumber, Int64 Number) const;
    std::vector<Int64> GetFoundPosParentClusters(int aDriveNumber) const;
    void MoveParentClusters(Int64 aFileNumber, int Count);
    void SetRecycleBinFileNumber(int aDriveNumber, int FileNumber);
    bool IsRecycleBinFileNumber(int aDriveNumber, int FileNumber) const;
    void MoveRecycleBinFileNumbers(Int64 aFileNumber, int Count);
};

// The process-wide drive list.
extern TDrives Drives;
