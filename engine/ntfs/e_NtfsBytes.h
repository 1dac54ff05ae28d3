#pragma once
// Bounded little-endian reads for NTFS structures. A field that lies (even partly) outside
// the span reads as 0, so a damaged record can never make a parser read past its buffer;
// every parser still checks its offsets before it trusts a value.
#include "engine/e_uTypes.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace ntfs {

using Bytes = std::span<const Byte>;

inline std::uint64_t GetNumber(Bytes buf, Int64 offset, int size)
{
    if (offset < 0 || size <= 0 || size > 8 || offset > Int64(buf.size()) - size)
        return 0;
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, buf.data() + offset, std::size_t(size));  // the bytes as they lie, low first
    } else {
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | buf[std::size_t(offset + i)];
    }
    return v;
}

// Sign-extended N-byte value (run-list fields).
inline Int64 GetSignedNumber(Bytes buf, Int64 offset, int size)
{
    if (offset < 0 || size <= 0 || size > 8 || offset > Int64(buf.size()) - size)
        return 0;
    std::uint64_t v = GetNumber(buf, offset, size);
    if (size < 8 && (v >> (8 * size - 1)) & 1)
        v |= ~std::uint64_t(0) << (8 * size);
    return static_cast<Int64>(v);
}

inline Word Le16(Bytes b, Int64 o) { return static_cast<Word>(GetNumber(b, o, 2)); }
inline Cardinal Le32(Bytes b, Int64 o) { return static_cast<Cardinal>(GetNumber(b, o, 4)); }
inline Int64 Le64(Bytes b, Int64 o) { return static_cast<Int64>(GetNumber(b, o, 8)); }

// True when [offset, offset + size) lies inside a buffer of `length` bytes.
inline bool Fits(Int64 length, Int64 offset, Int64 size)
{
    return offset >= 0 && size >= 0 && offset <= length && size <= length - offset;
}

}  // namespace ntfs
