// The per-drive parent index while a walk adds entries: folders arriving in the order of
// their numbers (a FAT walk, a fresh MFT) and in scattered order (an old MFT, where a
// folder's record may lie anywhere), one child each.
#include "engine/e_uDrives.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

void addParents(benchmark::State &state, bool scattered)
{
    const Int64 count = state.range(0);
    std::vector<Int64> parents(static_cast<std::size_t>(count));
    std::iota(parents.begin(), parents.end(), Int64(16));
    if (scattered)
        std::shuffle(parents.begin(), parents.end(), std::mt19937_64(7));
    if (Drives.List.empty())
        Drives.List.emplace_back();
    for (auto _ : state) {
        Drives.ClearParentClusters(0);
        for (Int64 i = 0; i < count; ++i)
            Drives.AddParentCluster(0, parents[std::size_t(i)], i);
        benchmark::DoNotOptimize(Drives.List[0].ParentClusters.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ParentIndexInOrder(benchmark::State &state) { addParents(state, false); }
void BM_ParentIndexScattered(benchmark::State &state) { addParents(state, true); }

}  // namespace

BENCHMARK(BM_ParentIndexInOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParentIndexScattered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
