#pragma once
// Small value types shared by the whole engine.
#include <cstdint>

using Int64 = std::int64_t;
using Cardinal = std::uint32_t;
using Byte = std::uint8_t;
using Word = std::uint16_t;

// Days since 1899-12-30 (fraction = time of day), local time; 0 = none. Kept as the
// original date type so analysis files store it unchanged.
using TDateTime = double;
