#include "recovery/burn/uDiscVolume.h"

#include <QStringDecoder>

#include <cstring>

namespace {
constexpr std::size_t kBlock = 2048;
constexpr std::size_t kFirst = 16;  // the system area takes blocks 0 to 15
constexpr std::size_t kLast = 32;   // what a 64 KiB head holds

bool Is(const std::uint8_t *b, const char *id) { return std::memcmp(b + 1, id, 5) == 0; }

// The primary descriptor's volume id: 32 d-characters at offset 40, padded with blanks. Writers
// that take any name put its UTF-8 bytes there; other bytes are taken one character each.
QString PrimaryVolumeId(const std::uint8_t *b)
{
    QByteArray bytes(reinterpret_cast<const char *>(b + 40), 32);
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.chop(1);
    // A name cut at 32 bytes (no padding left) may end inside a character: that character
    // is left out.
    qsizetype incomplete = 0;
    for (qsizetype i = bytes.size() - 1; bytes.size() == 32 && i >= 0 && i >= bytes.size() - 3; --i) {
        const auto c = std::uint8_t(bytes[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (bytes.size() - i < need)
            incomplete = bytes.size() - i;
        break;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes.first(bytes.size() - incomplete));
    return (utf8.hasError() ? QString::fromLatin1(bytes) : text).trimmed();
}

// A Joliet descriptor's volume id: 16 UCS-2 characters, big-endian, at offset 40, padded
// with blanks (some writers pad with zeros).
QString JolietVolumeId(const std::uint8_t *b)
{
    QString id;
    for (int i = 0; i < 16; ++i) {
        const char16_t c = char16_t((b[40 + 2 * i] << 8) | b[41 + 2 * i]);
        if (c == 0)
            break;
        id += QChar(c);
    }
    return id.trimmed();
}
}  // namespace

TDiscVolumeInfo ParseVolumeDescriptors(const std::uint8_t *Head, std::size_t Size)
{
    TDiscVolumeInfo r;
    if (!Head)
        return r;
    QString primaryId, jolietId;
    bool ended = false;
    for (std::size_t n = kFirst; n < kLast && (n + 1) * kBlock <= Size; ++n) {
        const std::uint8_t *b = Head + n * kBlock;
        if (!ended) {
            if (!Is(b, "CD001"))
                break;  // not a descriptor set: nothing more to learn
            const std::uint8_t type = b[0];
            if (type == 1 && !r.HasISO9660) {
                r.HasISO9660 = true;
                primaryId = PrimaryVolumeId(b);
            } else if (type == 2) {
                // Escape sequences at offset 88: "%/@", "%/C", "%/E" name the three Joliet levels.
                if (b[88] == '%' && b[89] == '/' && (b[90] == '@' || b[90] == 'C' || b[90] == 'E') && !r.HasJoliet) {
                    r.HasJoliet = true;
                    jolietId = JolietVolumeId(b);
                }
            } else if (type == 255) {
                ended = true;
            }
        } else if (Is(b, "NSR02") || Is(b, "NSR03")) {
            r.HasUDF = true;
        } else if (!Is(b, "BEA01") && !Is(b, "TEA01") && !Is(b, "BOOT2") && !Is(b, "CD001")) {
            break;
        }
    }
    // The Joliet name is the label as the user wrote it; the primary one is limited to
    // d-characters by the standard and is what is left on a disc without Joliet.
    if (r.HasISO9660)
        r.VolumeId = jolietId.isEmpty() ? primaryId : jolietId;
    return r;
}
