#pragma once
// Where a folder of this machine lies among the listed drives. The folder belongs to the file
// system mounted at the longest mount point that holds its path, with symbolic links in the
// path resolved; that file system is one of the listed volumes, or the folder lies on no
// listed drive (a memory or network file system, a volume not listed).
#include "engine/e_uDrives.h"

#include <QString>

struct TPathOnDrive {
    int DriveNumber = -1;   // the volume that holds the folder; -1 when none of the list does
    QString RelativePath;   // the folder's path from that volume's root, "\"-separated; empty for the root
};

TPathOnDrive LocatePathOnDrives(const TDrives &aDrives, const QString &Path);

// The file-system family of a type name the system reports or the program recognised ("vfat",
// "ntfs3", "ext4", "XFS", in any letter case): FAT (FAT32 when the name tells no more), NTFS,
// Linux, Mac OS or FreeBSD; dsUnknown for the others (exFAT, swap, encrypted containers, ...)
// and for an empty name.
TDriveSystem DriveSystemOfTypeName(const QString &Type);
