#pragma once
// The one routine through which the engine reads a disk, a volume or an image file.
// One source is kept open (the last drive string read); VMware images are mapped through
// their grain tables and compressed images are decoded block by block, also when the read
// is made for a virtual or found partition lying on the image.
#include "engine/e_uTypes.h"

#include <QString>

// Reads Count sectors of BytesPerSector bytes from absolute sector Sector of the disk,
// volume or image named by Drive into Buffer (which holds Count * BytesPerSector bytes).
// DriveNumber names the drive record whose image data apply; -1 means Drives.Current.
// Returns the number of bytes placed in Buffer: fewer than asked when the source ended or
// a read failed part-way, 0 when nothing could be read. Bytes past the result are not data.
Int64 ReadSectors(const QString &Drive, Int64 Sector, int Count, void *Buffer, int BytesPerSector, int DriveNumber);

// What went wrong in the last ReadSectors call: an errno value (EIO for an image block that
// does not decode), 0 when the call read all it was asked or met the end of the source.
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
