// TFAT: the boot sector, the allocation table and the reads every other part uses.
#include "engine/fat/e_uFAT.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFATBytes.h"

#include <algorithm>

TFAT FAT;

void InstallFATReader()
{
    // The drive list asks for a drive's layout to learn its size and label (a found
    // partition's row, a drive's caption and tile): the table is read when the volume is
    // analysed, so a disk full of stray boot sectors costs no table per copy.
    DriveHooks::FATGetDriveInfo = [](TDriveInfo &aDrive) { FAT.GetDriveInfo(aDrive, false); };
}

namespace {

// Bytes per read of the table: large reads, whatever the sector size.
constexpr Int64 kTableReadBytes = 1 << 20;

// The drive number of a record of the drive list, so reads use its image data.
int driveNumberOf(const TDriveInfo &d)
{
    const TDriveInfo *base = Drives.List.data();
    if (!Drives.List.empty() && &d >= base && &d < base + Drives.List.size())
        return int(&d - base);
    for (size_t i = 0; i < Drives.List.size(); ++i)
        if (Drives.List[i].Drive == d.Drive && Drives.List[i].FirstSector == d.FirstSector)
            return int(i);
    return -1;
}

}  // namespace

Cardinal FATBadClusterMark(TDriveSystem system)
{
    switch (system) {
    case dsFAT12: return 0xFF7;
    case dsFAT16: return 0xFFF7;
    case dsFAT32: return 0x0FFFFFF7;
    default: return 0;
    }
}

void DecodeFATEntries(TDriveSystem system, const Byte *Bytes, Int64 Size, Int64 ByteOffset, std::vector<Cardinal> &Table)
{
    const Int64 count = Int64(Table.size());
    if (Size <= 0)
        return;
    std::span<const Byte> s(Bytes, size_t(Size));
    if (system == dsFAT12) {
        for (Int64 i = 2; i < count; ++i) {
            const Int64 o = i * 3 / 2 - ByteOffset;
            if (o < 0)
                continue;
            if (o + 1 >= Size)
                break;
            Table[size_t(i)] = (i % 2 == 0) ? Cardinal((s[o + 1] * 256 + s[o]) & 0xFFF)
                                            : Cardinal((s[o + 1] * 16 + s[o] / 16) & 0xFFF);
        }
    } else {
        const Int64 width = system == dsFAT32 ? 4 : 2;
        const Int64 first = std::max<Int64>(2, (ByteOffset + width - 1) / width);
        const Int64 last = std::min<Int64>(count - 1, (ByteOffset + Size) / width - 1);
        for (Int64 i = first; i <= last; ++i) {
            const size_t o = size_t(i * width - ByteOffset);
            Table[size_t(i)] = width == 4 ? LE32(s, o) : LE16(s, o);
        }
    }
}

QByteArray TFAT::ReadVolumeSectors(const TDriveInfo &d, Int64 RelSector, Int64 Count) const
{
    if (Count <= 0 || d.BytesPerSector <= 0 || RelSector < 0 || RelSector + Count > d.SectorsCount)
        return {};
    QByteArray buf(Count * d.BytesPerSector, Qt::Uninitialized);
    const Int64 got = ReadSectors(d.Drive, d.FirstSector + RelSector, int(Count), buf.data(), d.BytesPerSector,
                                  driveNumberOf(d));
    if (got < buf.size())
        return {};
    return buf;
}

QByteArray TFAT::ReadClusters(const TDriveInfo &d, Int64 c, Int64 Count) const
{
    if (Count <= 0 || !FATIsDataCluster(d, c) || !FATIsDataCluster(d, c + Count - 1))
        return {};
    return ReadVolumeSectors(d, d.FATInfo.DataFirstSector + (c - 2) * d.FATInfo.SectorsPerCluster,
                             Count * d.FATInfo.SectorsPerCluster);
}

bool TFAT::GetDriveInfo(TDriveInfo &aDriveInfo, bool CanFillTable)
{
    TFATBootResult r = ReadFATBootSector(aDriveInfo, aDriveInfo.FirstSector, CanFillTable);
    BootSectorName = QStringLiteral("the boot sector");
    if (!r.ok()) {
        // FAT32 keeps a copy of its boot sector at sector 6.
        const TFATBootResult backup = ReadFATBootSector(aDriveInfo, aDriveInfo.FirstSector + 6, CanFillTable);
        if (backup.ok()) {
            r = backup;
            BootSectorName = QStringLiteral("the backup boot sector at sector 6");
        } else if (backup.Status == TFATBootStatus::Damaged) {
            // The backup is a boot sector too, and what is wrong with it is what keeps the
            // volume from being read; a first sector that is no boot sector at all says nothing.
            r.Message = r.Status == TFATBootStatus::Damaged ? r.Message + QStringLiteral("; ") + backup.Message
                                                            : backup.Message;
        }
    }
    LastError = r.Message;
    return r.ok();
}

TFATBootResult TFAT::ReadFATBootSector(TDriveInfo &aDriveInfo, Int64 Sector, bool CanFillTable)
{
    QByteArray buf(512, '\0');
    const Int64 got = ReadSectors(aDriveInfo.Drive, Sector, 1, buf.data(), 512, driveNumberOf(aDriveInfo));
    if (got < 512)
        return {TFATBootStatus::ReadFailed, QStringLiteral("reading the boot sector at sector %1 failed").arg(Sector)};
    TFATBootFields fields;
    DecodeFATBootFields(std::span<const Byte>(reinterpret_cast<const Byte *>(buf.constData()), 512), fields);
    TFATBootResult r = ApplyFATBootSector(fields, aDriveInfo);
    if (!r.ok()) {
        // Which boot sector: the first, or the backup.
        const QString name = Sector == aDriveInfo.FirstSector
            ? QStringLiteral("the boot sector")
            : QStringLiteral("the backup boot sector at sector %1").arg(Sector - aDriveInfo.FirstSector);
        if (r.Message.startsWith(QLatin1String("the boot sector")))
            r.Message = name + r.Message.mid(15);
        else
            r.Message = QStringLiteral("%1 is damaged: %2").arg(name, r.Message);
        return r;
    }
    if (aDriveInfo.VolumeName.isEmpty()) {
        ReadVolumeName(aDriveInfo);
        if (aDriveInfo.VolumeName.isEmpty()) {
            const QString label = (aDriveInfo.DriveSystem == dsFAT32 ? fields.Label32 : fields.Label16).trimmed();
            if (label.toUpper() != QLatin1String("NO NAME"))
                aDriveInfo.VolumeName = label;
        }
    }
    if (CanFillTable) {
        std::vector<Int64> unread;
        // The copy the file system keeps: a copy no longer mirrored is older than it.
        int read = FATKeptCopy(aDriveInfo.DriveSystem, fields, aDriveInfo.FATInfo.FATCount);
        FillTable(aDriveInfo, aDriveInfo.FATInfo.FATTable, read, &unread);
        // Where that copy holds many values no table holds (bad-cluster marks over the whole
        // volume, pointers past its end) and the other far fewer, it was damaged and the
        // other is read.
        const Int64 wrong = ImpossibleEntries(aDriveInfo, aDriveInfo.FATInfo.FATTable);
        if (wrong > 0 && aDriveInfo.FATInfo.FATCount >= 2 && ImpossibleEntriesOfCopy(aDriveInfo, 1 - read) * 2 < wrong) {
            unread.clear();
            read = 1 - read;
            FillTable(aDriveInfo, aDriveInfo.FATInfo.FATTable, read, &unread);
        }
        aDriveInfo.FATInfo.UsedMap.reset();  // made again from the table just read
        aDriveInfo.FATInfo.LiveOwners.reset();
        SetUpOtherCopy(aDriveInfo, read, std::move(unread));
    }
    return r;
}

void TFAT::ReadVolumeName(TDriveInfo &d)
{
    const QByteArray sector = ReadVolumeSectors(d, d.FATInfo.RootDirFirstSector, 1);
    if (sector.size() < 32)
        return;
    TFileInfo info;
    info.blnFolder = false;
    const TParsedDirEntry e = ParseDirEntry(
        std::span<const Byte>(reinterpret_cast<const Byte *>(sector.constData()), 32), true, info);
    if (e.Kind == TDirEntryKind::Entry && !e.FirstByteLost)
        d.VolumeName = info.strName;
}

QByteArray TFAT::ReadTableSectors(const TDriveInfo &d, Int64 RelSector, Int64 Count, Int64 IndexBase,
                                  std::vector<Int64> *Unread) const
{
    // What a cut image holds of these sectors.
    Int64 present = Count;
    if (SectorsPastEnd(d, RelSector, Count)) {
        const Int64 held = (d.SectorsCount * d.BytesPerSector - d.MissingBytes) / d.BytesPerSector;
        present = std::clamp<Int64>(held - RelSector, 0, Count);
    }
    if (present <= 0)
        return {};
    QByteArray bytes = ReadVolumeSectors(d, RelSector, present);
    if (!bytes.isEmpty())
        return bytes;
    // A bad sector costs only its own entries: the others are read one sector at a time.
    bytes = QByteArray(present * d.BytesPerSector, '\0');
    for (Int64 k = 0; k < present; ++k) {
        const QByteArray one = ReadVolumeSectors(d, RelSector + k, 1);
        if (one.isEmpty()) {
            if (Unread)
                Unread->push_back(IndexBase + k);
            continue;
        }
        std::copy(one.begin(), one.end(), bytes.begin() + k * d.BytesPerSector);
    }
    return bytes;
}

void TFAT::FillTable(TDriveInfo &aDriveInfo, std::vector<Cardinal> &aFATTable, int FATNumber, std::vector<Int64> *Unread)
{
    ++FTableGeneration;
    aFATTable.clear();
    const TDriveInfo &d = aDriveInfo;
    const TFATInfo &f = d.FATInfo;
    if (f.SectorsPerCluster <= 0 || d.BytesPerSector <= 0 || f.FATSize == 0)
        return;
    const double width = d.DriveSystem == dsFAT12 ? 1.5 : d.DriveSystem == dsFAT16 ? 2.0 : 4.0;
    // A table with more than 64 entries per cluster of the volume is not this volume's.
    if (double(d.SectorsCount) / f.SectorsPerCluster * 64.0 < double(f.FATSize) * d.BytesPerSector / width)
        return;
    const Int64 firstSector = Int64(f.FATFirstSector) + Int64(FATNumber) * f.FATSize;
    const Int64 fatBytes = Int64(f.FATSize) * d.BytesPerSector;
    // Entries the copy can hold; the table grows only as far as its bytes are really read.
    // 12 and 16 bits address no more than 4096 and 65536 clusters.
    const Int64 addressable = d.DriveSystem == dsFAT12 ? 4096 : d.DriveSystem == dsFAT16 ? 65536 : 0x10000000;
    const Int64 entries = std::min({FATClusterEstimate(d) + 2, Int64(double(fatBytes) / width), addressable});
    if (entries <= 2)
        return;
    std::vector<Cardinal> table;
    if (d.DriveSystem == dsFAT12) {
        // Entries straddle byte boundaries: read the whole (small) part of the copy at once.
        const Int64 sectors = std::min<Int64>(f.FATSize, (entries * 3 / 2 + 2 + d.BytesPerSector - 1) / d.BytesPerSector);
        const QByteArray bytes = ReadTableSectors(d, firstSector, sectors, 0, Unread);
        if (bytes.isEmpty())
            return;
        table.assign(size_t(entries), 0);
        DecodeFATEntries(d.DriveSystem, reinterpret_cast<const Byte *>(bytes.constData()), bytes.size(), 0, table);
    } else {
        const Int64 wbytes = Int64(width);
        const Int64 neededBytes = entries * wbytes;
        const Int64 sectorsNeeded = std::min<Int64>(f.FATSize, (neededBytes + d.BytesPerSector - 1) / d.BytesPerSector);
        const Int64 perRead = std::max<Int64>(1, kTableReadBytes / d.BytesPerSector);
        for (Int64 s = 0; s < sectorsNeeded; s += perRead) {
            const Int64 n = std::min(perRead, sectorsNeeded - s);
            const QByteArray bytes = ReadTableSectors(d, firstSector + s, n, s, Unread);
            if (bytes.isEmpty())
                break;
            const Int64 offset = s * d.BytesPerSector;
            table.resize(size_t(std::min<Int64>(entries, (offset + bytes.size()) / wbytes)), 0);
            DecodeFATEntries(d.DriveSystem, reinterpret_cast<const Byte *>(bytes.constData()), bytes.size(), offset, table);
        }
        if (table.size() <= 2)
            table.clear();
    }
    aFATTable = std::move(table);
}

namespace {

// A value no sound table holds at a data cluster's entry: 1, a pointer past the data area,
// a reserved value or the bad-cluster mark (real bad clusters are few).
bool impossibleValue(Cardinal v, Cardinal bad, Int64 last)
{
    const Cardinal reserved = bad - 7;  // 0xFF0, 0xFFF0, 0x0FFFFFF0
    return v == 1 || (v >= 2 && v < reserved && Int64(v) > last) || (v >= reserved && v <= bad);
}

}  // namespace

Int64 TFAT::ImpossibleEntries(const TDriveInfo &d, const std::vector<Cardinal> &Table) const
{
    const Cardinal bad = FATBadClusterMark(d.DriveSystem);
    const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    const Int64 last = FATLastDataCluster(d);
    Int64 n = 0;
    for (size_t c = 2; c < Table.size(); ++c)
        n += impossibleValue(Table[c] & mask, bad, last);
    return n;
}

Int64 TFAT::ImpossibleEntriesOfCopy(const TDriveInfo &d, int FATNumber) const
{
    if (d.DriveSystem == dsFAT12) {
        std::vector<Cardinal> table;  // small: 4096 entries at most
        const_cast<TFAT *>(this)->FillTable(const_cast<TDriveInfo &>(d), table, FATNumber);
        return ImpossibleEntries(d, table);
    }
    // FAT16 and FAT32 entries are read a piece at a time, so the copy costs no second table.
    const Int64 width = d.DriveSystem == dsFAT32 ? 4 : 2;
    const Int64 entries = Int64(d.FATInfo.FATTable.size());
    const Int64 firstSector = Int64(d.FATInfo.FATFirstSector) + Int64(FATNumber) * d.FATInfo.FATSize;
    const Int64 sectors = std::min<Int64>(d.FATInfo.FATSize, (entries * width + d.BytesPerSector - 1) / d.BytesPerSector);
    const Int64 perRead = std::max<Int64>(1, kTableReadBytes / d.BytesPerSector);
    const Cardinal bad = FATBadClusterMark(d.DriveSystem);
    const Cardinal mask = width == 4 ? 0x0FFFFFFF : 0xFFFF;
    const Int64 last = FATLastDataCluster(d);
    Int64 n = 0;
    for (Int64 s = 0; s < sectors; s += perRead) {
        const QByteArray bytes = ReadVolumeSectors(d, firstSector + s, std::min(perRead, sectors - s));
        if (bytes.isEmpty())
            return INT64_MAX;  // a copy that cannot be read is no better
        const Byte *p = reinterpret_cast<const Byte *>(bytes.constData());
        const Int64 first = s * d.BytesPerSector / width;
        for (Int64 i = 0; i < Int64(bytes.size()) / width; ++i) {
            const Int64 c = first + i;
            if (c < 2 || c >= entries)
                continue;
            const Cardinal v = width == 4 ? Cardinal(p[i * 4] | p[i * 4 + 1] << 8 | p[i * 4 + 2] << 16 | Cardinal(p[i * 4 + 3]) << 24)
                                          : Cardinal(p[i * 2] | p[i * 2 + 1] << 8);
            n += impossibleValue(v & mask, bad, last);
        }
    }
    return n;
}

bool TFAT::IsClusterBad(int aDriveNumber, Cardinal Value) const
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return false;
    const Cardinal bad = FATBadClusterMark(Drives.List[aDriveNumber].DriveSystem);
    return bad != 0 && Value == bad;
}

bool TFAT::IsClusterEOF(int aDriveNumber, Cardinal Value) const
{
    if (Drives.IsWrongNumber(aDriveNumber))
        return false;
    const Cardinal bad = FATBadClusterMark(Drives.List[aDriveNumber].DriveSystem);
    return bad != 0 && Value > bad;
}
