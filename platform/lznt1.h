#pragma once
// LZNT1, the chunked LZ77 format of NTFS compressed files and of the system's buffer
// compression routines (format 2, standard engine).
#include <cstddef>
#include <cstdint>
#include <span>

namespace plendor {

enum class Lznt1Status { Ok, BadFormat, BufferTooSmall };

// What length a stored (uncompressed) chunk may have. NTFS stores every chunk of a compressed
// file whole, 4096 bytes, a file's last one padded with zeros: there a shorter one is damage.
// The buffer routines store a stream's last chunk at the length it has.
enum class Lznt1Stored { AnyLength, Whole };

struct Lznt1Result {
    Lznt1Status status;
    std::size_t size;  // bytes written to out
};

// Decompresses a stream of LZNT1 chunks into out. Stops at a zero chunk header or the end of input.
// When out fills up, decoding stops there and Ok is returned with size == out.size() (callers size
// out as the unit they expect, e.g. 65536). Malformed input (a back-reference before the start of
// the chunk's output, a chunk header running past the input or without the signature 3 in its bits
// 12-14, a stored chunk of another length than `stored` allows) gives BadFormat and size = bytes
// good so far.
// Never reads or writes outside the spans, whatever the input.
Lznt1Result Lznt1Decompress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                            Lznt1Stored stored = Lznt1Stored::AnyLength);

// Compresses in into out as Windows does (a chunk that does not shrink is stored uncompressed);
// BufferTooSmall when the result does not fit in out.
Lznt1Result Lznt1Compress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace plendor
