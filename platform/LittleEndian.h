#pragma once
// Little-endian field access on byte buffers. On-disk records are decoded field by field
// with these, never by casting a struct over the bytes. The caller checks the bounds.
#include <cstdint>

namespace plendor {

inline std::uint16_t GetLE16(const void *p)
{
    const auto *b = static_cast<const std::uint8_t *>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint32_t GetLE32(const void *p)
{
    const auto *b = static_cast<const std::uint8_t *>(p);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

inline std::uint64_t GetLE64(const void *p)
{
    const auto *b = static_cast<const std::uint8_t *>(p);
    return std::uint64_t(GetLE32(b)) | (std::uint64_t(GetLE32(b + 4)) << 32);
}

inline void PutLE16(void *p, std::uint16_t v)
{
    auto *b = static_cast<std::uint8_t *>(p);
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLE32(void *p, std::uint32_t v)
{
    auto *b = static_cast<std::uint8_t *>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutLE64(void *p, std::uint64_t v)
{
    auto *b = static_cast<std::uint8_t *>(p);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace plendor
