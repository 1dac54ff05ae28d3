// The sector reader. One source stays open: the one named by the last drive string read.
// A drive string is opened read-only through the platform layer; reads of a mounted
// compressed image are decoded through the block table of the drive record that mounted it,
// whichever drive record (image, virtual or found partition on it) the read was made for.
#include "engine/e_uSectors.h"

#include "engine/e_uCompressedImage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFileSystemHooks.h"
#include "platform/DriveNodes.h"
#include "platform/RawSource.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <memory>

namespace {

struct TReadSectorInfo {
    QString LastDrive;
    bool IsMountedCpmpressed = false;
    std::unique_ptr<plendor::DataSource> hFile;
    DskImage::TBlockCache Cache;
    int LastError = 0;
};

TReadSectorInfo ReadSectorInfo;

// The block table that applies to a read of Drive: the named record's when it is the
// compressed image itself, else that of the record that mounted Drive as a compressed image.
const TDiskImage *FindImageTable(const QString &Drive, int DriveNumber)
{
    if (Drive.size() <= 3 || Drives.List.empty())
        return nullptr;
    if (DriveNumber == -1)
        DriveNumber = Drives.Current;
    if (!Drives.IsWrongNumber(DriveNumber)) {
        const TDriveInfo &d = Drives.List[DriveNumber];
        if (d.Drive == Drive && d.DiskImage.Compressed)
            return &d.DiskImage;
    }
    for (const TDriveInfo &d : Drives.List)
        if (d.DiskImage.Compressed && d.Drive == Drive)
            return &d.DiskImage;
    return nullptr;
}

bool OpenDrive(const QString &Drive)
{
    if (ReadSectorInfo.hFile && ReadSectorInfo.LastDrive == Drive)
        return true;
    CloseDriveHandle();
    int error = 0;
    auto src = plendor::RawSource::Open(plendor::DeviceNodeForDrive(Drive.toStdString()), &error);
    if (!src) {
        ReadSectorInfo.LastError = error ? error : ENOENT;
        return false;
    }
    ReadSectorInfo.hFile = std::move(src);
    ReadSectorInfo.LastDrive = Drive;
    return true;
}

}  // namespace

Int64 ReadSectors(const QString &Drive, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int DriveNumber)
{
    ReadSectorInfo.LastError = 0;
    if (Sector < 0 || Count <= 0 || BytesPerSector <= 0 || !Buffer || Sector > INT64_MAX / BytesPerSector) {
        ReadSectorInfo.LastError = EINVAL;
        return 0;
    }
    if (!Drives.VMwares.empty() && DriveHooks::ReadVMwareSectors) {
        for (const TVMwareInfo &v : Drives.VMwares)
            if (v.Drive == Drive)
                return DriveHooks::ReadVMwareSectors(v, Sector, Count, Buffer, BytesPerSector, &ReadSectorInfo.LastError);
    }
    if (!OpenDrive(Drive))
        return 0;

    const std::uint64_t offset = static_cast<std::uint64_t>(Sector) * static_cast<std::uint64_t>(BytesPerSector);
    const std::size_t size = static_cast<std::size_t>(Count) * static_cast<std::size_t>(BytesPerSector);
    const TDiskImage *image = FindImageTable(Drive, DriveNumber);
    ReadSectorInfo.IsMountedCpmpressed = image != nullptr;
    plendor::ReadResult r;
    if (image)
        r = DskImage::Read(*ReadSectorInfo.hFile, *image, offset, Buffer, size, ReadSectorInfo.Cache);
    else
        r = ReadSectorInfo.hFile->ReadAt(offset, Buffer, size);
    ReadSectorInfo.LastError = r.Error;
    return static_cast<Int64>(r.Bytes);
}

TDataSectors NextDataSectors(const QString &Drive, Int64 Sector, int BytesPerSector, int DriveNumber)
{
    if (Sector < 0 || BytesPerSector <= 0 || Sector > INT64_MAX / BytesPerSector)
        return {};
    const std::uint64_t offset = static_cast<std::uint64_t>(Sector) * static_cast<std::uint64_t>(BytesPerSector);
    plendor::DataRange r;
    bool asked = false;
    if (!Drives.VMwares.empty() && DriveHooks::NextVMwareData) {
        for (const TVMwareInfo &v : Drives.VMwares)
            if (v.Drive == Drive) {
                r = DriveHooks::NextVMwareData(v, offset);
                asked = true;
                break;
            }
    }
    if (!asked) {
        if (!OpenDrive(Drive))
            return {Sector, INT64_MAX};
        const TDiskImage *image = FindImageTable(Drive, DriveNumber);
        r = image ? DskImage::NextData(*image, offset) : ReadSectorInfo.hFile->NextData(offset);
    }
    if (r.empty())
        return {};
    const std::uint64_t bps = static_cast<std::uint64_t>(BytesPerSector);
    const std::uint64_t first = std::max<std::uint64_t>(r.Start / bps, static_cast<std::uint64_t>(Sector));
    const std::uint64_t end = r.End / bps + (r.End % bps != 0);
    const auto clamp = [](std::uint64_t v) { return static_cast<Int64>(std::min<std::uint64_t>(v, INT64_MAX)); };
    return {clamp(first), clamp(end)};
}

int ReadSectorsLastError()
{
    return ReadSectorInfo.LastError;
}

void CloseDriveHandle()
{
    ReadSectorInfo.hFile.reset();
    ReadSectorInfo.LastDrive.clear();
    ReadSectorInfo.IsMountedCpmpressed = false;
    ReadSectorInfo.Cache.Clear();
}

void CloseDrive()
{
    CloseDriveHandle();
}
