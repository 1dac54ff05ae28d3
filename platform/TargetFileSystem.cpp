#include "platform/TargetFileSystem.h"

#include "platform/BlockDevices.h"

#include <array>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace plendor {

namespace {

// statfs's magic number of the kernel's FAT drivers (vfat, msdos).
constexpr long kMsdosSuperMagic = 0x4d44;

bool isFat(long Magic, dev_t Device)
{
    if (Magic == kMsdosSuperMagic)
        return true;
    return IsFatType(MountedTypeOf(CurrentSystemRoot(), major(Device), minor(Device)));
}

}  // namespace

bool IsFatType(const std::string &Type)
{
    std::string_view name = Type;
    // FUSE mounts name their program after the dot: "fuse.fusefat", "fuseblk.vfat".
    for (const std::string_view fuse : {std::string_view("fuse."), std::string_view("fuseblk.")})
        if (name.substr(0, fuse.size()) == fuse) {
            name.remove_prefix(fuse.size());
            break;
        }
    constexpr std::array<std::string_view, 5> kFat = {"vfat", "msdos", "umsdos", "fat", "fusefat"};
    for (const std::string_view fat : kFat)
        if (name == fat)
            return true;
    return false;
}

bool IsFatFileSystem(int Fd)
{
    struct statfs fs {};
    struct stat st {};
    if (::fstat(Fd, &st) != 0)
        return false;
    return isFat(::fstatfs(Fd, &fs) == 0 ? long(fs.f_type) : 0, st.st_dev);
}

bool IsFatFileSystemAt(const std::string &Path)
{
    struct statfs fs {};
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0)
        return false;
    return isFat(::statfs(Path.c_str(), &fs) == 0 ? long(fs.f_type) : 0, st.st_dev);
}

std::int64_t FreeRoom(const struct statvfs &Stats)
{
    const std::int64_t block = std::int64_t(Stats.f_frsize ? Stats.f_frsize : Stats.f_bsize);
    const std::int64_t free = std::int64_t(Stats.f_bavail) * block;
    // Nothing free on a file system of no blocks: neither is known. A full file system still
    // says how many blocks it has.
    if (free == 0 && Stats.f_blocks == 0)
        return -1;
    return free;
}

std::int64_t FreeRoomAt(const std::string &Path)
{
    struct statvfs s {};
    return ::statvfs(Path.c_str(), &s) == 0 ? FreeRoom(s) : -1;
}

std::int64_t FreeRoomOf(int Fd)
{
    struct statvfs s {};
    return ::fstatvfs(Fd, &s) == 0 ? FreeRoom(s) : -1;
}

}  // namespace plendor
