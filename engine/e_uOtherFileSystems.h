#pragma once
// File systems this program finds on a volume but does not read (ext2/3/4, btrfs, XFS, exFAT,
// HFS+, APFS, F2FS, encrypted containers, swap): they are told by the magic numbers of their
// superblocks, so that the user learns what the volume holds rather than that it is empty.
#include "engine/e_uDriveInfo.h"
#include "engine/e_uTypes.h"

#include <QString>
#include <span>

// Bytes from the start of a volume that the recognition looks at (the btrfs superblock lies at
// 64 KiB).
constexpr Int64 kOtherFileSystemHeadBytes = 65536 + 4096;

// The name of the file system whose superblock Head (the first bytes of a volume, as many as
// there are up to kOtherFileSystemHeadBytes) holds; empty when none of them is recognised.
QString OtherFileSystemName(std::span<const Byte> Head);

// The same for a drive of the drive list, read from its first sector; the file-system type the
// system reports for a volume of this machine is taken when the superblocks tell nothing.
QString OtherFileSystemNameOfDrive(int aDriveNumber);

// The name of the file system a drive of unknown kind holds, as it was recognised when the
// drive was listed (RecognisedSystemName), else the type the system reports; empty when
// neither tells, and for a drive whose kind is known (FAT, NTFS, Linux, ...).
QString OtherSystemNameOf(const TDriveInfo &Drive);
