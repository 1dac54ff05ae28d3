#pragma once
// TDecodeHelper: the program's side of one decoding helper process (plendor-decode).
//
// Callers open sessions (a found file of one kind), ask requests of them and close them; a
// thread of the helper object's own runs them one at a time: it starts the helper when one
// is needed, hands over each session's bytes (a sealed memory file, or answers to the
// helper's READ requests from the session's source), and gives each request's result to its
// callback on that thread. A session may get a frame ring: the helper then leaves a frame's
// pixels in shared memory and the result is copied from there.
//
// The helper is not trusted. Its messages are checked before anything is allocated for
// them, and one that is malformed ends it. Its processor time and its wall time less the
// time it waited for READ answers are sampled while a request runs; past the request's
// budget it is killed. A helper that dies or is killed fails only the request it was
// running; the sessions it held are gone (their later requests fail as not available) and
// the next session starts a new helper.
#include "preview/decode/protocol/DecodeMessages.h"
#include "preview/source/FoundFileSource.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/types.h>

enum class TDecodeStatus {
    Done,
    Failed,       // the decoder could not decode the file (damaged, unknown, too large)
    Crashed,      // the helper died while it worked
    OverBudget,   // the helper was killed for taking too long
    Malformed,    // the helper broke the protocol and was killed
    Unavailable,  // no helper could be started, or the session is gone with an earlier helper
    Aborted,      // the caller abandoned the request
};

struct TDecodeResult {
    TDecodeStatus Status = TDecodeStatus::Failed;
    QString Message;  // what went wrong, for the user or a log; empty when done
    int Code = 0;     // errno value of a refused or failed system call, when the helper gave one
    QImage Image;     // a picture result (RGBA)
    QString Text;
    std::vector<plendor::decode::Row> Rows;
    bool ok() const { return Status == TDecodeStatus::Done; }
};

struct TDecodeRequest {
    plendor::decode::DecodeOp Op = plendor::decode::DecodeOp::Thumbnail;
    int Width = 0;   // a picture result must fit Width x Height
    int Height = 0;
    quint32 Arg = 0;
    QString Text;  // a text argument: a document's password (never logged)
    double BudgetSeconds = 5;  // processor time, and wall time less READ waits
};

// Budgets of the two uses.
constexpr double ThumbnailBudgetSeconds = 5;
constexpr double PreviewBudgetSeconds = 30;

class TDecodeHelper {
public:
    using TDone = std::function<void(TDecodeResult)>;
    struct TOptions {
        QString Program;            // the helper executable
        double StartSeconds = 30;   // wall time a starting helper has to say it is ready (a busy machine loads its libraries slowly)
    };

    explicit TDecodeHelper(TOptions options);
    ~TDecodeHelper();
    TDecodeHelper(const TDecodeHelper &) = delete;
    TDecodeHelper &operator=(const TDecodeHelper &) = delete;

    // A session of kind over source. With preloadLimit >= 0 the bytes are copied into a
    // sealed memory file passed to the helper (a source larger than a positive limit is
    // refused); with -1 the helper reads them through READ while its requests run. The
    // session takes the source over: cancelling the session, or ending the helper object
    // while the session is open, cancels the source for good.
    quint64 Open(quint32 kind, std::shared_ptr<plendor::FoundFileSource> source, qint64 preloadLimit);
    // Queues a request; done gets its result on the helper object's thread.
    void Request(quint64 session, const TDecodeRequest &request, TDone done);
    // The password the session's file is opened with; requests queued after it see it.
    void SetPassword(quint64 session, const QString &password);
    // A ring of slotCount frames of up to box in shared memory, through which the session's
    // frames come instead of through the socket. False when it cannot be made: the frames
    // keep coming through the socket. A later ring replaces the earlier one.
    bool AttachFrameRing(quint64 session, int slotCount, QSize box);
    void Close(quint64 session);
    // The session's waiting and running requests end Aborted and its reads fail.
    void Cancel(quint64 session);

    // Starts the helper now, unless one is running, so that the first session finds it
    // ready: the start runs on the helper object's thread and its requests wait for it. The
    // helper confines itself before it says it is ready, as any helper does.
    void StartAhead();

    // How many helpers were started so far.
    int HelperStarts() const;
    // How many frames came through frame rings so far.
    int FramesThroughRing() const;

private:
    struct TState;
    std::unique_ptr<TState> d;
};

// Why a helper stopped working on a request (it crashed, was killed over its budget, broke
// the protocol or could not start), as it said; empty for any other answer.
QString HelperStopReason(const TDecodeResult &result);

// The last helper stop met by the requests one thread made while a TStopNoteScope lived on
// it: a preview's preparer learns so why its frame got nothing, whatever way it waited.
class TStopNote {
public:
    void Set(const QString &Reason);
    QString Reason() const;

private:
    mutable std::mutex FLock;
    QString FReason;
};
class TStopNoteScope {
public:
    explicit TStopNoteScope(std::shared_ptr<TStopNote> Note);
    ~TStopNoteScope();
    TStopNoteScope(const TStopNoteScope &) = delete;
    TStopNoteScope &operator=(const TStopNoteScope &) = delete;

private:
    std::shared_ptr<TStopNote> FPrevious;
};

// The helper beside the running executable, or the one PLENDOR_DECODE_HELPER names.
QString DefaultDecodeHelperProgram();
