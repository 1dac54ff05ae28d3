// The machine's drives: physical disks with their partition tables, the mounted volumes tied
// to the partitions they live in, partitions without a mount, unallocated gaps, the disks
// themselves and the special-folder libraries. Disks, partitions and identity come from sysfs
// and the mount table, labels also from udev's records where a udev daemon keeps them
// (platform/BlockDevices.h); partition tables are read through ReadSectors.
#include "engine/e_uDriveEnum.h"
#include "core/uLanguage.h"

#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPaths.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uDriveEnumTables.h"
#include "engine/e_uDriveTexts.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uSectors.h"
#include "platform/BlockDevices.h"
#include "platform/DiskRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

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

bool IsFat(TDriveSystem s)
{
    return s == dsFAT12 || s == dsFAT16 || s == dsFAT32;
}

// Two kinds alike, or both FAT: the partition type tells which FAT the system's "vfat" is.
bool SameKindOfSystem(TDriveSystem a, TDriveSystem b)
{
    return a == b || (IsFat(a) && IsFat(b));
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

}  // namespace

TDriveSystem DriveSystemOfTypeName(const QString &Type)
{
    return FsTypeToSystem(Type.toLower().toStdString(), std::string());
}

namespace {

bool IsVolumeDeviceName(const std::string &name)
{
    for (const char *prefix : {"ram", "zram", "sr", "nbd"})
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

// The block device a mount shows: by its numbers, or, where the file system reports numbers of
// its own (btrfs), by the device node it was mounted from. False for memory, network and
// other file systems without a device.
bool ResolveMountDevice(const plendor::SystemRoot &root, TMountedVolume &v)
{
    if (v.Mount.Major != 0)
        return plendor::FindBlockDevice(root, v.Mount.Major, v.Mount.Minor, v.Name, &v.Partition);
    const std::string &source = v.Mount.Source;
    if (source.rfind("/dev/", 0) != 0 || source.find('/', 5) != std::string::npos)
        return false;
    return plendor::FindBlockDeviceByName(root, source.substr(5), v.Mount.Major, v.Mount.Minor, v.Name,
                                          &v.Partition);
}

std::vector<TMountedVolume> MountedVolumes(const plendor::SystemRoot &root)
{
    std::vector<TMountedVolume> out;
    // A device mounted in several places is listed once, with a mount that shows its whole
    // file system when there is one (the others show a folder of it: bind mounts, subvolumes).
    auto listed = [&](const TMountedVolume &v) {
        const auto same = std::find_if(out.begin(), out.end(), [&](const TMountedVolume &o) {
            return o.Mount.Major == v.Mount.Major && o.Mount.Minor == v.Mount.Minor;
        });
        if (same == out.end())
            return false;
        if (same->Mount.Root != "/" && v.Mount.Root == "/")
            same->Mount = v.Mount;
        return true;
    };
    // Numbers sysfs does not know (memory and network file systems) are looked up once.
    std::set<std::pair<unsigned, unsigned>> noDevice;
    for (const auto &m : plendor::ReadMountTable(root)) {
        TMountedVolume v;
        v.Mount = m;
        if (m.Major != 0 && (noDevice.count({m.Major, m.Minor}) || listed(v)))
            continue;
        if (!ResolveMountDevice(root, v) || !IsVolumeDeviceName(v.Name)) {
            if (m.Major != 0)
                noDevice.insert({m.Major, m.Minor});
            continue;
        }
        if (!listed(v))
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
    if (diskNumber >= 0 && v.Partition.DiskName.empty()) {
        // A file system on the whole disk (a stick without partition table, a loop device of
        // a volume image): the volume is the disk's whole surface, read through the disk, and
        // none of that surface is unallocated.
        const auto disk = std::find_if(d.PhysicalDrives.begin(), d.PhysicalDrives.end(),
                                       [&](const TVolumeInfo &p) { return p.PhysicalDriveNumber == diskNumber; });
        if (disk == d.PhysicalDrives.end() || disk->DiskGeometry.SectorCount <= 0)
            return;
        TDriveInfo &r = d.List[n];
        r.Drive = DiskDrive(diskNumber);
        r.ReceivedType = rtBySystemAndMBR;
        r.FirstSector = 0;
        r.SectorsCount = disk->DiskGeometry.SectorCount;
        r.DefaultFirstSector = r.FirstSector;
        r.DefaultSectorsCount = r.SectorsCount;
        return;
    }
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
    // A partition type says only what the partitioning tool was told: it names the kind of a
    // FAT volume and the system of a volume the system did not recognise, but never overrides
    // a file system the system found (type 07 is NTFS and exFAT alike). A type that names no
    // file system we read (Linux, GPT vendor types) changes nothing.
    const TDriveSystem byType = TDrives::PartitionTypeToSystem(part->SystemIndicator);
    if (byType != dsUnknown && (r.SystemTypeName.isEmpty() || (IsFat(byType) && IsFat(r.DriveSystem))))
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
        r.SystemTypeName = QString::fromStdString(type);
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

// The file-system type the system reports for a partition that is not mounted ("swap",
// "crypto_LUKS", "ext4"); empty when the partition is no device of the system or tells none.
QString PartitionTypeName(const TDrives &d, const TPartInfo &p)
{
    const plendor::SystemRoot &root = plendor::CurrentSystemRoot();
    const auto disk = std::find_if(d.PhysicalDrives.begin(), d.PhysicalDrives.end(), [&](const TVolumeInfo &v) {
        return v.PhysicalDriveNumber == p.DriveNumber;
    });
    if (disk == d.PhysicalDrives.end() || disk->DeviceNode.isEmpty())
        return {};
    const Int64 bps = BytesPerSectorOf(*disk);
    const std::string diskName = QFileInfo(disk->DeviceNode).fileName().toStdString();
    for (const plendor::BlockPartition &part : plendor::ListPartitions(root, diskName)) {
        if (part.Start512 * 512 != p.RelativeSector * bps)
            continue;
        unsigned major = 0, minor = 0;
        std::string name, label, type;
        if (plendor::FindBlockDeviceByName(root, part.Name, major, minor, name, nullptr))
            plendor::VolumeLabelAndType(root, major, minor, root.Dev(part.Name), label, type);
        return QString::fromStdString(type);
    }
    return {};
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
            r.Caption = FormatText(DrivesText(17), {QString::number(removableCounter++)});
        } else {
            r.DriveType = dkFixedVolume;
            r.DriveIcon = DriveHooks::IconIndex(DriveHooks::diDrive);
            r.Caption = FormatText(DrivesText(16), {QString::number(fixedCounter++)});
        }
        r.ReceivedType = rtByMBR;
        r.DriveSystem = TDrives::PartitionTypeToSystem(p.SystemIndicator);
        r.SystemTypeName = PartitionTypeName(d, p);
        // A partition type says only what the partitioning tool was told (type 07 is NTFS and
        // exFAT alike): where the system reports a file system of another kind, the volume's
        // own first sectors tell (GetInfo).
        if (r.DriveSystem != dsUnknown && !r.SystemTypeName.isEmpty()
            && !SameKindOfSystem(r.DriveSystem, DriveSystemOfTypeName(r.SystemTypeName)))
            r.DriveSystem = dsUnknown;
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
                r.Caption = FormatText(DrivesText(23), {QString::number(gapCounter++),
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
            r.VolumeName = FormatText(DrivesText(18), {QString::number(unnamed++)});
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

void FillLibraries(TDrives &d)
{
    d.Libraries.clear();
    const int folders[5] = {CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_MYPICTURES, CSIDL_MYVIDEO};
    for (int i = 0; i < 5; ++i) {
        const QString path = GetSystemFolderPath(folders[i]);
        if (path.isEmpty() || LocatePathOnDrives(d, path).DriveNumber < 0)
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
        DriveEnum::ReadDiskTables(DiskDrive(disk.PhysicalDriveNumber), -1, bps, g.SectorCount, disk);
        PhysicalDrives.push_back(std::move(disk));
        ProcessMessages();
    }

    Volumes.clear();
    for (const TVolumeInfo &disk : PhysicalDrives) {
        const auto parts = DriveEnum::DiskPartitions(disk, disk.DiskGeometry.SectorCount);
        Volumes.insert(Volumes.end(), parts.begin(), parts.end());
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

namespace {

// A drive the enumeration makes (volume, partition, gap, disk), as opposed to images, virtual
// and found partitions, which the user adds.
bool IsMachineDrive(const TDriveInfo &x)
{
    // Partitions listed from a mounted image's table are the image's, not the machine's,
    // although they come from a partition table as well.
    if (x.DriveType == dkFoundOnImage)
        return false;
    return x.ReceivedType != rtUnknown || x.DriveType == dkFixedDisk || x.DriveType == dkRemovableDisk;
}

// Two records of two looks name the same drive: the same device, kind and place on the disk.
// A partition's or gap's extent is part of it (the table changed: another drive); a volume's
// is not, since its reader sets the length from the file system when it is analysed.
bool SameMachineDrive(const TDriveInfo &a, const TDriveInfo &b)
{
    if (a.Drive != b.Drive || a.DriveLetter != b.DriveLetter || a.DriveType != b.DriveType ||
        a.ReceivedType != b.ReceivedType || a.DefaultFirstSector != b.DefaultFirstSector)
        return false;
    const bool byTable = a.ReceivedType == rtByMBR || a.ReceivedType == rtByUnallocatedSpace;
    return !byTable || a.DefaultSectorsCount == b.DefaultSectorsCount;
}

bool HasCounterpart(const TDrives &in, const TDriveInfo &x)
{
    return std::any_of(in.List.begin(), in.List.end(), [&](const TDriveInfo &y) { return SameMachineDrive(x, y); });
}

// The machine's drives as they are now, in a list of their own.
void LookAtMachine(TDrives &owner, TDrives &temp)
{
    ProcessMessages();
    if (owner.OnBeforeFill)
        owner.OnBeforeFill(temp);
    else
        temp.GetVolumes();
    ProcessMessages();
    FillVolumeDrives(temp, false);
    FillPhysicalDrives(temp, false);
}

// Adds every drive of temp that the list does not hold yet, firing OnAdded for each.
void AddNewDrives(TDrives &d, const TDrives &temp)
{
    for (const TDriveInfo &t : temp.List)
        if (!HasCounterpart(d, t))
            d.Add(t, true);
}

}  // namespace

void TDrives::DeviceInserted()
{
    TDrives temp;
    try {
        LookAtMachine(*this, temp);
        // Every new drive is added, also when as many drives went as came: a stick swapped for
        // another between two looks is a new drive although the count stays.
        AddNewDrives(*this, temp);
        // The new disks' tables join this list's.
        for (const TVolumeInfo &disk : temp.PhysicalDrives)
            if (std::none_of(PhysicalDrives.begin(), PhysicalDrives.end(), [&](const TVolumeInfo &p) {
                    return p.PhysicalDriveNumber == disk.PhysicalDriveNumber;
                })) {
                PhysicalDrives.push_back(disk);
                for (const TPartInfo &p : temp.Volumes)
                    if (p.DriveNumber == disk.PhysicalDriveNumber)
                        Volumes.push_back(p);
            }
    } catch (...) {
    }
}

void TDrives::Refresh()
{
    TDrives temp;
    try {
        LookAtMachine(*this, temp);
        // Gone drives leave from the highest number down; a gone disk takes the drives lying on
        // it along (also virtual and found partitions), so the numbers below may shrink too.
        // Drives that are still there keep their records, analyses included.
        int lowest = -1;
        IsUpdating = true;
        try {
            for (int i = Count() - 1; i >= 0; i = std::min(i, Count()) - 1) {
                if (!IsMachineDrive(List[i]) || HasCounterpart(temp, List[i]))
                    continue;
                Delete(i);
                lowest = i;
            }
        } catch (...) {
        }
        IsUpdating = false;
        if (lowest >= 0 && OnDeleted)
            OnDeleted(std::min(lowest, std::max(Count() - 1, 0)));
        PhysicalDrives = temp.PhysicalDrives;
        Volumes = temp.Volumes;
        AddNewDrives(*this, temp);
        FillLibraries(*this);
    } catch (...) {
        IsUpdating = false;
    }
}

TPathOnDrive LocatePathOnDrives(const TDrives &aDrives, const QString &Path)
{
    TPathOnDrive result;
    if (Path.trimmed().isEmpty())
        return result;
    // The folder's path with its links resolved; the kernel's mount table names mount points
    // resolved already, so they are compared as they stand (resolving them would touch every
    // mount, and a stale network mount can hang whoever looks at it).
    QString path = QFileInfo(Path).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    const plendor::SystemRoot &root = plendor::CurrentSystemRoot();
    const auto table = plendor::ReadMountTable(root);
    const plendor::MountEntry *best = nullptr;
    qsizetype bestLength = -1;
    for (const plendor::MountEntry &m : table) {
        const QString mount = QDir::cleanPath(QString::fromStdString(m.MountPoint));
        if (!mount.startsWith(u'/'))
            continue;
        const bool inside = mount == QLatin1String("/") || path == mount || path.startsWith(mount + u'/');
        // Of two mounts on the same folder the later one is what the folder shows.
        if (inside && mount.size() >= bestLength) {
            best = &m;
            bestLength = mount.size();
        }
    }
    if (!best)
        return result;
    TMountedVolume v;
    v.Mount = *best;
    if (!ResolveMountDevice(root, v))
        return result;  // a memory or network file system: no drive holds the folder
    const QString node = QString::fromStdString(root.Dev(v.Name));
    for (int i = 0; i < aDrives.Count(); ++i) {
        const TDriveInfo &x = aDrives.List[size_t(i)];
        if (x.DriveLetter == node && (x.ReceivedType == rtBySystem || x.ReceivedType == rtBySystemAndMBR)) {
            result.DriveNumber = i;
            break;
        }
    }
    if (result.DriveNumber < 0)
        return result;
    // A bind mount or a subvolume shows a folder of its file system, not its root.
    const QString inMount = bestLength == 1 ? path.mid(1) : path.mid(bestLength + 1);
    QStringList parts = QString::fromStdString(v.Mount.Root).split(u'/', Qt::SkipEmptyParts);
    parts += inMount.split(u'/', Qt::SkipEmptyParts);
    result.RelativePath = parts.join(u'\\');
    return result;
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
