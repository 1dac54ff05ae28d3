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
struct TPrimaryId {
    QString Text;
    bool Utf8 = false;  // the bytes are UTF-8 (plain ASCII included)
};

TPrimaryId PrimaryVolumeId(const std::uint8_t *b)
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
    if (utf8.hasError())
        return {QString::fromLatin1(bytes).trimmed(), false};
    return {text.trimmed(), true};
}

// A Joliet descriptor's volume id: 16 UCS-2 characters, big-endian, at offset 40, padded
// with blanks (some writers pad with zeros). The id ends at its first run of two or more
// blanks: genisoimage converts the primary id's 32 bytes, blanks included, and leaves the
// rest of the field holding the primary id's own bytes, which read as UCS-2 are junk.
QString JolietVolumeId(const std::uint8_t *b)
{
    QString id;
    for (int i = 0; i < 16; ++i) {
        const char16_t c = char16_t((b[40 + 2 * i] << 8) | b[41 + 2 * i]);
        if (c == 0)
            break;
        id += QChar(c);
    }
    const qsizetype run = id.indexOf(QLatin1String("  "));
    if (run >= 0)
        id.truncate(run);
    return id.trimmed();
}
}  // namespace

TDiscVolumeInfo ParseVolumeDescriptors(const std::uint8_t *Head, std::size_t Size)
{
    TDiscVolumeInfo r;
    if (!Head)
        return r;
    TPrimaryId primaryId;
    QString jolietId;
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
    // The Joliet id holds the label as the user wrote it, but only its first 16 characters;
    // writers that take any name put the whole of it in the primary id as UTF-8 (up to 32
    // bytes). The primary id is the label where it is UTF-8 and begins as the Joliet one does;
    // else the Joliet id; on a disc without Joliet the primary id is all there is.
    if (r.HasISO9660) {
        if (jolietId.isEmpty() || (primaryId.Utf8 && primaryId.Text.startsWith(jolietId)))
            r.VolumeId = primaryId.Text;
        else
            r.VolumeId = jolietId;
    }
    return r;
}
