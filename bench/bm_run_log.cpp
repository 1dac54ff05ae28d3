// The run log of the wizard's last pages fed as an upload of 40,000 files feeds it: two rows a
// file ("Uploading NAME..." and "Uploaded."), about one name in a hundred too long for the text
// column, the event loop run after each file so that every file's rows are shown, measured,
// scrolled to and painted before the next. A row must cost the same at the end as at the
// start: the counters give the time of the first 1,000 rows and of the last 1,000 rows, in
// the thread's processor time (what the list costs, whatever else the machine runs) and in
// wall time.
#include "bench/BenchSupport.h"
#include "recovery/uLogList.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <ctime>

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
    double first = 0, last = 0, firstCpu = 0, lastCpu = 0;
    for (auto _ : state) {
        // The upload page's list: its size in the wizard, its columns' widths.
        TLogList log;
        log.SetTitles(QStringLiteral("Information"), QStringLiteral("Time"));
        log.setColumnWidth(0, 450);
        log.setColumnWidth(1, 90);
        log.resize(600, 330);
        log.show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const double cpuStart = threadSeconds();
        qint64 firstEnd = 0, lastStart = 0;
        double cpuFirstEnd = 0, cpuLastStart = 0;
        for (int i = 0; i < kFiles; ++i) {
            QString name = QStringLiteral("folder %1/file_%2.dat").arg(i / 1000).arg(i, 6, 10, QLatin1Char('0'));
            if (i % 97 == 0)
                name = QStringLiteral("a name that is longer than the column of the log is wide, so that it wraps ")
                       + name;
            if (2 * i == kRows - kSample) {
                lastStart = t.nsecsElapsed();
                cpuLastStart = threadSeconds();
            }
            log.Add(QStringLiteral("Uploading %1...").arg(name), TLogImage::Information);
            log.Add(QStringLiteral("Uploaded."), TLogImage::Information);
            QCoreApplication::processEvents();
            if (2 * (i + 1) == kSample) {
                firstEnd = t.nsecsElapsed();
                cpuFirstEnd = threadSeconds();
            }
        }
        const qint64 end = t.nsecsElapsed();
        const double cpuEnd = threadSeconds();
        first = double(firstEnd) / 1e6;
        last = double(end - lastStart) / 1e6;
        firstCpu = (cpuFirstEnd - cpuStart) * 1e3;
        lastCpu = (cpuEnd - cpuLastStart) * 1e3;
        benchmark::DoNotOptimize(log.Count());
    }
    state.counters["first_1000_rows_ms"] = first;
    state.counters["last_1000_rows_ms"] = last;
    state.counters["first_1000_rows_cpu_ms"] = firstCpu;
    state.counters["last_1000_rows_cpu_ms"] = lastCpu;
    state.counters["last_over_first_cpu"] = firstCpu > 0 ? lastCpu / firstCpu : 0;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RunLog80000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
