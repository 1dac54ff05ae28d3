#include "platform/lznt1.h"

// The stream is a sequence of chunks, each standing for up to 4096 bytes of plain data.
// A chunk starts with a little-endian 16-bit header:
//   bits 0-11  size of the chunk's data after the header, minus 1
//   bits 12-14 signature, always 3 (Windows and ntfs-3g write nothing else); any other
//              value is a damaged header, whose length cannot be trusted either
//   bit 15     set when the data is compressed; clear when it is the plain bytes
// A zero header ends the stream. Compressed data is a run of groups: one flag byte, then
// up to eight tokens, bit 0 of the flag byte describing the first token. A clear bit is a
// literal byte, a set bit a 16-bit little-endian back-reference into the chunk's own output.
// The back-reference splits into a high offset field and a low length field; the offset
// field is just wide enough to reach the start of the chunk from the current position
// (at least 4 bits, at most 12), the length field takes the rest. Offset is field + 1,
// length is field + 3. Back-references never reach into an earlier chunk.

#include <algorithm>
#include <bit>
#include <cstring>

namespace plendor {

namespace {

constexpr std::size_t kChunkSize = 4096;
constexpr std::uint16_t kCompressedFlag = 0x8000;
constexpr std::uint16_t kSignature = 0x3000;
constexpr std::uint16_t kSignatureMask = 0x7000;
constexpr unsigned kMinMatch = 3;

// Bits of a back-reference token that hold the length, for a token at position pos
// (bytes already produced in the chunk, pos >= 1).
inline unsigned lengthBits(std::size_t pos)
{
    const unsigned offsetBits = std::max(4u, static_cast<unsigned>(std::bit_width(pos - 1)));
    return 16 - offsetBits;
}

inline std::uint16_t readLe16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline void writeLe16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

enum class ChunkEnd { Done, OutFull, Bad };

// Decodes one compressed chunk's data [p, pe) into out starting at o. chunkStart is where the
// chunk's output begins; back-references may not reach before it and the chunk may not produce
// more than 4096 bytes.
ChunkEnd decodeChunk(const std::uint8_t *p, const std::uint8_t *pe, std::uint8_t *out, std::size_t outSize,
                     std::size_t chunkStart, std::size_t &o)
{
    const std::size_t chunkLimit = chunkStart + kChunkSize;
    const std::size_t limit = std::min(chunkLimit, outSize);
    while (p < pe) {
        unsigned flags = *p++;
        for (int bit = 0; bit < 8 && p < pe; ++bit, flags >>= 1) {
            if (!(flags & 1)) {
                if (o == limit)
                    return o == outSize ? ChunkEnd::OutFull : ChunkEnd::Bad;
                out[o++] = *p++;
                continue;
            }
            if (pe - p < 2)
                return ChunkEnd::Bad;
            const unsigned token = readLe16(p);
            p += 2;
            const std::size_t pos = o - chunkStart;
            if (pos == 0)
                return ChunkEnd::Bad;
            const unsigned lenBits = lengthBits(pos);
            const std::size_t offset = (token >> lenBits) + 1;
            std::size_t length = (token & ((1u << lenBits) - 1)) + kMinMatch;
            if (offset > pos || pos + length > kChunkSize)
                return ChunkEnd::Bad;
            bool full = false;
            if (o + length > outSize) {
                length = outSize - o;
                full = true;
            }
            std::uint8_t *dst = out + o;
            const std::uint8_t *src = dst - offset;
            if (offset >= length) {
                std::memcpy(dst, src, length);
            } else if (offset == 1) {
                std::memset(dst, *src, length);
            } else {
                for (std::size_t i = 0; i < length; ++i)
                    dst[i] = src[i];
            }
            o += length;
            if (full)
                return ChunkEnd::OutFull;
        }
    }
    return ChunkEnd::Done;
}

// Greedy LZ77 over one chunk with hash chains of 3-byte prefixes. Returns the size of the
// compressed data written to dst, or n (or more) when it would not be smaller than the input,
// in which case dst holds nothing useful. dst must hold n + n / 8 + 16 bytes.
class ChunkCompressor {
public:
    std::size_t compress(const std::uint8_t *src, std::size_t n, std::uint8_t *dst)
    {
        std::fill(std::begin(head_), std::end(head_), kNone);
        std::size_t pos = 0;
        std::size_t w = 0;
        while (pos < n) {
            if (w >= n)
                return w;
            std::uint8_t &flags = dst[w++];
            flags = 0;
            for (int bit = 0; bit < 8 && pos < n; ++bit) {
                std::size_t bestLen = 0;
                std::size_t bestOff = 0;
                if (pos >= 1 && n - pos >= kMinMatch)
                    findMatch(src, n, pos, bestLen, bestOff);
                if (bestLen >= kMinMatch) {
                    const unsigned lenBits = lengthBits(pos);
                    const auto token = static_cast<std::uint16_t>(((bestOff - 1) << lenBits) | (bestLen - kMinMatch));
                    writeLe16(dst + w, token);
                    w += 2;
                    flags = static_cast<std::uint8_t>(flags | (1u << bit));
                    for (std::size_t i = 0; i < bestLen; ++i)
                        insert(src, n, pos + i);
                    pos += bestLen;
                } else {
                    dst[w++] = src[pos];
                    insert(src, n, pos);
                    ++pos;
                }
            }
        }
        return w;
    }

private:
    static constexpr std::uint16_t kNone = 0xFFFF;
    static constexpr unsigned kHashBits = 12;
    // Bounds the search on data with many short repeats; long chains rarely hold a longer match.
    static constexpr int kMaxChain = 64;

    static unsigned hash(const std::uint8_t *p)
    {
        const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    void insert(const std::uint8_t *src, std::size_t n, std::size_t pos)
    {
        if (n - pos < kMinMatch)
            return;
        const unsigned h = hash(src + pos);
        prev_[pos] = head_[h];
        head_[h] = static_cast<std::uint16_t>(pos);
    }

    void findMatch(const std::uint8_t *src, std::size_t n, std::size_t pos, std::size_t &bestLen,
                   std::size_t &bestOff) const
    {
        const std::size_t maxLen = std::min<std::size_t>((std::size_t{1} << lengthBits(pos)) + 2, n - pos);
        const std::uint8_t *cur = src + pos;
        std::uint16_t cand = head_[hash(cur)];
        for (int depth = 0; cand != kNone && depth < kMaxChain; ++depth, cand = prev_[cand]) {
            const std::uint8_t *c = src + cand;
            if (c[bestLen] != cur[bestLen] || c[0] != cur[0])
                continue;
            std::size_t len = 0;
            while (len < maxLen && c[len] == cur[len])
                ++len;
            if (len > bestLen) {
                bestLen = len;
                bestOff = pos - cand;
                if (len == maxLen)
                    break;
            }
        }
    }

    std::uint16_t head_[1u << kHashBits];
    std::uint16_t prev_[kChunkSize];
};

}  // namespace

Lznt1Result Lznt1Decompress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, Lznt1Stored stored)
{
    const std::uint8_t *const ip = in.data();
    const std::size_t inSize = in.size();
    std::uint8_t *const op = out.data();
    const std::size_t outSize = out.size();
    std::size_t i = 0;
    std::size_t o = 0;
    std::size_t nextChunkStart = 0;
    while (o < outSize && inSize - i >= 2) {
        const std::uint16_t header = readLe16(ip + i);
        if (header == 0)
            break;
        const std::size_t dataSize = (header & 0x0FFFu) + 1;
        i += 2;
        if ((header & kSignatureMask) != kSignature || dataSize > inSize - i)
            return {Lznt1Status::BadFormat, o};
        if (!(header & kCompressedFlag) && stored == Lznt1Stored::Whole && dataSize != kChunkSize)
            return {Lznt1Status::BadFormat, o};
        // A chunk that gave less than 4096 bytes is followed by zeros up to the next chunk's
        // place, so a short chunk in the middle never shifts the data after it.
        if (o < nextChunkStart) {
            const std::size_t end = std::min(nextChunkStart, outSize);
            std::memset(op + o, 0, end - o);
            o = end;
            if (o == outSize)
                break;
        }
        const std::size_t chunkStart = o;
        nextChunkStart = chunkStart + kChunkSize;
        if (header & kCompressedFlag) {
            const ChunkEnd end = decodeChunk(ip + i, ip + i + dataSize, op, outSize, chunkStart, o);
            if (end == ChunkEnd::Bad)
                return {Lznt1Status::BadFormat, o};
            if (end == ChunkEnd::OutFull)
                break;
        } else {
            const std::size_t n = std::min(dataSize, outSize - o);
            std::memcpy(op + o, ip + i, n);
            o += n;
        }
        i += dataSize;
    }
    return {Lznt1Status::Ok, o};
}

Lznt1Result Lznt1Compress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    ChunkCompressor compressor;
    std::uint8_t buffer[kChunkSize + kChunkSize / 8 + 16];
    std::size_t o = 0;
    for (std::size_t i = 0; i < in.size(); i += kChunkSize) {
        const std::size_t n = std::min(kChunkSize, in.size() - i);
        const std::uint8_t *chunk = in.data() + i;
        const std::size_t packed = compressor.compress(chunk, n, buffer);
        const bool stored = packed >= n;
        const std::size_t dataSize = stored ? n : packed;
        if (out.size() - o < 2 + dataSize)
            return {Lznt1Status::BufferTooSmall, o};
        const auto header = static_cast<std::uint16_t>((stored ? 0 : kCompressedFlag) | kSignature | (dataSize - 1));
        writeLe16(out.data() + o, header);
        std::memcpy(out.data() + o + 2, stored ? chunk : buffer, dataSize);
        o += 2 + dataSize;
    }
    return {Lznt1Status::Ok, o};
}

}  // namespace plendor
