#include "platform/lznt1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using plendor::Lznt1Compress;
using plendor::Lznt1Decompress;
using plendor::Lznt1Status;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

// Text-like bytes: words from a small vocabulary, so matches of many lengths and offsets occur.
Bytes textBytes(std::size_t n, unsigned seed)
{
    static const char *words[] = {"the ", "disk ", "sector ", "file ", "recovered ", "and ", "of ", "NTFS ",
                                  "cluster ", "a ", "record\n", "deleted ", "index ", "volume, ", "entry. "};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        const std::string w = words[rng() % std::size(words)];
        b.insert(b.end(), w.begin(), w.end());
    }
    b.resize(n);
    return b;
}

Bytes compress(const Bytes &in)
{
    Bytes out(in.size() + in.size() / 4096 * 2 + 16);
    const auto r = Lznt1Compress(in, out);
    EXPECT_EQ(r.status, Lznt1Status::Ok);
    out.resize(r.size);
    return out;
}

}  // namespace

TEST(Lznt1, RoundTrips)
{
    struct Case {
        const char *name;
        Bytes data;
    };
    Bytes repetitive;
    for (int i = 0; i < 70000; ++i)
        repetitive.push_back(static_cast<std::uint8_t>("abcabcabd"[i % 9]));
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"three bytes", {1, 1, 1}},
        {"all zero 64 KiB", Bytes(65536, 0)},
        {"random 64 KiB", randomBytes(65536, 1)},
        {"text 64 KiB", textBytes(65536, 2)},
        {"repetitive", repetitive},
        {"text 4095", textBytes(4095, 3)},
        {"text 4096", textBytes(4096, 4)},
        {"text 4097", textBytes(4097, 5)},
        {"random 4097", randomBytes(4097, 6)},
        {"zero 8192", Bytes(8192, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = compress(c.data);
        Bytes back(c.data.size());
        const auto r = Lznt1Decompress(packed, back);
        EXPECT_EQ(r.status, Lznt1Status::Ok);
        EXPECT_EQ(r.size, c.data.size());
        EXPECT_EQ(back, c.data);
    }
}
