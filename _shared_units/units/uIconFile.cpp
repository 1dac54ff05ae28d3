#include "_shared_units/units/uIconFile.h"

#include "platform/LittleEndian.h"

bool GetIcoFileSize(std::span<const std::uint8_t> Data, std::int64_t &Size, std::int64_t Offset)
{
    // Layout: 0 reserved (16), 2 type (16), 4 image count (16), then 16-byte entries:
    // 0 width, 1 height, 2 colours, 3 reserved, 4 planes (16), 6 bits (16), 8 image size (32),
    // 12 image offset from the file's start (32).
    if (Offset < 0 || std::uint64_t(Offset) > Data.size() || Data.size() - std::uint64_t(Offset) < 12)
        return false;
    const std::uint8_t *file = Data.data() + Offset;
    const std::uint64_t available = Data.size() - std::uint64_t(Offset);
    const std::uint32_t count = plendor::GetLE16(file + 4);
    if (count == 0)
        return false;
    // An icon's reserved byte is 0 (255 in some writers), its plane count 0 or 1.
    if (file[9] != 0 && file[9] != 255)
        return false;
    if (plendor::GetLE16(file + 10) > 1)
        return false;
    const std::uint64_t directory = 6 + 16 * std::uint64_t(count);
    if (available < directory)
        return false;
    std::int64_t expected = std::int64_t(directory);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t *entry = file + 6 + 16 * std::size_t(k);
        if (plendor::GetLE32(entry + 12) != std::uint64_t(expected))
            return false;
        expected += plendor::GetLE32(entry + 8);
    }
    Size = expected;
    return true;
}
