#pragma once
// One found file opened in a decoding helper for a frame's preparer, which runs on a worker
// thread and waits for the helper's answers there. A wait ends early when the job's token is
// cancelled: the session is cancelled in the helper and the answer comes back Aborted.
//
// A request may also be started without waiting (a RAW photo's full decode while its embedded
// preview is shown): its answer is kept until someone asks for it, or handed on to whoever
// asked for it first.
#include "preview/decode/uDecodeHelper.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The answer of a request started without waiting.
class TPendingDecode {
public:
    // Blocks until the answer is there, or the timeout passes (false), or the token is
    // cancelled (false).
    bool WaitFor(int TimeoutMs, const plendor::CancelToken &Token);
    bool Done() const;
    TDecodeResult Result() const;
    // Whoever wants the answer later: Deliver runs on the helper's thread as soon as the
    // answer arrives, or at once (on this thread) when it is there already.
    void HandOn(std::function<void(TDecodeResult)> Deliver);

private:
    friend class THelperSession;
    void Arrive(TDecodeResult Result);
    mutable std::mutex FLock;
    std::condition_variable FArrived;
    bool FDone = false;
    TDecodeResult FResult;
    std::function<void(TDecodeResult)> FDeliver;
};

class THelperSession {
public:
    // PreloadLimit as in TDecodeHelper::Open: -1 reads through READ, else a sealed memory file.
    THelperSession(TDecodeHelper &Helper, quint32 Kind, std::shared_ptr<plendor::FoundFileSource> Source,
                   qint64 PreloadLimit);
    // Closes the session once its requests have run.
    ~THelperSession();
    THelperSession(const THelperSession &) = delete;
    THelperSession &operator=(const THelperSession &) = delete;

    // Runs the request and waits for its answer; Aborted when the token was cancelled.
    TDecodeResult Run(const TDecodeRequest &Request, const plendor::CancelToken &Token);
    std::shared_ptr<TPendingDecode> Start(const TDecodeRequest &Request);
    // The session's requests end Aborted.
    void Cancel();
    quint64 Id() const { return FSession; }
    TDecodeHelper &Helper() const { return FHelper; }

private:
    TDecodeHelper &FHelper;
    quint64 FSession = 0;
};
