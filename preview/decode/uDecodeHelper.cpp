/*
 * Runs decode work in a separate helper process on a thread of its own, and serves callers through
 * a queue of operations. Public methods push operations (open, request, close, password, ring,
 * start) under Lock and wake the thread through an eventfd; Cancel alone acts at once on the
 * shared session state. The thread handles queued operations only while no request is running, so
 * requests run one at a time; it starts the helper on demand and talks to it over a nonblocking
 * socket pair, passing memory files with the first byte of a message. While a request runs, the
 * thread polls every kSampleMs to check the helper's processor and wall time against the budget.
 * Each helper start bumps a generation that sessions record, so sessions of a dead helper answer
 * their requests as unavailable.
 */
#include "preview/decode/uDecodeHelper.h"

#include "preview/decode/protocol/DecodeChannel.h"
#include "preview/decode/protocol/FrameRing.h"
#include "preview/decode/uProcessTimes.h"
#include "preview/source/SealedMemfd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so the helper gets this process's environment.
extern char **environ;

using namespace plendor;
using namespace plendor::decode;

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time as fractional seconds, for budgets and start deadlines.
double SecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// How often a running request's times are sampled.
constexpr int kSampleMs = 50;

// What callers and the helper thread share of a session.
struct TSessionShared {
    // Cancelled through this both by Cancel and by the destructor, so a read blocked in the source
    // can return.
    std::shared_ptr<FoundFileSource> Source;
    // Set by Cancel without queuing; HandleRequest and Finish read it on the thread to answer
    // Aborted.
    std::atomic<bool> Cancelled{false};
};

struct TOpOpen {
    quint64 Session;
    quint32 Kind;
    // Negative selects pull mode, where the helper asks for bytes through READ; zero or more
    // preloads into a sealed memory file.
    qint64 PreloadLimit;
};
struct TOpRequest {
    quint64 Session;
    TDecodeRequest Request;
    TDecodeHelper::TDone Done;
};
struct TOpClose {
    quint64 Session;
};
struct TOpSecret {
    quint64 Session;
    // Already cut by SetPassword to a length whose UTF-8 fits MaxSecretBytes.
    std::string Utf8;
};
struct TOpRing {
    quint64 Session;
    std::shared_ptr<FrameRing> Ring;
};
struct TOpStart {};
using TOp = std::variant<TOpOpen, TOpRequest, TOpClose, TOpSecret, TOpRing, TOpStart>;

// A session as the helper thread knows it.
struct TSession {
    std::shared_ptr<TSessionShared> Shared;
    bool Pull = false;           // the helper reads through READ
    int Generation = 0;          // the helper that holds it; 0 when none does
    // Only read when OpenError is not empty; an empty OpenError means the open was sent to the
    // helper.
    TDecodeStatus OpenStatus = TDecodeStatus::Done;
    QString OpenError;           // why it could not be opened
    std::shared_ptr<FrameRing> Ring;  // where the helper may put the session's frames
};

// The single request in flight; NextRequest starts at 1, so its Request id is never 0.
struct TRunning {
    quint64 Session = 0;
    quint64 Request = 0;
    TDecodeRequest Ask;
    TDecodeHelper::TDone Done;
    // Processor-time baseline of the helper when the request was sent; Watch subtracts it.
    double StartCpu = 0;
    double StartRunQueue = 0;  // seconds waited for a processor before the job
    Clock::time_point StartWall;
    double ReadWait = 0;  // seconds the helper spent waiting for READ answers
};

struct TOutgoing {
    std::vector<std::uint8_t> Bytes;
    // Bytes already accepted by the socket; the message leaves Out once this equals the size.
    std::size_t Sent = 0;
    std::unique_ptr<SealedMemfd> Fd;  // travels with the first byte
    std::shared_ptr<FrameRing> Ring;  // or this ring's memory file does
};

// Turns a waitpid status into a message: the signal number and name, else the exit code.
QString SignalText(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        return QStringLiteral("the decoder stopped on signal %1 (%2)").arg(sig).arg(QString::fromLocal8Bit(strsignal(sig)));
    }
    if (WIFEXITED(status))
        return QStringLiteral("the decoder ended with exit code %1").arg(WEXITSTATUS(status));
    return QStringLiteral("the decoder stopped");
}

// Builds a result with no image, text or rows, for the error paths.
TDecodeResult Result(TDecodeStatus status, QString message, int code = 0)
{
    TDecodeResult r;
    r.Status = status;
    r.Message = std::move(message);
    r.Code = code;
    return r;
}

}  // namespace

struct TDecodeHelper::TState {
    TOptions Options;

    // Shared with callers, under Lock.
    std::mutex Lock;
    // Operations in call order; handled first in, first out, so Close or SetPassword takes effect
    // after the requests queued before it.
    std::deque<TOp> Queue;
    // Filled by Open and emptied by HandleClose, so Cancel finds a session from the moment Open
    // returns until its close is handled.
    std::map<quint64, std::shared_ptr<TSessionShared>> Shared;
    bool Stop = false;
    // Starts at 1, so 0 is never a session id.
    quint64 NextSession = 1;
    int WakeFd = -1;
    // 0 when no helper is alive; Reap swaps it to 0, so each child is waited for once.
    std::atomic<pid_t> Pid{0};
    std::atomic<int> Starts{0};
    std::atomic<int> RingFrames{0};

    // The helper thread's own.
    std::thread Thread;
    int Socket = -1;
    // Bumped by each spawn; a session whose Generation differs was opened with an earlier helper.
    int Generation = 0;
    // Reset on each spawn and kill, so a half-read frame of one helper never joins the bytes of
    // the next.
    FrameReader Reader{&MaxHelperPayload};
    std::deque<TOutgoing> Out;
    std::map<quint64, TSession> Sessions;
    // Null whenever no request is in flight; Run handles queued operations only while it is null.
    std::unique_ptr<TRunning> Running;
    quint64 NextRequest = 1;
    // Reused across READ answers so each one does not allocate anew.
    std::vector<std::uint8_t> ReadBuffer;

    void Wake()
    {
        // Adds 1 to the eventfd counter; a failed write is ignored because a counter that is
        // already nonzero still wakes poll.
        const std::uint64_t one = 1;
        (void)!::write(WakeFd, &one, sizeof one);
    }
    void Run();
    void Handle(TOp &op);
    void HandleOpen(TOpOpen &op);
    void HandleRequest(TOpRequest &op);
    void HandleClose(const TOpClose &op);
    void HandleSecret(const TOpSecret &op);
    void HandleRing(TOpRing &op);
    void TakeSlot(const SlotMsg &slot);
    bool EnsureHelper(QString *error);
    bool Spawn(QString *error);
    bool WaitReady(QString *error);
    void Receive();
    void HandleFrame(const Frame &frame);
    void Flush();
    void Send(std::vector<std::uint8_t> bytes, std::unique_ptr<SealedMemfd> fd = nullptr,
              std::shared_ptr<FrameRing> ring = nullptr);
    void Watch();
    void Finish(TDecodeResult result);
    // Ends the helper; the running request ends with status and message.
    void Kill(TDecodeStatus status, const QString &message);
    // The helper went away by itself.
    void Lost();
    void Reap(int *status);
    void Shutdown();
};

// Options and WakeFd are set before the thread starts, because Run reads both; the raw pointer
// stays valid because the destructor joins before d is freed.
TDecodeHelper::TDecodeHelper(TOptions options) : d(std::make_unique<TState>())
{
    d->Options = std::move(options);
    d->WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    d->Thread = std::thread([s = d.get()] { s->Run(); });
}

// Sources are cancelled so a thread blocked reading one can return; WakeFd is closed only after
// the join, since the thread polls it until then.
TDecodeHelper::~TDecodeHelper()
{
    {
        std::lock_guard lock(d->Lock);
        d->Stop = true;
        for (auto &[id, shared] : d->Shared)
            shared->Source->Cancel();
    }
    d->Wake();
    if (d->Thread.joinable())
        d->Thread.join();
    ::close(d->WakeFd);
}

// The id and the Shared entry are made under the same lock as the queued open, so Cancel works at
// once; how the open went shows only in later requests.
quint64 TDecodeHelper::Open(quint32 kind, std::shared_ptr<FoundFileSource> source, qint64 preloadLimit)
{
    auto shared = std::make_shared<TSessionShared>();
    shared->Source = std::move(source);
    quint64 id;
    {
        std::lock_guard lock(d->Lock);
        id = d->NextSession++;
        d->Shared[id] = shared;
        d->Queue.push_back(TOpOpen{id, kind, preloadLimit});
    }
    d->Wake();
    return id;
}

namespace {
// Per caller thread, set by TStopNoteScope and read by Request when it queues.
thread_local std::shared_ptr<TStopNote> CurrentStopNote;
}  // namespace

// Only the statuses that mean the helper itself stopped give a reason, with a default text when
// the message is empty; Done, Failed and Aborted give none.
QString HelperStopReason(const TDecodeResult &result)
{
    switch (result.Status) {
    case TDecodeStatus::Crashed:
    case TDecodeStatus::OverBudget:
    case TDecodeStatus::Malformed:
    case TDecodeStatus::Unavailable:
        return result.Message.isEmpty() ? QStringLiteral("the decoder stopped") : result.Message;
    default:
        return {};
    }
}

// Guarded because the note is set on the helper object's thread and read on the caller's.
void TStopNote::Set(const QString &Reason)
{
    std::lock_guard lock(FLock);
    FReason = Reason;
}

QString TStopNote::Reason() const
{
    std::lock_guard lock(FLock);
    return FReason;
}

// Saves the note already installed on this thread, so nested scopes restore it in turn.
TStopNoteScope::TStopNoteScope(std::shared_ptr<TStopNote> Note) : FPrevious(std::move(CurrentStopNote))
{
    CurrentStopNote = std::move(Note);
}

// Restores the outer note, or none.
TStopNoteScope::~TStopNoteScope()
{
    CurrentStopNote = std::move(FPrevious);
}

// The note is captured when the request is queued, on the caller's thread; the callback later runs
// on the helper object's thread and still reaches that note.
void TDecodeHelper::Request(quint64 session, const TDecodeRequest &request, TDone done)
{
    if (CurrentStopNote) {
        done = [note = CurrentStopNote, done = std::move(done)](TDecodeResult r) {
            const QString why = HelperStopReason(r);
            if (!why.isEmpty())
                note->Set(why);
            done(std::move(r));
        };
    }
    {
        std::lock_guard lock(d->Lock);
        d->Queue.push_back(TOpRequest{session, request, std::move(done)});
    }
    d->Wake();
}

void TDecodeHelper::SetPassword(quint64 session, const QString &password)
{
    {
        std::lock_guard lock(d->Lock);
        // Each UTF-16 unit takes at most 3 bytes of UTF-8, so keeping MaxSecretBytes / 4 units
        // keeps the encoded secret under MaxSecretBytes.
        d->Queue.push_back(TOpSecret{session, password.left(int(MaxSecretBytes / 4)).toStdString()});
    }
    d->Wake();
}

bool TDecodeHelper::AttachFrameRing(quint64 session, int slotCount, QSize box)
{
    // Computed in 64 bits from sizes clamped at 0; a box of 1920 x 1080 gives 1920 * 1080 * 4 =
    // 8,294,400 bytes a slot, and an empty box gives 0 and is refused.
    const std::uint64_t bytes = std::uint64_t(std::max(0, box.width())) * std::uint64_t(std::max(0, box.height())) * 4;
    if (slotCount < 1 || slotCount > int(FrameRing::MaxSlots) || bytes == 0 || bytes > FrameRing::MaxSlotBytes)
        return false;
    std::string error;
    // The ring is made on the caller's thread; true only means it was queued, and HandleRing drops
    // it when the session is gone, failed or held by an earlier helper.
    std::shared_ptr<FrameRing> ring = FrameRing::Make(std::uint32_t(slotCount), std::uint32_t(bytes), &error);
    if (!ring)
        return false;
    {
        std::lock_guard lock(d->Lock);
        d->Queue.push_back(TOpRing{session, std::move(ring)});
    }
    d->Wake();
    return true;
}

void TDecodeHelper::Close(quint64 session)
{
    {
        std::lock_guard lock(d->Lock);
        d->Queue.push_back(TOpClose{session});
    }
    d->Wake();
}

// Acts at once under Lock rather than through the queue, so it reaches a request that is already
// running and a source read in progress.
void TDecodeHelper::Cancel(quint64 session)
{
    {
        std::lock_guard lock(d->Lock);
        const auto it = d->Shared.find(session);
        if (it == d->Shared.end())
            return;
        // Queued requests of this session then end Aborted in HandleRequest, and the running one
        // in Finish.
        it->second->Cancelled = true;
        it->second->Source->Cancel();
    }
    d->Wake();
}

void TDecodeHelper::StartAhead()
{
    {
        std::lock_guard lock(d->Lock);
        d->Queue.push_back(TOpStart{});
    }
    d->Wake();
}

int TDecodeHelper::HelperStarts() const
{
    return d->Starts.load();
}

int TDecodeHelper::FramesThroughRing() const
{
    return d->RingFrames.load();
}

// The thread's loop: drain operations while idle, then wait on the eventfd and the socket; it ends
// only when Stop is seen.
void TDecodeHelper::TState::Run()
{
    for (;;) {
        // A request being in flight leaves later operations queued, which keeps requests to one at
        // a time.
        while (!Running) {
            TOp op;
            {
                std::lock_guard lock(Lock);
                if (Stop || Queue.empty())
                    break;
                op = std::move(Queue.front());
                Queue.pop_front();
            }
            Handle(op);
        }
        {
            std::lock_guard lock(Lock);
            if (Stop)
                break;
        }
        pollfd fds[2] = {{WakeFd, POLLIN, 0}, {Socket, short(POLLIN | (Out.empty() ? 0 : POLLOUT)), 0}};
        // With no helper only the eventfd is watched; with a request in flight poll times out
        // every kSampleMs so Watch samples, else it waits without limit.
        const int n = ::poll(fds, Socket >= 0 ? 2 : 1, Running ? kSampleMs : -1);
        // Reading the eventfd resets its counter; left set, every later poll would return at once.
        if (n > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count;
            (void)!::read(WakeFd, &count, sizeof count);
        }
        // Pending output is sent first, as POLLOUT reports room on the socket.
        if (n > 0 && Socket >= 0 && (fds[1].revents & POLLOUT))
            Flush();
        // POLLHUP and POLLERR also go to Receive, where a closed socket is found and treated as a
        // lost helper.
        if (n > 0 && Socket >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            Receive();
        // Receive may have finished the request, so Running is checked after it.
        if (Running)
            Watch();
    }
    Shutdown();
}

// TOpClose is the only alternative left for the last branch.
void TDecodeHelper::TState::Handle(TOp &op)
{
    if (auto *open = std::get_if<TOpOpen>(&op))
        HandleOpen(*open);
    else if (auto *request = std::get_if<TOpRequest>(&op))
        HandleRequest(*request);
    else if (auto *secret = std::get_if<TOpSecret>(&op))
        HandleSecret(*secret);
    else if (auto *ring = std::get_if<TOpRing>(&op))
        HandleRing(*ring);
    else if (std::holds_alternative<TOpStart>(op)) {
        // Started ahead of its first session; one that cannot start is tried again, and
        // reported, by that session.
        QString error;
        // A failed start is dropped here; the next open calls EnsureHelper again and records its
        // error.
        EnsureHelper(&error);
    } else
        HandleClose(std::get<TOpClose>(op));
}

// Opens a session: preloads its bytes unless in pull mode, makes sure a helper runs, and sends the
// open with the memory file attached.
void TDecodeHelper::TState::HandleOpen(TOpOpen &op)
{
    TSession session;
    {
        std::lock_guard lock(Lock);
        // The entry exists: Open adds it before queuing, and only the later HandleClose removes
        // it.
        session.Shared = Shared[op.Session];
    }
    session.Pull = op.PreloadLimit < 0;
    FoundFileSource &source = *session.Shared->Source;
    // Stores the session with its failure, so each later request is answered with that status and
    // message.
    auto fail = [&](TDecodeStatus status, QString message) {
        session.OpenStatus = status;
        session.OpenError = std::move(message);
        Sessions[op.Session] = std::move(session);
    };

    std::unique_ptr<SealedMemfd> memfd;
    if (!session.Pull) {
        // Made on this thread before any helper is started, so a file that cannot be read never
        // starts one; a Cancel can interrupt it through the source.
        SealedMemfd::Made made = SealedMemfd::FromSource(source, op.PreloadLimit);
        if (!made.File) {
            if (made.Error == FoundFileSource::Cancelled)
                return fail(TDecodeStatus::Aborted, QStringLiteral("cancelled"));
            if (made.Error == EFBIG)
                return fail(TDecodeStatus::Failed, QStringLiteral("the file is larger than %1 bytes").arg(op.PreloadLimit));
            return fail(TDecodeStatus::Failed,
                        QStringLiteral("reading the file failed: %1").arg(QString::fromLocal8Bit(std::strerror(made.Error))));
        }
        memfd = std::move(made.File);
    }
    QString error;
    if (!EnsureHelper(&error))
        return fail(TDecodeStatus::Unavailable, error);
    OpenMsg m;
    m.Session = op.Session;
    m.Kind = op.Kind;
    // Pull sessions send the source's size, since no memory file carries it.
    m.Size = static_cast<std::uint64_t>(memfd ? memfd->Size() : source.Size());
    m.HasFd = memfd != nullptr;
    // The memory file's descriptor travels with the first byte of this message, and the file is
    // released once sent.
    Send(Encode(m), std::move(memfd));
    session.Generation = Generation;
    Sessions[op.Session] = std::move(session);
}

// Starts a request or answers it at once: unknown session, cancelled, failed open and stale helper
// are checked in that order.
void TDecodeHelper::TState::HandleRequest(TOpRequest &op)
{
    const auto it = Sessions.find(op.Session);
    if (it == Sessions.end()) {
        op.Done(Result(TDecodeStatus::Unavailable, QStringLiteral("the file is no longer open for decoding")));
        return;
    }
    TSession &session = it->second;
    if (session.Shared->Cancelled) {
        op.Done(Result(TDecodeStatus::Aborted, QStringLiteral("cancelled")));
        return;
    }
    if (!session.OpenError.isEmpty()) {
        op.Done(Result(session.OpenStatus, session.OpenError));
        return;
    }
    // Socket below 0 means the helper died and none started since, even with a matching
    // generation.
    if (session.Generation != Generation || Socket < 0) {
        op.Done(Result(TDecodeStatus::Unavailable, QStringLiteral("the decoder that held the file stopped")));
        return;
    }
    auto running = std::make_unique<TRunning>();
    running->Session = op.Session;
    running->Request = NextRequest++;
    running->Ask = op.Request;
    running->Done = std::move(op.Done);
    RequestMsg m;
    m.Session = op.Session;
    m.Request = running->Request;
    m.Op = static_cast<std::uint32_t>(op.Request.Op);
    // Negative sizes are sent as 0, which the result checks treat as no limit.
    m.Width = static_cast<std::uint32_t>(std::max(0, op.Request.Width));
    m.Height = static_cast<std::uint32_t>(std::max(0, op.Request.Height));
    m.Arg = op.Request.Arg;
    m.Text = op.Request.Text.toStdString();
    // A negative reading is stored as 0; Watch ignores negative readings.
    running->StartCpu = std::max(0.0, ProcessCpuSeconds(Pid.load()));
    running->StartRunQueue = ProcessRunQueueSeconds(Pid.load());
    running->StartWall = Clock::now();
    // Running is set before the send, so a send that finds the helper gone ends this request as
    // Crashed through Lost and Kill.
    Running = std::move(running);
    Send(Encode(m));
}

// The close message goes only to the helper that holds an opened session; the local entry and the
// shared one go either way, after which Cancel no longer finds the session.
void TDecodeHelper::TState::HandleClose(const TOpClose &op)
{
    const auto it = Sessions.find(op.Session);
    if (it != Sessions.end()) {
        if (it->second.Generation == Generation && it->second.OpenError.isEmpty() && Socket >= 0)
            Send(Encode(CloseMsg{op.Session}));
        Sessions.erase(it);
    }
    std::lock_guard lock(Lock);
    Shared.erase(op.Session);
}

// A password for a gone, failed or stale session is dropped without a reply.
void TDecodeHelper::TState::HandleSecret(const TOpSecret &op)
{
    const auto it = Sessions.find(op.Session);
    if (it != Sessions.end() && it->second.Generation == Generation && it->second.OpenError.isEmpty() && Socket >= 0)
        Send(Encode(SecretMsg{op.Session, op.Utf8}));
}

void TDecodeHelper::TState::HandleRing(TOpRing &op)
{
    const auto it = Sessions.find(op.Session);
    if (it == Sessions.end() || it->second.Generation != Generation || !it->second.OpenError.isEmpty() || Socket < 0)
        return;
    RingMsg m;
    m.Session = op.Session;
    m.Slots = op.Ring->Slots();
    m.SlotBytes = op.Ring->SlotBytes();
    // Replaces any earlier ring of the session; TakeSlot reads from whichever is stored here.
    it->second.Ring = op.Ring;
    Send(Encode(m), nullptr, std::move(op.Ring));
}

// Start and handshake in one: a helper that spawns but does not report ready is killed, so a later
// call starts afresh.
bool TDecodeHelper::TState::EnsureHelper(QString *error)
{
    if (Socket >= 0)
        return true;
    if (!Spawn(error))
        return false;
    if (!WaitReady(error)) {
        // No request is in flight here, since operations are handled only while Running is null,
        // so Kill only clears the helper.
        Kill(TDecodeStatus::Unavailable, *error);
        return false;
    }
    return true;
}

// Starts the helper with its socket end as descriptor 3 and resets the per-helper state for it.
bool TDecodeHelper::TState::Spawn(QString *error)
{
    int sv[2];
    // Both ends close on exec; the child end survives only through the dup2 below, which clears
    // the flag on descriptor 3.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        *error = QStringLiteral("cannot make the decoder's socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The helper finds its end as descriptor 3; a descriptor that is 3 already would keep
    // its close-on-exec flag through the move, so it is moved out of the way first.
    int child = sv[1];
    if (child <= 3) {
        // Moved to 10 or above so the dup2 onto 3 copies it rather than leaving it as is.
        child = ::fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
        ::close(sv[1]);
    }
    const QByteArray program = QFile::encodeName(Options.Program);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child, 3);
    // Standard input and output of the helper go to /dev/null; standard error is inherited.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The helper starts with no blocked signals and every signal at its default action, whatever
    // this thread or process had set.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char *argv[] = {const_cast<char *>(program.constData()), nullptr};
    pid_t pid = 0;
    // The path is used as given, with no PATH search.
    const int rc = ::posix_spawn(&pid, program.constData(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(child);
    if (rc != 0) {
        ::close(sv[0]);
        *error = QStringLiteral("cannot start the decoder %1: %2").arg(Options.Program, QString::fromLocal8Bit(std::strerror(rc)));
        return false;
    }
    ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    Socket = sv[0];
    Pid = pid;
    ++Generation;
    ++Starts;
    // Fresh reader and output for the new helper; nothing queued for an earlier one is sent to it.
    Reader = FrameReader(&MaxHelperPayload);
    Out.clear();
    return true;
}

// Waits up to StartSeconds for the first frame, which must be a ready message of the same protocol
// version.
bool TDecodeHelper::TState::WaitReady(QString *error)
{
    const auto start = Clock::now();
    for (;;) {
        Frame frame;
        // Frames already buffered are checked before polling, so a ready message read in the last
        // round is not missed.
        if (Reader.Next(frame)) {
            HelperMessage message;
            std::string why;
            if (!ParseHelperMessage(frame, message, &why) || !std::holds_alternative<ReadyMsg>(message)) {
                *error = QStringLiteral("the decoder did not start properly: %1").arg(QString::fromStdString(why));
                return false;
            }
            if (std::get<ReadyMsg>(message).Version != ProtocolVersion) {
                *error = QStringLiteral("the decoder %1 belongs to another version of the program").arg(Options.Program);
                return false;
            }
            return true;
        }
        const double left = Options.StartSeconds - SecondsSince(start);
        if (left <= 0) {
            *error = QStringLiteral("the decoder did not start within %1 s").arg(Options.StartSeconds);
            return false;
        }
        pollfd fds[2] = {{Socket, POLLIN, 0}, {WakeFd, POLLIN, 0}};
        ::poll(fds, 2, int(left * 1000) + 1);
        if (fds[1].revents & POLLIN) {
            // Work queued while the helper starts waits for it; the wake-up is taken here, or
            // every later poll would return at once and spin.
            std::uint64_t count;
            (void)!::read(WakeFd, &count, sizeof count);
        }
        {
            std::lock_guard lock(Lock);
            if (Stop) {
                *error = QStringLiteral("the program is closing");
                return false;
            }
        }
        // Only the eventfd fired, or the poll timed out; the deadline is checked on the next
        // round.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        bool fdsRefused = false;
        // The helper may not send descriptors; one that does is treated like one that failed to
        // start.
        const ReceiveStatus st = ReceiveSome(Socket, Reader, nullptr, &fdsRefused);
        if (st == ReceiveStatus::Closed || st == ReceiveStatus::Failed || fdsRefused) {
            int status = 0;
            ::kill(Pid, SIGKILL);
            Reap(&status);
            *error = QStringLiteral("the decoder %1 could not start: %2").arg(Options.Program, SignalText(status));
            return false;
        }
    }
}

void TDecodeHelper::TState::Send(std::vector<std::uint8_t> bytes, std::unique_ptr<SealedMemfd> fd,
                                 std::shared_ptr<FrameRing> ring)
{
    // Queued behind earlier messages, then sent as far as the socket allows now.
    Out.push_back(TOutgoing{std::move(bytes), 0, std::move(fd), std::move(ring)});
    Flush();
}

// Sends queued messages in order until the socket is full; the rest waits for POLLOUT in Run.
void TDecodeHelper::TState::Flush()
{
    while (Socket >= 0 && !Out.empty()) {
        TOutgoing &o = Out.front();
        iovec iov{o.Bytes.data() + o.Sent, o.Bytes.size() - o.Sent};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        // A message carries either a memory file or a ring's memory file, attached only to its
        // first sendmsg.
        const int passFd = o.Fd ? o.Fd->Fd() : o.Ring ? o.Ring->Fd() : -1;
        if (passFd >= 0 && o.Sent == 0) {
            std::memset(control, 0, sizeof control);
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr *c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &passFd, sizeof passFd);
        }
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the error shows up as a failure
        // instead.
        const ssize_t n = ::sendmsg(Socket, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            Lost();
            return;
        }
        o.Sent += static_cast<std::size_t>(n);
        // After the first successful send the receiver has its own descriptor, and later parts go
        // without one.
        o.Fd.reset();  // the helper holds its own copy now
        o.Ring.reset();
        if (o.Sent == o.Bytes.size())
            Out.pop_front();
    }
}

// Reads at most 64 rounds per wake, so a helper that keeps writing cannot hold the thread; the
// rest arrives with the next poll.
void TDecodeHelper::TState::Receive()
{
    // Drain what the socket holds, handling each whole frame as it completes.
    for (int round = 0; round < 64 && Socket >= 0; ++round) {
        bool fdsRefused = false;
        const ReceiveStatus st = ReceiveSome(Socket, Reader, nullptr, &fdsRefused);
        if (fdsRefused)
            return Kill(TDecodeStatus::Malformed, QStringLiteral("the decoder sent file descriptors"));
        // A broken reader means the helper sent a bad frame, which is Malformed rather than a lost
        // helper.
        if (st == ReceiveStatus::Failed && Reader.Broken())
            return Kill(TDecodeStatus::Malformed,
                        QStringLiteral("the decoder sent %1").arg(QString::fromStdString(Reader.Error())));
        if (st == ReceiveStatus::Closed || st == ReceiveStatus::Failed)
            return Lost();
        Frame frame;
        // HandleFrame may kill the helper, which sets Socket to -1 and ends this loop.
        while (Socket >= 0 && Reader.Next(frame))
            HandleFrame(frame);
        if (st == ReceiveStatus::Again)
            return;
    }
}

// Answers a READ for the running pull session, or checks the running request's result and finishes
// it; anything else ends the helper as Malformed.
void TDecodeHelper::TState::HandleFrame(const Frame &frame)
{
    HelperMessage message;
    std::string why;
    if (!ParseHelperMessage(frame, message, &why))
        return Kill(TDecodeStatus::Malformed, QStringLiteral("the decoder sent %1").arg(QString::fromStdString(why)));
    if (const auto *read = std::get_if<ReadMsg>(&message)) {
        const auto it = Running ? Sessions.find(Running->Session) : Sessions.end();
        // A READ is allowed only while a request of the same pull session runs.
        if (it == Sessions.end() || read->Session != Running->Session || !it->second.Pull)
            return Kill(TDecodeStatus::Malformed, QStringLiteral("the decoder asked for bytes out of turn"));
        const auto start = Clock::now();
        ReadBuffer.resize(read->Length);
        const SourceRead r = it->second.Shared->Source->Read(read->Offset, ReadBuffer.data(), read->Length);
        // The time spent reading the source is credited to the request, since the helper waited
        // for it.
        Running->ReadWait += SecondsSince(start);
        // Only the bytes actually read are sent back, with the source's error.
        Send(EncodeReadReply(read->Session, read->Offset, r.Error, {ReadBuffer.data(), r.Bytes}));
        return;
    }
    // Every other message is the running request's result.
    auto requestOf = [](const auto &m) -> std::uint64_t {
        if constexpr (requires { m.Request; })
            return m.Request;
        else
            return 0;
    };
    const std::uint64_t request = std::visit(requestOf, message);
    if (!Running || request != Running->Request)
        return Kill(TDecodeStatus::Malformed, QStringLiteral("the decoder answered a request it was not asked"));
    TDecodeResult result;
    result.Status = TDecodeStatus::Done;
    if (const auto *pixels = std::get_if<PixelsMsg>(&message)) {
        const TDecodeRequest &ask = Running->Ask;
        // A zero width or height in the ask means no limit on that side.
        if ((ask.Width > 0 && pixels->Width > std::uint32_t(ask.Width)) ||
            (ask.Height > 0 && pixels->Height > std::uint32_t(ask.Height)))
            return Kill(TDecodeStatus::Malformed, QStringLiteral("the decoder sent a picture larger than asked"));
        QImage image(int(pixels->Width), int(pixels->Height), QImage::Format_RGBA8888);
        // A picture that cannot be allocated fails only the request; the helper keeps running.
        if (image.isNull())
            return Finish(Result(TDecodeStatus::Failed, QStringLiteral("no memory for the picture")));
        const std::size_t row = std::size_t(pixels->Width) * 4;
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), pixels->Rgba.data() + row * std::size_t(y), row);
        result.Image = std::move(image);
    } else if (const auto *text = std::get_if<TextMsg>(&message)) {
        result.Text = QString::fromStdString(text->Utf8);
    } else if (auto *rows = std::get_if<RowsMsg>(&message)) {
        result.Rows = std::move(rows->Rows);
    } else if (const auto *slot = std::get_if<SlotMsg>(&message)) {
        // TakeSlot finishes the request itself.
        return TakeSlot(*slot);
    } else if (const auto *failed = std::get_if<FailedMsg>(&message)) {
        result = Result(TDecodeStatus::Failed, QString::fromStdString(failed->Message), failed->Code);
    } else {
        return Kill(TDecodeStatus::Malformed, QStringLiteral("the decoder announced itself again"));
    }
    Finish(std::move(result));
}

// Copies a frame out of the session's ring slot, hands the slot back and finishes the running
// request with the picture.
void TDecodeHelper::TState::TakeSlot(const SlotMsg &slot)
{
    const auto it = Sessions.find(Running->Session);
    FrameRing *ring = it == Sessions.end() ? nullptr : it->second.Ring.get();
    if (!ring)
        return Kill(TDecodeStatus::Malformed, QStringLiteral("the decoder named a frame slot of a session without a ring"));
    const TDecodeRequest &ask = Running->Ask;
    // Without a size in the ask the frame is bounded by MaxPixelSide instead.
    const std::uint32_t maxWidth = ask.Width > 0 ? std::uint32_t(ask.Width) : MaxPixelSide;
    const std::uint32_t maxHeight = ask.Height > 0 ? std::uint32_t(ask.Height) : MaxPixelSide;
    RingFrame frame;
    std::string why;
    if (!ring->Take(slot.Slot, slot.Sequence, maxWidth, maxHeight, frame, &why))
        return Kill(TDecodeStatus::Malformed, QStringLiteral("the decoder named %1").arg(QString::fromStdString(why)));
    // The pixels are copied out before the slot is given back: the picture must not change
    // under the caller when the helper writes the next frame there.
    QImage image(int(frame.Width), int(frame.Height), QImage::Format_RGBA8888);
    if (image.isNull()) {
        // The slot is released on this path too, so the helper can reuse it.
        ring->Release(slot.Slot);
        return Finish(Result(TDecodeStatus::Failed, QStringLiteral("no memory for the picture")));
    }
    const std::size_t row = std::size_t(frame.Width) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), frame.Pixels + row * std::size_t(y), row);
    ring->Release(slot.Slot);
    ++RingFrames;
    TDecodeResult result;
    result.Status = TDecodeStatus::Done;
    result.Image = std::move(image);
    Finish(std::move(result));
}

// Kills the helper once either processor time or adjusted wall time passes the budget.
void TDecodeHelper::TState::Watch()
{
    const double budget = Running->Ask.BudgetSeconds;
    const double cpu = ProcessCpuSeconds(Pid.load());
    // Wall time counts what the decoder spent running or stuck, not what it waited for READ
    // answers or, on a busy machine, for a processor.
    const double queued = std::max(0.0, ProcessRunQueueSeconds(Pid.load()) - Running->StartRunQueue);
    // With a 5 s budget, 7 s since the start, 1.5 s of READ waits and 0.5 s queued give 5 s, which
    // is not over, as the test needs more than the budget.
    const double wall = SecondsSince(Running->StartWall) - Running->ReadWait - queued;
    // A negative processor reading skips the processor check; wall time is still checked.
    if ((cpu >= 0 && cpu - Running->StartCpu > budget) || wall > budget)
        Kill(TDecodeStatus::OverBudget, QStringLiteral("the decoder took longer than %1 s").arg(budget));
}

// Ends the running request; Running is cleared first, so the callback runs with no request in
// flight and Run resumes handling the queue.
void TDecodeHelper::TState::Finish(TDecodeResult result)
{
    std::unique_ptr<TRunning> running = std::move(Running);
    const auto it = Sessions.find(running->Session);
    // A cancelled session's request ends Aborted whatever the helper answered.
    if (it != Sessions.end() && it->second.Shared->Cancelled)
        result = Result(TDecodeStatus::Aborted, QStringLiteral("cancelled"));
    running->Done(std::move(result));
}

// Waits for the current child once; the swap to 0 makes later calls return at once.
void TDecodeHelper::TState::Reap(int *status)
{
    const pid_t pid = Pid.exchange(0);
    if (pid <= 0)
        return;
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// Order matters: the child is killed and reaped, the socket closed and buffers cleared before the
// running request is told, so nothing from the old helper is read after.
void TDecodeHelper::TState::Kill(TDecodeStatus status, const QString &message)
{
    if (Pid.load() > 0)
        ::kill(Pid.load(), SIGKILL);
    int exitStatus = 0;
    Reap(&exitStatus);
    // Sessions are kept; with Socket at -1, and later a new generation, their requests answer
    // Unavailable.
    if (Socket >= 0)
        ::close(Socket);
    Socket = -1;
    Out.clear();
    Reader = FrameReader(&MaxHelperPayload);
    if (Running)
        Finish(Result(status, message));
}

// Reap here zeroes Pid, so Kill skips its own kill and wait, and the status read here names the
// cause.
void TDecodeHelper::TState::Lost()
{
    // The helper closed its end: it died or ended. It is killed all the same, so that a
    // helper that only closed the socket does not live on.
    const pid_t pid = Pid.load();
    if (pid > 0)
        ::kill(pid, SIGKILL);
    int status = 0;
    Reap(&status);
    const QString why = SignalText(status);
    Kill(TDecodeStatus::Crashed, why);
}

// Ends any helper and the running request, then answers every queued request as Aborted; other
// queued operations are dropped.
void TDecodeHelper::TState::Shutdown()
{
    Kill(TDecodeStatus::Aborted, QStringLiteral("the program is closing"));
    std::deque<TOp> left;
    {
        std::lock_guard lock(Lock);
        left.swap(Queue);
    }
    for (TOp &op : left)
        if (auto *request = std::get_if<TOpRequest>(&op))
            request->Done(Result(TDecodeStatus::Aborted, QStringLiteral("the program is closing")));
}

QString DefaultDecodeHelperProgram()
{
    // A non-empty PLENDOR_DECODE_HELPER takes precedence over the executable next to the
    // application.
    const QString named = qEnvironmentVariable("PLENDOR_DECODE_HELPER");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plendor-decode"));
}
