#pragma once
// Calls from the drive list into modules that sit beside it in the engine and register
// themselves: the FAT and NTFS readers fill a drive's layout, the found-file model and the
// folder tree forget a deleted drive, the VMware module maps its images. Each hook is set
// once by InstallEngine() or by the program's start-up, and is skipped
// while unset.
#include "engine/e_uDrives.h"
#include "platform/DataSource.h"

#include <QString>
#include <functional>

namespace DriveHooks {

// Standard icons a drive record names by position in the shared image lists.
enum TDriveIconKind : int { diDrive, diRemovable, diMountedImage, diDeletedDrive, diDeletedRemovable };
// Shell-icon helpers: the image-list position of a standard icon (0 while unset).
extern std::function<int(TDriveIconKind Kind)> DriveIconIndex;
int IconIndex(TDriveIconKind Kind);

// FAT reader: fills FATInfo, BytesPerSector, SectorsCount ... from the boot sector.
extern std::function<void(TDriveInfo &aDrive)> FATGetDriveInfo;
// NTFS reader: the same for NTFS volumes.
extern std::function<void(TDriveInfo &aDrive, bool CanFillClustersUsage, bool CanFillMFTStructure)> NTFSGetDriveInfo;

// Found-file model: forget the files of a drive and renumber later drives' files.
extern std::function<void(int aDriveNumber)> ClearDriveFiles;
// Folder tree: remove a top-level group node (-6 found partitions, -7 mounted images)
// when it has no children left.
extern std::function<void(int GroupNode)> DeleteRootGroupNode;

// VMware images: builds the entry of Drives.VMwares for a mounted .vmdk and returns its
// capacity in bytes (negative when the file is not a usable VMware image, Error saying why).
extern std::function<Int64(TDrives &aDrives, const QString &FileName, QString *Error)> FillVMwareStructure;
// VMware images: reads sectors of a mounted VMware drive (same contract as ReadSectors;
// Error gets the errno value of a failed read).
extern std::function<Int64(const TVMwareInfo &aInfo, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int *Error)> ReadVMwareSectors;
// VMware images: the first stretch of the virtual disk at or after a byte offset that may
// hold data (DataSource::NextData).
extern std::function<plendor::DataRange(const TVMwareInfo &aInfo, std::uint64_t Offset)> NextVMwareData;

}  // namespace DriveHooks
