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

// Closes the cached source.
void CloseDriveHandle();
void CloseDrive();
