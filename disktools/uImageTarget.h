#pragma once
// Where an image of a drive may be written: the name proposed from the drive's caption, the
// .dsk extension, and the targets refused before the first byte is written.
#include <QString>
#include <cstdint>

// The drive's caption without the characters a file name may not hold ("Disk 1 (C:)" gives
// "Disk 1 (C)"); "image" when nothing is left.
QString ImageNameFromCaption(const QString &Caption);

// The path with the extension of its file name replaced by .dsk, or .dsk appended when the
// file name has none; a dot in a folder's name is left alone.
QString ForceDskExtension(const QString &Path);

// Why an image of Bytes bytes of the drive cannot be written to Path, or empty: the target
// lies on the drive being imaged, or a raw image of 4 GiB or more would go to a FAT file
// system, which ends every file below 4 GiB.
QString ImageTargetProblem(const QString &Path, int aDriveNumber, std::int64_t Bytes, bool Compressed);
