#include "engine/ntfs/e_NtfsBootSector.h"

#include <limits>

namespace ntfs {

namespace {
bool IsPowerOfTwo(Int64 v) { return v > 0 && (v & (v - 1)) == 0; }
}

Int64 DecodeSectorsPerCluster(Byte b)
{
    if (b == 0)
        return 0;
    if (b <= 0x80)
        return IsPowerOfTwo(b) ? b : 0;
    const int shift = 256 - b;
    // Clusters above 2 MiB do not exist in NTFS; a larger shift is a damaged byte.
    return shift <= 12 ? Int64(1) << shift : 0;
}

Int64 DecodeRecordBytes(Byte b, Int64 clusterBytes)
{
    const auto s = static_cast<std::int8_t>(b);
    if (s > 0)
        return clusterBytes > 0 ? s * clusterBytes : 0;
    const int shift = -s;
    // Records of 256 bytes to 64 KiB; anything else cannot hold a record's fix-ups sensibly.
    return shift >= 8 && shift <= 16 ? Int64(1) << shift : 0;
}

TBootResult ParseBootSector(Bytes sector, TBootSector &out, QString *why)
{
    auto fail = [&](TBootResult r, const QString &text) {
        if (why)
            *why = text;
        return r;
    };
    if (sector.size() < 512)
        return fail(TBootResult::NotNTFS, QStringLiteral("the boot sector is shorter than 512 bytes"));
    static const char oem[] = "NTFS    ";
    for (int i = 0; i < 8; ++i)
        if (sector[3 + i] != Byte(oem[i]))
            return fail(TBootResult::NotNTFS, QStringLiteral("no NTFS signature at offset 3"));
    // A boot sector ends with 55 AA. One that names NTFS without it was written in part or
    // over (the other values may be as stale): it is not used, so that the volume's backup
    // boot sector is read instead.
    if (sector[510] != 0x55 || sector[511] != 0xAA)
        return fail(TBootResult::Damaged,
                    QStringLiteral("the boot-sector mark at offset 510 is %1 %2, not 55 AA")
                        .arg(QString::number(sector[510], 16).rightJustified(2, QChar('0')).toUpper(),
                             QString::number(sector[511], 16).rightJustified(2, QChar('0')).toUpper()));
    TBootSector b;
    b.BytesPerSector = Le16(sector, 11);
    if (!IsPowerOfTwo(b.BytesPerSector) || b.BytesPerSector < 256 || b.BytesPerSector > 4096)
        return fail(TBootResult::Damaged,
                    QStringLiteral("the sector size %1 is not valid").arg(b.BytesPerSector));
    const Int64 spc = DecodeSectorsPerCluster(sector[13]);
    if (spc == 0)
        return fail(TBootResult::Damaged,
                    QStringLiteral("the sectors-per-cluster byte 0x%1 is not valid").arg(sector[13], 2, 16, QChar('0')));
    b.ClusterBytes = spc * b.BytesPerSector;
    b.TotalSectors = Le64(sector, 40);
    b.MFTCluster = Le64(sector, 48);
    // The volume's byte size must be countable: sector and byte positions are 64-bit.
    if (b.TotalSectors <= 0 || b.TotalSectors > std::numeric_limits<Int64>::max() / b.BytesPerSector)
        return fail(TBootResult::Damaged,
                    QStringLiteral("the sector count %1 is not valid").arg(b.TotalSectors));
    if (b.MFTCluster <= 0 || b.MFTCluster > b.TotalSectors / spc)
        return fail(TBootResult::Damaged,
                    QStringLiteral("the MFT cluster %1 lies outside the volume").arg(b.MFTCluster));
    b.MFTRecordBytes = DecodeRecordBytes(sector[64], b.ClusterBytes);
    if (b.MFTRecordBytes == 0 || b.MFTRecordBytes > 65536 || b.MFTRecordBytes % 512 != 0)
        return fail(TBootResult::Damaged,
                    QStringLiteral("the MFT record size byte 0x%1 is not valid").arg(sector[64], 2, 16, QChar('0')));
    out = b;
    return TBootResult::Ok;
}

}  // namespace ntfs
