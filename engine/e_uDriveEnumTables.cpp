// MBR partition tables: sector 0 holds four 16-byte entries at offset 446. An entry of type
// 0x05 or 0x0F is an extended partition whose first sector holds an extended boot record,
// again four entries: a logical drive (counted from that record) and a link to the next
// record (counted from the start of the first extended partition). A disk with a GUID table
// keeps one protective entry of type 0xEE in its MBR; the GUID table is read then.
#include "engine/e_uDriveEnumTables.h"

#include "_shared_units/units/uPump.h"
#include "engine/e_uDriveEnumGPT.h"
#include "engine/e_uSectors.h"
#include "platform/LittleEndian.h"

#include <QByteArray>
#include <algorithm>
#include <set>

using plendor::GetLE16;
using plendor::GetLE32;

namespace DriveEnum {

namespace {

// A chain of extended boot records longer than this is cut (Windows itself lists at most 128
// partitions per disk); a chain that comes back to a table already read is cut there.
constexpr int MaxPartitionTableReads = 256;
constexpr int ProtectiveType = 0xEE;

struct TSource {
    QString Drive;
    int DriveNumber = -1;
    int BytesPerSector = 512;

    // One sector; false when it could not be read whole.
    bool Read(Int64 Sector, QByteArray &buf) const
    {
        buf.resize(BytesPerSector);
        return ReadSectors(Drive, Sector, 1, buf.data(), BytesPerSector, DriveNumber) == BytesPerSector;
    }
};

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

// Boot code or a boot sector ends with 55 AA too; a partition table's boot indicators are
// only ever 0x00 or 0x80 (the test the Linux kernel makes before it reads an MBR).
bool HasValidBootIndicators(const TPartitionTable &t)
{
    return std::all_of(t.begin(), t.end(),
                       [](const TPartitionTableEntry &e) { return e.BootIndicator == 0x00 || e.BootIndicator == 0x80; });
}

bool HasProtectiveEntry(const TPartitionTable &t)
{
    return std::any_of(t.begin(), t.end(),
                       [](const TPartitionTableEntry &e) { return e.SystemIndicator == ProtectiveType; });
}

struct TTableWalk {
    bool HaveBase = false;
    Int64 ExtendedBase = 0;
    std::set<Int64> Read;  // absolute sectors of the tables read
};

bool ReadPartitionTable(const TSource &src, TVolumeInfo &record, Int64 Sector, TTableWalk &walk)
{
    const Int64 absolute = Sector + walk.ExtendedBase;
    if (static_cast<int>(walk.Read.size()) >= MaxPartitionTableReads || !walk.Read.insert(absolute).second)
        return false;
    QByteArray buf;
    if (!src.Read(absolute, buf))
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
            ok = ReadPartitionTable(src, *nested, 0, walk) && ok;
        } else {
            ok = ReadPartitionTable(src, *nested, e.StartingSector, walk) && ok;
        }
    }
    ProcessMessages();
    return ok;
}

struct TCollect {
    bool HaveBase = false;
    Int64 ExtendedBase = 0;
};

void CollectPartitions(std::vector<TPartInfo> &out, Int64 ParentRelative, const TVolumeInfo &record,
                       const TVolumeInfo &disk, TCollect &c)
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
            out.push_back(p);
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
        CollectPartitions(out, relative, *record.LogicalDrives[i], disk, c);
    }
}

}  // namespace

bool ReadDiskTables(const QString &Drive, int DriveNumber, int BytesPerSector, Int64 SectorCount, TVolumeInfo &Disk)
{
    Disk.PartitionTable = {};
    Disk.LogicalDrives = {};
    Disk.GPTPartitions.clear();
    const TSource src{Drive, DriveNumber, std::max(BytesPerSector, 512)};
    QByteArray mbr;
    if (!src.Read(0, mbr))
        return false;
    const auto *b = reinterpret_cast<const std::uint8_t *>(mbr.constData());
    if (b[510] != 0x55 || b[511] != 0xAA || !HasValidBootIndicators(DecodeTable(b + 446)))
        return false;
    // A chain that breaks off keeps the partitions read up to there.
    TTableWalk walk;
    ReadPartitionTable(src, Disk, 0, walk);
    if (HasProtectiveEntry(Disk.PartitionTable)) {
        auto read = [&](Int64 Sector, int Count, void *Buffer) {
            return ReadSectors(src.Drive, Sector, Count, Buffer, src.BytesPerSector, src.DriveNumber) ==
                   Int64(Count) * src.BytesPerSector;
        };
        ReadGPTPartitions(read, src.BytesPerSector, SectorCount, Disk.GPTPartitions);
    }
    return true;
}

std::vector<TPartInfo> DiskPartitions(const TVolumeInfo &Disk, Int64 SectorCount)
{
    std::vector<TPartInfo> parts;
    if (!Disk.GPTPartitions.empty()) {
        for (TPartInfo p : Disk.GPTPartitions) {
            p.MediaType = Disk.DiskGeometry.MediaType;
            p.DriveNumber = Disk.PhysicalDriveNumber;
            parts.push_back(p);
        }
    } else {
        TCollect c;
        CollectPartitions(parts, 0, Disk, Disk, c);
    }
    std::erase_if(parts, [&](const TPartInfo &p) {
        return p.SectorCount <= 0 || p.SystemIndicator == ProtectiveType ||
               (SectorCount > 0 && p.RelativeSector >= SectorCount);
    });
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts[i].VolumeNumber = static_cast<Cardinal>(i);
    return parts;
}

}  // namespace DriveEnum
