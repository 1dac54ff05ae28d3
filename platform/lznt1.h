#pragma once
// LZNT1, the chunked LZ77 format of NTFS compressed files and of the system's buffer
// compression routines (format 2, standard engine).
#include <cstddef>
#include <cstdint>
#include <span>

namespace plendor {

enum class Lznt1Status { Ok, BadFormat, BufferTooSmall };

struct Lznt1Result {
    Lznt1Status status;
    std::size_t size;  // bytes written to out
};

// Decompresses a stream of LZNT1 chunks into out. Stops at a zero chunk header or the end of input.
// When out fills up, decoding stops there and Ok is returned with size == out.size() (callers size
// out as the unit they expect, e.g. 65536). Malformed input (a back-reference before the start of
// the chunk's output, a chunk header running past the input or without the signature 3 in its bits
// 12-14) gives BadFormat and size = bytes good so far.
// Never reads or writes outside the spans, whatever the input.
Lznt1Result Lznt1Decompress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

// Compresses in into out as Windows does (a chunk that does not shrink is stored uncompressed);
// BufferTooSmall when the result does not fit in out.
Lznt1Result Lznt1Compress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace plendor
