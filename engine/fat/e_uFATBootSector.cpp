#include "engine/fat/e_uFATBootSector.h"

#include "engine/fat/e_uFATBytes.h"

#include <algorithm>
#include <utility>

namespace {

QString labelAt(std::span<const Byte> s, size_t at)
{
    QString label;
    for (size_t i = 0; i < 11; ++i)
        label += QChar(s[at + i]);
    return label;
}

TFATBootResult damaged(const QString &why)
{
    return {TFATBootStatus::Damaged, why};
}

}  // namespace

bool DecodeFATBootFields(std::span<const Byte> s, TFATBootFields &b)
{
    if (s.size() < 512)
        return false;
    b.BytesPerSector = LE16(s, 11);
    b.SectorsPerCluster = s[13];
    b.ReservedSectors = LE16(s, 14);
    b.NumberOfFATs = s[16];
    b.RootEntries = LE16(s, 17);
    b.TotalSectors16 = LE16(s, 19);
    b.FATSize16 = LE16(s, 22);
    b.TotalSectors32 = LE32(s, 32);
    b.FATSize32 = LE32(s, 36);
    b.ExtFlags = LE16(s, 40);
    b.RootCluster = LE32(s, 44);
    b.Label16 = labelAt(s, 43);
    b.Label32 = labelAt(s, 71);
    b.HasSignature = s[510] == 0x55 && s[511] == 0xAA;
    return true;
}

int FATKeptCopy(TDriveSystem System, const TFATBootFields &b, int Copies)
{
    // With mirroring on, every copy is written and the first is the one read.
    if (System != dsFAT32 || (b.ExtFlags & 0x80) == 0)
        return 0;
    const int active = b.ExtFlags & 0x0F;
    return active < Copies ? active : 0;
}

TFATBootResult ApplyFATBootSector(const TFATBootFields &b, TDriveInfo &aDrive)
{
    if (!b.HasSignature)
        return {TFATBootStatus::NotFAT, QStringLiteral("the boot sector does not end with 55 AA")};
    // Sector and cluster sizes as the FAT boot sector allows them.
    const bool bpsValid = b.BytesPerSector >= 512 && b.BytesPerSector <= 4096
        && (b.BytesPerSector & (b.BytesPerSector - 1)) == 0;
    if (!bpsValid)
        return {TFATBootStatus::NotFAT, QStringLiteral("the sector size %1 is not valid for a FAT volume").arg(b.BytesPerSector)};
    if (b.SectorsPerCluster == 0 || (b.SectorsPerCluster != 1 && b.SectorsPerCluster % 2 != 0))
        return {TFATBootStatus::NotFAT, QStringLiteral("the cluster size of %1 sectors is not valid").arg(b.SectorsPerCluster)};

    // Work on a copy of the record without its (large) table and commit it on success.
    std::vector<Cardinal> table = std::move(aDrive.FATInfo.FATTable);
    aDrive.FATInfo.FATTable.clear();
    TDriveInfo d = aDrive;
    aDrive.FATInfo.FATTable = std::move(table);
    TFATInfo &f = d.FATInfo;
    if (d.BytesPerSector <= 0) {
        d.BytesPerSector = b.BytesPerSector;
        d.DefaultBytesPerSector = b.BytesPerSector;
    }
    if (f.SectorsPerCluster <= 0) {
        f.SectorsPerCluster = b.SectorsPerCluster;
        d.DefaultSectorsPerCluster = b.SectorsPerCluster;
    }
    if (d.SectorsCount <= 0) {
        d.SectorsCount = Int64(b.TotalSectors32) + b.TotalSectors16;
        d.DefaultSectorsCount = d.SectorsCount;
    }
    if (d.SectorsCount <= 0)
        return damaged(QStringLiteral("the boot sector gives the volume no sectors"));
    if (d.SectorsCount / f.SectorsPerCluster > 0x0FFFFFF5)
        return damaged(QStringLiteral("the volume holds more clusters than FAT can address"));
    if (b.ReservedSectors == 0)
        return damaged(QStringLiteral("the boot sector reserves no sectors: the FAT would overwrite it"));

    f.FATFirstSector = b.ReservedSectors;
    f.FATCount = b.NumberOfFATs == 2 ? 2 : 1;
    // A volume of unknown type whose 16-bit FAT size is 0 and has no fixed root is FAT32.
    if (d.DriveSystem == dsUnknown && b.FATSize16 == 0 && b.RootEntries == 0 && b.FATSize32 != 0) {
        d.DriveSystem = dsFAT32;
        d.DefaultSystem = dsFAT32;
    }
    const Int64 bps = d.BytesPerSector;
    Int64 dataFirst = 0;
    if (d.DriveSystem == dsFAT32) {
        // FAT32 keeps its root in clusters: a fixed root names a FAT12/16 boot sector whose
        // 16-bit FAT size was lost, whose bytes at 36 are no FAT size.
        if (b.RootEntries != 0 && b.FATSize16 == 0)
            return damaged(QStringLiteral("the boot sector gives the FAT a size of 0 sectors (at byte 22) and a fixed "
                                          "root folder of %1 entries, which only FAT12 and FAT16 have")
                               .arg(b.RootEntries));
        f.FATSize = b.FATSize32;
        f.RootDirFirstCluster = b.RootCluster;
        f.RootDirMaxFiles = 0;
        dataFirst = Int64(f.FATSize) * f.FATCount + f.FATFirstSector;
        const Int64 root = dataFirst + (Int64(f.RootDirFirstCluster) - 2) * f.SectorsPerCluster;
        f.RootDirFirstSector = root >= 0 && root <= 0xFFFFFFFFLL ? Cardinal(root) : 0;
    } else {
        f.FATSize = b.FATSize16;
        f.RootDirMaxFiles = b.RootEntries;
        f.RootDirFirstCluster = 0;
        const Int64 rootFirst = Int64(f.FATSize) * f.FATCount + f.FATFirstSector;
        const Int64 rootSectors = (Int64(f.RootDirMaxFiles) * 32 + bps - 1) / bps;
        f.RootDirFirstSector = Cardinal(rootFirst);
        dataFirst = rootFirst + rootSectors;
        if (d.DriveSystem == dsUnknown) {
            // The FAT standard's rule: the count of data clusters decides.
            const Int64 clusters = (d.SectorsCount - f.FATFirstSector - Int64(f.FATCount) * f.FATSize - rootSectors)
                / f.SectorsPerCluster;
            d.DriveSystem = clusters < 4085 ? dsFAT12 : dsFAT16;
            d.DefaultSystem = d.DriveSystem;
        }
    }
    if (f.FATSize == 0)
        return damaged(QStringLiteral("the boot sector gives the FAT a size of 0 sectors"));
    if (dataFirst >= d.SectorsCount)
        return damaged(QStringLiteral("the FAT and the root directory (%1 sectors) do not fit into the volume of %2 sectors")
                           .arg(dataFirst).arg(d.SectorsCount));
    // The FAT has an entry for every cluster of the data area the boot sector itself gives (a
    // partition may be larger than its file system). A smaller one is a damaged size, and
    // every place after the FAT would be taken from it.
    const Int64 ownSectors = Int64(b.TotalSectors32) + b.TotalSectors16;
    const Int64 clusters = (std::min(d.SectorsCount, ownSectors > 0 ? ownSectors : d.SectorsCount) - dataFirst)
        / f.SectorsPerCluster;
    const Int64 entries = d.DriveSystem == dsFAT12 ? Int64(f.FATSize) * bps * 2 / 3
                        : Int64(f.FATSize) * bps / (d.DriveSystem == dsFAT32 ? 4 : 2);
    if (clusters > 0 && entries < clusters + 2)
        return damaged(QStringLiteral("the boot sector gives the FAT %1 sectors, room for %2 entries, too few for the "
                                      "%3 clusters of the volume")
                           .arg(f.FATSize).arg(entries).arg(clusters));
    f.DataFirstSector = Cardinal(dataFirst);
    d.FATInfo.FATTable = std::move(aDrive.FATInfo.FATTable);
    aDrive = std::move(d);
    return {};
}

Int64 FATClusterEstimate(const TDriveInfo &d)
{
    return d.FATInfo.SectorsPerCluster > 0 ? d.SectorsCount / d.FATInfo.SectorsPerCluster : 0;
}

Int64 FATLastDataCluster(const TDriveInfo &d)
{
    const Int64 spc = d.FATInfo.SectorsPerCluster;
    if (spc <= 0 || d.SectorsCount <= Int64(d.FATInfo.DataFirstSector))
        return 1;
    return (d.SectorsCount - d.FATInfo.DataFirstSector) / spc + 1;
}

Int64 FATClusterBytes(const TDriveInfo &d)
{
    return Int64(d.BytesPerSector) * d.FATInfo.SectorsPerCluster;
}

Int64 FATClusterSector(const TDriveInfo &d, Int64 c)
{
    return d.FirstSector + d.FATInfo.DataFirstSector + (c - 2) * d.FATInfo.SectorsPerCluster;
}

bool FATIsDataCluster(const TDriveInfo &d, Int64 c)
{
    return c >= 2 && c <= FATLastDataCluster(d);
}
