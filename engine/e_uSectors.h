#pragma once
// The one routine through which the engine reads a disk, a volume or an image file.
// One source is kept open (the last drive string read); VMware images are mapped through
// their grain tables and compressed images are decoded block by block, also when the read
// is made for a virtual or found partition lying on the image.
//
// ReadSectors looks the drive string up in the drive list, so it belongs to the thread that
// owns the list (the user-interface thread); a lock keeps its open source whole all the
// same. Reads on other threads go through a TDriveAccess: the same lookup, made on the
// user-interface thread and copied, opened as a source of the reader's own
// (TFoundFileReader, TDriveReader).
#include "engine/e_uTypes.h"
#include "platform/DataSource.h"

#include <QString>
#include <memory>
#include <string>

struct TDiskImage;
struct TVMwareInfo;

// Reads Count sectors of BytesPerSector bytes from absolute sector Sector of the disk,
// volume or image named by Drive into Buffer (which holds Count * BytesPerSector bytes).
// DriveNumber names the drive record whose image data apply; -1 means Drives.Current.
// Returns the number of bytes placed in Buffer: fewer than asked when the source ended or
// a read failed part-way, 0 when nothing could be read. Bytes past the result are not data.
Int64 ReadSectors(const QString &Drive, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int DriveNumber);

// What went wrong in this thread's last ReadSectors call: an errno value (EIO for an image
// block that does not decode), 0 when the call read all it was asked or met the end of the
// source.
int ReadSectorsLastError();

// Where data may lie on Drive from sector Sector on, through the same source as ReadSectors:
// First is the first sector at or after Sector that may hold data, End the sector after the
// stretch that begins there (DataSource::NextData in sectors). Nothing before First was ever
// written (holes of a sparse file, unallocated VMware grains, blocks a cancelled save left
// empty). Empty when nothing from Sector on holds data; a source that cannot tell answers
// from Sector to its end, one that cannot be opened from Sector on.
struct TDataSectors {
    Int64 First = 0;
    Int64 End = 0;
    bool empty() const { return End <= First; }
};
TDataSectors NextDataSectors(const QString &Drive, Int64 Sector, int BytesPerSector, int DriveNumber);

// Closes the cached source.
void CloseDriveHandle();
void CloseDrive();

// How a drive string is read, as ReadSectors reads it: the path the platform layer opens and
// the tables of a compressed or VMware image. The tables are shared by every reader of the
// image and never change; a record whose tables are replaced gets new ones.
struct TDriveAccess {
    QString Drive;
    std::string Path;                              // what is opened (raw and compressed reads)
    std::shared_ptr<const TDiskImage> Compressed;  // the block table of a compressed image
    std::shared_ptr<const TVMwareInfo> VMware;     // the extents and runs of a VMware image
};

// The access data of Drive; DriveNumber names the record whose image data apply (-1 means
// Drives.Current), as for ReadSectors. Looks at the drive list: user-interface thread only.
std::shared_ptr<const TDriveAccess> GetDriveAccess(const QString &Drive, int DriveNumber);

// A source of its own over the access data, for one reader on any thread (one thread at a
// time per source). nullptr with *Error set (an errno value) when it cannot be opened.
std::unique_ptr<plendor::DataSource> OpenDriveAccess(const std::shared_ptr<const TDriveAccess> &Access, int *Error);
