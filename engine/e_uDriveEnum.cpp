// The machine's drives: physical disks with their partition tables, the mounted volumes tied
// to the partitions they live in, partitions without a mount, unallocated gaps, the disks
// themselves and the special-folder libraries. Identity comes from sysfs, udev and the mount
// table (platform/BlockDevices.h); partition tables are read through ReadSectors.
#include "engine/e_uDrives.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPaths.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uDriveEnumGPT.h"
#include "engine/e_uDriveTexts.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uSectors.h"
#include "platform/BlockDevices.h"
#include "platform/DiskRegistry.h"
#include "platform/LittleEndian.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

using plendor::GetLE16;
using plendor::GetLE32;

namespace {

// A chain of extended boot records longer than this is cut (Windows itself lists at most 128
// partitions per disk); a chain that comes back to a table already read is cut there.
constexpr int MaxPartitionTableReads = 256;
constexpr Int64 MinGapBytes = 4 * 1024 * 1024;
constexpr int MaxGapPasses = 1025;

QString DrivesText(int Index)
{
    return DriveText(TDriveTextSection::e_Drives, Index);
}

int BytesPerSectorOf(const TVolumeInfo &disk)
{
    const int bps = static_cast<int>(disk.DiskGeometry.BytesPerSector);
    return bps >= 512 ? bps : 512;
}

QString DiskDrive(int Number)
{
    return QString::number(Number);
}

// One sector of the disk (BytesPerSector bytes); false when it could not be read whole.
bool ReadDiskSector(const TVolumeInfo &disk, Int64 Sector, QByteArray &buf)
{
    const int bps = BytesPerSectorOf(disk);
    buf.resize(bps);
    return ReadSectors(DiskDrive(disk.PhysicalDriveNumber), Sector, 1, buf.data(), bps, -1) == bps;
}

TPartitionTable DecodeTable(const std::uint8_t *p)
{
    TPartitionTable t{};
    for (int i = 0; i < 4; ++i, p += 16) {
        t[i].BootIndicator = p[0];
        t[i].StartingHead = p[1];
        t[i].StartingCylAndSect = GetLE16(p + 2);
        t[i].SystemIndicator = p[4];
        t[i].EndingHead = p[5];
        t[i].EndingCylAndSect = GetLE16(p + 6);
        t[i].StartingSector = GetLE32(p + 8);
        t[i].NumberOfSects = GetLE32(p + 12);
    }
    return t;
}

bool IsExtended(int Type)
{
    return Type == 0x05 || Type == 0x0F;
}

struct TTableWalk {
    bool HaveBase = false;
    Int64 ExtendedBase = 0;
    std::set<Int64> Read;  // absolute sectors of the tables read
};

bool ReadPartitionTable(const TVolumeInfo &disk, TVolumeInfo &record, Int64 Sector, TTableWalk &walk)
{
    const Int64 absolute = Sector + walk.ExtendedBase;
    if (static_cast<int>(walk.Read.size()) >= MaxPartitionTableReads || !walk.Read.insert(absolute).second)
        return false;
    QByteArray buf;
    if (!ReadDiskSector(disk, absolute, buf))
        return false;
    const auto *b = reinterpret_cast<const std::uint8_t *>(buf.constData());
    // A sector without the boot signature holds no partition table.
    if (b[510] != 0x55 || b[511] != 0xAA)
        return false;
    record.PartitionTable = DecodeTable(b + 446);
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        const TPartitionTableEntry &e = record.PartitionTable[i];
        if (!IsExtended(e.SystemIndicator)) {
            record.LogicalDrives[i].reset();
            continue;
        }
        auto nested = std::make_shared<TVolumeInfo>();
        record.LogicalDrives[i] = nested;
        if (!walk.HaveBase) {
            walk.HaveBase = true;
            walk.ExtendedBase = e.StartingSector;
            ok = ReadPartitionTable(disk, *nested, 0, walk) && ok;
        } else {
            ok = ReadPartitionTable(disk, *nested, e.StartingSector, walk) && ok;
        }
    }
    ProcessMessages();
    return ok;
}

struct TCollect {
    bool HaveBase = false;
    Int64 ExtendedBase = 0;
};

void CollectPartitions(TDrives &d, Int64 ParentRelative, const TVolumeInfo &record, const TVolumeInfo &disk,
                       TCollect &c)
{
    for (int i = 0; i < 4; ++i) {
        const TPartitionTableEntry &e = record.PartitionTable[i];
        if (e.SystemIndicator == 0)
            continue;
        if (!record.LogicalDrives[i]) {
            TPartInfo p;
            p.IsBoot = e.BootIndicator == 0x80;
            p.MediaType = disk.DiskGeometry.MediaType;
            p.SystemIndicator = e.SystemIndicator;
            p.RelativeSector = Int64(e.StartingSector) + ParentRelative;
            p.SectorCount = e.NumberOfSects;
            p.DriveNumber = disk.PhysicalDriveNumber;
            d.Volumes.push_back(p);
            continue;
        }
        Int64 relative;
        if (!c.HaveBase) {
            c.HaveBase = true;
            relative = Int64(e.StartingSector) + ParentRelative;
            c.ExtendedBase = relative;
        } else {
            relative = Int64(e.StartingSector) + c.ExtendedBase;
        }
        CollectPartitions(d, relative, *record.LogicalDrives[i], disk, c);
    }
}

bool HasProtectiveEntry(const TPartitionTable &t)
{
    return std::any_of(t.begin(), t.end(), [](const TPartitionTableEntry &e) { return e.SystemIndicator == 0xEE; });
}

TDriveSystem FsTypeToSystem(const std::string &type, const std::string &version)
{
    if (type == "vfat" || type == "msdos" || type == "fat") {
        if (version == "FAT12")
            return dsFAT12;
        if (version == "FAT16")
            return dsFAT16;
        return dsFAT32;
    }
    if (type == "ntfs" || type == "ntfs3")
        return dsNTFS;
    if (type == "ext2" || type == "ext3" || type == "ext4" || type == "xfs" || type == "btrfs" || type == "jfs" ||
        type == "reiserfs" || type == "f2fs")
        return dsLinux;
    if (type == "hfs" || type == "hfsplus" || type == "apfs")
        return dsMacOSX;
    if (type == "ufs")
        return dsFreeBSD;
    return dsUnknown;
}

bool IsVolumeDeviceName(const std::string &name)
{
    for (const char *prefix : {"loop", "ram", "zram", "sr", "nbd"})
        if (name.rfind(prefix, 0) == 0)
            return false;
    return true;
}

// A mounted block device, once per device (its first mount that shows the whole file system).
struct TMountedVolume {
    plendor::MountEntry Mount;
    std::string Name;
    plendor::BlockPartition Partition;  // DiskName empty for a device that is no partition
};

std::vector<TMountedVolume> MountedVolumes(const plendor::SystemRoot &root)
{
    std::vector<TMountedVolume> out;
    for (const auto &m : plendor::ReadMountTable(root)) {
        auto same = std::find_if(out.begin(), out.end(), [&](const TMountedVolume &v) {
            return v.Mount.Major == m.Major && v.Mount.Minor == m.Minor;
        });
        if (same != out.end()) {
            if (same->Mount.Root != "/" && m.Root == "/")
                same->Mount = m;
            continue;
        }
        TMountedVolume v;
        v.Mount = m;
        if (m.Major == 0 || !plendor::FindBlockDevice(root, m.Major, m.Minor, v.Name, &v.Partition))
            continue;  // not a block device: network and memory file systems
        if (!IsVolumeDeviceName(v.Name))
            continue;
        out.push_back(std::move(v));
    }
    return out;
}

int DiskIndexByName(const TDrives &d, const std::string &name)
{
    for (std::size_t i = 0; i < d.PhysicalDrives.size(); ++i)
        if (QFileInfo(d.PhysicalDrives[i].DeviceNode).fileName().toStdString() == name)
            return static_cast<int>(i);
    return -1;
}

// The disk number and the partition index (position among the disk's partitions in Volumes)
// of a mounted volume's device: found by the partition's start sector on its disk. -1 each
// when the device is no partition of a listed disk.
void GetVolumeDeviceNumber(const TDrives &d, const TMountedVolume &v, int &DiskNumber, int &PartitionIndex)
{
    DiskNumber = -1;
    PartitionIndex = -1;
    const int disk = DiskIndexByName(d, v.Partition.DiskName.empty() ? v.Name : v.Partition.DiskName);
    if (disk < 0)
        return;
    const TVolumeInfo &pd = d.PhysicalDrives[disk];
    DiskNumber = pd.PhysicalDriveNumber;
    if (v.Partition.DiskName.empty())
        return;
    const Int64 bps = BytesPerSectorOf(pd);
    for (const TPartInfo &p : d.Volumes)
        if (p.DriveNumber == pd.PhysicalDriveNumber && p.RelativeSector * bps == v.Partition.Start512 * 512) {
            PartitionIndex = static_cast<int>(p.VolumeNumber);
            return;
        }
}

void MatchVolumeToPartition(TDrives &d, int n, const TMountedVolume &v)
{
    int diskNumber = -1, index = -1;
    GetVolumeDeviceNumber(d, v, diskNumber, index);
    if (diskNumber < 0 || index < 0)
        return;
    const auto part = std::find_if(d.Volumes.begin(), d.Volumes.end(), [&](const TPartInfo &p) {
        return int(p.DriveNumber) == diskNumber && int(p.VolumeNumber) == index;
    });
    const auto disk = std::find_if(d.PhysicalDrives.begin(), d.PhysicalDrives.end(),
                                   [&](const TVolumeInfo &p) { return p.PhysicalDriveNumber == diskNumber; });
    if (part == d.Volumes.end() || disk == d.PhysicalDrives.end())
        return;
    const int bps = BytesPerSectorOf(*disk);
    QByteArray onDisk, onVolume(bps, '\0');
    if (!ReadDiskSector(*disk, part->RelativeSector, onDisk))
        return;
    if (ReadSectors(d.List[n].Drive, 0, 1, onVolume.data(), bps, n) != bps)
        return;
    if (std::memcmp(onDisk.constData(), onVolume.constData(), 512) != 0)
        return;
    TDriveInfo &r = d.List[n];
    r.Drive = DiskDrive(diskNumber);
    r.ReceivedType = rtBySystemAndMBR;
    r.FirstSector = part->RelativeSector;
    r.SectorsCount = part->SectorCount;
    r.IsBoot = part->IsBoot;
    // A partition type that names no file system we read (Linux, GPT vendor types) does not
    // overwrite what the system knows of the volume.
    const TDriveSystem byType = TDrives::PartitionTypeToSystem(part->SystemIndicator);
    if (byType != dsUnknown)
        r.DriveSystem = byType;
    r.DefaultFirstSector = r.FirstSector;
    r.DefaultSectorsCount = r.SectorsCount;
}

bool IsRemovableDevice(const plendor::SystemRoot &root, const TMountedVolume &v)
{
    const std::string disk = v.Partition.DiskName.empty() ? v.Name : v.Partition.DiskName;
    plendor::BlockDisk bd;
    return plendor::ReadDisk(root, disk, bd) && bd.Removable;
}

void FillLogicalDrives(TDrives &d, bool CanAddToTreeView)
{
    const plendor::SystemRoot &root = plendor::CurrentSystemRoot();
    for (const TMountedVolume &v : MountedVolumes(root)) {
        TDriveInfo r;
        const std::string node = root.Dev(v.Name);
        r.Drive = QString::fromStdString(node);
        r.DriveLetter = r.Drive;
        r.ReceivedType = rtBySystem;
        std::string label, type;
        plendor::VolumeLabelAndType(root, v.Mount.Major, v.Mount.Minor, node, label, type);
        if (type.empty())
            type = v.Mount.FsType;
        const auto props = plendor::UdevProperties(root, v.Mount.Major, v.Mount.Minor);
        const auto version = props.find("ID_FS_VERSION");
        r.VolumeName = QString::fromStdString(label);
        const bool removable = IsRemovableDevice(root, v);
        r.DriveType = removable ? dkRemovableVolume : dkFixedVolume;
        r.DriveIcon = DriveHooks::IconIndex(removable ? DriveHooks::diRemovable : DriveHooks::diDrive);
        r.Caption = !r.VolumeName.isEmpty() ? r.VolumeName : DrivesText(removable ? 7 : 6);
        r.DriveSystem = FsTypeToSystem(type, version == props.end() ? std::string() : version->second);
        // Where a FAT volume's kind is not recorded, its boot sector tells.
        if (r.DriveSystem == dsFAT32 && version == props.end()) {
            QByteArray boot(512, '\0');
            if (ReadSectors(r.Drive, 0, 1, boot.data(), 512, -1) == 512 && TDrives::IsPartition(boot, 0))
                r.DriveSystem = TDrives::DetectFileSystem(boot, 0);
        }
        r.Caption = QStringLiteral("%1 (%2)").arg(r.Caption, QString::fromStdString(v.Mount.MountPoint));
        r.IsSystem = v.Mount.MountPoint == "/";
        r.DefaultSystem = r.DriveSystem;
        r.aFreeSize = std::max<Int64>(0, plendor::FreeBytesAt(v.Mount.MountPoint));

        const int disk = DiskIndexByName(d, v.Partition.DiskName.empty() ? v.Name : v.Partition.DiskName);
        if (disk >= 0)
            plendor::RegisterVolumeNode(node, d.PhysicalDrives[disk].PhysicalDriveNumber,
                                        v.Partition.DiskName.empty() ? -1 : v.Partition.Start512);
        const int n = d.Add(r, CanAddToTreeView);
        MatchVolumeToPartition(d, n, v);
        ProcessMessages();
    }
}

void FillPartitionDrives(TDrives &d, bool CanAddToTreeView)
{
    int fixedCounter = 0, removableCounter = 0;
    for (const TPartInfo &p : d.Volumes) {
        const QString drive = DiskDrive(p.DriveNumber);
        const bool listed = std::any_of(d.List.begin(), d.List.end(), [&](const TDriveInfo &x) {
            return x.Drive == drive && x.FirstSector == p.RelativeSector && x.SectorsCount == p.SectorCount;
        });
        if (listed)
            continue;
        TDriveInfo r;
        r.Drive = drive;
        r.IsBoot = p.IsBoot;
        if (p.MediaType == 11) {
            r.DriveType = dkRemovableVolume;
            r.DriveIcon = DriveHooks::IconIndex(DriveHooks::diRemovable);
            r.Caption = FormatDriveText(DrivesText(17), {QString::number(removableCounter++)});
        } else {
            r.DriveType = dkFixedVolume;
            r.DriveIcon = DriveHooks::IconIndex(DriveHooks::diDrive);
            r.Caption = FormatDriveText(DrivesText(16), {QString::number(fixedCounter++)});
        }
        r.ReceivedType = rtByMBR;
        r.DriveSystem = TDrives::PartitionTypeToSystem(p.SystemIndicator);
        r.FirstSector = p.RelativeSector;
        r.SectorsCount = p.SectorCount;
        r.DefaultSystem = r.DriveSystem;
        r.DefaultFirstSector = r.FirstSector;
        r.DefaultSectorsCount = r.SectorsCount;
        const int n = d.Add(r, CanAddToTreeView);
        d.GetInfo(n, true, false, false);
        if (!d.List[n].VolumeName.isEmpty())
            d.List[n].Caption = QStringLiteral("%1 (%2)").arg(d.List[n].Caption, d.List[n].VolumeName);
        ProcessMessages();
    }
}

void FillUnallocatedDrives(TDrives &d, bool CanAddToTreeView)
{
    const int before = d.Count();
    for (const TVolumeInfo &disk : d.PhysicalDrives) {
        const QString drive = DiskDrive(disk.PhysicalDriveNumber);
        const Int64 bps = BytesPerSectorOf(disk);
        const Int64 end = disk.DiskGeometry.SectorCount;
        Int64 cursor = 0, gapEnd = end;
        int gapCounter = 0;
        for (int pass = 0; pass < MaxGapPasses && cursor < end; ++pass) {
            bool changed = false;
            for (int i = 0; i < before && !changed; ++i) {
                const TDriveInfo &x = d.List[i];
                if (x.Drive != drive || d.IsPhysical(i))
                    continue;
                if (x.FirstSector <= cursor && cursor < x.FirstSector + x.SectorsCount) {
                    cursor = x.FirstSector + x.SectorsCount;
                    gapEnd = end;
                    changed = true;
                } else if (cursor < x.FirstSector && x.FirstSector < gapEnd) {
                    gapEnd = x.FirstSector;
                    changed = true;
                }
            }
            if (changed)
                continue;
            if ((gapEnd - cursor) * bps >= MinGapBytes) {
                TDriveInfo r;
                r.Drive = drive;
                const bool removable = disk.DiskGeometry.MediaType == 11;
                r.DriveType = removable ? dkRemovableVolume : dkFixedVolume;
                r.DriveIcon = DriveHooks::IconIndex(removable ? DriveHooks::diRemovable : DriveHooks::diDrive);
                r.Caption = FormatDriveText(DrivesText(23), {QString::number(gapCounter++),
                                                             QString::number(disk.PhysicalDriveNumber)});
                r.ReceivedType = rtByUnallocatedSpace;
                r.FirstSector = cursor;
                r.SectorsCount = gapEnd - cursor;
                r.DefaultFirstSector = r.FirstSector;
                r.DefaultSectorsCount = r.SectorsCount;
                const int n = d.Add(r, CanAddToTreeView);
                d.GetInfo(n, true, false, false);
            }
            cursor = gapEnd;
            gapEnd = end;
        }
        ProcessMessages();
    }
}

void FillVolumeDrives(TDrives &d, bool CanAddToTreeView)
{
    FillLogicalDrives(d, CanAddToTreeView);
    FillPartitionDrives(d, CanAddToTreeView);
    FillUnallocatedDrives(d, CanAddToTreeView);
}

void FillPhysicalDrives(TDrives &d, bool CanAddToTreeView)
{
    int unnamed = 1;
    for (const TVolumeInfo &disk : d.PhysicalDrives) {
        TDriveInfo r;
        r.DiskGeometry = disk.DiskGeometry;
        r.BytesPerSector = BytesPerSectorOf(disk);
        r.DefaultBytesPerSector = r.BytesPerSector;
        r.SectorsCount = disk.DiskGeometry.SectorCount;
        r.DefaultSectorsCount = r.SectorsCount;
        r.DriveSystem = dsUnknown;
        r.DefaultSystem = dsUnknown;
        if (!disk.Model.isEmpty()) {
            r.VolumeName = disk.Model;
            r.Caption = disk.Model;
        } else {
            r.VolumeName = FormatDriveText(DrivesText(18), {QString::number(unnamed++)});
            r.Caption = r.VolumeName + QStringLiteral(" (") +
                        FormatSize(false, disk.DiskGeometry.SectorCount * r.BytesPerSector) + QStringLiteral(")");
        }
        r.Serial = disk.Serial;
        r.Drive = DiskDrive(disk.PhysicalDriveNumber);
        r.DriveLetter = r.Drive;
        const bool removable = disk.DiskGeometry.MediaType == 11;
        r.DriveType = removable ? dkRemovableDisk : dkFixedDisk;
        r.DriveIcon = DriveHooks::IconIndex(removable ? DriveHooks::diRemovable : DriveHooks::diDrive);
        d.Add(r, CanAddToTreeView);
        ProcessMessages();
    }
}

// The drive that holds a folder: the mounted volume whose mount point is the longest prefix.
int DriveNumberOfPath(const TDrives &d, const QString &Path)
{
    const plendor::SystemRoot &root = plendor::CurrentSystemRoot();
    const std::string path = Path.toStdString();
    const TMountedVolume *best = nullptr;
    const auto volumes = MountedVolumes(root);
    for (const TMountedVolume &v : volumes) {
        const std::string &mp = v.Mount.MountPoint;
        const bool inside = path == mp || mp == "/" ||
                            (path.size() > mp.size() && path.compare(0, mp.size(), mp) == 0 && path[mp.size()] == '/');
        if (inside && (!best || mp.size() > best->Mount.MountPoint.size()))
            best = &v;
    }
    if (!best)
        return -1;
    const QString node = QString::fromStdString(root.Dev(best->Name));
    for (int i = 0; i < d.Count(); ++i)
        if (d.List[i].DriveLetter == node &&
            (d.List[i].ReceivedType == rtBySystem || d.List[i].ReceivedType == rtBySystemAndMBR))
            return i;
    return -1;
}

void FillLibraries(TDrives &d)
{
    d.Libraries.clear();
    const int folders[5] = {CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_MYPICTURES, CSIDL_MYVIDEO};
    for (int i = 0; i < 5; ++i) {
        const QString path = GetSystemFolderPath(folders[i]);
        if (path.isEmpty() || DriveNumberOfPath(d, path) < 0)
            continue;
        TDriveLibrary lib;
        lib.Number = -(i + 1);
        lib.IconIndex = 0;
        lib.strPath = path;
        d.Libraries.push_back(lib);
    }
}

// The disk a lettered volume lies on, asked of the system.
int VolumeDiskNumber(const TDriveInfo &r)
{
    if (r.ReceivedType != rtBySystem && r.ReceivedType != rtBySystemAndMBR)
        return -1;
    bool isNumber = false;
    r.Drive.toInt(&isNumber);
    if (isNumber)
        return -1;
    return plendor::RegisteredVolumeDisk(r.DriveLetter.toStdString());
}

}  // namespace

void TDrives::GetVolumes()
{
    const plendor::SystemRoot &root = plendor::CurrentSystemRoot();
    PhysicalDrives.clear();
    for (const auto &nd : plendor::NumberDisks(plendor::ListDisks(root), false)) {
        TVolumeInfo disk;
        disk.PhysicalDriveNumber = static_cast<Byte>(nd.Number);
        const int bps = nd.Disk.LogicalBlockSize;
        TDiskGeometry &g = disk.DiskGeometry;
        g.BytesPerSector = static_cast<Cardinal>(bps);
        g.SectorCount = nd.Disk.SizeBytes / bps;
        g.MediaType = nd.Disk.Removable ? 11 : 12;
        g.TracksPerCylinder = 255;
        g.SectorsPerTrack = 63;
        g.Cylinders = g.SectorCount / (255 * 63);
        disk.Model = QString::fromStdString(nd.Disk.Model);
        disk.Serial = QString::fromStdString(nd.Disk.Serial);
        disk.DeviceNode = QString::fromStdString(nd.Disk.Node);
        PhysicalDrives.push_back(std::move(disk));
        TVolumeInfo &added = PhysicalDrives.back();
        TTableWalk walk;
        ReadPartitionTable(added, added, 0, walk);
        if (HasProtectiveEntry(added.PartitionTable)) {
            const QString drive = DiskDrive(added.PhysicalDriveNumber);
            auto read = [&](Int64 Sector, int Count, void *Buffer) {
                return ReadSectors(drive, Sector, Count, Buffer, bps, -1) == Int64(Count) * bps;
            };
            DriveEnum::ReadGPTPartitions(read, bps, g.SectorCount, added.GPTPartitions);
        }
        ProcessMessages();
    }

    Volumes.clear();
    for (const TVolumeInfo &disk : PhysicalDrives) {
        const std::size_t first = Volumes.size();
        if (!disk.GPTPartitions.empty()) {
            for (TPartInfo p : disk.GPTPartitions) {
                p.MediaType = disk.DiskGeometry.MediaType;
                p.DriveNumber = disk.PhysicalDriveNumber;
                Volumes.push_back(p);
            }
        } else {
            TCollect c;
            CollectPartitions(*this, 0, disk, disk, c);
        }
        for (std::size_t i = first; i < Volumes.size(); ++i)
            Volumes[i].VolumeNumber = static_cast<Cardinal>(i - first);
    }
}

void TDrives::Fill()
{
    Clear();
    GetVolumes();
    ProcessMessages();
    FillVolumeDrives(*this, false);
    FillPhysicalDrives(*this, false);
    FillLibraries(*this);
    for (int i = 0; i < Count(); ++i)
        if (OnAdded)
            OnAdded(i);
}

void TDrives::DeviceInserted()
{
    TDrives temp;
    ProcessMessages();
    if (OnBeforeFill)
        OnBeforeFill(temp);
    else
        temp.GetVolumes();
    ProcessMessages();
    FillVolumeDrives(temp, true);
    FillPhysicalDrives(temp, true);
    int mine = 0, theirs = 0;
    for (int i = 0; i < Count(); ++i)
        mine += IsReally(i) ? 1 : 0;
    for (int i = 0; i < temp.Count(); ++i)
        theirs += temp.IsReally(i) ? 1 : 0;
    if (theirs > mine) {
        for (const TDriveInfo &t : temp.List) {
            const bool known = std::any_of(List.begin(), List.end(), [&](const TDriveInfo &x) {
                // Partitions without a mount share their disk's Drive and have no letter:
                // where they start tells them apart.
                return x.Drive == t.Drive && x.DriveLetter == t.DriveLetter && x.DriveType == t.DriveType
                       && x.FirstSector == t.FirstSector;
            });
            if (!known)
                Add(t, true);
        }
    }
    // The new disks' tables join this list's.
    for (const TVolumeInfo &disk : temp.PhysicalDrives)
        if (std::none_of(PhysicalDrives.begin(), PhysicalDrives.end(),
                         [&](const TVolumeInfo &p) { return p.PhysicalDriveNumber == disk.PhysicalDriveNumber; })) {
            PhysicalDrives.push_back(disk);
            for (const TPartInfo &p : temp.Volumes)
                if (p.DriveNumber == disk.PhysicalDriveNumber)
                    Volumes.push_back(p);
        }
}

void TDrives::UpdateLanguage()
{
    if (List.empty())
        return;
    TDrives temp;
    temp.Fill();
    for (int i = 0; i < Count(); ++i) {
        TDriveInfo &x = List[i];
        const auto t = std::find_if(temp.List.begin(), temp.List.end(), [&](const TDriveInfo &y) {
            return y.Drive == x.Drive && y.DriveLetter == x.DriveLetter && y.DriveType == x.DriveType
                   && y.FirstSector == x.FirstSector;
        });
        if (t == temp.List.end())
            continue;
        x.VolumeName = t->VolumeName;
        x.Caption = t->Caption;
        if (OnPartRecDriveCaptionChanged)
            OnPartRecDriveCaptionChanged(i, x.Caption);
    }
}

bool TDrives::GetParentPhysicalDriveNumber(int VolumeNumber, int &ParentDriveNumber) const
{
    if (IsWrongNumber(VolumeNumber))
        return false;
    const TDriveInfo &v = List[VolumeNumber];
    for (int i = 0; i < Count(); ++i)
        if (IsPhysical(i) && List[i].Drive == v.Drive) {
            ParentDriveNumber = i;
            return true;
        }
    const int disk = VolumeDiskNumber(v);
    if (disk < 0)
        return false;
    for (int i = 0; i < Count(); ++i)
        if (IsPhysical(i) && List[i].Drive == DiskDrive(disk)) {
            ParentDriveNumber = i;
            return true;
        }
    return false;
}

std::vector<int> TDrives::GetPhysicalDriveVolumes(int PhysicalDriveNumber, bool CanGetSubDrives) const
{
    std::vector<int> out;
    if (IsWrongNumber(PhysicalDriveNumber) || !IsPhysical(PhysicalDriveNumber))
        return out;
    const QString drive = List[PhysicalDriveNumber].Drive;
    for (int i = 0; i < Count(); ++i) {
        if (IsPhysical(i) || IsFloppy(i) || (List[i].IsSubDrive && !CanGetSubDrives))
            continue;
        if (List[i].Drive == drive) {
            out.push_back(i);
            continue;
        }
        const int disk = VolumeDiskNumber(List[i]);
        if (disk >= 0 && DiskDrive(disk) == drive)
            out.push_back(i);
    }
    return out;
}

std::vector<int> TDrives::GetRemovedDrives() const
{
    // A drive of the machine names its disk by number or its volume by node; the registry
    // checks that the device is still there and is still the same device. Images, whose
    // Drive is their file, are not registered and never count as removed. The drives of
    // one disk share its Drive string, so each string is asked once.
    std::vector<int> out;
    std::map<QString, bool> gone;
    for (int i = 0; i < Count(); ++i) {
        auto it = gone.find(List[i].Drive);
        if (it == gone.end()) {
            std::string node;
            int error = 0;
            const bool registered = plendor::ResolveRegisteredDrive(List[i].Drive.toStdString(), node, &error);
            it = gone.emplace(List[i].Drive, registered && node.empty()).first;
        }
        if (it->second)
            out.push_back(i);
    }
    return out;
}
