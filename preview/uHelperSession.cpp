/*
 * Runs decoding-helper requests for one session and hands each answer to whoever waits for it.
 * THelperSession opens its session in the constructor and closes it in the destructor. Start sends
 * a request whose answer goes to a TPendingDecode through Arrive. That object keeps the answer
 * under its lock and wakes waiters. It also passes the answer to a HandOn callback, at once or
 * when it arrives.
 */
#include "preview/uHelperSession.h"

#include <chrono>

bool TPendingDecode::WaitFor(int TimeoutMs, const plendor::CancelToken &Token)
{
    using Clock = std::chrono::steady_clock;
    // A negative timeout waits with no end, until the answer or a cancel.
    const auto end = TimeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(TimeoutMs);
    std::unique_lock lock(FLock);
    // The token has no way to wake us: it is looked at every 20 ms.
    while (!FDone && !Token.Cancelled() && Clock::now() < end)
        FArrived.wait_for(lock, std::chrono::milliseconds(20));
    // False after a cancel or timeout with no answer yet.
    return FDone;
}

bool TPendingDecode::Done() const
{
    std::lock_guard lock(FLock);
    return FDone;
}

TDecodeResult TPendingDecode::Result() const
{
    std::lock_guard lock(FLock);
    return FResult;
}

void TPendingDecode::HandOn(std::function<void(TDecodeResult)> Deliver)
{
    std::unique_lock lock(FLock);
    if (!FDone) {
        FDeliver = std::move(Deliver);
        return;
    }
    // The answer is copied so that Deliver runs after the lock is released.
    TDecodeResult r = FResult;
    lock.unlock();
    Deliver(std::move(r));
}

void TPendingDecode::Arrive(TDecodeResult Result)
{
    std::function<void(TDecodeResult)> deliver;
    {
        std::lock_guard lock(FLock);
        FResult = Result;
        FDone = true;
        // Taken out under the lock and called outside it, so each callback runs only once.
        deliver = std::move(FDeliver);
    }
    FArrived.notify_all();
    if (deliver)
        deliver(std::move(Result));
}

THelperSession::THelperSession(TDecodeHelper &Helper, quint32 Kind, std::shared_ptr<plendor::FoundFileSource> Source,
                               qint64 PreloadLimit)
    : FHelper(Helper)
{
    FSession = FHelper.Open(Kind, std::move(Source), PreloadLimit);
}

THelperSession::~THelperSession()
{
    FHelper.Close(FSession);
}

std::shared_ptr<TPendingDecode> THelperSession::Start(const TDecodeRequest &Request)
{
    auto pending = std::make_shared<TPendingDecode>();
    // The callback owns a share of pending, so the answer has somewhere to land even after the
    // caller lets go.
    FHelper.Request(FSession, Request, [pending](TDecodeResult r) { pending->Arrive(std::move(r)); });
    return pending;
}

TDecodeResult THelperSession::Run(const TDecodeRequest &Request, const plendor::CancelToken &Token)
{
    const std::shared_ptr<TPendingDecode> pending = Start(Request);
    if (!pending->WaitFor(-1, Token)) {
        // Cancelled: the helper's answer, Aborted, comes later and goes nowhere; the caller
        // is not held up until the helper notices.
        Cancel();
        TDecodeResult r;
        r.Status = TDecodeStatus::Aborted;
        return r;
    }
    return pending->Result();
}

void THelperSession::Cancel()
{
    FHelper.Cancel(FSession);
}
