#include "engine/fat/e_uFATLiveOwners.h"

#include "engine/e_uDriveInfo.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"

#include <algorithm>
#include <vector>

namespace {

// Adds the chain from First to the map as runs of consecutive clusters, as its data is read
// (TFAT::LiveNext: where the table breaks it, the other copy goes on), stopping at its end, at
// a value that names no data cluster, or at a cluster an earlier chain (or this one) walked.
// Need: the clusters a file's size takes (-1: a folder, whose chain has no size). Notes where
// the chain ran into another, and the file when it went on in the other copy or ended short.
void addChain(const TDriveInfo &d, Int64 First, Int64 Need, std::int64_t Owner, std::vector<uint64_t> &Walked,
              TFATLiveOwners &Made, std::vector<std::pair<Int64, std::int64_t>> &Ran)
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    const Int64 last = FATLastDataCluster(d);
    Int64 runFirst = -1, runCount = 0, n = 0;
    bool noted = false;
    const auto addFreeHeld = [&](Int64 c) {
        if (!Made.FreeHeld.empty() && Made.FreeHeld.back().first + Made.FreeHeld.back().second == c)
            ++Made.FreeHeld.back().second;
        else
            Made.FreeHeld.push_back({c, 1});
    };
    for (Int64 c = First; FATIsDataCluster(d, c) && c < Int64(t.size());) {
        uint64_t &word = Walked[size_t(c >> 6)];
        const uint64_t bit = uint64_t(1) << (c & 63);
        if (word & bit) {
            Ran.push_back({c, Owner});
            break;
        }
        word |= bit;
        if (runFirst >= 0 && runFirst + runCount == c) {
            ++runCount;
        } else {
            Made.Owners.Add(runFirst, runCount, Owner);
            runFirst = c;
            runCount = 1;
        }
        ++n;
        const Cardinal v = t[size_t(c)] & mask;
        if (v == 0)
            addFreeHeld(c);
        if (v >= 2 && Int64(v) <= last) {  // the chain goes on in the table (most steps)
            c = v;
            continue;
        }
        const TChainWant want = Need < 0 ? TChainWant::Folder : n < Need ? TChainWant::More : TChainWant::Enough;
        TChainEnd end = TChainEnd::None;
        bool fromOther = false;
        const Int64 next = FAT.LiveNext(d, c, want, end, fromOther);
        noted = noted || fromOther || (next == 0 && want == TChainWant::More);
        if (next == 0)
            break;
        c = next;
    }
    Made.Owners.Add(runFirst, runCount, Owner);
    if (noted || (Need > 0 && n < Need && n > 0))
        Made.Noted.push_back(Owner);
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
    // (cluster, the entry whose chain ran into it there)
    std::vector<std::pair<Int64, std::int64_t>> ran;
    if (!t.empty()) {
        std::vector<uint64_t> walked(size_t((t.size() + 63) >> 6), 0);
        const Int64 cb = FATClusterBytes(d);
        made->Owners.SetClusters(Int64(t.size()));
        if (d.DriveSystem == dsFAT32)
            addChain(d, d.FATInfo.RootDirFirstCluster, -1, TFATLiveOwners::kRoot, walked, *made, ran);
        for (const TFile &f : Files.List) {
            const TFileInfo &i = f.FileInfo;
            if (i.aDriveNumber != aDriveNumber || i.aDeepAnalyse)
                continue;
            if (i.blnDeleted) {
                if (FATIsDataCluster(d, i.FirstCluster))
                    made->DeletedStarts.push_back({i.FirstCluster & 0xFFFF, f.Id});
                continue;
            }
            const Int64 need = i.blnFolder ? -1 : cb > 0 ? (std::max<Int64>(0, i.aSize) + cb - 1) / cb : 0;
            addChain(d, i.FirstCluster, need, f.Id, walked, *made, ran);
        }
    }
    std::sort(made->DeletedStarts.begin(), made->DeletedStarts.end());
    std::sort(made->FreeHeld.begin(), made->FreeHeld.end());
    made->Owners.Finish();
    // A chain that ran into its own clusters loops; one that ran into another's joins it, and
    // both files are named.
    for (const auto &[cluster, joiner] : ran) {
        const std::int64_t owner = made->Owners.Owner(cluster);
        if (owner < 0 || owner == joiner)
            continue;
        made->Joins.push_back({cluster, joiner, owner});
        made->Noted.push_back(joiner);
        made->Noted.push_back(owner);
    }
    std::sort(made->Noted.begin(), made->Noted.end());
    made->Noted.erase(std::unique(made->Noted.begin(), made->Noted.end()), made->Noted.end());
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
