#pragma once
// What the system tells about its block devices, without opening any of them to learn a
// name: whole disks and their partitions from sysfs (/sys/block), mounted file systems from
// the mount table (/proc/self/mountinfo). The udev database (/run/udev/data) only adds what
// sysfs lacks (labels, some serials) where a udev daemon keeps one; containers and many CI
// machines have none, and the listing must not depend on it. Every path goes through a
// SystemRoot so that a test can point the layer at a tree of its own (a folder holding sys/,
// dev/ and run/) and a mount table file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plendor {

struct SystemRoot {
    std::string Prefix;                              // "" = the live system
    std::string MountInfo = "/proc/self/mountinfo";  // the mount table to read

    std::string Sys(const std::string &relative) const { return Prefix + "/sys/" + relative; }
    std::string Dev(const std::string &name) const { return Prefix + "/dev/" + name; }
};

// The root the program's enumeration uses (the live system unless a test set another).
SystemRoot &CurrentSystemRoot();

struct BlockDisk {
    std::string Name;             // kernel name: "sda", "nvme0n1"
    std::string Node;             // device node to read: Prefix + "/dev/" + Name
    unsigned Major = 0, Minor = 0;
    std::int64_t SizeBytes = 0;   // from sysfs "size" (always counted in 512-byte units)
    int LogicalBlockSize = 512;
    bool Removable = false;
    std::string Model;
    std::string Serial;
    std::string Wwn;
    std::string BackingFile;      // a loop device: the file it shows

    // What names this disk over time: WWN, serial, model, size and, for a loop device, its
    // file. Two different disks that report none of WWN and serial still differ by model or
    // size in most cases.
    std::string Identity() const;
};

struct BlockPartition {
    std::string Name;       // "sda1"
    std::string DiskName;   // "sda"
    int Number = 0;         // sysfs "partition"
    std::int64_t Start512 = 0;
    std::int64_t Size512 = 0;
};

struct MountEntry {
    unsigned Major = 0, Minor = 0;
    std::string Root;        // the folder of the file system that is mounted ("/" = all of it)
    std::string MountPoint;  // escapes decoded
    std::string FsType;
    std::string Source;      // e.g. "/dev/sdb1"
};

// Whole disks: those that sit on a device and loop devices backed by a file (an unused loop
// has size 0). RAM, compressed-RAM, device-mapper, RAID, network-block and optical devices are
// no disks: they hold no partition table of their own to look into (device-mapper and RAID
// volumes that are mounted still show as volumes). In natural name order (sda, sdb, ..., sdz,
// sdaa; nvme0n1 before nvme1n1), loop devices after the others; a number missing in the
// kernel's naming does not end the list.
std::vector<BlockDisk> ListDisks(const SystemRoot &root);

// The disk described by /sys/block/<name>; false when there is none.
bool ReadDisk(const SystemRoot &root, const std::string &name, BlockDisk &disk);

// The partitions sysfs lists under a disk, by partition number.
std::vector<BlockPartition> ListPartitions(const SystemRoot &root, const std::string &diskName);

// The block device with the given numbers: its kernel name, and for a partition its disk
// and start. False when sysfs knows no such device.
bool FindBlockDevice(const SystemRoot &root, unsigned major, unsigned minor, std::string &name,
                     BlockPartition *partition);

// The block device with the given kernel name ("sda2"): its numbers, and for a partition its
// disk and start. False when sysfs knows no such device.
bool FindBlockDeviceByName(const SystemRoot &root, const std::string &name, unsigned &major, unsigned &minor,
                           std::string &foundName, BlockPartition *partition);

// The mount table; lines that do not parse are skipped.
std::vector<MountEntry> ReadMountTable(const SystemRoot &root);

// The type the mount table gives the file system that holds the existing file or folder Path
// ("ext4", "vfat", "fuse.fusefat": FUSE file systems by their program); empty when the table
// has no line for its device.
std::string MountedTypeAt(const SystemRoot &root, const std::string &path);
// The type the mount table gives the device major:minor; empty when it has no line for it.
std::string MountedTypeOf(const SystemRoot &root, unsigned major, unsigned minor);

// Properties udev recorded for a block device (E: lines of its database entry).
std::map<std::string, std::string> UdevProperties(const SystemRoot &root, unsigned major, unsigned minor);

// Label and file-system type of a volume: from udev's database first, then by probing the
// node's superblocks with libblkid (read-only). Empty strings when neither tells.
void VolumeLabelAndType(const SystemRoot &root, unsigned major, unsigned minor, const std::string &node,
                        std::string &label, std::string &type);

// Free bytes of the file system mounted at a folder; -1 when the system cannot tell
// (FreeRoom).
std::int64_t FreeBytesAt(const std::string &mountPoint);

// Compares file names with digit runs taken as numbers ("sdb" < "sdaa", "sd2" < "sd10").
bool NaturalLess(const std::string &a, const std::string &b);

}  // namespace plendor
