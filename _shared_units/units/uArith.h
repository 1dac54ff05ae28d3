#pragma once
// The exact arithmetic the program's numbers follow: rounding to the nearest integer
// with halves going to the even neighbour, and integer division that truncates
// toward zero (C++'s own / and % on integers already do that).
#include <cfenv>
#include <cmath>
#include <cstdint>

// Rounds to the nearest integer, an exact half to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2). Values outside the 64-bit range give 0.
inline std::int64_t RoundHalfEven(long double Value)
{
    if (!std::isfinite(Value) || Value >= 9223372036854775808.0L || Value < -9223372036854775808.0L)
        return 0;
    // nearbyint follows the current rounding mode, which is round-to-nearest-even
    // unless someone changed it; say so explicitly rather than rely on it.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const long double r = std::nearbyint(Value);
    if (saved != FE_TONEAREST)
        std::fesetround(saved);
    if (r >= 9223372036854775808.0L)
        return 0;
    return static_cast<std::int64_t>(r);
}

// Magnitude of a signed 64-bit value; defined for INT64_MIN too.
inline std::uint64_t AbsU64(std::int64_t Value)
{
    return Value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
}
