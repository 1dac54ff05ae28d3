// The hex view over an 8 TiB sparse file: paging down and random jumps, each until the page's
// window has arrived from the worker thread, against one pread of the same 180,000 bytes.
#include "_shared_units/units/widgets/uATBinHex.h"
#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryFile>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

// 8 << 40 is 8 TiB; ftruncate gives the file that size without writing data, so every read returns
// zeros.
constexpr std::int64_t kSize = std::int64_t(8) << 40;

struct Sparse {
    QTemporaryFile File;
    int Fd = -1;
    Sparse()
    {
        File.open();
        Fd = File.handle();
        // On failure Fd becomes -1, and every pread in this file then fails instead of reading.
        if (ftruncate(Fd, kSize) != 0)
            Fd = -1;
    }
};

Sparse &Source()
{
    // One file for every benchmark here, made on first use.
    static Sparse s;
    return s;
}

std::unique_ptr<TATBinHex> View()
{
    bench::OffscreenApplication("bm_hexview");
    auto v = std::make_unique<TATBinHex>();
    v->resize(900, 700);
    v->show();
    const int fd = Source().Fd;
    // Returns false when pread reads nothing, and hands over only the bytes actually read.
    v->OnReadBuffer = [fd](char *b, int n, THexDelivered &d, std::int64_t pos) {
        const ssize_t got = pread(fd, b, size_t(n), pos);
        if (got > 0)
            d.Add(0, int(got));
        return got > 0;
    };
    v->SetBytesPerSector(512);
    v->OpenBuf(kSize, true);
    return v;
}

// Pumps the window's events until the worker thread's window has arrived, waiting at most 5 ms a
// pump, then repaints, so each step's time includes drawing the page.
void Settle(TATBinHex &v)
{
    while (v.IsLoading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    v.viewport()->repaint();
}

void BM_PageDown(benchmark::State &state)
{
    auto v = View();
    Settle(*v);
    for (auto _ : state) {
        v->PageDown();
        Settle(*v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

void BM_RandomJump(benchmark::State &state)
{
    auto v = View();
    Settle(*v);
    std::mt19937_64 rnd(42);
    for (auto _ : state) {
        // The fixed seed gives the same jump sequence each run, matching the pread benchmark's
        // offsets.
        v->GoToByte(std::int64_t(rnd() % std::uint64_t(kSize)));
        Settle(*v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomJump)->Unit(benchmark::kMicrosecond);

void BM_OnePreadOfTheWindow(benchmark::State &state)
{
    std::vector<char> buf(180000);
    std::mt19937_64 rnd(42);
    for (auto _ : state) {
        // kSize - 180000 keeps the whole window inside the file.
        const ssize_t got = pread(Source().Fd, buf.data(), buf.size(), std::int64_t(rnd() % std::uint64_t(kSize - 180000)));
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_OnePreadOfTheWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
