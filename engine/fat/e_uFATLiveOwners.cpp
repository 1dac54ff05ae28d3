#include "engine/fat/e_uFATLiveOwners.h"

#include "engine/e_uDriveInfo.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"
#include "engine/fat/e_uFATChainIntoFree.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A chain the table breaks where the other copy may go on: where the first pass left it.
struct TBroken {
    Int64 At;     // the cluster whose entry breaks it, walked already
    Int64 Taken;  // the clusters walked up to it
    Int64 Need;
    std::int64_t Owner;
};

// Adds a chain to the map as runs of consecutive clusters, as its data is read, stopping at
// its end, at a value that names no data cluster, or at a cluster an earlier chain (or this
// one) walked. Need: the clusters a file's size takes (-1: a folder, whose chain has no size).
// Notes where the chain ran into another, and the file when it went on in the other copy,
// ended short, or ended in a cluster the table has free.
// The first pass (TableHeld null) walks the table alone from First: where the table breaks
// the chain and the other copy may go on, it leaves it in Broken and gives true. The second
// goes on from Broken's cluster (First, with Taken clusters walked) through the other copy
// (TFAT::LiveNext), where a value naming a cluster of TableHeld (the table's chains) breaks
// the chain there too.
bool addChain(const TDriveInfo &d, Int64 First, Int64 Need, Int64 Taken, std::int64_t Owner, std::vector<uint64_t> &Walked,
              const std::vector<uint64_t> *TableHeld, TFATLiveOwners &Made, std::vector<std::pair<Int64, std::int64_t>> &Ran,
              TBroken *Broken, Int64 StopAfter = -1)
{
    const std::vector<Cardinal> &t = d.FATInfo.FATTable;
    const Cardinal mask = d.DriveSystem == dsFAT32 ? 0x0FFFFFFF : 0xFFFFFFFF;
    const Int64 last = FATLastDataCluster(d);
    Int64 runFirst = -1, runCount = 0, n = Taken;
    bool noted = false, broken = false;
    const auto addHeld = [](std::vector<std::pair<Int64, Int64>> &Runs, Int64 c) {
        if (!Runs.empty() && Runs.back().first + Runs.back().second == c)
            ++Runs.back().second;
        else
            Runs.push_back({c, 1});
    };
    const auto lead = [&](Int64 w) {
        if (!TableHeld)
            return TOtherLead::On;
        if (TFATLiveOwners::ClusterBit(*TableHeld, w))
            return TOtherLead::LiveChain;
        return FAT.DeletedChainAt(d, Made, w) >= 0 ? TOtherLead::DeletedChain : TOtherLead::On;
    };
    // A live folder whose chain both copies have free from its first cluster holds nothing:
    // only its entry names the cluster, as a live file's whose entry is listed as deleted for
    // it (TFAT::FreeStartOf). Its listing read from there is a claim, no proof: a deleted file
    // may be read over it, and each is named with the other (e_uFATReadFrom.h).
    if (Need < 0 && !TableHeld && Owner != TFATLiveOwners::kRoot && FATIsDataCluster(d, First) && First < Int64(t.size())
        && (t[size_t(First)] & mask) == 0) {
        const std::optional<Cardinal> other = FAT.OtherCopyOf(d) ? FAT.OtherCopyEntry(d, First) : std::optional<Cardinal>(0);
        if (other && (*other & mask) == 0)
            return false;
    }
    Int64 c = First;
    bool ask = TableHeld != nullptr;  // the second pass begins at the break, walked already
    while (true) {
        if (!ask) {
            if (!FATIsDataCluster(d, c) || c >= Int64(t.size()))
                break;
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
            if (TableHeld)  // reached through the other copy
                addHeld(Made.OtherHeld, c);
            else if (v == 0)
                addHeld(Made.FreeHeld, c);
            if (c == StopAfter)
                break;  // a folder's walk found its chain leads on wrong from here
            if (v >= 2 && Int64(v) <= last) {  // the chain goes on in the table (most steps)
                c = v;
                continue;
            }
        }
        ask = false;
        const TChainWant want = Need < 0 ? TChainWant::Folder : n < Need ? TChainWant::More : TChainWant::Enough;
        // A file's chain that reached its size in a cluster both copies have free (a value led
        // into it): TFAT::BrokenChainDoubt names it.
        noted = noted || (n == Need && n > 1 && FATChainEndsInFree(d, c));
        if (!TableHeld) {
            // Where LiveNext would ask the other copy, the chain waits for the second pass.
            if (Broken && want != TChainWant::Enough
                && !(want == TChainWant::Folder && FAT.ChainEndAt(d, c, t[size_t(c)]) == TChainEnd::EndMark)
                && FAT.OtherCopyOf(d)) {
                *Broken = {c, n, Need, Owner};
                broken = true;
            } else {
                noted = noted || want == TChainWant::More;
            }
            break;
        }
        TChainEnd end = TChainEnd::None;
        bool fromOther = false;
        TOtherLead led = TOtherLead::On;
        const Int64 next = FAT.LiveNext(d, c, want, end, fromOther, lead, &led);
        noted = noted || fromOther || led != TOtherLead::On || (next == 0 && want == TChainWant::More);
        if (next == 0)
            break;
        c = next;
    }
    Made.Owners.Add(runFirst, runCount, Owner);
    if (!broken && (noted || (Need > 0 && n < Need && n > 0)))
        Made.Noted.push_back(Owner);
    return broken;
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
        // Every chain in the table first, then the broken ones on in the other copy.
        std::vector<TBroken> broken;
        TBroken b{};
        if (d.DriveSystem == dsFAT32
            && addChain(d, d.FATInfo.RootDirFirstCluster, -1, 0, TFATLiveOwners::kRoot, walked, nullptr, *made, ran, &b))
            broken.push_back(b);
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
            // A folder whose walk found its chain leading into another chain, back into itself,
            // into a free cluster of zeros or into what holds no folder entries holds its chain
            // only up to there: the cluster it leads into is not shown its.
            // One whose first cluster another chain holds (it lists nothing) holds none of it.
            Int64 stopAfter = -1;
            if (i.blnFolder)
                if (const TFAT::TFolderRest *rest = FAT.FolderRestOf(aDriveNumber, i.FirstCluster);
                    rest && rest->Fault != TFAT::TListingFault::None && rest->Fault != TFAT::TListingFault::ZerosStretch) {
                    if (rest->Fault == TFAT::TListingFault::NotItsStart)
                        continue;
                    stopAfter = rest->FaultAt;
                }
            if (addChain(d, i.FirstCluster, need, 0, f.Id, walked, nullptr, *made, ran, &b, stopAfter))
                broken.push_back(b);
        }
        // (The second pass asks where deleted entries begin.)
        std::sort(made->DeletedStarts.begin(), made->DeletedStarts.end());
        if (!broken.empty()) {
            std::vector<uint64_t> table = walked;
            for (const TBroken &k : broken)
                addChain(d, k.At, k.Need, k.Taken, k.Owner, walked, &table, *made, ran, nullptr);
            // Kept only where the other copy added clusters; otherwise the map is the table's.
            if (walked != table)
                made->TableHeld = std::move(table);
        }
    }
    std::sort(made->DeletedStarts.begin(), made->DeletedStarts.end());
    std::sort(made->FreeHeld.begin(), made->FreeHeld.end());
    std::sort(made->OtherHeld.begin(), made->OtherHeld.end());
    made->Owners.Finish();
    // A folder whose walk found its chain leading into a cluster another chain leads into too
    // holds its chain up to there only, but where that cluster holds folder entries it stays
    // the folder's for the files whose chains run into it there: a file's chain that holds it,
    // not as its first cluster, ran into that folder's listing, which the file is written from.
    // (One that holds a file's bytes is that file's: the folder's chain ran into it.)
    for (const TFile &f : Files.List) {
        const TFileInfo &i = f.FileInfo;
        if (i.aDriveNumber != aDriveNumber || i.aDeepAnalyse || i.blnDeleted || !i.blnFolder)
            continue;
        const TFAT::TFolderRest *rest = FAT.FolderRestOf(aDriveNumber, i.FirstCluster);
        if (!rest || rest->Fault != TFAT::TListingFault::Crossed || !rest->FaultToListing || !FATIsDataCluster(d, rest->FaultTo))
            continue;
        const std::int64_t owner = made->Owners.Owner(rest->FaultTo);
        const int n = owner >= 0 && owner != TFATLiveOwners::kRoot ? Files.IndexOfId(owner) : -1;
        if (n < 0 || Files.List[size_t(n)].FileInfo.blnFolder || Files.List[size_t(n)].FileInfo.FirstCluster == rest->FaultTo)
            continue;
        made->Joins.push_back({rest->FaultTo, owner, f.Id});
        made->Noted.push_back(owner);
        made->Noted.push_back(f.Id);
    }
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
