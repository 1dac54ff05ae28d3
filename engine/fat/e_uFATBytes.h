#pragma once
// Little-endian fields of on-disk FAT structures, read from a byte span.
#include "engine/e_uTypes.h"

#include <span>

inline Word LE16(std::span<const Byte> s, size_t at)
{
    return Word(s[at] | (s[at + 1] << 8));
}

inline Cardinal LE32(std::span<const Byte> s, size_t at)
{
    return Cardinal(s[at]) | (Cardinal(s[at + 1]) << 8) | (Cardinal(s[at + 2]) << 16) | (Cardinal(s[at + 3]) << 24);
}
