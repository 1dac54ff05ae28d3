/*
 * Defines the hook objects declared in the header. The icon, reader and model hooks start empty
 * until something assigns them. The three image hooks default to the image module's own mount,
 * read and next-data functions, so they work without registration. IconIndex falls back to 0 while
 * no icon hook is set.
 */
#include "engine/e_uFileSystemHooks.h"

#include "engine/e_uVMware.h"

namespace DriveHooks {

std::function<int(TDriveIconKind Kind)> DriveIconIndex;
std::function<void(TDriveInfo &aDrive)> FATGetDriveInfo;
std::function<void(TDriveInfo &aDrive, bool CanFillClustersUsage, bool CanFillMFTStructure)> NTFSGetDriveInfo;
std::function<void(int aDriveNumber)> ClearDriveFiles;
std::function<void(int GroupNode)> DeleteRootGroupNode;
std::function<Int64(TDrives &aDrives, const QString &FileName, QString *Error)> FillVMwareStructure = VMware::MountImage;
std::function<Int64(const TVMwareInfo &aInfo, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int *Error)> ReadVMwareSectors = VMware::ReadImage;
std::function<plendor::DataRange(const TVMwareInfo &aInfo, std::uint64_t Offset)> NextVMwareData = VMware::NextImageData;

int IconIndex(TDriveIconKind Kind)
{
    return DriveIconIndex ? DriveIconIndex(Kind) : 0;
}

}  // namespace DriveHooks
