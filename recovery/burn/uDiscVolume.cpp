#include "recovery/burn/uDiscVolume.h"

#include <cstring>

namespace {
constexpr std::size_t kBlock = 2048;
constexpr std::size_t kFirst = 16;  // the system area takes blocks 0 to 15
constexpr std::size_t kLast = 32;   // what a 64 KiB head holds

bool Is(const std::uint8_t *b, const char *id) { return std::memcmp(b + 1, id, 5) == 0; }
}  // namespace

TDiscVolumeInfo ParseVolumeDescriptors(const std::uint8_t *Head, std::size_t Size)
{
    TDiscVolumeInfo r;
    if (!Head)
        return r;
    bool ended = false;
    for (std::size_t n = kFirst; n < kLast && (n + 1) * kBlock <= Size; ++n) {
        const std::uint8_t *b = Head + n * kBlock;
        if (!ended) {
            if (!Is(b, "CD001"))
                break;  // not a descriptor set: nothing more to learn
            const std::uint8_t type = b[0];
            if (type == 1 && !r.HasISO9660) {
                r.HasISO9660 = true;
                // Volume id: 32 d-characters at offset 40, padded with blanks.
                r.VolumeId = QString::fromLatin1(reinterpret_cast<const char *>(b + 40), 32).trimmed();
            } else if (type == 2) {
                // Escape sequences at offset 88: "%/@", "%/C", "%/E" name the three Joliet levels.
                if (b[88] == '%' && b[89] == '/' && (b[90] == '@' || b[90] == 'C' || b[90] == 'E'))
                    r.HasJoliet = true;
            } else if (type == 255) {
                ended = true;
            }
        } else if (Is(b, "NSR02") || Is(b, "NSR03")) {
            r.HasUDF = true;
        } else if (!Is(b, "BEA01") && !Is(b, "TEA01") && !Is(b, "BOOT2") && !Is(b, "CD001")) {
            break;
        }
    }
    return r;
}
