/*
 * Reads a disk's GUID partition table through a caller-supplied sector reader. ReadGPTPartitions
 * tries the header at sector 1 first, then the backup in the last sector. TryHeader accepts a
 * header only after checking its signature, size, own CRC, self-location, entry geometry and the
 * entry array's CRC. It then turns each used entry that lies in range into a TPartInfo, giving it
 * an MBR type taken from its type GUID. Parts is cleared only once both CRCs pass, so a rejected
 * primary header leaves it untouched for the backup attempt.
 */
#include "engine/e_uDriveEnumGPT.h"

#include "platform/LittleEndian.h"

#include <QByteArray>
#include <cstring>

using plendor::GetLE32;
using plendor::GetLE64;

namespace DriveEnum {

// Table-driven reflected CRC-32. The table is built once, on the first call. The running value
// starts at all ones and is inverted at the end.
std::uint32_t Crc32(const void *Data, std::size_t Size)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    const auto *p = static_cast<const std::uint8_t *>(Data);
    for (std::size_t i = 0; i < Size; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

// Caps the entry array at 1 MiB, so a corrupt count or entry size cannot ask for a huge buffer.
// This also keeps the int buffer size used by the array read in range.
constexpr std::uint32_t MaxEntryBytes = 1024 * 1024;

struct TTypeMap {
    const char *Guid;  // as stored: the first three fields little-endian
    int Type;
};

// Type GUIDs in their textual form, with the MBR partition type that means the same.
const TTypeMap TypeMap[] = {
    {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", 0xEF},  // EFI system
    {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", 0x83},  // Linux file system
    {"0657FD6D-A4AB-4C9C-8EA4-6F1A9F0B6B7A", 0x82},  // Linux swap
    {"E6D6D379-F507-44C2-A23C-238F2A3DF928", 0x8E},  // Linux LVM
    {"A19D880F-05FC-4D3B-A006-743F0F84911E", 0xFD},  // Linux RAID
    {"DE94BBA4-06D1-4D40-A16A-BFD50179D6AC", 0x27},  // Windows recovery
    {"48465300-0000-11AA-AA11-00306543ECAC", 0xAF},  // Apple HFS+
    {"516E7CB4-6ECF-11D6-8FF8-00022D09712B", 0xA5},  // FreeBSD data
};
const char *const BasicDataGuid = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";

// The last two groups are bytes in stored order. The text is uppercased so it compares equal to
// the TypeMap strings.
QString GuidText(const std::uint8_t *g)
{
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(GetLE32(g), 8, 16, QLatin1Char('0'))
        .arg(plendor::GetLE16(g + 4), 4, 16, QLatin1Char('0'))
        .arg(plendor::GetLE16(g + 6), 4, 16, QLatin1Char('0'))
        .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(g + 8), 2).toHex()))
        .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(g + 10), 6).toHex()))
        .toUpper();
}

// MBR type of a basic-data partition from its boot sector; 0x07 when it tells nothing.
int BasicDataType(const TSectorReader &Read, int BytesPerSector, Int64 First)
{
    // First is the partition's first sector, counted from the start of the disk.
    QByteArray buf(BytesPerSector, '\0');
    if (!Read(First, 1, buf.data()) || !TDrives::IsPartition(buf, 0))
        return 0x07;
    switch (TDrives::DetectFileSystem(buf, 0)) {
    case dsFAT12: return 0x01;
    case dsFAT16: return 0x06;
    case dsFAT32: return 0x0C;
    default: return 0x07;
    }
}

bool TryHeader(const TSectorReader &Read, int BytesPerSector, Int64 SectorCount, Int64 HeaderLBA,
               std::vector<TPartInfo> &Parts)
{
    QByteArray hdr(BytesPerSector, '\0');
    if (HeaderLBA < 1 || !Read(HeaderLBA, 1, hdr.data()))
        return false;
    auto *h = reinterpret_cast<std::uint8_t *>(hdr.data());
    if (std::memcmp(h, "EFI PART", 8) != 0)
        return false;
    const std::uint32_t headerSize = GetLE32(h + 12);
    if (headerSize < 92 || headerSize > static_cast<std::uint32_t>(BytesPerSector))
        return false;
    const std::uint32_t crc = GetLE32(h + 16);
    // The stored CRC was computed with its own field zeroed, so it is zeroed here before
    // recomputing.
    std::memset(h + 16, 0, 4);
    if (Crc32(h, headerSize) != crc)
        return false;
    const std::uint64_t myLBA = GetLE64(h + 24);
    const std::uint64_t firstUsable = GetLE64(h + 40);
    const std::uint64_t lastUsable = GetLE64(h + 48);
    const std::uint64_t entriesLBA = GetLE64(h + 72);
    const std::uint32_t count = GetLE32(h + 80);
    const std::uint32_t entrySize = GetLE32(h + 84);
    const std::uint32_t entriesCrc = GetLE32(h + 88);
    // The header must name the sector it was read from, which rejects a header found at the wrong
    // place.
    if (myLBA != static_cast<std::uint64_t>(HeaderLBA) || entrySize < 128 || entrySize % 8 != 0 || count == 0 ||
        static_cast<std::uint64_t>(count) * entrySize > MaxEntryBytes || firstUsable > lastUsable)
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * entrySize;
    // Rounds up to whole sectors: 128 entries of 128 bytes are 16384 bytes, which is 32 sectors of
    // 512 bytes.
    const std::uint64_t sectors = (bytes + BytesPerSector - 1) / BytesPerSector;
    // When the disk size is known, the whole array must fit on the disk. Comparing against
    // SectorCount - entriesLBA avoids overflow in entriesLBA + sectors.
    if (entriesLBA < 1 || (SectorCount > 0 && (entriesLBA >= static_cast<std::uint64_t>(SectorCount) ||
                                               sectors > static_cast<std::uint64_t>(SectorCount) - entriesLBA)))
        return false;
    QByteArray entries(static_cast<int>(sectors * BytesPerSector), '\0');
    if (!Read(static_cast<Int64>(entriesLBA), static_cast<int>(sectors), entries.data()))
        return false;
    const auto *e = reinterpret_cast<const std::uint8_t *>(entries.constData());
    // The CRC covers only count * entrySize bytes, not the padding up to the end of the last
    // sector.
    if (Crc32(e, bytes) != entriesCrc)
        return false;

    Parts.clear();
    static const std::uint8_t zero[16] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t *p = e + static_cast<std::size_t>(i) * entrySize;
        // An all-zero type GUID marks an unused entry.
        if (std::memcmp(p, zero, 16) == 0)
            continue;
        const std::uint64_t first = GetLE64(p + 32);
        const std::uint64_t last = GetLE64(p + 40);
        // An entry outside the usable range or past the disk's end is skipped, not treated as an
        // error.
        if (first > last || first < firstUsable || last > lastUsable ||
            (SectorCount > 0 && last >= static_cast<std::uint64_t>(SectorCount)))
            continue;
        TPartInfo part;
        part.RelativeSector = static_cast<Int64>(first);
        // Last is inclusive: first 2048 and last 4095 give 2048 sectors.
        part.SectorCount = static_cast<Int64>(last - first + 1);
        const QString type = GuidText(p);
        // Other partitions (Microsoft reserved, vendor types) keep the protective type.
        part.SystemIndicator = 0xEE;
        if (type == QLatin1String(BasicDataGuid))
            part.SystemIndicator = BasicDataType(Read, BytesPerSector, part.RelativeSector);
        for (const auto &m : TypeMap)
            if (type == QLatin1String(m.Guid))
                part.SystemIndicator = m.Type;
        Parts.push_back(part);
    }
    return true;
}

}  // namespace

bool ReadGPTPartitions(const TSectorReader &Read, int BytesPerSector, Int64 SectorCount, std::vector<TPartInfo> &Parts)
{
    if (BytesPerSector < 512)
        return false;
    if (TryHeader(Read, BytesPerSector, SectorCount, 1, Parts))
        return true;
    // The backup header lives in the last sector, SectorCount - 1. This is tried only when the
    // disk size is known and the disk is large enough to hold it.
    return SectorCount > 2 && TryHeader(Read, BytesPerSector, SectorCount, SectorCount - 1, Parts);
}

}  // namespace DriveEnum
