#include "disktools/uHexBlockReader.h"

#include <algorithm>
#include <system_error>

namespace {
// One block scanned, one read ahead, one being read: the reads never wait for the scan unless
// the scan is the slower of the two.
constexpr int kBuffers = 3;
}  // namespace

THexBlockReader::THexBlockReader(THexSearchRead Read, int BytesPerSector, std::int64_t MaxBlock, TPlan Plan,
                                 const std::atomic<bool> &Cancelled)
    : FRead(std::move(Read)), FBytesPerSector(BytesPerSector > 0 ? BytesPerSector : 512), FPlan(std::move(Plan)),
      FCancelled(Cancelled)
{
    MaxBlock = std::max<std::int64_t>(MaxBlock, 1);
    FBlocks.resize(kBuffers);
    for (THexBlock &b : FBlocks) {
        // Left uninitialised: only bytes a read delivered are ever looked at.
        FStore.push_back(std::make_unique_for_overwrite<unsigned char[]>(size_t(MaxBlock)));
        b.Data = FStore.back().get();
        FFree.push_back(&b);
    }
    try {
        FThread = std::thread([this] { Run(); });
    } catch (const std::system_error &) {
        // No thread to be had: Next reads each block itself.
    }
}

THexBlockReader::~THexBlockReader()
{
    {
        const std::lock_guard<std::mutex> g(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    if (FThread.joinable())
        FThread.join();
}

bool THexBlockReader::Stopping() const
{
    return FStop.load(std::memory_order_relaxed) || FCancelled.load(std::memory_order_relaxed);
}

bool THexBlockReader::Fill(std::int64_t K, THexBlock &B)
{
    std::int64_t from = 0, to = 0;
    if (!FPlan(K, from, to) || to <= from)
        return false;
    B.From = from;
    B.To = to;
    B.Segments.clear();
    B.FailedSectors = 0;
    B.FirstError.clear();
    FFailedBefore.swap(FFailedNow);
    FFailedNow.clear();
    std::int64_t at = from;
    while (at < to && !Stopping()) {
        std::int64_t got = 0;
        const TReadEnd end = FRead(at, B.Data + (at - from), to - at, got);
        got = std::clamp<std::int64_t>(got, 0, to - at);
        if (got > 0) {
            if (!B.Segments.empty() && B.Segments.back().second == at)
                B.Segments.back().second = at + got;
            else
                B.Segments.push_back({at, at + got});
        }
        at += got;
        if (!end.failed())
            break;  // all asked, or the data ends here
        const std::int64_t sector = at / FBytesPerSector;
        FFailedNow.insert(sector);
        if (!FFailedBefore.count(sector)) {
            ++B.FailedSectors;
            if (B.FirstError.isEmpty())
                B.FirstError = end.Message;
        }
        at = (sector + 1) * FBytesPerSector;
    }
    return true;
}

void THexBlockReader::Run()
{
    for (std::int64_t k = 0;; ++k) {
        THexBlock *b = nullptr;
        {
            std::unique_lock<std::mutex> g(FLock);
            FChanged.wait(g, [this] { return !FFree.empty() || Stopping(); });
            if (Stopping())
                break;
            b = FFree.front();
            FFree.pop_front();
        }
        const bool more = Fill(k, *b);
        const std::lock_guard<std::mutex> g(FLock);
        if (!more || Stopping()) {
            FFree.push_back(b);
            break;
        }
        FFull.push_back(b);
        FChanged.notify_all();
    }
    const std::lock_guard<std::mutex> g(FLock);
    FEnded = true;
    FChanged.notify_all();
}

const THexBlock *THexBlockReader::Next()
{
    if (!FThread.joinable()) {
        THexBlock &b = FBlocks.front();
        if (Stopping() || !Fill(FNextK++, b))
            return nullptr;
        return Stopping() ? nullptr : &b;
    }
    std::unique_lock<std::mutex> g(FLock);
    if (FInHand) {
        FFree.push_back(FInHand);
        FInHand = nullptr;
        FChanged.notify_all();
    }
    // Cancel is a flag the reading thread sees between reads: waking up to look at it now and
    // then keeps a cancelled search from waiting on a block nobody wants.
    while (FFull.empty() && !FEnded && !FCancelled.load(std::memory_order_relaxed))
        FChanged.wait_for(g, std::chrono::milliseconds(50));
    if (FFull.empty() || FCancelled.load(std::memory_order_relaxed))
        return nullptr;
    FInHand = FFull.front();
    FFull.pop_front();
    return FInHand;
}
