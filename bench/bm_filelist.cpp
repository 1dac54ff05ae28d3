// The centre file list over a folder of 200,000 found files: filling it (filter, images,
// the first sort by name) and sorting it again by each column, and deep-scan results
// arriving one by one in batches.
#include "bench/BenchSupport.h"
#include "engine/e_uFiles.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

constexpr int kFiles = 200000;

QApplication &app()
{
    return bench::OffscreenApplication("bm_filelist");
}

// One drive whose root holds kFiles files of mixed types and sizes, a tenth of them deleted.
int makeFolder()
{
    const int rootNumber = bench::OneAnalysedDrive();
    static const char *const exts[] = {".jpg", ".doc", ".txt", ".pdf", ".mp3", ".zip", ".xls", ".png"};
    Files.List.reserve(kFiles + 1);
    for (int i = 0; i < kFiles; ++i) {
        TFileInfo f;
        TFiles::ClearInfo(f, 0);
        f.blnFolder = i % 50 == 0;
        f.blnDeleted = i % 10 == 3;
        f.FirstCluster = 100 + i;
        // Names in no particular order, so the sort has work to do.
        f.strName = QStringLiteral("file %1%2").arg((i * 7919) % kFiles).arg(QLatin1String(exts[i % 8]));
        f.aSize = (Int64(i) * 104729) % 50000000;
        f.intPrognosis = prGood;
        f.TimeStamp.dtModified = 40000 + (i * 31) % 7000;
        f.TimeStamp.dtCreated = 40000 + (i * 17) % 7000;
        Files.Add(f, pcDriveRoot, false);
    }
    return rootNumber;
}

void BM_FillFolder(benchmark::State &state)
{
    app();
    const int root = makeFolder();
    TfrFileList list;
    list.ChangeViewCategory(vcFiles);
    for (auto _ : state) {
        list.Clear();
        list.AddFilesToList(root, -1, false, true, true);
        benchmark::DoNotOptimize(list.Model()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FillFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortByColumn(benchmark::State &state)
{
    app();
    const int root = makeFolder();
    TfrFileList list;
    list.ChangeViewCategory(vcFiles);
    list.AddFilesToList(root, -1, false, true, true);
    const int column = int(state.range(0));
    for (auto _ : state) {
        list.FilesSortIndex = column;
        list.FilesSortRevers = -list.FilesSortRevers;
        list.AlphaSort(true, -1);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// A deep scan handing over every carved file one by one while it pumps events between
// steps, as the engine does; the list puts them in per batch. By name ascending the new rows
// simply go last; by size every batch is sorted, so batches grow with the list.
void BM_DeepScanArrivals(benchmark::State &state)
{
    app();
    makeFolder();
    for (TFile &f : Files.List) {
        f.FileInfo.aDeepAnalyse = true;
        f.FileInfo.blnFolder = false;
    }
    TfrFileList list;
    list.ChangeViewCategory(vcFiles);
    list.FilesSortIndex = int(state.range(0));
    int batches = 0;
    QObject::connect(list.Model(), &QAbstractItemModel::rowsInserted, [&] { ++batches; });
    for (auto _ : state) {
        list.Clear();
        for (int i = 1; i <= kFiles; ++i) {
            list.AddFileToList(i, true, true, true, -1);
            if (i % 500 == 0)
                QCoreApplication::processEvents();  // the scan's pump between sector blocks
        }
        list.FlushPendingFiles();
        benchmark::DoNotOptimize(list.Model()->rowCount());
    }
    state.counters["batches"] = double(batches) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_DeepScanArrivals)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
