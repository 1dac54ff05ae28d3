// links: plendor_platform
// Decodes arbitrary bytes as an LZNT1 stream into a 64 KiB buffer (also as an NTFS unit, whose
// stored chunks must be whole), and checks that compressing the same bytes and decoding the
// result gives them back.
#include "platform/lznt1.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace plendor;
    const std::span<const std::uint8_t> in(data, size);

    std::vector<std::uint8_t> out(65536);
    const Lznt1Result r = Lznt1Decompress(in, out);
    if (r.size > out.size())
        std::abort();
    // Read as an NTFS unit (stored chunks whole), the same bytes decode to a prefix of that.
    std::vector<std::uint8_t> whole(65536);
    const Lznt1Result w = Lznt1Decompress(in, whole, Lznt1Stored::Whole);
    if (w.size > r.size || (w.size && std::memcmp(whole.data(), out.data(), w.size) != 0) ||
        (w.status == Lznt1Status::Ok && (r.status != Lznt1Status::Ok || r.size != w.size)))
        std::abort();

    // Worst case: every chunk stored plain behind its 2-byte header.
    std::vector<std::uint8_t> packed(size + (size / 4096 + 1) * 2);
    const Lznt1Result c = Lznt1Compress(in, packed);
    if (c.status != Lznt1Status::Ok || c.size > packed.size())
        std::abort();
    std::vector<std::uint8_t> back(size);
    const Lznt1Result d = Lznt1Decompress(std::span(packed.data(), c.size), back);
    if (d.status != Lznt1Status::Ok || d.size != size || (size && std::memcmp(back.data(), data, size) != 0))
        std::abort();
    return 0;
}
