#pragma once
// Little-endian fields of on-disk FAT structures, read from a byte span.
#include "engine/e_uTypes.h"
#include "platform/LittleEndian.h"

#include <span>

inline Word LE16(std::span<const Byte> s, size_t at)
{
    return plendor::GetLE16(s.data() + at);
}

inline Cardinal LE32(std::span<const Byte> s, size_t at)
{
    return plendor::GetLE32(s.data() + at);
}
