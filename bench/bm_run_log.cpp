// The run log of the wizard's last pages fed as an upload of 40,000 files feeds it: two rows a
// file ("Uploading NAME..." and "Uploaded."), about one name in a hundred too long for the text
// column, the event loop run after each file so that every file's rows are shown, measured,
// scrolled to and painted before the next (the upload page pumps at most every 50 ms: this is
// the list's worst case). A row must cost the same at the end as at the start: the counters
// give the time of the first 1,000 rows and of the last 1,000 rows, in the thread's processor
// time (what the list costs, whatever else the machine runs) and in wall time, and the mean
// processor time of the first and of the last ten blocks of 1,000.
#include "bench/BenchSupport.h"
#include "recovery/uLogList.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <numeric>
#include <vector>

namespace {

constexpr int kFiles = 40000;
constexpr int kRows = 2 * kFiles;
constexpr int kSample = 1000;

double threadSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void BM_RunLog80000Rows(benchmark::State &state)
{
    bench::OffscreenApplication("bm_run_log");
    // Per block of kSample rows: processor and wall time.
    std::vector<double> cpu, wall;
    for (auto _ : state) {
        // The upload page's list: its size in the wizard, its columns' widths.
        TLogList log;
        log.SetTitles(QStringLiteral("Information"), QStringLiteral("Time"));
        log.setColumnWidth(0, 450);
        log.setColumnWidth(1, 90);
        log.resize(600, 330);
        log.show();
        QCoreApplication::processEvents();
        cpu.clear();
        wall.clear();
        QElapsedTimer t;
        t.start();
        double cpuAt = threadSeconds(), wallAt = 0;
        for (int i = 0; i < kFiles; ++i) {
            QString name = QStringLiteral("folder %1/file_%2.dat").arg(i / 1000).arg(i, 6, 10, QLatin1Char('0'));
            if (i % 97 == 0)
                name = QStringLiteral("a name that is longer than the column of the log is wide, so that it wraps ")
                       + name;
            log.Add(QStringLiteral("Uploading %1...").arg(name), TLogImage::Information);
            log.Add(QStringLiteral("Uploaded."), TLogImage::Information);
            QCoreApplication::processEvents();
            if ((2 * (i + 1)) % kSample == 0) {
                const double c = threadSeconds(), w = double(t.nsecsElapsed()) / 1e9;
                cpu.push_back((c - cpuAt) * 1e3);
                wall.push_back((w - wallAt) * 1e3);
                cpuAt = c;
                wallAt = w;
            }
        }
        benchmark::DoNotOptimize(log.Count());
    }
    // The blocks asked for, and the mean of the first and the last ten blocks, which a busy
    // machine disturbs less.
    const auto mean = [](std::vector<double>::const_iterator From, std::vector<double>::const_iterator To) {
        return std::accumulate(From, To, 0.0) / double(To - From);
    };
    const auto blocks = std::ptrdiff_t(cpu.size());
    state.counters["first_1000_rows_cpu_ms"] = cpu.front();
    state.counters["last_1000_rows_cpu_ms"] = cpu.back();
    state.counters["first_1000_rows_ms"] = wall.front();
    state.counters["last_1000_rows_ms"] = wall.back();
    const double first10 = mean(cpu.begin(), cpu.begin() + std::min<std::ptrdiff_t>(10, blocks));
    const double last10 = mean(cpu.end() - std::min<std::ptrdiff_t>(10, blocks), cpu.end());
    state.counters["first_10_blocks_cpu_ms"] = first10;
    state.counters["last_10_blocks_cpu_ms"] = last10;
    state.counters["last_over_first_cpu"] = last10 / first10;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RunLog80000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
