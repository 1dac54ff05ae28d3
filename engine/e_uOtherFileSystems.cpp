/*
 * Names a volume's file system from magic bytes in its first 68 KiB, for volumes this program does
 * not read. OtherFileSystemName tests fixed offsets in a fixed order, and the first match wins.
 * The drive variant reads that head through TDriveReader and falls back to the type the system
 * reports. OtherSystemNameOf only uses what was stored when the drive was listed.
 */
#include "engine/e_uOtherFileSystems.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFoundFileReader.h"

#include <QByteArray>
#include <cstring>

namespace {

// False when the magic would run past the end of h, so a short head never reads out of range; e.g.
// a 35-byte h fails the NXSB test at 32, since 32 + 4 > 35.
bool bytesAt(std::span<const Byte> h, size_t at, const char *magic)
{
    const size_t n = std::strlen(magic);
    return at + n <= h.size() && std::memcmp(h.data() + at, magic, n) == 0;
}

// Little-endian reads with no bounds check of their own: callers test h.size() first, and le32
// joins two le16 halves.
unsigned le16(std::span<const Byte> h, size_t at) { return unsigned(h[at]) | unsigned(h[at + 1]) << 8; }
unsigned le32(std::span<const Byte> h, size_t at) { return le16(h, at) | le16(h, at + 2) << 16; }

}  // namespace

QString OtherFileSystemName(std::span<const Byte> h)
{
    // Boot-sector kinds first: their magic sits in the first sector.
    if (bytesAt(h, 3, "EXFAT   "))
        return QStringLiteral("exFAT");
    if (bytesAt(h, 0, "XFSB"))
        return QStringLiteral("XFS");
    if (bytesAt(h, 0, "LUKS\xBA\xBE"))
        return QStringLiteral("LUKS (encrypted)");
    if (bytesAt(h, 3, "-FVE-FS-"))
        return QStringLiteral("BitLocker (encrypted)");
    if (bytesAt(h, 32, "NXSB"))
        return QStringLiteral("APFS");
    // The ext superblock at 1024: magic 0xEF53 at 56; the journal (compat 0x4) makes ext3,
    // extents or 64-bit block numbers (incompat 0x40, 0x80) ext4.
    if (h.size() >= 1024 + 100 && le16(h, 1024 + 56) == 0xEF53) {
        // The size test above covers both fields, since incompat ends at byte 1024 + 100.
        const unsigned compat = le32(h, 1024 + 92), incompat = le32(h, 1024 + 96);
        // Any of the three incompat bits gives ext4 before the journal is looked at, so a
        // journalled volume with extents is ext4.
        if (incompat & (0x40 | 0x80 | 0x200))
            return QStringLiteral("ext4");
        return (compat & 0x4) ? QStringLiteral("ext3") : QStringLiteral("ext2");
    }
    if (h.size() >= 1024 + 4 && le32(h, 1024) == 0xF2F52010)
        return QStringLiteral("F2FS");
    if (bytesAt(h, 1024, "H+") || bytesAt(h, 1024, "HX"))
        return QStringLiteral("HFS+");
    if (bytesAt(h, 65536 + 64, "_BHRfS_M"))
        return QStringLiteral("btrfs");
    // Swap's signature ends a page: the last ten bytes of a 4 KiB or of a 64 KiB page.
    if (bytesAt(h, 4096 - 10, "SWAPSPACE2") || bytesAt(h, 65536 - 10, "SWAPSPACE2"))
        return QStringLiteral("Linux swap");
    return {};
}

QString OtherFileSystemNameOfDrive(int aDriveNumber)
{
    // A bad drive number gives an empty name without touching the list.
    if (Drives.IsWrongNumber(aDriveNumber))
        return {};
    const TDriveReader drive(aDriveNumber);
    // A short or failed read gives fewer bytes; the tests that need the missing ones then simply
    // fail.
    const TReadBytes head = drive.Read(0, kOtherFileSystemHeadBytes);
    QString name = OtherFileSystemName(std::span<const Byte>(reinterpret_cast<const Byte *>(head.Data.constData()),
                                                              size_t(head.Data.size())));
    if (name.isEmpty())
        name = Drives.List[size_t(aDriveNumber)].SystemTypeName;
    return name;
}

QString OtherSystemNameOf(const TDriveInfo &Drive)
{
    // A drive of a known kind gives empty even when a name was recognised for it.
    if (Drive.DriveSystem != dsUnknown)
        return {};
    return Drive.RecognisedSystemName.isEmpty() ? Drive.SystemTypeName : Drive.RecognisedSystemName;
}
