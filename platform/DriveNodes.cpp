#include "platform/DriveNodes.h"

#include "platform/DiskRegistry.h"
#include "platform/TargetFileSystem.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace plendor {

namespace fs = std::filesystem;

std::vector<std::string> WholeDiskNodes()
{
    // Entries of /sys/block backed by a device (loop, ram and zram devices have no "device"
    // link), sorted by name so that numbers stay stable while the set of disks does.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/sys/block", ec)) {
        std::error_code ec2;
        if (fs::exists(e.path() / "device", ec2))
            names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (auto &n : names)
        n = "/dev/" + n;
    return names;
}

std::string DeviceNodeForDrive(const std::string &drive)
{
    // Disks and volumes the drive list numbered: where that same device is now, or nothing.
    std::string registered;
    if (ResolveRegisteredDrive(drive, registered))
        return registered;
    if (drive.size() > 3)
        return drive;
    if (drive.empty())
        return {};
    if (std::all_of(drive.begin(), drive.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const auto disks = WholeDiskNodes();
        const unsigned long n = std::strtoul(drive.c_str(), nullptr, 10);
        return n < disks.size() ? disks[n] : std::string();
    }
    return "/dev/" + drive;
}

namespace {

// The whole disk holding a partition's device number (itself for a whole disk).
dev_t wholeDiskOf(dev_t dev)
{
    std::error_code ec;
    const fs::path sys = fs::path("/sys/dev/block") /
                         (std::to_string(major(dev)) + ":" + std::to_string(minor(dev)));
    if (!fs::exists(sys / "partition", ec))
        return dev;
    std::ifstream in(fs::canonical(sys, ec).parent_path() / "dev");
    unsigned ma = 0, mi = 0;
    char colon = 0;
    if (in >> ma >> colon >> mi && colon == ':')
        return makedev(ma, mi);
    return dev;
}

}  // namespace

bool PathLiesOnSource(const std::string &path, const std::string &source)
{
    struct stat src {};
    if (::stat(source.c_str(), &src) != 0)
        return false;
    // The target may not exist yet: look at the nearest existing folder above it.
    fs::path p(path);
    struct stat tgt {};
    std::error_code ec;
    while (::stat(p.c_str(), &tgt) != 0) {
        if (!p.has_parent_path() || p.parent_path() == p)
            return false;
        p = p.parent_path();
    }
    if (S_ISREG(src.st_mode))
        return S_ISREG(tgt.st_mode) && src.st_dev == tgt.st_dev && src.st_ino == tgt.st_ino;
    if (!S_ISBLK(src.st_mode))
        return false;
    if (tgt.st_dev == src.st_rdev)
        return true;
    // Writing onto another partition of a disk being read whole changes that disk.
    return wholeDiskOf(tgt.st_dev) == src.st_rdev;
}

std::int64_t FreeBytesOfDevice(const std::string &deviceNode)
{
    struct stat dev {};
    if (::stat(deviceNode.c_str(), &dev) != 0 || !S_ISBLK(dev.st_mode))
        return -1;
    // /proc/self/mountinfo: id parent major:minor root mountpoint ...
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, parent, majmin, root, mountPoint;
        if (!(ls >> id >> parent >> majmin >> root >> mountPoint))
            continue;
        unsigned ma = 0, mi = 0;
        if (std::sscanf(majmin.c_str(), "%u:%u", &ma, &mi) != 2 || makedev(ma, mi) != dev.st_rdev)
            continue;
        // Mount points escape blanks and a few other characters as octal \ooo.
        std::string decoded;
        for (std::size_t i = 0; i < mountPoint.size(); ++i) {
            if (mountPoint[i] == '\\' && i + 3 < mountPoint.size()) {
                decoded += static_cast<char>(std::strtol(mountPoint.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                decoded += mountPoint[i];
            }
        }
        return FreeRoomAt(decoded);
    }
    return -1;
}

}  // namespace plendor
