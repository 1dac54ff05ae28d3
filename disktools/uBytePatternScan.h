#pragma once
// Where a pattern of bytes may stand in a buffer, found fast: two bytes of the pattern that are
// rare in data like a disk's (zeros, 0xFF, machine code, text and compressed files) are looked
// for at 32 positions at once, and only where both stand is the whole pattern compared, by
// the caller. Each offset of the pattern accepts a set of bytes (one byte for an exact
// pattern, the bytes that fold to the pattern's letter for a search that ignores case); the
// two offsets looked for are the two whose sets are rarest.
//
// Data in which the two bytes stand together too often for their rarity (a region of zeros
// with a pattern of mostly zeros, say) makes the scan give up where it stands: the caller
// then searches the rest of the range its own, plain way, whose time does not depend on the
// data.
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

class TBytePatternScan {
public:
    using TAccept = std::bitset<256>;
    // Whether the whole pattern stands at offset At of the data.
    using TConfirm = bool (*)(const void *Context, std::int64_t At);

    struct TEnd {
        std::int64_t Found = -1;  // the match, or -1
        // -1 when the scan ran to its end; else the offset at which it gave up: going forward,
        // no start below it matches; going backward, none above it.
        std::int64_t GaveUpAt = -1;
    };

    // Accept[i]: the bytes that may stand at offset i of a match.
    void Build(const std::vector<TAccept> &Accept);
    int Length() const { return FLength; }

    // The first (Last: the last) start in [From, To) at which the two rare bytes stand and
    // Confirm agrees. Data holds at least To - 1 + Length() bytes.
    TEnd First(const unsigned char *Data, std::int64_t From, std::int64_t To, TConfirm Confirm,
               const void *Context) const;
    TEnd Last(const unsigned char *Data, std::int64_t From, std::int64_t To, TConfirm Confirm,
              const void *Context) const;

    // Up to this many bytes may be accepted at an offset the scan looks for.
    static constexpr int MaxAcceptedBytes = 4;

private:
    int FLength = 0;
    // The two offsets, and the bytes each accepts (a count of 0: no such offset).
    std::array<int, 2> FOffset{-1, -1};
    std::array<int, 2> FCount{0, 0};
    std::array<std::array<unsigned char, MaxAcceptedBytes>, 2> FBytes{};
    std::array<TAccept, 2> FAccept;
};
