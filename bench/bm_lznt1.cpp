// LZNT1 speed on 64 KiB blocks of text-like data (the unit size of NTFS compressed files and
// of compressed images). Bytes per second count the plain side.
#include "platform/lznt1.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = 65536;

// Builds one block from a fixed seed (42), so every run and both benchmarks work on the same
// bytes; whole words are appended until the block is at least 65,536 bytes, then the resize cuts
// it to exactly that, possibly mid-word.
std::vector<std::uint8_t> textBlock()
{
    static const char *words[] = {"the ", "disk ", "sector ", "file ", "recovered ", "and ", "of ", "NTFS ",
                                  "cluster ", "a ", "record\n", "deleted ", "index ", "volume, ", "entry. ",
                                  "partition ", "table ", "boot ", "lost ", "found ", "directory ", "Windows "};
    std::mt19937 rng(42);
    std::vector<std::uint8_t> b;
    while (b.size() < kBlock) {
        const std::string w = words[rng() % std::size(words)];
        b.insert(b.end(), w.begin(), w.end());
    }
    b.resize(kBlock);
    return b;
}

void BM_Lznt1Decompress(benchmark::State &state)
{
    const auto plain = textBlock();
    // Gives the compressor 80 bytes beyond the block (65536 + 64 + 16 = 65616).
    std::vector<std::uint8_t> packed(kBlock + kBlock / 1024 + 16);
    // Shrinks the buffer to the compressed length, so decompression reads only the stream.
    packed.resize(plendor::Lznt1Compress(plain, packed).size);
    std::vector<std::uint8_t> out(kBlock);
    for (auto _ : state) {
        const auto r = plendor::Lznt1Decompress(packed, out);
        // Keeps the compiler from dropping the call and the writes to out, whose results are
        // otherwise unused.
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
    // Compressed size over plain size; below 1 means the block shrank.
    state.counters["ratio"] = static_cast<double>(packed.size()) / kBlock;
}
BENCHMARK(BM_Lznt1Decompress);

void BM_Lznt1Compress(benchmark::State &state)
{
    const auto plain = textBlock();
    // Allocated once outside the loop, so only compression is timed.
    std::vector<std::uint8_t> packed(kBlock + kBlock / 1024 + 16);
    for (auto _ : state) {
        const auto r = plendor::Lznt1Compress(plain, packed);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Lznt1Compress);

}  // namespace
