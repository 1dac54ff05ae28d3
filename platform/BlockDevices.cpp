/*
 * Reads Linux block-device facts from sysfs, udev's database, the mount table and blkid, with
 * every path built through the SystemRoot's Sys, Dev, Prefix and MountInfo. ListDisks scans the
 * block folder, filters and sorts the names, then fills each disk through ReadDisk.
 * ListPartitions, FindBlockDevice and FindBlockDeviceByName walk the same tree to find partitions.
 * ReadMountTable parses mountinfo lines, which MountedTypeOf and MountedTypeAt search by device
 * number, and VolumeLabelAndType asks udev first and blkid second. Unreadable files give empty
 * strings, fallbacks or false, never exceptions.
 */
#include "platform/BlockDevices.h"

#include "platform/TargetFileSystem.h"

#include <blkid/blkid.h>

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

// One function-local static, built on the first call and shared by every caller, so changes made
// through the returned reference are seen everywhere.
SystemRoot &CurrentSystemRoot()
{
    static SystemRoot root;
    return root;
}

namespace {

// First line of a small sysfs attribute, trimmed; empty when it cannot be read.
std::string ReadAttr(const std::string &path)
{
    // Only the first line counts, trimmed at both ends; an all-blank line gives an empty string,
    // the same as a missing file.
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

// Takes plain unsigned decimal only: a sign, a letter or more than 18 digits gives the fallback,
// and 18 digits always fit an int64. For example "0042" gives 42, while "-1" and "12a" give the
// fallback.
std::int64_t ReadNumber(const std::string &path, std::int64_t fallback)
{
    const std::string s = ReadAttr(path);
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        s.size() > 18)
        return fallback;
    return std::strtoll(s.c_str(), nullptr, 10);
}

// Where a partition (its sysfs folder Dir) lies on its disk.
void ReadPartitionPlace(const std::string &Dir, const std::string &Disk, const std::string &Name,
                        BlockPartition &Partition)
{
    Partition.Name = Name;
    Partition.DiskName = Disk;
    // A missing attribute gives 0 for number, start and size.
    Partition.Number = static_cast<int>(ReadNumber(Dir + "/partition", 0));
    Partition.Start512 = ReadNumber(Dir + "/start", 0);
    Partition.Size512 = ReadNumber(Dir + "/size", 0);
}

// The trailing %c catches extra text: "8:0" matches 2 fields and passes, "8:0x" matches 3 and
// fails.
bool ParseMajMin(const std::string &s, unsigned &major, unsigned &minor)
{
    char tail = 0;
    return std::sscanf(s.c_str(), "%u:%u%c", &major, &minor, &tail) == 2;
}

bool Exists(const std::string &path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool IsDiskName(const std::string &name)
{
    // Names starting with any of these prefixes are not disks: "sda" and "nvme0n1" pass, "dm-0"
    // and "md127" do not.
    for (const char *prefix : {"ram", "zram", "dm-", "md", "sr", "fd", "nbd"})
        if (name.rfind(prefix, 0) == 0)
            return false;
    return true;
}

bool IsLoopName(const std::string &name)
{
    return name.rfind("loop", 0) == 0;
}

// The unit serial number page (SCSI VPD page 0x80) as sysfs shows it: a 4-byte header whose
// bytes 2 and 3 give the length, then the serial in ASCII, padded with blanks.
std::string SerialFromVpdPage(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char buf[256] = {};
    in.read(buf, sizeof buf);
    const std::streamsize got = in.gcount();
    // Byte 1 must be the page code 0x80; fewer than 4 bytes read means there is no header.
    if (got < 4 || static_cast<unsigned char>(buf[1]) != 0x80)
        return {};
    // The stated length is capped to what was read: a header claiming 20 bytes with 14 read yields
    // 10 serial bytes.
    const std::size_t length =
        std::min<std::size_t>((std::size_t(static_cast<unsigned char>(buf[2])) << 8) | static_cast<unsigned char>(buf[3]),
                              std::size_t(got) - 4);
    std::string serial;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(buf[4 + i]);
        // The serial ends at the first non-printable byte.
        if (c < 0x20 || c > 0x7E)
            break;
        serial += static_cast<char>(c);
    }
    // Blanks are trimmed at both ends; an all-blank serial counts as none.
    const auto first = serial.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return serial.substr(first, serial.find_last_not_of(' ') - first + 1);
}

// Mount tables escape blanks, tabs, new lines and backslashes as \ooo.
std::string DecodeMountField(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by three digits is decoded: "a\040b" becomes "a b". Any other
        // backslash is kept as it is.
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit((unsigned char)s[i + 1]) &&
            std::isdigit((unsigned char)s[i + 2]) && std::isdigit((unsigned char)s[i + 3])) {
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// Splits both strings into runs of digits or non-digits and compares them run by run. For "sda2"
// against "sda10", the runs "sda" are equal, then "2" beats "10" as the shorter number, so sda2
// sorts first.
bool NaturalLess(const std::string &a, const std::string &b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit((unsigned char)a[i]), db = std::isdigit((unsigned char)b[j]);
        std::size_t ie = i, je = j;
        while (ie < a.size() && (bool)std::isdigit((unsigned char)a[ie]) == da)
            ++ie;
        while (je < b.size() && (bool)std::isdigit((unsigned char)b[je]) == db)
            ++je;
        std::string ra = a.substr(i, ie - i), rb = b.substr(j, je - j);
        if (da && db) {
            // Numbers: strip leading zeros, then the longer is larger.
            ra.erase(0, std::min(ra.find_first_not_of('0'), ra.size()));
            rb.erase(0, std::min(rb.find_first_not_of('0'), rb.size()));
        }
        if (da != db)
            return da;  // digits before letters
        // Letter runs as the kernel counts them: "sdz" before "sdaa".
        if (ra.size() != rb.size())
            return ra.size() < rb.size();
        if (ra != rb)
            return ra < rb;
        i = ie;
        j = je;
    }
    // When one string runs out, the one with less left over comes first; an equal remainder is not
    // less, so equal names give false both ways.
    return a.size() - i < b.size() - j;
}

std::string BlockDisk::Identity() const
{
    // Fields are joined with "|", so a missing field leaves two bars side by side, and two disks
    // with equal fields give the same key.
    return Wwn + "|" + Serial + "|" + Model + "|" + std::to_string(SizeBytes) + "|" + BackingFile;
}

std::map<std::string, std::string> UdevProperties(const SystemRoot &root, unsigned major, unsigned minor)
{
    std::map<std::string, std::string> props;
    // udev keeps one file per device named "b<major>:<minor>"; a missing file gives an empty map.
    std::ifstream in(root.Prefix + "/run/udev/data/b" + std::to_string(major) + ":" + std::to_string(minor));
    std::string line;
    int lines = 0;
    // Only "E:" property lines are kept, at most 4095 lines read: "E:ID_MODEL=Foo" becomes
    // props["ID_MODEL"] = "Foo", and a later duplicate key overwrites an earlier one.
    while (std::getline(in, line) && ++lines < 4096) {
        if (line.rfind("E:", 0) != 0)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        props[line.substr(2, eq - 2)] = line.substr(eq + 1);
    }
    return props;
}

bool ReadDisk(const SystemRoot &root, const std::string &name, BlockDisk &disk)
{
    // Rejecting slashes and dot names keeps the lookup inside the block folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    const std::string sys = root.Sys("block/" + name);
    if (!Exists(sys + "/dev"))
        return false;
    // Reset first so no field from an earlier disk survives; later failures still leave the name
    // and node set.
    disk = BlockDisk{};
    disk.Name = name;
    disk.Node = root.Dev(name);
    if (!ParseMajMin(ReadAttr(sys + "/dev"), disk.Major, disk.Minor))
        return false;
    const std::int64_t size512 = ReadNumber(sys + "/size", 0);
    // sysfs size is always in 512-byte sectors, whatever the logical block size; a value whose
    // product would overflow gives 0.
    disk.SizeBytes = size512 > INT64_MAX / 512 ? 0 : size512 * 512;
    const std::int64_t lbs = ReadNumber(sys + "/queue/logical_block_size", 512);
    // Only powers of two from 512 to 65536 are kept: 4096 stays, 520 or 0 becomes 512.
    disk.LogicalBlockSize = (lbs >= 512 && lbs <= 65536 && (lbs & (lbs - 1)) == 0) ? static_cast<int>(lbs) : 512;
    disk.Removable = ReadAttr(sys + "/removable") == "1";

    if (IsLoopName(name))
        disk.BackingFile = ReadAttr(sys + "/loop/backing_file");

    // sysfs first: SCSI and NVMe disks name their model and serial there, virtio disks their
    // serial; udev's records only fill what sysfs leaves empty.
    const auto props = UdevProperties(root, disk.Major, disk.Minor);
    auto prop = [&](const char *key) {
        const auto it = props.find(key);
        return it == props.end() ? std::string() : it->second;
    };
    disk.Model = ReadAttr(sys + "/device/model");
    if (disk.Model.empty())
        disk.Model = ReadAttr(sys + "/device/name");  // SD and MMC cards
    if (disk.Model.empty())
        disk.Model = prop("ID_MODEL");
    disk.Serial = ReadAttr(sys + "/device/serial");
    if (disk.Serial.empty())
        disk.Serial = ReadAttr(sys + "/serial");
    if (disk.Serial.empty())
        disk.Serial = SerialFromVpdPage(sys + "/device/vpd_pg80");
    if (disk.Serial.empty())
        disk.Serial = prop("ID_SERIAL_SHORT");
    // WWN order: the disk's wwid, then the device's wwid, then udev's extended WWN, then its plain
    // WWN.
    disk.Wwn = ReadAttr(sys + "/wwid");
    if (disk.Wwn.empty())
        disk.Wwn = ReadAttr(sys + "/device/wwid");
    if (disk.Wwn.empty())
        disk.Wwn = prop("ID_WWN_WITH_EXTENSION");
    if (disk.Wwn.empty())
        disk.Wwn = prop("ID_WWN");
    return true;
}

std::vector<BlockDisk> ListDisks(const SystemRoot &root)
{
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable block folder leaves the error in ec and yields no disks rather than throwing.
    for (const auto &e : fs::directory_iterator(root.Sys("block"), ec)) {
        const std::string name = e.path().filename().string();
        if (!IsDiskName(name))
            continue;
        // A loop device has no device link; it is a disk while a file backs it.
        if (IsLoopName(name) ? !Exists(e.path().string() + "/loop/backing_file")
                             : !Exists(e.path().string() + "/device"))
            continue;
        // SCSI peripheral type 5 is an optical drive.
        if (ReadAttr(e.path().string() + "/device/type") == "5")
            continue;
        names.push_back(name);
    }
    // The machine's own disks first, loop devices after them: a desktop may have dozens of
    // loops (one per installed snap), and the disks should not be numbered after all those.
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        // When exactly one of the two is a loop device, the other comes first: "sdb" sorts before
        // "loop0", and each group is in natural order.
        return IsLoopName(a) != IsLoopName(b) ? IsLoopName(b) : NaturalLess(a, b);
    });
    std::vector<BlockDisk> disks;
    for (const auto &name : names) {
        BlockDisk d;
        // Drops names that fail to read and loop devices of size 0.
        if (ReadDisk(root, name, d) && !(IsLoopName(name) && d.SizeBytes == 0))
            disks.push_back(std::move(d));
    }
    return disks;
}

std::vector<BlockPartition> ListPartitions(const SystemRoot &root, const std::string &diskName)
{
    std::vector<BlockPartition> parts;
    std::error_code ec;
    // Each subfolder holding a partition attribute is a partition of this disk.
    for (const auto &e : fs::directory_iterator(root.Sys("block/" + diskName), ec)) {
        const std::string p = e.path().string();
        if (!Exists(p + "/partition"))
            continue;
        BlockPartition bp;
        bp.Name = e.path().filename().string();
        bp.DiskName = diskName;
        bp.Number = static_cast<int>(ReadNumber(p + "/partition", 0));
        bp.Start512 = ReadNumber(p + "/start", 0);
        bp.Size512 = ReadNumber(p + "/size", 0);
        parts.push_back(bp);
    }
    // Sorted by partition number, not name; a partition whose number cannot be read gets 0 and
    // sorts first.
    std::sort(parts.begin(), parts.end(), [](const BlockPartition &a, const BlockPartition &b) {
        return a.Number < b.Number;
    });
    return parts;
}

bool FindBlockDevice(const SystemRoot &root, unsigned major, unsigned minor, std::string &name,
                     BlockPartition *partition)
{
    std::error_code ec;
    // Each disk's own dev is checked before its partitions, and the first match wins; for a whole
    // disk, partition is left untouched.
    for (const auto &e : fs::directory_iterator(root.Sys("block"), ec)) {
        const std::string disk = e.path().filename().string();
        unsigned ma = 0, mi = 0;
        if (ParseMajMin(ReadAttr(e.path().string() + "/dev"), ma, mi) && ma == major && mi == minor) {
            name = disk;
            return true;
        }
        std::error_code ec2;
        for (const auto &s : fs::directory_iterator(e.path(), ec2)) {
            const std::string p = s.path().string();
            if (!Exists(p + "/partition"))
                continue;
            if (!ParseMajMin(ReadAttr(p + "/dev"), ma, mi) || ma != major || mi != minor)
                continue;
            name = s.path().filename().string();
            if (partition)
                ReadPartitionPlace(p, disk, name, *partition);
            return true;
        }
    }
    return false;
}

bool FindBlockDeviceByName(const SystemRoot &root, const std::string &name, unsigned &major, unsigned &minor,
                           std::string &foundName, BlockPartition *partition)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    std::error_code ec;
    // The name matches either a top-level disk or a partition subfolder of the entry being looked
    // at.
    for (const auto &e : fs::directory_iterator(root.Sys("block"), ec)) {
        const std::string disk = e.path().filename().string();
        const std::string p = disk == name ? e.path().string() : (e.path() / name).string();
        if (disk != name && !Exists(p + "/partition"))
            continue;
        // The first entry that matches decides: an unreadable dev attribute there returns false
        // without searching further.
        if (!ParseMajMin(ReadAttr(p + "/dev"), major, minor))
            return false;
        foundName = name;
        if (partition && disk != name)
            ReadPartitionPlace(p, disk, name, *partition);
        return true;
    }
    return false;
}

std::vector<MountEntry> ReadMountTable(const SystemRoot &root)
{
    // id parent major:minor root mount-point options [optional fields] - fstype source super-options
    std::vector<MountEntry> table;
    std::ifstream in(root.MountInfo);
    std::string line;
    while (std::getline(in, line) && table.size() < 100000) {
        std::istringstream ls(line);
        std::vector<std::string> f;
        std::string w;
        // Fields are split on whitespace, which is safe because the table escapes blanks inside
        // fields; at most 64 fields per line.
        while (ls >> w && f.size() < 64)
            f.push_back(w);
        const auto dash = std::find(f.begin(), f.end(), "-");
        // Needs six fields before the "-" separator plus type and source after it. For "29 1 8:2 /
        // / rw - ext4 /dev/sda2 rw" this gives 8:2, root "/", mount point "/", type ext4 and
        // source /dev/sda2.
        if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3)
            continue;
        MountEntry m;
        if (!ParseMajMin(f[2], m.Major, m.Minor))
            continue;
        m.Root = DecodeMountField(f[3]);
        m.MountPoint = DecodeMountField(f[4]);
        m.FsType = *(dash + 1);
        m.Source = DecodeMountField(*(dash + 2));
        table.push_back(std::move(m));
    }
    return table;
}

std::string MountedTypeAt(const SystemRoot &root, const std::string &path)
{
    struct stat st {};
    // Uses the device of the file system holding path; a path that cannot be stat'ed gives an
    // empty type.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return MountedTypeOf(root, major(st.st_dev), minor(st.st_dev));
}

std::string MountedTypeOf(const SystemRoot &root, unsigned major, unsigned minor)
{
    std::string type;
    // The last mount of the device: one mounted over another of it hides it.
    for (const MountEntry &m : ReadMountTable(root))
        if (m.Major == major && m.Minor == minor)
            type = m.FsType;
    return type;
}

void VolumeLabelAndType(const SystemRoot &root, unsigned major, unsigned minor, const std::string &node,
                        std::string &label, std::string &type)
{
    // udev's label is taken as it is; a known type returns before blkid is asked, even when the
    // label is empty.
    const auto props = UdevProperties(root, major, minor);
    const auto l = props.find("ID_FS_LABEL");
    const auto t = props.find("ID_FS_TYPE");
    label = l == props.end() ? std::string() : l->second;
    type = t == props.end() ? std::string() : t->second;
    if (!type.empty())
        return;
    // No udev type: blkid probes the node itself, and a failed probe leaves udev's label and the
    // empty type.
    blkid_probe pr = blkid_new_probe_from_filename(node.c_str());
    if (!pr)
        return;
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    // blkid_do_safeprobe returns 0 only on one clear result; only values it actually finds
    // overwrite label and type.
    if (blkid_do_safeprobe(pr) == 0) {
        const char *v = nullptr;
        if (blkid_probe_lookup_value(pr, "LABEL", &v, nullptr) == 0 && v)
            label = v;
        if (blkid_probe_lookup_value(pr, "TYPE", &v, nullptr) == 0 && v)
            type = v;
    }
    blkid_free_probe(pr);
}

std::int64_t FreeBytesAt(const std::string &mountPoint)
{
    // An empty mount point gives -1 without asking FreeRoomAt.
    return mountPoint.empty() ? -1 : FreeRoomAt(mountPoint);
}

}  // namespace plendor
