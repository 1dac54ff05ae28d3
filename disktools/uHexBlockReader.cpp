#include "disktools/uHexBlockReader.h"

#include <algorithm>
#include <system_error>

namespace {
// A reading thread for each read handed in: the reads of one source take their turns inside
// the engine's reader (one open file or device each), so a thread more than there are
// sources would only wait. Each has a block in hand, and two more wait: one scanned, one
// ready.
constexpr int kWaiting = 2;
}  // namespace

THexBlockReader::THexBlockReader(std::vector<THexSearchRead> Reads, int BytesPerSector, std::int64_t MaxBlock,
                                 TPlan Plan, const std::atomic<bool> &Cancelled)
    : FReads(std::move(Reads)), FBytesPerSector(BytesPerSector > 0 ? BytesPerSector : 512), FPlan(std::move(Plan)),
      FCancelled(Cancelled)
{
    MaxBlock = std::max<std::int64_t>(MaxBlock, 1);
    std::erase_if(FReads, [](const THexSearchRead &r) { return !r; });
    FBlocks.resize(FReads.size() + kWaiting);
    for (THexBlock &b : FBlocks) {
        // Left uninitialised: only bytes a read delivered are ever looked at.
        FStore.push_back(std::make_unique_for_overwrite<unsigned char[]>(size_t(MaxBlock)));
        b.Data = FStore.back().get();
        FFree.push_back(&b);
    }
    const std::lock_guard<std::mutex> g(FLock);
    for (const THexSearchRead &read : FReads) {
        try {
            FThreads.emplace_back([this, &read] { Run(read); });
            ++FRunning;
        } catch (const std::system_error &) {
            // No thread to be had: the ones there are read; with none, Next reads itself.
            break;
        }
    }
}

THexBlockReader::~THexBlockReader()
{
    {
        const std::lock_guard<std::mutex> g(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    for (std::thread &t : FThreads)
        t.join();
}

bool THexBlockReader::Stopping() const
{
    return FStop.load(std::memory_order_relaxed) || FCancelled.load(std::memory_order_relaxed);
}

bool THexBlockReader::Fill(const THexSearchRead &Read, std::int64_t K, THexBlock &B)
{
    std::int64_t from = 0, to = 0;
    if (!FPlan(K, from, to) || to <= from)
        return false;
    B.K = K;
    B.From = from;
    B.To = to;
    B.Segments.clear();
    B.Failed.clear();
    std::int64_t at = from;
    while (at < to && !Stopping()) {
        std::int64_t got = 0;
        const TReadEnd end = Read(at, B.Data + (at - from), to - at, got);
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
        B.Failed.push_back({sector, end.Message});
        at = (sector + 1) * FBytesPerSector;
    }
    return true;
}

void THexBlockReader::CountFailures(THexBlock &B)
{
    std::set<std::int64_t> now;
    B.FailedSectors = 0;
    B.FirstError.clear();
    for (const auto &[sector, message] : B.Failed) {
        now.insert(sector);
        if (FFailedBefore.count(sector))
            continue;
        ++B.FailedSectors;
        if (B.FirstError.isEmpty())
            B.FirstError = message;
    }
    FFailedBefore.swap(now);
}

void THexBlockReader::Run(const THexSearchRead &Read)
{
    for (;;) {
        THexBlock *b = nullptr;
        std::int64_t k = 0;
        {
            std::unique_lock<std::mutex> g(FLock);
            FChanged.wait(g, [this] { return !FFree.empty() || Stopping(); });
            if (Stopping() || (FEnd >= 0 && FTake >= FEnd))
                break;
            b = FFree.front();
            FFree.pop_front();
            k = FTake++;
        }
        const bool more = Fill(Read, k, *b);
        const std::lock_guard<std::mutex> g(FLock);
        if (!more || Stopping()) {
            FFree.push_back(b);
            if (!more && (FEnd < 0 || k < FEnd))
                FEnd = k;
            FChanged.notify_all();
            break;
        }
        FFull.push_back(b);
        FChanged.notify_all();
    }
    const std::lock_guard<std::mutex> g(FLock);
    --FRunning;
    FChanged.notify_all();
}

const THexBlock *THexBlockReader::Next()
{
    if (FThreads.empty()) {
        THexBlock &b = FBlocks.front();
        if (FReads.empty() || Stopping() || !Fill(FReads.front(), FWant++, b) || Stopping())
            return nullptr;
        CountFailures(b);
        return &b;
    }
    std::unique_lock<std::mutex> g(FLock);
    if (FInHand) {
        FFree.push_back(FInHand);
        FInHand = nullptr;
        FChanged.notify_all();
    }
    for (;;) {
        if (FCancelled.load(std::memory_order_relaxed))
            return nullptr;
        const auto it = std::find_if(FFull.begin(), FFull.end(), [this](const THexBlock *b) { return b->K == FWant; });
        if (it != FFull.end()) {
            FInHand = *it;
            FFull.erase(it);
            break;
        }
        if ((FEnd >= 0 && FWant >= FEnd) || FRunning == 0)
            return nullptr;
        // Cancel is a flag the reading threads see between reads: waking up to look at it
        // now and then keeps a cancelled search from waiting on a block nobody wants.
        FChanged.wait_for(g, std::chrono::milliseconds(50));
    }
    ++FWant;
    g.unlock();
    CountFailures(*FInHand);
    return FInHand;
}
