/*
 * Finds where a byte pattern may start in a buffer by testing only the one or two pattern offsets
 * whose accepted bytes are rarest, then passes each candidate to the caller's Confirm. Build ranks
 * every offset with the byte-frequency table and keeps the two cheapest. First and Last pack those
 * into a TSpec and pick a kernel: AVX2 masks over 64 starts per step when the processor has AVX2,
 * memchr or memrchr when the rarer offset accepts exactly one byte, and a position-by-position
 * loop otherwise. Every kernel reports through one TCandidates, which counts rejected candidates
 * and ends the scan once they outgrow the bytes covered.
 */
#include "disktools/uBytePatternScan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set only on x86 builds; elsewhere the AVX2 kernels and the CPU check are not compiled, and First
// and Last use only the memchr or scalar kernels.
#define PLENDOR_SCAN_X86 1
#endif

namespace {

// Ranks of the bytes by how often they came in a sample of data like a disk's: shared
// libraries and programs, text, markup and source, and compressed pictures, fonts and
// archives, about 400 MB in all (0 = rarest, 255 = the most common, which is zero).
constexpr unsigned char kRank[256] = {
    255, 242, 217, 199, 211, 191, 157, 156, 226, 168, 228, 127, 148, 120, 205, 246,
    209, 140, 119,  80, 141, 130,  75,  70, 180,  54,  65,  49,  88,  66,  63, 200,
    254,  82, 204, 145, 236, 169,  44, 106, 207, 195, 183,  64, 196, 184, 198, 197,
    218, 214, 172, 149, 153, 154, 129, 117, 171, 175, 167, 137, 189, 174, 187,  21,
    178, 240, 185, 201, 234, 225, 170, 163, 253, 230,  62,  98, 232, 186, 190, 182,
    208,  53, 203, 215, 220, 181, 155, 142, 125,  97,  60, 151, 143, 166,  67, 227,
    134, 248, 202, 235, 237, 252, 233, 206, 221, 247, 114, 164, 238, 222, 249, 243,
    231,  32, 241, 244, 250, 229, 179, 165, 193, 177,  83,  72, 131,  79,  59,  48,
    194, 147, 113, 224, 212, 216,  93,  96, 146, 245,  18, 239,  89, 219,  45,  51,
    158,  11,   6,  27,  76,  57,  23,  17,  95,  14,  12,  10,  50,  26,   4,   9,
    112,  37,   0,  16,  71,  13,  35,  28,  99,  24,  55,  31,  52,  38,  30,  36,
    135,  41,  47,  33,  74,  92, 132,  94, 160,  91, 123,  84, 102, 104, 152, 111,
    210, 159, 124, 176, 138,  85, 116, 161,  86, 101,  34,   1,   8,   7,  42,  19,
    213, 162, 118,  22,   5,  15,  25,  29, 107,  56,  20,  61,   3,   2,  39, 121,
    192, 139, 100,  90,  58,  69,  87, 103, 223, 188,  68, 126, 122,  78,  81, 136,
    115,  40,  77, 150,  46,  43, 133, 109, 144,  73, 105, 110, 108, 128, 173, 251,
};

// Candidates that the caller turns down cost a comparison each; past this many, plus one per
// this many bytes scanned, the scan gives up and the caller's plain search takes over.
constexpr std::int64_t kFreeFails = 256;
constexpr std::int64_t kBytesPerFail = 64;

// One instance serves a whole First or Last call: every kernel passes each candidate through Try,
// so Fails counts rejections across the whole range, including the scalar tail after the AVX2
// blocks.
struct TCandidates {
    TBytePatternScan::TConfirm Confirm;
    const void *Context;
    std::int64_t Origin;  // where the scan began
    std::int64_t Fails = 0;

    // 1: the match is at At; 0: go on; -1: give up.
    int Try(std::int64_t At)
    {
        if (Confirm(Context, At))
            return 1;
        // A distance, not a signed offset: Last starts at To - 1 and moves down, so there At lies
        // below Origin.
        const std::int64_t scanned = At > Origin ? At - Origin : Origin - At;
        // Example: 6400 bytes from the origin the allowance is 256 + 6400 / 64 = 356 rejections;
        // the 357th rejection makes Try return -1.
        return ++Fails > kFreeFails + scanned / kBytesPerFail ? -1 : 0;
    }
};

// What the kernels need of the scan.
struct TSpec {
    int OffA, OffB;
    int CountA, CountB;  // CountB 0: one offset only
    const unsigned char *BytesA, *BytesB;
    const TBytePatternScan::TAccept *AcceptA, *AcceptB;

    // Tests the chosen offsets against their full bitsets. The memchr and scalar kernels call it;
    // the AVX2 masks already test the same bytes and skip it.
    bool Stands(const unsigned char *P) const
    {
        return (*AcceptA)[P[OffA]] && (CountB == 0 || (*AcceptB)[P[OffB]]);
    }
};

using TEnd = TBytePatternScan::TEnd;

// Position by position: the short ends of a range, and processors without AVX2.
TEnd ScalarForward(const TSpec &s, const unsigned char *d, std::int64_t from, std::int64_t to, TCandidates &c)
{
    // Returns the lowest start in [from, to) that passes Stands and Try, or {} when the range ends
    // with no match and no give-up.
    for (std::int64_t at = from; at < to; ++at) {
        if (!s.Stands(d + at))
            continue;
        const int r = c.Try(at);
        if (r > 0)
            return {at, -1};
        if (r < 0)
            return {-1, at};
    }
    return {};
}

TEnd ScalarBackward(const TSpec &s, const unsigned char *d, std::int64_t from, std::int64_t to, TCandidates &c)
{
    // Same test run from to - 1 down to from, so the first confirmed candidate is the highest
    // start.
    for (std::int64_t at = to - 1; at >= from; --at) {
        if (!s.Stands(d + at))
            continue;
        const int r = c.Try(at);
        if (r > 0)
            return {at, -1};
        if (r < 0)
            return {-1, at};
    }
    return {};
}

// Without AVX2, one byte accepted at the rarer offset: the C library's memchr and memrchr
// find it.
TEnd MemchrForward(const TSpec &s, const unsigned char *d, std::int64_t from, std::int64_t to, TCandidates &c)
{
    // The search window is shifted by OffA, so the byte searched is d[at + OffA] and end covers
    // starts up to to - 1. Example: OffA 3 and from 10 start the search at d + 13, and a hit at d
    // + 20 means start 17.
    const unsigned char *p = d + from + s.OffA;
    const unsigned char *const end = d + to + s.OffA;
    while (p < end) {
        const void *hit = std::memchr(p, s.BytesA[0], size_t(end - p));
        if (!hit)
            return {};
        const std::int64_t at = static_cast<const unsigned char *>(hit) - d - s.OffA;
        // memchr has already matched offset A; Stands adds the test at offset B.
        if (s.Stands(d + at)) {
            const int r = c.Try(at);
            if (r > 0)
                return {at, -1};
            if (r < 0)
                return {-1, at};
        }
        // Resumes just past the hit, so a rejected candidate is not found again.
        p = static_cast<const unsigned char *>(hit) + 1;
    }
    return {};
}

TEnd MemchrBackward(const TSpec &s, const unsigned char *d, std::int64_t from, std::int64_t to, TCandidates &c)
{
    // Same shifted window as MemchrForward, searched from the top down.
    const unsigned char *const begin = d + from + s.OffA;
    const unsigned char *end = d + to + s.OffA;
    while (end > begin) {
        const void *hit = memrchr(begin, s.BytesA[0], size_t(end - begin));
        if (!hit)
            return {};
        const std::int64_t at = static_cast<const unsigned char *>(hit) - d - s.OffA;
        if (s.Stands(d + at)) {
            const int r = c.Try(at);
            if (r > 0)
                return {at, -1};
            if (r < 0)
                return {-1, at};
        }
        // memrchr searches [begin, end), so moving end to the hit excludes it and the search goes
        // on below.
        end = static_cast<const unsigned char *>(hit);
    }
    return {};
}

#ifdef PLENDOR_SCAN_X86

// The attribute compiles only these functions for AVX2; they are reached only after HaveAvx2 has
// reported AVX2 support.
#define PLENDOR_AVX2 __attribute__((target("avx2")))

// The positions among the 32 from P at which offset A's (and B's) accepted bytes stand.
// Multi: more than one byte is accepted at an offset (unused ones repeat the first).
template <bool Multi, bool Two>
PLENDOR_AVX2 inline std::uint32_t Mask32(const unsigned char *P, int OffA, int OffB, const __m256i *A, const __m256i *B)
{
    // Unaligned 32-byte load of P[OffA]..P[OffA + 31]; bit i of the result belongs to the start P
    // + i.
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(P + OffA));
    __m256i m = _mm256_cmpeq_epi8(va, A[0]);
    // Four compares ORed together. Broadcast repeats the first byte in unused slots, so those
    // slots add no matches.
    if constexpr (Multi)
        m = _mm256_or_si256(_mm256_or_si256(m, _mm256_cmpeq_epi8(va, A[1])),
                            _mm256_or_si256(_mm256_cmpeq_epi8(va, A[2]), _mm256_cmpeq_epi8(va, A[3])));
    if constexpr (Two) {
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(P + OffB));
        __m256i n = _mm256_cmpeq_epi8(vb, B[0]);
        if constexpr (Multi)
            n = _mm256_or_si256(_mm256_or_si256(n, _mm256_cmpeq_epi8(vb, B[1])),
                                _mm256_or_si256(_mm256_cmpeq_epi8(vb, B[2]), _mm256_cmpeq_epi8(vb, B[3])));
        // ANDed: a start counts only when both offsets hold an accepted byte.
        m = _mm256_and_si256(m, n);
    }
    return std::uint32_t(_mm256_movemask_epi8(m));
}

PLENDOR_AVX2 inline void Broadcast(const unsigned char *Bytes, int Count, __m256i *Out)
{
    // Example: Count 2 with bytes x and y fills the four slots as x, y, x, x.
    for (int i = 0; i < 4; ++i)
        Out[i] = _mm256_set1_epi8(char(Bytes[i < Count ? i : 0]));
}

template <bool Multi, bool Two>
PLENDOR_AVX2 TEnd Avx2Forward(const TSpec &s, const unsigned char *d, std::int64_t from, std::int64_t to,
                              TCandidates &c)
{
    __m256i a[4], b[4];
    Broadcast(s.BytesA, s.CountA, a);
    // With a single offset, B is filled from slot 0 only and never compared, because Two is false.
    Broadcast(s.BytesB, Two ? s.CountB : 1, b);
    std::int64_t p = from;
    // Two 32-start masks joined into 64 bits cover starts p..p + 63. The last load reaches d[to -
    // 1 + Off], within the To - 1 + Length bytes the caller guarantees.
    for (; p + 64 <= to; p += 64) {
        std::uint64_t m = Mask32<Multi, Two>(d + p, s.OffA, s.OffB, a, b) |
                          std::uint64_t(Mask32<Multi, Two>(d + p + 32, s.OffA, s.OffB, a, b)) << 32;
        while (m) {
            // The lowest set bit comes first, so candidates are tried in rising order; m &= m - 1
            // then clears that bit.
            const std::int64_t at = p + __builtin_ctzll(m);
            const int r = c.Try(at);
            if (r > 0)
                return {at, -1};
            if (r < 0)
                return {-1, at};
            m &= m - 1;
        }
    }
    // Fewer than 64 starts remain at the top of the range; the scalar kernel finishes them with
    // the same TCandidates.
    return ScalarForward(s, d, p, to, c);
}

template <bool Multi, bool Two>
PLENDOR_AVX2 TEnd Avx2Backward(const TSpec &s, const unsigned char *d, std::int64_t from, std::int64_t to,
                               TCandidates &c)
{
    __m256i a[4], b[4];
    Broadcast(s.BytesA, s.CountA, a);
    Broadcast(s.BytesB, Two ? s.CountB : 1, b);
    std::int64_t p = to;
    // Blocks are taken from the top as [p - 64, p), which leaves the remainder at the bottom for
    // the scalar kernel.
    for (; p - 64 >= from; p -= 64) {
        const unsigned char *q = d + p - 64;
        std::uint64_t m = Mask32<Multi, Two>(q, s.OffA, s.OffB, a, b) |
                          std::uint64_t(Mask32<Multi, Two>(q + 32, s.OffA, s.OffB, a, b)) << 32;
        while (m) {
            // The highest set bit comes first. Example: a mask with bits 0 and 63 set tries p - 1
            // first, then p - 64.
            const int bit = 63 - __builtin_clzll(m);
            const std::int64_t at = p - 64 + bit;
            const int r = c.Try(at);
            if (r > 0)
                return {at, -1};
            if (r < 0)
                return {-1, at};
            m &= ~(std::uint64_t(1) << bit);
        }
    }
    return ScalarBackward(s, d, from, p, c);
}

bool HaveAvx2()
{
    // A function-local static, so the CPU is queried only once, on the first call.
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

#endif

}  // namespace

void TBytePatternScan::Build(const std::vector<TAccept> &Accept)
{
    // Resets the result first. A pattern with no usable offset then leaves FCount[0] at 0, and
    // First and Last hand the whole range back to the caller.
    FLength = int(Accept.size());
    FOffset = {-1, -1};
    FCount = {0, 0};
    // The cost of an offset: the rank of the commonest byte it accepts, a little more for
    // each further byte; offsets accepting too many bytes (or none) are not looked for.
    auto cost = [&](int i) {
        const TAccept &a = Accept[size_t(i)];
        const size_t n = a.count();
        if (n == 0 || n > size_t(MaxAcceptedBytes))
            return -1;
        int worst = 0;
        for (int b = 0; b < 256; ++b)
            if (a[size_t(b)])
                worst = std::max(worst, int(kRank[b]));
        // Example: one accepted byte of rank 10 costs 41, while two bytes whose commoner has rank
        // 20 cost 82, so a single rare byte beats a pair.
        return worst * 4 + int(n);
    };
    std::vector<int> costs(Accept.size());
    for (int i = 0; i < FLength; ++i)
        costs[size_t(i)] = cost(i);
    // Returns the cheapest offset other than Skip, or -1. In the first pick (Skip -1) the strict
    // less-than keeps the lowest index among equal costs.
    auto pick = [&](int Skip) {
        int best = -1;
        for (int i = 0; i < FLength; ++i) {
            if (i == Skip || costs[size_t(i)] < 0)
                continue;
            // Equal costs: the offset farther from the first one, whose byte is less bound to it.
            if (best < 0 || costs[size_t(i)] < costs[size_t(best)] ||
                (costs[size_t(i)] == costs[size_t(best)] && Skip >= 0 && std::abs(i - Skip) > std::abs(best - Skip)))
                best = i;
        }
        return best;
    };
    const int first = pick(-1);
    if (first < 0)
        return;
    // Is -1 when only one offset is usable. Its slot then keeps offset -1 and count 0, which the
    // kernels read as a single offset.
    const int second = pick(first);
    const int chosen[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        if (chosen[k] < 0)
            continue;
        FOffset[size_t(k)] = chosen[k];
        FAccept[size_t(k)] = Accept[size_t(chosen[k])];
        int n = 0;
        // Lists the accepted bytes in ascending order. At most MaxAcceptedBytes are written,
        // because larger sets cost -1 and are never chosen.
        for (int b = 0; b < 256; ++b)
            if (FAccept[size_t(k)][size_t(b)])
                FBytes[size_t(k)][size_t(n++)] = static_cast<unsigned char>(b);
        FCount[size_t(k)] = n;
    }
}

TBytePatternScan::TEnd TBytePatternScan::First(const unsigned char *Data, std::int64_t From, std::int64_t To,
                                               TConfirm Confirm, const void *Context) const
{
    // An empty or reversed range yields {}: no match and no give-up, so the caller has nothing
    // left to search.
    if (From >= To)
        return {};
    if (FCount[0] == 0)
        return {-1, From};  // nothing to look for: the caller's own search
    const TSpec s{FOffset[0], FOffset[1], FCount[0], FCount[1], FBytes[0].data(), FBytes[1].data(), &FAccept[0], &FAccept[1]};
    // Origin is From, so the allowance of rejections grows with the distance covered forward.
    TCandidates c{Confirm, Context, From};
#ifdef PLENDOR_SCAN_X86
    if (HaveAvx2()) {
        // Multi is decided for both offsets together: if either accepts several bytes, both use
        // four compares.
        const bool multi = s.CountA > 1 || s.CountB > 1;
        const bool two = s.CountB > 0;
        if (multi)
            return two ? Avx2Forward<true, true>(s, Data, From, To, c) : Avx2Forward<true, false>(s, Data, From, To, c);
        return two ? Avx2Forward<false, true>(s, Data, From, To, c) : Avx2Forward<false, false>(s, Data, From, To, c);
    }
#endif
    // Without AVX2, memchr is used when the rarer offset accepts exactly one byte; otherwise the
    // scan goes position by position.
    return s.CountA == 1 ? MemchrForward(s, Data, From, To, c) : ScalarForward(s, Data, From, To, c);
}

TBytePatternScan::TEnd TBytePatternScan::Last(const unsigned char *Data, std::int64_t From, std::int64_t To,
                                              TConfirm Confirm, const void *Context) const
{
    if (From >= To)
        return {};
    // Nothing to look for, so the scan gives up at the top and the caller searches all of [From,
    // To) itself.
    if (FCount[0] == 0)
        return {-1, To - 1};
    const TSpec s{FOffset[0], FOffset[1], FCount[0], FCount[1], FBytes[0].data(), FBytes[1].data(), &FAccept[0], &FAccept[1]};
    // Origin is To - 1 because the first candidate Last tries is the highest start.
    TCandidates c{Confirm, Context, To - 1};
#ifdef PLENDOR_SCAN_X86
    if (HaveAvx2()) {
        const bool multi = s.CountA > 1 || s.CountB > 1;
        const bool two = s.CountB > 0;
        if (multi)
            return two ? Avx2Backward<true, true>(s, Data, From, To, c) : Avx2Backward<true, false>(s, Data, From, To, c);
        return two ? Avx2Backward<false, true>(s, Data, From, To, c) : Avx2Backward<false, false>(s, Data, From, To, c);
    }
#endif
    return s.CountA == 1 ? MemchrBackward(s, Data, From, To, c) : ScalarBackward(s, Data, From, To, c);
}
