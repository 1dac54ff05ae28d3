#pragma once
// What the file system files are written to can take, asked the same way by every output:
// whether it is FAT, which keeps no holes and no file of 4 GiB or more, and the room it says
// is free. FAT mounted by the kernel shows in statfs; FAT mounted by a FUSE program (fusefat)
// shows there only as FUSE, and by its program's name in the mount table. Such a program's
// answers to other questions cannot be trusted: fusefat refuses to set a file's length with
// EPERM and reports a FAT32 volume's size and free room as 0.
#include <cstdint>
#include <string>

struct statvfs;

namespace plendor {

// Whether a mount table type names FAT: the kernel's drivers (vfat, msdos, umsdos) and FUSE
// programs of FAT (fuse.fusefat). exFAT is not FAT here: it holds files past 4 GiB.
bool IsFatType(const std::string &Type);

// Whether the file system of the open file or folder Fd, or of the existing Path, is FAT:
// statfs's magic number or the type the mount table gives the device (CurrentSystemRoot()).
bool IsFatFileSystem(int Fd);
bool IsFatFileSystemAt(const std::string &Path);

// Bytes this user may still write, from what statvfs reports; -1 when the file system does not
// tell: one that reports no blocks at all (fusefat on FAT32: total, free and available all 0)
// gives its free room as 0 without knowing it.
std::int64_t FreeRoom(const struct statvfs &Stats);
// FreeRoom of the file system of the existing Path or the open Fd; -1 when unknown.
std::int64_t FreeRoomAt(const std::string &Path);
std::int64_t FreeRoomOf(int Fd);

}  // namespace plendor
