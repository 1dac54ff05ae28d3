#pragma once
// The hex search's reads, ahead of its scan: a thread of their own reads the next blocks the
// search will look at into a few buffers while the search scans the block it has, and hands
// them over in their order. Copying the bytes from the disk (or the page cache) and looking
// through them then take the time of the slower of the two rather than of both.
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
    std::int64_t K = -1;             // its place in the plan
    std::int64_t From = 0, To = 0;  // the source's bytes [From, To) that were asked for
    unsigned char *Data = nullptr;   // Data[0] stands for byte From
    std::vector<std::pair<std::int64_t, std::int64_t>> Segments;  // [from, to) that arrived
    // The sectors whose reads failed, each with the reader's message.
    std::vector<std::pair<std::int64_t, QString>> Failed;
    std::int64_t FailedSectors = 0;  // of them, those the block before did not report
    QString FirstError;              // the message of the first of those
};

class THexBlockReader {
public:
    // The K-th block to read (K from 0): false when there is none.
    using TPlan = std::function<bool(std::int64_t K, std::int64_t &From, std::int64_t &To)>;

    // Reads: one reading thread for each (each its own open source; at least one). MaxBlock: the
    // most bytes a block of the plan spans. Reading stops when Cancelled is set.
    THexBlockReader(std::vector<THexSearchRead> Reads, int BytesPerSector, std::int64_t MaxBlock, TPlan Plan,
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
    bool Fill(const THexSearchRead &Read, std::int64_t K, THexBlock &B);
    void Run(const THexSearchRead &Read);
    bool Stopping() const;
    // Failures that the block before did not report already.
    void CountFailures(THexBlock &B);

    std::vector<THexSearchRead> FReads;
    int FBytesPerSector;
    TPlan FPlan;
    const std::atomic<bool> &FCancelled;
    std::vector<std::unique_ptr<unsigned char[]>> FStore;
    std::vector<THexBlock> FBlocks;
    // Sectors that failed in the block handed over last: the next block, which overlaps it
    // by less than a block, does not count them again.
    std::set<std::int64_t> FFailedBefore;

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<THexBlock *> FFree;    // buffers to read into
    std::vector<THexBlock *> FFull;   // blocks read, in any order
    THexBlock *FInHand = nullptr;     // the block Next gave out last
    std::int64_t FTake = 0;           // the next block of the plan no thread has taken
    std::int64_t FWant = 0;           // the block Next hands over next
    std::int64_t FEnd = -1;           // the first block the plan does not have, once known
    int FRunning = 0;                 // reading threads not yet ended
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};
