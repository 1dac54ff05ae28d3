/*
 * Keeps one process-wide registry, guarded by a single mutex, that maps disk numbers to the
 * identity and last kernel name of their disk, and maps volume nodes to a disk number and start
 * sector. NumberDisks fills the disk map and marks the registry active, and RegisterVolumeNode
 * adds nodes. ResolveRegisteredDrive turns a number or node back into a current node by finding
 * the disk with the same identity, releasing the lock while it reads sysfs. ClearDiskRegistry
 * empties everything and makes plain numbers unknown again.
 */
#include "platform/DiskRegistry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

namespace plendor {

namespace {

struct Registered {
    std::string Identity;
    std::string LastName;  // kernel name when last seen
};

struct VolumeEntry {
    int Disk = -1;
    std::int64_t Start512 = -1;
};

struct Registry {
    std::mutex Lock;
    std::map<int, Registered> Disks;
    std::map<std::string, VolumeEntry> Volumes;
    int NextNumber = 0;
    bool Active = false;
};

Registry &Reg()
{
    static Registry r;
    return r;
}

// Only one to three digits count as a disk number ("7", "255"); "1234" falls through to the
// volume-node lookup.
bool AllDigits(const std::string &s)
{
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Where the disk with this identity is now: its last name when that still carries the
// identity, else any disk that does.
bool FindDiskNow(const Registered &r, BlockDisk &disk)
{
    const SystemRoot &root = CurrentSystemRoot();
    // Trying the last name costs one sysfs read; the full listing runs only when that disk is gone
    // or now carries another identity.
    if (ReadDisk(root, r.LastName, disk) && disk.Identity() == r.Identity)
        return true;
    for (auto &d : ListDisks(root))
        if (d.Identity() == r.Identity) {
            disk = d;
            return true;
        }
    return false;
}

}  // namespace

std::vector<NumberedDisk> NumberDisks(const std::vector<BlockDisk> &disks, bool restart)
{
    Registry &r = Reg();
    std::lock_guard<std::mutex> g(r.Lock);
    if (restart) {
        r.Disks.clear();
        r.Volumes.clear();
        r.NextNumber = 0;
    }
    r.Active = true;
    std::vector<NumberedDisk> out;
    std::vector<int> taken;
    for (const auto &d : disks) {
        const std::string id = d.Identity();
        int number = -1;
        // Skipping taken numbers keeps two disks that report the same identity apart: with 3 and 5
        // both registered for it, the first disk gets 3 and the second 5.
        for (auto &[n, e] : r.Disks)
            if (e.Identity == id && std::find(taken.begin(), taken.end(), n) == taken.end()) {
                number = n;
                break;
            }
        if (number < 0) {
            // A new disk past number 255 is left out of the result entirely, while disks already
            // known keep their numbers.
            if (r.NextNumber > 255)
                continue;
            number = r.NextNumber++;
        }
        r.Disks[number] = {id, d.Name};
        taken.push_back(number);
        out.push_back({number, d});
    }
    // Numbers are sorted here because the order of the input disks need not match the order in
    // which they were numbered.
    std::sort(out.begin(), out.end(), [](const NumberedDisk &a, const NumberedDisk &b) { return a.Number < b.Number; });
    return out;
}

void RegisterVolumeNode(const std::string &node, int diskNumber, std::int64_t start512)
{
    Registry &r = Reg();
    std::lock_guard<std::mutex> g(r.Lock);
    r.Volumes[node] = {diskNumber, start512};
}

bool ResolveRegisteredDrive(const std::string &drive, std::string &node, int *error)
{
    Registry &r = Reg();
    std::unique_lock<std::mutex> g(r.Lock);
    node.clear();
    int diskNumber = -1;
    std::int64_t start = -1;
    bool isVolume = false;
    if (AllDigits(drive)) {
        // Before any numbering, or after clearing, a plain number is not the registry's, so the
        // caller handles it another way.
        if (!r.Active)
            return false;
        diskNumber = std::atoi(drive.c_str());
    } else {
        const auto it = r.Volumes.find(drive);
        if (it == r.Volumes.end())
            return false;
        diskNumber = it->second.Disk;
        start = it->second.Start512;
        isVolume = true;
    }
    const auto it = r.Disks.find(diskNumber);
    if (it == r.Disks.end()) {
        if (error)
            *error = ENODEV;
        return true;
    }
    // The entry is copied before unlocking, because FindDiskNow may list every disk and must not
    // run under the lock.
    const Registered reg = it->second;
    g.unlock();

    BlockDisk disk;
    if (!FindDiskNow(reg, disk)) {
        if (error)
            *error = ENODEV;
        return true;
    }
    {
        std::lock_guard<std::mutex> g2(r.Lock);
        r.Disks[diskNumber].LastName = disk.Name;
    }
    // A start of -1 means the node was registered as the whole disk.
    if (!isVolume || start < 0) {
        node = disk.Node;
        return true;
    }
    // Partitions are matched by start sector rather than by name or number; when no partition
    // begins at that sector, the node is stale.
    for (const auto &p : ListPartitions(CurrentSystemRoot(), disk.Name))
        if (p.Start512 == start) {
            node = CurrentSystemRoot().Dev(p.Name);
            return true;
        }
    if (error)
        *error = ESTALE;
    return true;
}

int RegisteredVolumeDisk(const std::string &node, std::int64_t *start512)
{
    Registry &r = Reg();
    std::lock_guard<std::mutex> g(r.Lock);
    const auto it = r.Volumes.find(node);
    if (it == r.Volumes.end())
        return -1;
    if (start512)
        *start512 = it->second.Start512;
    return it->second.Disk;
}

void ClearDiskRegistry()
{
    Registry &r = Reg();
    std::lock_guard<std::mutex> g(r.Lock);
    r.Disks.clear();
    r.Volumes.clear();
    r.NextNumber = 0;
    r.Active = false;
}

}  // namespace plendor
