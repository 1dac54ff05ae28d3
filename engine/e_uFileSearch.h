#pragma once
// A search through the found files, breadth first below one folder or below every drive's
// root: all entries of a folder are tested before any entry of its sub-folders, and the
// sub-folders are visited in the order their parents were tested. A folder's entries come
// from its drive's parent index (TDrives::FindParentClusters of the drive and the folder's
// first cluster).
//
// Folders from a damaged disk can form a loop (a folder listed under itself or under one of
// its sub-folders), and two entries can share a first cluster: each (drive, first cluster)
// is walked once per search, so every search ends. Below the starting folder only folders
// with a real first cluster and the engine's own folders that hold entries (NTFS system
// data, lost and found, the deep scan and its file types) are walked; the other codes name
// no folder of the disk (a drive's root, a placeholder, an unknown first cluster, the
// library links).
//
// The queue holds (drive, first cluster) pairs and gives up its head in constant time; a
// folder's entries are copied when its turn comes, so events let through between entries
// may add entries meanwhile. The caller stops the search when the found-file list is
// renumbered: its numbers would then mean other entries.
#include "engine/e_uTypes.h"

#include <deque>
#include <functional>
#include <unordered_set>
#include <vector>

class TFileSearch {
public:
    // The test of one entry (a valid file number, folders included). Unset: every entry.
    std::function<bool(int FileNumber)> Accept;
    // Called for each accepted entry, in the order of the walk.
    std::function<void(int FileNumber)> OnFound;
    // Called after every entry tested; false ends the search at once. Unset: always go on.
    std::function<bool()> KeepGoing;

    // The starting folder: the entries below the folder FileNumber, or below every drive's
    // root in file-number order when FileNumber is no entry or a placeholder (first cluster
    // -1) of the tree.
    void QueueScope(int FileNumber);
    // The entries below the root of one drive.
    void QueueDriveRoot(int aDriveNumber);
    // Queues the entries of the folder FileNumber when it is a folder whose (drive, first
    // cluster) was not queued yet in this search and that holds entries.
    void QueueFolderChildren(int FileNumber);
    // Tests the entries of the first folder in the queue, queueing the folders among them,
    // and removes it from the queue. False when KeepGoing ended the search.
    bool SearchQueueHead();
    // Runs until the queue is empty (true) or KeepGoing ended the search (false).
    bool Run();

    Int64 TestedCount() const { return FTested; }

private:
    struct TFolderKey {
        int aDriveNumber;
        Int64 FirstCluster;
        bool operator==(const TFolderKey &o) const = default;
    };
    struct TFolderKeyHash {
        size_t operator()(const TFolderKey &k) const;
    };
    void Queue(int aDriveNumber, Int64 FirstCluster);
    void DequeueSearchLevel();

    std::deque<TFolderKey> FQueue;
    std::unordered_set<TFolderKey, TFolderKeyHash> FQueued;
    Int64 FTested = 0;
};
