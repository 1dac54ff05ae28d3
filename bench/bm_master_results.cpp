// The full wizard's results page over 1,000,000 found files on one drive: collecting them
// through the filter (all files, and JPEG or text files of the "not big" class), marking the
// files inside deleted folders, and sorting by name and by size. Every step must grow with
// the number of files (or n log n for the sorts): a quadratic step would take hours here.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "recovery/uMasterResults.h"

#include <benchmark/benchmark.h>

#include <numeric>

namespace {

constexpr int kFiles = 1000000;
constexpr int kFolders = 10000;

// One drive: kFolders folders, a folder in five deleted and a chain of live folders below
// some of them; kFiles files spread over the folders, one in ten deleted itself.
void makeDrive()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    Files.List.clear();
    Files.OnAdded = nullptr;
    Drives.List.clear();
    Drives.List.resize(1);
    Drives.List[0].DriveType = dkFixedVolume;
    Files.List.reserve(kFiles + kFolders);
    for (int i = 0; i < kFolders; ++i) {
        TFileInfo f;
        TFiles::ClearInfo(f, 0);
        f.blnFolder = true;
        f.blnDeleted = i % 5 == 0;
        f.FirstCluster = 1000 + i;
        f.strName = QStringLiteral("folder %1").arg(i);
        // Every tenth folder lies in the folder before it, so deleted state passes down.
        Files.Add(f, i % 10 == 1 ? 1000 + i - 1 : pcDriveRoot, false);
    }
    static const char *const exts[] = {".jpg", ".doc", ".txt", ".pdf", ".mp3", ".zip", ".xls", ".png"};
    for (int i = 0; i < kFiles; ++i) {
        TFileInfo f;
        TFiles::ClearInfo(f, 0);
        f.blnFolder = false;
        f.blnDeleted = i % 10 == 3;
        f.FirstCluster = 100000 + i;
        f.strName = QStringLiteral("file %1%2").arg((Int64(i) * 7919) % kFiles).arg(QLatin1String(exts[i % 8]));
        f.aSize = (Int64(i) * 104729) % 3000000;
        f.TimeStamp.dtModified = 40000 + (i * 31) % 7000;
        Files.Add(f, 1000 + (i * 13) % kFolders, false);
    }
}

TMasterResults results(bool Narrow)
{
    TMasterResults r;
    r.DriveNumber = 0;
    TMasterFile t;
    TMasterFileOptions o;
    if (Narrow) {
        t.FileChoice = fcTypes;
        t.FileTypes = {QStringLiteral("JPG"), QStringLiteral("TXT")};
        o.FilterBySize = true;
        o.SizeType = stNotBig;
    }
    r.Filter = TMasterFilter(t, o);
    return r;
}

void BM_Collect(benchmark::State &state)
{
    makeDrive();
    size_t rows = 0;
    for (auto _ : state) {
        TMasterResults r = results(state.range(0) != 0);
        r.CollectResults();
        rows = r.ShownFiles.size();
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_Collect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarkFilesInDeletedFolders(benchmark::State &state)
{
    makeDrive();
    TMasterResults base = results(false);
    base.CollectResults();
    for (auto _ : state) {
        state.PauseTiming();
        TMasterResults r = base;
        state.ResumeTiming();
        r.MarkFilesInDeletedFolders();
        benchmark::DoNotOptimize(r.ShownFiles.data());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_MarkFilesInDeletedFolders)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sort(benchmark::State &state)
{
    makeDrive();
    TMasterResults r = results(false);
    r.CollectResults();
    std::vector<int> order(r.ShownFiles.size());
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0);
        SortResultRows(r, order, int(state.range(0)), true);
    }
    state.SetItemsProcessed(state.iterations() * Int64(order.size()));
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
