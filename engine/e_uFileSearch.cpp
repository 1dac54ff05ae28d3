/*
 * Walks found-file entries breadth first through a queue of (drive, first cluster) folder keys.
 * Queue records each key in a seen set and enqueues only folders that have children.
 * SearchQueueHead tests one folder's entries and queues the sub-folders among them. Run repeats
 * that until the queue empties or KeepGoing says stop. The seen set is not cleared anywhere here,
 * so one object serves one search.
 */
#include "engine/e_uFileSearch.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"

namespace {

// The first clusters whose entries the walk follows below its starting folder: real ones
// and the codes of the engine's folders that hold entries.
bool IsWalkedFolderCode(Int64 FirstCluster)
{
    // Non-negative values are real clusters. Every code at or below pcCarvedTypeBase names a
    // carved file-type folder, e.g. -103 for signature row 3.
    return FirstCluster >= 0 || FirstCluster == pcNTFSSystemData || FirstCluster == pcLostAndFound
           || FirstCluster == pcDeepScanRoot || FirstCluster <= pcCarvedTypeBase;
}

}  // namespace

size_t TFileSearch::TFolderKeyHash::operator()(const TFolderKey &k) const
{
    // Mixes the cluster and the drive by a multiply-and-add; equal keys hash equally, which is all
    // the set needs.
    return std::hash<Int64>()(k.FirstCluster) * 31u + std::hash<int>()(k.aDriveNumber);
}

void TFileSearch::Queue(int aDriveNumber, Int64 FirstCluster)
{
    const TFolderKey key{aDriveNumber, FirstCluster};
    // The key enters the seen set even when the folder then proves to have no children, so it is
    // not looked up again in this search.
    if (!FQueued.insert(key).second)
        return;
    // A folder without entries is never kept.
    if (const std::vector<Int64> *children = Drives.FindParentClusters(aDriveNumber, FirstCluster);
        children && !children->empty())
        FQueue.push_back(key);
}

void TFileSearch::QueueScope(int FileNumber)
{
    // A valid entry that is not a placeholder (first cluster pcNoParent) scopes the search to
    // itself. A non-folder there queues nothing, so the search finds nothing.
    if (!Files.IsWrongNumber(FileNumber) && !Files.IsUnselected(FileNumber)) {
        const TFileInfo &e = Files.List[size_t(FileNumber)].FileInfo;
        if (e.blnFolder)
            Queue(e.aDriveNumber, e.FirstCluster);
        return;
    }
    // Otherwise each drive-root entry queues its drive's root, and a second root of the same drive
    // is absorbed by the seen set.
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (Files.IsRootDir(Int64(i)))
            QueueDriveRoot(Files.List[i].FileInfo.aDriveNumber);
}

void TFileSearch::QueueDriveRoot(int aDriveNumber)
{
    Queue(aDriveNumber, pcDriveRoot);
}

void TFileSearch::QueueFolderChildren(int FileNumber)
{
    if (Files.IsWrongNumber(FileNumber))
        return;
    const TFileInfo &e = Files.List[size_t(FileNumber)].FileInfo;
    if (e.blnFolder && IsWalkedFolderCode(e.FirstCluster))
        Queue(e.aDriveNumber, e.FirstCluster);
}

void TFileSearch::DequeueSearchLevel()
{
    if (!FQueue.empty())
        FQueue.pop_front();
}

bool TFileSearch::SearchQueueHead()
{
    if (FQueue.empty())
        return true;
    const TFolderKey head = FQueue.front();
    // A copy: the events let through between entries may add to the index.
    std::vector<Int64> entries;
    if (const std::vector<Int64> *children = Drives.FindParentClusters(head.aDriveNumber, head.FirstCluster))
        entries = *children;
    for (const Int64 n : entries) {
        if (Files.IsWrongNumber(n))
            continue;
        ++FTested;
        // An unset Accept passes every entry. An unset OnFound is skipped, but the entry still
        // counts as tested.
        if ((!Accept || Accept(int(n))) && OnFound)
            OnFound(int(n));
        if (KeepGoing && !KeepGoing())
            return false;
        // Sub-folders are queued after their own test, so a folder is reported before anything
        // below it.
        QueueFolderChildren(int(n));
    }
    // The head is popped only after all its entries are done; an early stop returns above and
    // leaves it at the front.
    DequeueSearchLevel();
    return true;
}

bool TFileSearch::Run()
{
    while (!FQueue.empty())
        if (!SearchQueueHead())
            return false;
    return true;
}
