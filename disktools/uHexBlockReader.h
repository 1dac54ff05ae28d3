#pragma once
// The hex search's reads, a block ahead of its scan: a thread of its own reads the blocks the
// search will look at, in their order, into a few buffers, while the search scans the block
// it has. Copying the bytes from the disk (or the page cache) and looking through them then
// take the time of the slower of the two rather than of both.
//
// Each block holds only the bytes its reads delivered: the stretches that arrived are listed,
// and a sector whose read failed is skipped (the read goes on at the next sector) and counted
// once, even where two neighbouring blocks both cover it. Nothing of an earlier block and no
// zeros stand in for bytes that did not arrive.
#include "disktools/uHexSearch.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

struct THexBlock {
    std::int64_t From = 0, To = 0;  // the source's bytes [From, To) that were asked for
    unsigned char *Data = nullptr;   // Data[0] stands for byte From
    std::vector<std::pair<std::int64_t, std::int64_t>> Segments;  // [from, to) that arrived
    std::int64_t FailedSectors = 0;  // sectors first found unreadable in this block
    QString FirstError;              // the reader's message for the first of them
};

class THexBlockReader {
public:
    // The K-th block to read (K from 0): false when there is none.
    using TPlan = std::function<bool(std::int64_t K, std::int64_t &From, std::int64_t &To)>;

    // MaxBlock: the most bytes a block of the plan spans. Reading stops when Cancelled is set.
    THexBlockReader(THexSearchRead Read, int BytesPerSector, std::int64_t MaxBlock, TPlan Plan,
                    const std::atomic<bool> &Cancelled);
    // Stops reading; waits for a read under way to return.
    ~THexBlockReader();
    THexBlockReader(const THexBlockReader &) = delete;
    THexBlockReader &operator=(const THexBlockReader &) = delete;

    // The next block in the plan's order, valid until the next call; nullptr once the plan
    // has ended or the search was cancelled.
    const THexBlock *Next();

private:
    // Reads block K of the plan into B; false when the plan has no block K.
    bool Fill(std::int64_t K, THexBlock &B);
    void Run();
    bool Stopping() const;

    THexSearchRead FRead;
    int FBytesPerSector;
    TPlan FPlan;
    const std::atomic<bool> &FCancelled;
    std::vector<std::unique_ptr<unsigned char[]>> FStore;
    std::vector<THexBlock> FBlocks;
    // Sectors of the block read last that failed: the next block, which overlaps it by less
    // than a block, does not count them again.
    std::set<std::int64_t> FFailedBefore, FFailedNow;

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<THexBlock *> FFree, FFull;  // buffers to read into; blocks read, in order
    THexBlock *FInHand = nullptr;          // the block Next gave out last
    bool FEnded = false;                   // the reading thread has read its last block
    std::atomic<bool> FStop{false};
    std::int64_t FNextK = 0;               // read in Next when there is no thread
    std::thread FThread;
};
