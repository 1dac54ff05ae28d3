// The hex viewer's search over a multi-GiB disk image held in the page cache, mounted as a
// drive and read through the reader the hex viewer window makes (DriveHexSources), against
// a memmem loop over the same bytes in memory and a pread + memmem loop (glibc's memmem looks
// at every pair of bytes; the search's filter skips on two rare bytes of the pattern).
// The pattern is absent, so every byte is searched. PLENDOR_BENCH_SEARCH_GIB sets the size
// (default 4); the image is made once in the temporary folder and removed at the end.
// The search against grep -F as whole processes: bench/hexsearch_grep.sh.
#include "disktools/uHexSearch.h"
#include "disktools/uHexViewerSource.h"
#include "engine/e_uDrives.h"
#include "engine/e_uGeneral.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryFile>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const char kNeedle[] = "\x4D\x5A\x90\x00\x03\x00\x00\x01";  // "MZ" and bytes after it
constexpr int kNeedleSize = 8;

struct Image {
    QString Path;
    std::int64_t Size = 0;
    int Fd = -1;
    int Drive = -1;
    const unsigned char *Map = nullptr;

    Image()
    {
        const QByteArray gib = qgetenv("PLENDOR_BENCH_SEARCH_GIB");
        Size = (gib.isEmpty() ? 4 : std::max(1, gib.toInt())) * (std::int64_t(1) << 30);
        Path = QDir::tempPath() + QStringLiteral("/plendor-bm-hexsearch.img");
        Fd = ::open(Path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        // Pseudo-random bytes: no file system, and the needle nowhere in them.
        std::vector<std::uint64_t> block(1 << 17);
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        for (std::int64_t at = 0; at < Size; at += std::int64_t(block.size() * 8)) {
            for (auto &w : block) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                w = x & 0xFEFEFEFEFEFEFEFEull;  // even bytes only: the needles' odd ones never come
            }
            if (::write(Fd, block.data(), block.size() * 8) < 0)
                break;
        }
        void *m = mmap(nullptr, size_t(Size), PROT_READ, MAP_SHARED, Fd, 0);
        Map = m == MAP_FAILED ? nullptr : static_cast<const unsigned char *>(m);
        InstallEngine();
        if (Drives.Mount(Path))
            Drive = Drives.Count() - 1;
    }
    ~Image()
    {
        if (Map)
            munmap(const_cast<unsigned char *>(Map), size_t(Size));
        ::close(Fd);
        // PLENDOR_BENCH_SEARCH_KEEP=1 keeps the image for grep to search the same bytes.
        if (qgetenv("PLENDOR_BENCH_SEARCH_KEEP") != "1")
            QFile::remove(Path);
    }
};

Image &TheImage()
{
    static Image i;
    return i;
}

THexPattern Needle(bool Text)
{
    THexViewerFindOptions o;
    if (Text) {
        o.Text = QStringLiteral("Searched Text");
        o.CaseSensitive = false;
    } else {
        o.Text = QStringLiteral("4D 5A 90 00 03 00 00 01");
        o.HexData = true;
    }
    THexPattern p;
    p.Build(o, vEncANSI);
    return p;
}

void Search(benchmark::State &state, bool Text, bool Backward)
{
    Image &img = TheImage();
    if (img.Drive < 0) {
        state.SkipWithError("the image could not be mounted");
        return;
    }
    THexSearchSource s;
    s.Read = DriveHexSources(img.Drive).Read;
    s.Size = img.Size;
    s.BytesPerSector = 512;
    s.SectorsCount = img.Size / 512;
    const THexPattern p = Needle(Text);
    for (auto _ : state) {
        THexSearchProgress progress;
        const THexSearchResult r = HexSearch(s, p, Backward ? img.Size - 1 : 0, Backward, progress);
        benchmark::DoNotOptimize(r.Status);
    }
    state.SetBytesProcessed(state.iterations() * img.Size);
}

void BM_HexSearchBytes(benchmark::State &state) { Search(state, false, false); }
void BM_HexSearchBytesBackward(benchmark::State &state) { Search(state, false, true); }
void BM_HexSearchTextNoCase(benchmark::State &state) { Search(state, true, false); }
BENCHMARK(BM_HexSearchBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HexSearchBytesBackward)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HexSearchTextNoCase)->Unit(benchmark::kMillisecond)->Iterations(3);

// memmem over the mapped image, no reads at all (each page faulted in on its first touch).
void BM_MemmemOverMemory(benchmark::State &state)
{
    Image &img = TheImage();
    for (auto _ : state) {
        const void *hit = memmem(img.Map, size_t(img.Size), kNeedle, kNeedleSize);
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(state.iterations() * img.Size);
}
BENCHMARK(BM_MemmemOverMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// pread of 1 MiB blocks and memmem over each: the search's own loop without the engine.
void BM_PreadMemmem(benchmark::State &state)
{
    Image &img = TheImage();
    std::vector<char> buf((1 << 20) + kNeedleSize - 1);
    for (auto _ : state) {
        for (std::int64_t at = 0; at < img.Size; at += 1 << 20) {
            const ssize_t got = pread(img.Fd, buf.data(), buf.size(), at);
            if (got <= 0)
                break;
            benchmark::DoNotOptimize(memmem(buf.data(), size_t(got), kNeedle, kNeedleSize));
        }
    }
    state.SetBytesProcessed(state.iterations() * img.Size);
}
BENCHMARK(BM_PreadMemmem)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
