#include "engine/fat/e_uFATLiveOwners.h"

#include "engine/e_uDriveInfo.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/fat/e_uFATCopies.h"

#include <algorithm>
#include <vector>

namespace {

// Adds the chain from First to Map as runs of consecutive clusters, stopping at its end, at a
// value that names no data cluster, or at a cluster an earlier chain (or this one) walked.
// Other: the chain as the table's other copy has it where they differ (TFAT::LiveChainOf).
void addChain(const TDriveInfo &d, Int64 First, std::int64_t Owner, std::vector<uint64_t> &Walked, TClusterOwners &Map,
              const TFATCopyDiffs *Other = nullptr)
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Cardinal bad = FATBadClusterMark(d.DriveSystem);
    Int64 runFirst = -1, runCount = 0;
    for (Int64 c = First; FATIsDataCluster(d, c) && c < Int64(t.size());) {
        uint64_t &word = Walked[size_t(c >> 6)];
        const uint64_t bit = uint64_t(1) << (c & 63);
        if (word & bit)
            break;
        word |= bit;
        if (runFirst >= 0 && runFirst + runCount == c) {
            ++runCount;
        } else {
            Map.Add(runFirst, runCount, Owner);
            runFirst = c;
            runCount = 1;
        }
        const Cardinal next = Other ? Other->Other(c).value_or(t[size_t(c)]) : t[size_t(c)];
        if (next == 0 || next >= bad)
            break;
        c = next;
    }
    Map.Add(runFirst, runCount, Owner);
}

}  // namespace

TFATLiveOwners &FATLiveOwnersOf(const TDriveInfo &d, int aDriveNumber)
{
    std::shared_ptr<TFATLiveOwners> &kept = d.FATInfo.LiveOwners;
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    if (kept && kept->Table == t.data() && kept->TableSize == Int64(t.size()) && kept->Generation == FAT.TableGeneration()
        && kept->Complete)
        return *kept;
    auto made = std::make_shared<TFATLiveOwners>();
    made->Table = t.data();
    made->TableSize = Int64(t.size());
    made->Generation = FAT.TableGeneration();
    // The analysis reads the table first and adds the entries after: a map made while it
    // runs is made again once it is over. (Later entries are carved ones, which hold nothing.)
    made->Complete = FAT.WalkingDrive() != aDriveNumber;
    if (!t.empty()) {
        std::vector<uint64_t> walked(size_t((t.size() + 63) >> 6), 0);
        const TFATCopyDiffs *diffs = FATCopyDiffsOf(d);
        made->Owners.SetClusters(Int64(t.size()));
        if (d.DriveSystem == dsFAT32)
            addChain(d, d.FATInfo.RootDirFirstCluster, TFATLiveOwners::kRoot, walked, made->Owners);
        for (const TFile &f : Files.List) {
            const TFileInfo &i = f.FileInfo;
            if (i.aDriveNumber != aDriveNumber || i.aDeepAnalyse)
                continue;
            if (i.blnDeleted) {
                if (FATIsDataCluster(d, i.FirstCluster))
                    made->DeletedStarts.push_back({i.FirstCluster & 0xFFFF, f.Id});
                continue;
            }
            // A file's clusters are those of the chain its data is read from.
            const bool other = diffs && !i.blnFolder && FAT.LiveChainOf(d, i.FirstCluster, i.aSize).Other;
            addChain(d, i.FirstCluster, f.Id, walked, made->Owners, other ? diffs : nullptr);
        }
    }
    std::sort(made->DeletedStarts.begin(), made->DeletedStarts.end());
    made->Owners.Finish();
    kept = std::move(made);
    return *kept;
}

QString FATOwnerPath(int aDriveNumber, std::int64_t Owner)
{
    if (Owner == TFATLiveOwners::kRoot)
        return QStringLiteral("the root folder");
    const int n = Files.IndexOfId(Owner);
    if (n < 0)
        return {};
    return FoundPathsOf(aDriveNumber).PathOf(n);
}
