/*
 * Coordinates the preview pane's background work on a pool of three threads: one preview at a
 * time, plus thumbnails and details. A preview request waits one short timer tick, so a burst of
 * selections starts only the last one. The frame set supplies a recipe for each kind, saying how
 * many bytes to preload and what prepares them on the worker. Each worker posts its result back to
 * the controller's thread, where it is checked against the current job or request before it is
 * shown or stored. Cancelling goes through each job's source, whose token the reading and
 * preparing observe.
 */
#include "preview/host/uPreviewController.h"

#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/host/uPreload.h"
#include "preview/details/uDetailsBuilder.h"
#include "preview/host/uProtectedThumbnail.h"
#include "preview/uDecodeWait.h"
#include "preview/uPreviewLink.h"
#include "preview/uThumbnailStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// kRequestDelayMs gathers rapid requests into one. kProgressMs is how long a preview may run
// before the pane is cleared to show progress, so quick previews never blank the pane.
constexpr int kRequestDelayMs = 10;
constexpr int kProgressMs = 400;

// Runs f on the owner's thread later; dropped when the owner is gone by then.
void PostTo(QObject *Owner, std::function<void()> f)
{
    QMetaObject::invokeMethod(Owner, std::move(f), Qt::QueuedConnection);
}

// Pictures and video frames keep less of their detail than drawings and text do.
int QualityOfTable(TPreviewTable Table)
{
    switch (Table) {
    case TPreviewTable::Image:
    case TPreviewTable::RAW:
    case TPreviewTable::Video:
        return TPreviewController::LowQuality;
    default:
        return TPreviewController::HighQuality;
    }
}

// Kinds for which details are gathered; every other kind gets an empty list at once.
bool HasDetails(TPreviewTable Table)
{
    switch (Table) {
    case TPreviewTable::Image:
    case TPreviewTable::RAW:
    case TPreviewTable::Document:
    case TPreviewTable::Spreadsheet:
    case TPreviewTable::PDF:
    case TPreviewTable::Html:
    case TPreviewTable::Text:
        return true;
    default:
        return false;
    }
}

// The source of a job that reads nothing.
class TNoSource final : public plendor::FoundFileSource {
public:
    // Has size 0 and reads nothing; it only gives a thumbnail job without a file a source to
    // cancel and test.
    TNoSource() : FoundFileSource(0) {}

protected:
    plendor::SourceRead ReadAt(std::uint64_t, void *, std::size_t) override { return {}; }
};

// A screen saver is a program; one that begins as a program does goes to the program frame.
bool IsProgramBytes(plendor::FoundFileSource &Source)
{
    // A read shorter than two bytes, as from an empty file, counts as not a program.
    char head[2] = {};
    const plendor::SourceRead r = Source.Read(0, head, sizeof head);
    return r.Bytes == sizeof head && head[0] == 'M' && head[1] == 'Z';
}

// The bytes a recipe asked for, or none for a recipe that reads through the source (which
// then travels with the input).
TPreloadResult PreloadFor(const std::shared_ptr<plendor::FoundFileSource> &Source, qint64 Request, qint64 Limit,
                          const plendor::CancelToken &Token, TPreviewInput &Input,
                          std::atomic<double> *Progress = nullptr)
{
    if (Request != kReadThroughSource)
        return Preload(*Source, Request, Limit, Token, Progress);
    TPreloadResult r;
    // Such a read counts as Done unless the token is already cancelled, so the preparer still
    // runs.
    r.Status = Token.Cancelled() ? TPreloadStatus::Aborted : TPreloadStatus::Done;
    Input.Source = Source;
    return r;
}

TPreviewInput InputOf(int FileIndex)
{
    // The table comes from the key of the file name alone, not from the bytes; a screen saver can
    // be moved to the program table later, on the worker.
    TPreviewInput in;
    in.FileIndex = FileIndex;
    in.FileName = PreviewLink.GetFileName(FileIndex);
    in.Key = PreviewKey(in.FileName);
    in.Table = PreviewTableOfKey(in.Key);
    in.FileSize = PreviewLink.GetFileSize(FileIndex);
    return in;
}

}  // namespace

TPreviewType PreviewTypeOfTable(TPreviewTable Table)
{
    switch (Table) {
    case TPreviewTable::None: return ptClear;
    case TPreviewTable::Image:
    case TPreviewTable::RAW: return ptImage;
    case TPreviewTable::Audio:
    case TPreviewTable::Video: return ptMultimedia;
    case TPreviewTable::Document: return ptDocument;
    case TPreviewTable::Spreadsheet: return ptSpreadsheet;
    case TPreviewTable::PDF: return ptPDF;
    case TPreviewTable::Html: return ptHtml;
    case TPreviewTable::Archive: return ptArchive;
    case TPreviewTable::Executable: return ptExe;
    case TPreviewTable::Mail: return ptMail;
    case TPreviewTable::Contact: return ptContact;
    case TPreviewTable::Text: return ptText;
    }
    // Reached only for a value outside the listed enumerators.
    return ptClear;
}

struct TPreviewController::TJob {
    // Shared between the controller and its worker through a shared_ptr, so the job outlives
    // whichever side lets go first.
    std::shared_ptr<plendor::FoundFileSource> Source;
    TPreviewInput Input;
    TPreparer Prepare;
    qint64 Request = 0;
    TPreviewRecipe ProgramRecipe;  // a screen saver's, taken when its bytes are a program's
    // Written by the worker after each block and read by the progress timer, so it is atomic.
    std::atomic<double> Progress{0};
    // Written by the worker before it posts its end.
    TPreloadStatus Status = TPreloadStatus::Failed;
    TPrepared Prepared;
    // Why a decoding helper stopped while the preparer ran, for the pane to say.
    std::shared_ptr<TStopNote> StopNote = std::make_shared<TStopNote>();
    bool Cancelled() const { return Source->IsCancelled(); }
};

struct TPreviewController::TThumbnailJob {
    // Number keys the job in FThumbnails, and Id finds the file again after the list changes.
    quint64 Number = 0;
    TFileId Id = 0;
    std::shared_ptr<plendor::FoundFileSource> Source;
    TPreviewInput Input;
    TThumbnailMaker Make;
    qint64 Request = 0;
    bool AbortedByPreview = false;  // user-interface thread only
    TThumbnailContent Content;
};

TPreviewController::TPreviewController(TPreviewFrameSet &Frames, QObject *parent) : QObject(parent), FFrames(Frames)
{
    // The workers capture this, which is why the destructor cancels everything and waits for the
    // pool before members go.
    FPool = new QThreadPool(this);
    // One preview, and the thumbnails and details beside it.
    FPool->setMaxThreadCount(3);
    tmrPreview = new QTimer(this);
    tmrPreview->setInterval(kRequestDelayMs);
    connect(tmrPreview, &QTimer::timeout, this, &TPreviewController::tmrPreviewTimer);
    tmrProgress = new QTimer(this);
    tmrProgress->setInterval(kProgressMs);
    connect(tmrProgress, &QTimer::timeout, this, &TPreviewController::tmrProgressTimer);
}

TPreviewController::~TPreviewController()
{
    // Each running job is cancelled first, so waitForDone returns within about one block instead
    // of after whole reads.
    if (FJob)
        FJob->Source->Cancel();
    for (auto &[n, job] : FThumbnails)
        job->Source->Cancel();
    if (FDetails.Source)
        FDetails.Source->Cancel();
    FPool->waitForDone();
}

void TPreviewController::WaitForWorkers()
{
    FPool->waitForDone();
}

bool TPreviewController::IsFilePreviewedImage(const QString &FileName)
{
    return PreviewTableOfKey(PreviewKey(FileName)) == TPreviewTable::Image;
}

bool TPreviewController::IsPreviewBusy() const
{
    // A running job counts as busy. The callbacks run outside code, and any exception from them
    // counts as not busy.
    if (FJob)
        return true;
    try {
        if (OnGetIsPlaying && OnGetIsPlaying())
            return true;
        return OnGetIsFullWindowShowing && OnGetIsFullWindowShowing();
    } catch (...) {
        return false;
    }
}

// ---- previews --------------------------------------------------------------------------------

void TPreviewController::PreviewFile(int FileIndex, bool IsRecoveryListPreview)
{
    // Only the latest request is kept, so three calls within 10 ms start just the last file. A
    // running job is told to stop at once.
    if (FJob)
        FJob->Source->Cancel();
    FRequestIndex = FileIndex;
    FRequestRecoveryList = IsRecoveryListPreview;
    if (!tmrPreview->isActive())
        tmrPreview->start();
}

void TPreviewController::tmrPreviewTimer()
{
    if (FJob) {
        // The running job gives up within one block; a later tick starts the new one.
        FJob->Source->Cancel();
        return;
    }
    // The timer stops only once no job runs, and only then does the request start.
    tmrPreview->stop();
    StartPreview(FRequestIndex, FRequestRecoveryList);
}

void TPreviewController::StartPreview(int FileIndex, bool IsRecoveryListPreview)
{
    // The state of the previous preview is reset before any early return, so Finish sees only this
    // file's refusal and size verdict.
    FFileIndex = FileIndex;
    FIsRecoveryListPreview = IsRecoveryListPreview;
    FTooLarge = false;
    FRefusal.clear();
    FTable = TPreviewTable::None;
    if (PreviewLink.IsFileWrongNumber(FileIndex)) {
        // Finish without an input cannot succeed, so an invalid index goes to the icon path.
        Finish(false, false, nullptr, {});
        return;
    }
    // Thumbnails in flight are stopped and marked as given up for the preview, so their callers
    // can tell why.
    AbortThumbnailByPreview();
    if (OnPreviewStart)
        OnPreviewStart(FileIndex);
    if (OnSetChangeFirstClusterVisible)
        OnSetChangeFirstClusterVisible(PreviewLink.GetFirstClusters(FileIndex));
    FProgress = 0;
    if (OnProgressChanged)
        OnProgressChanged(0);
    FProgressCount = 0;
    // The progress timer's first tick, 400 ms later, clears the pane. A preview that ends sooner
    // never shows the bar.
    tmrProgress->start();

    TPreviewInput input = InputOf(FileIndex);
    FTable = input.Table;
    // Bytes that are known not to be this file's are not shown as if they were: the pane
    // says why, as the file's save does.
    FRefusal = PreviewLink.GetFileIsFolder(FileIndex) ? QString() : PreviewLink.GetFileRefusal(FileIndex);
    if (!FRefusal.isEmpty()) {
        Finish(false, false, &input, {});
        return;
    }
    // No table means no recipe. No preparer, or a folder, means no source, and both end at the
    // icon.
    const TPreviewRecipe recipe =
        input.Table == TPreviewTable::None ? TPreviewRecipe{} : FFrames.PreviewRecipe(input.Table, input.Key);
    std::shared_ptr<plendor::FoundFileSource> source =
        recipe.Prepare && !PreviewLink.GetFileIsFolder(FileIndex) ? PreviewLink.OpenReader(FileIndex) : nullptr;
    if (!source) {
        Finish(false, false, &input, {});
        return;
    }
    auto job = std::make_shared<TJob>();
    job->Source = std::move(source);
    job->Input = std::move(input);
    job->Prepare = recipe.Prepare;
    job->Request = recipe.Preload;
    // Both recipes are taken here; the worker switches to the program one only when the file's
    // first two bytes are MZ.
    if (job->Input.Key == QLatin1String("scr"))
        job->ProgramRecipe = FFrames.PreviewRecipe(TPreviewTable::Executable, QStringLiteral("exe"));
    FJob = job;
    // The limit belongs to the key, and Preload compares it with the bytes the recipe asks for,
    // not with the file.
    const qint64 limit = GetMaxPreviewSize(job->Input.Key);
    QPointer<TPreviewController> self(this);
    FPool->start([this, job, limit] {
        const plendor::CancelToken &token = *job->Source->Token();
        // The worker writes the job's fields; the controller reads them only in JobFinished, after
        // the post.
        if (job->ProgramRecipe.Prepare && IsProgramBytes(*job->Source)) {
            job->Input.Table = TPreviewTable::Executable;
            job->Prepare = job->ProgramRecipe.Prepare;
            job->Request = job->ProgramRecipe.Preload;
        }
        TPreloadResult read = PreloadFor(job->Source, job->Request, limit, token, job->Input, &job->Progress);
        job->Status = read.Status;
        if (read.Status == TPreloadStatus::Done) {
            job->Input.Data = std::move(read.Data);
            job->Input.Source = job->Source;
            try {
                // The scope gathers why a decoding helper stopped during Prepare. A preparer that
                // throws leaves no prepared result.
                TStopNoteScope noting(job->StopNote);
                job->Prepared = job->Prepare(job->Input, token);
            } catch (...) {
                job->Prepared.reset();
            }
            job->Input.Data = QByteArray();  // the frame keeps what it needs in its result
            job->Input.Source.reset();
            // A cancel during preparing turns even a finished result into Aborted, so it is not
            // shown in place of a newer request.
            if (token.Cancelled())
                job->Status = TPreloadStatus::Aborted;
        }
        PostTo(this, [this, job] { JobFinished(job); });
    });
}

void TPreviewController::JobFinished(const std::shared_ptr<TJob> &Job)
{
    // Only the job the controller still holds is finished; any other answer is ignored.
    if (Job != FJob)
        return;
    FJob.reset();
    // A cancel that comes after the worker ended still counts as aborted.
    const bool aborted = Job->Status == TPreloadStatus::Aborted || Job->Cancelled();
    FTooLarge = Job->Status == TPreloadStatus::TooLarge;
    // Part of the bytes read do not decode: nothing is shown as if it were the file, and the
    // pane says why, as for data known not to be the file's.
    if (const std::string note = Job->Source->DamageNote(); !note.empty() && !aborted) {
        FRefusal = QString::fromStdString(note);
        Finish(false, false, &Job->Input, {});
        return;
    }
    // Success needs both the bytes and a prepared result; a Done read whose preparer failed falls
    // through to the icon.
    const bool ok = Job->Status == TPreloadStatus::Done && Job->Prepared;
    Finish(ok, aborted, &Job->Input, Job->Prepared, Job->StopNote->Reason());
}

void TPreviewController::Finish(bool Success, bool Aborted, const TPreviewInput *Input, const TPrepared &Prepared,
                                const QString &StopReason)
{
    // The try block lets OnPreviewFinish fire even when showing the result throws.
    try {
        FProgress = 1;
        FProgressCount = 1;
        tmrProgressTimer();
        tmrProgress->stop();
        if (OnStatusChanged)
            OnStatusChanged(1);
        if (Aborted) {
            // A newer request or a clear took over: whatever shows stays until it is replaced.
        } else if (Success && Input && FFrames.ShowPrepared(Input->Table, *Input, Prepared)) {
            FPreviewType = PreviewTypeOfTable(Input->Table);
            if (OnTypeChanged)
                OnTypeChanged(FPreviewType);
        } else {
            FPreviewType = ptClear;
            if (OnTypeChanged)
                OnTypeChanged(ptClear);
            // The icon's note takes the refusal first, then the size limit, then the helper's stop
            // reason, and otherwise is empty. The %s takes the refusal text.
            const QString note = !FRefusal.isEmpty()
                                     ? FormatText(TextOr(Preview[7], "Nothing of this file is shown: %s."), {FRefusal})
                                 : FTooLarge              ? Preview[4]
                                 : !StopReason.isEmpty() ? HelperStopNote(StopReason)
                                                         : QString();
            // When no icon can be shown, the frames are hidden instead.
            if (!FFrames.ShowIcon(FFileIndex, note))
                FFrames.HideAll();
        }
    } catch (...) {
    }
    if (OnPreviewFinish)
        OnPreviewFinish(FFileIndex);
}

void TPreviewController::FallBackToIcon(int FileIndex)
{
    // Ignored for another file, and while a preview job runs, since that job's own end decides
    // what shows.
    if (FileIndex != FFileIndex || FJob)
        return;
    FPreviewType = ptClear;
    if (OnTypeChanged)
        OnTypeChanged(ptClear);
    if (!FFrames.ShowIcon(FFileIndex, QString()))
        FFrames.HideAll();
}

void TPreviewController::tmrProgressTimer()
{
    // A tick queued before the preview finished reports nothing: the bar stays hidden.
    if (!FJob)
        return;
    ++FProgressCount;
    // Takes the larger of the preload's share and the source's own progress, so read-through
    // recipes report progress too.
    FProgress = std::max(FJob->Progress.load(std::memory_order_relaxed), FJob->Source->Progress());
    if (OnProgressChanged)
        OnProgressChanged(FProgress);
    // Only the first tick, 400 ms after the start, hides the frames and sets the status, so the
    // bar appears in their place.
    if (FProgressCount == 1) {
        if (OnStatusChanged)
            OnStatusChanged(0);
        if (FJob) {
            FFrames.HideAll();
            if (OnTypeChanged)
                OnTypeChanged(ptClear);
        }
    }
}

void TPreviewController::ClearPreview(bool DropPending)
{
    if (FJob)
        FJob->Source->Cancel();
    // With DropPending false, a queued request survives and still starts on the next tick.
    if (DropPending)
        tmrPreview->stop();
    FFrames.HideAll();
    FFrames.ClearAll();
    // With FFileIndex at -1, a late FallBackToIcon for the old file does nothing.
    FFileIndex = -1;
    FIsRecoveryListPreview = false;
    FTooLarge = false;
    FPreviewType = ptClear;
    if (OnTypeChanged)
        OnTypeChanged(ptClear);
}

// ---- thumbnails ----------------------------------------------------------------------------

bool TPreviewController::GetThumbnail(int FileIndex, bool &AbortedByPreview)
{
    AbortedByPreview = false;
    // Invalid indexes, folders and files already answered get no thumbnail.
    if (PreviewLink.IsFileWrongNumber(FileIndex) || PreviewLink.GetFileIsFolder(FileIndex)
        || PreviewLink.GetFileThumbnailReceived(FileIndex) || Files.IsWrongNumber(FileIndex))
        return false;
    // While a preview runs, plays or fills the window, nothing starts, and the caller learns that
    // the preview was the reason.
    if (IsPreviewBusy()) {
        AbortedByPreview = true;
        return false;
    }
    TPreviewInput input = InputOf(FileIndex);
    const TFileId id = Files.List[size_t(FileIndex)].Id;

    // Pictures, RAW photos, programs, audio and video are decoded in the thumbnail helper,
    // which stores them itself.
    if (input.Table == TPreviewTable::Image || input.Table == TPreviewTable::RAW
        || input.Table == TPreviewTable::Executable || IsPlayableMediaKey(input.Key)) {
        QPointer<TPreviewController> self(this);
        // The flag starts false and AbortThumbnailByPreview sets it, so the outcome can tell
        // whether the preview caused an abort.
        FHelperThumbnails[FileIndex] = false;
        const bool started = PreviewLink.GetThumbnail(FileIndex, [self, FileIndex](TThumbnailOutcome Outcome) {
            if (!self)
                return;
            const auto it = self->FHelperThumbnails.find(FileIndex);
            const bool byPreview = it != self->FHelperThumbnails.end() && it->second;
            // The callback removes its own entry, so AbortThumbnail stops calling the helper once
            // none are pending.
            if (it != self->FHelperThumbnails.end())
                self->FHelperThumbnails.erase(it);
            if (self->OnThumbnailFinished)
                self->OnThumbnailFinished(FileIndex, Outcome == TThumbnailOutcome::Stored,
                                          Outcome == TThumbnailOutcome::Aborted && byPreview);
        });
        // When no request started, no callback is awaited, so the entry goes.
        if (!started)
            FHelperThumbnails.erase(FileIndex);
        return started;
    }

    const TThumbnailRecipe recipe =
        input.Table == TPreviewTable::None ? TThumbnailRecipe{} : FFrames.ThumbnailRecipe(input.Table, input.Key);
    std::shared_ptr<plendor::FoundFileSource> source = recipe.Make ? PreviewLink.OpenReader(FileIndex) : nullptr;
    auto job = std::make_shared<TThumbnailJob>();
    // Numbers only grow, so a finished job never erases a newer one.
    job->Number = FNextThumbnail++;
    job->Id = id;
    job->Input = std::move(input);
    job->Make = recipe.Make;
    job->Request = recipe.Preload;
    job->Source = source ? source : std::make_shared<TNoSource>();
    // The job is registered before it runs, so AbortThumbnail can reach it while it works.
    FThumbnails[job->Number] = job;
    if (!source) {
        // No frame makes thumbnails of this kind: the file ends received and broken.
        PostTo(this, [this, job] { StoreThumbnail(job); });
        return true;
    }
    const qint64 limit = GetMaxPreviewSize(job->Input.Key);
    FPool->start([this, job, limit] {
        const plendor::CancelToken &token = *job->Source->Token();
        TPreloadResult read = PreloadFor(job->Source, job->Request, limit, token, job->Input);
        if (read.Status == TPreloadStatus::Done) {
            job->Input.Data = std::move(read.Data);
            try {
                job->Content = job->Make(job->Input, token);
            } catch (...) {
                job->Content = {};
            }
            // The bytes are dropped on the worker, so the job holds none while its answer waits in
            // the queue.
            job->Input.Data = QByteArray();
            job->Input.Source.reset();
        }
        PostTo(this, [this, job] { StoreThumbnail(job); });
    });
    return true;
}

void TPreviewController::StoreThumbnail(const std::shared_ptr<TThumbnailJob> &Job)
{
    FThumbnails.erase(Job->Number);
    const int fileIndex = Job->Input.FileIndex;
    // A cancelled job stores nothing and leaves the file not received, so its thumbnail can be
    // asked for again.
    if (Job->Source->IsCancelled()) {
        AnswerThumbnail(fileIndex, Job->Id, false, Job->AbortedByPreview);
        return;
    }
    // The entry by its id: the list may have been renumbered meanwhile.
    const int now = Files.IndexOfId(Job->Id);
    if (now < 0) {
        AnswerThumbnail(fileIndex, Job->Id, false, false);
        return;
    }
    TThumbnailContent &c = Job->Content;
    QByteArray jpeg;
    // A JPEG is made only for a successful result without text, because text wins over a picture.
    if (c.Ok && c.Text.trimmed().isEmpty()) {
        int w = 0, h = 0;
        Files.GetThumbnailSize(w, h);
        // An unset thumbnail size falls back to the default square.
        if (w <= 0 || h <= 0)
            w = h = DefaultThumbnailSide;
        int quality = QualityOfTable(Job->Input.Table);
        QImage picture = c.Image;
        // Password-protected files get a drawn placeholder, saved at high quality whatever their
        // kind.
        if (c.IsPasswordProtected) {
            picture = DrawProtectedThumbnail(Job->Input.FileName, w, h);
            quality = HighQuality;
        }
        jpeg = SaveThumbnailJPEG(picture, w, h, quality);
    }
    TThumbnail &thumbnail = Files.List[size_t(now)].FileInfo.EditThumbnail();
    bool stored = false;
    if (c.Ok && !c.Text.trimmed().isEmpty()) {
        thumbnail.Text = c.Text;
        stored = true;
    } else if (!jpeg.isEmpty()) {
        thumbnail.Image = jpeg;
        stored = true;
    }
    // Received is set even on failure, so a broken file is not asked again; Broken holds when the
    // entry has neither an image nor text.
    thumbnail.Received = true;
    thumbnail.Broken = thumbnail.Image.isEmpty() && thumbnail.Text.isEmpty();
    AnswerThumbnail(fileIndex, Job->Id, stored, false);
}

void TPreviewController::AnswerThumbnail(int FileIndex, TFileId, bool Result, bool AbortedByPreview)
{
    if (OnThumbnailFinished)
        OnThumbnailFinished(FileIndex, Result, AbortedByPreview);
}

void TPreviewController::AbortThumbnail()
{
    // Frame jobs stop through their sources; the helper is told only when it has thumbnails
    // pending.
    for (auto &[n, job] : FThumbnails)
        job->Source->Cancel();
    if (!FHelperThumbnails.empty())
        PreviewLink.AbortThumbnail();
}

void TPreviewController::AbortThumbnailByPreview()
{
    // The marks go on before the cancel, so each answer that follows reports the abort as caused
    // by the preview.
    for (auto &[n, job] : FThumbnails)
        job->AbortedByPreview = true;
    for (auto &[n, byPreview] : FHelperThumbnails)
        byPreview = true;
    AbortThumbnail();
}

// ---- details -------------------------------------------------------------------------------

void TPreviewController::GetDetails(int FileIndex, TFileId Id)
{
    // A repeat for the file whose answer is already on its way is ignored. An Id of 0 never
    // matches, so such a request always starts over.
    if (FDetails.Running && Id != 0 && Id == FDetails.Id)
        return;  // the answer on its way is this file's too
    CancelDetails();
    // Each request gets a new number, and an answer carrying an older one is dropped; for example,
    // answers for request 5 are dropped once request 6 begins.
    const quint64 request = ++FDetails.Request;
    FDetails.Id = Id;
    FDetails.Running = true;
    // Answers go out later, never inside the request, and only for the request still current.
    auto answer = [this, request, Id](TDetails Details) {
        PostTo(this, [this, request, Id, Details = std::move(Details)] { AnswerDetails(request, Id, Details); });
    };
    if (PreviewLink.IsFileWrongNumber(FileIndex) || PreviewLink.GetFileIsFolder(FileIndex))
        return answer({});
    TPreviewInput input = InputOf(FileIndex);
    if (!HasDetails(input.Table))
        return answer({});

    // Pictures are decoded only in the helper: it reads their size.
    if (input.Table == TPreviewTable::Image || input.Table == TPreviewTable::RAW) {
        QPointer<TPreviewController> self(this);
        // The helper's callback answers directly once it has checked that its request is still
        // current. A zero handle gets an empty answer posted at once.
        FDetails.PictureSize = PreviewLink.GetPictureSize(FileIndex, [self, request, Id](TPictureSize Size) {
            if (!self || request != self->FDetails.Request)
                return;
            if (Size.Ok && self->OnPictureSizeReady)
                self->OnPictureSizeReady(Id, Size.Width, Size.Height);
            self->AnswerDetails(request, Id,
                                Size.Ok ? PreviewDetails.GetImageDetails(Size.Width, Size.Height) : TDetails{});
        });
        if (!FDetails.PictureSize)
            answer({});
        return;
    }

    const TDetailsRecipe recipe = FFrames.DetailsRecipe(input.Table, input.Key);
    std::shared_ptr<plendor::FoundFileSource> source = recipe.Make ? PreviewLink.OpenReader(FileIndex) : nullptr;
    if (!source)
        return answer({});
    // Kept so CancelDetails can stop the read.
    FDetails.Source = source;
    const qint64 limit = GetMaxPreviewSize(input.Key);
    // The worker holds only copies and the answer function, and touches no controller state until
    // its answer is posted back.
    FPool->start([source, input = std::move(input), recipe, limit, answer]() mutable {
        const plendor::CancelToken &token = *source->Token();
        TPreloadResult read = PreloadFor(source, recipe.Preload, limit, token, input);
        TDetails details;
        if (read.Status == TPreloadStatus::Done) {
            input.Data = std::move(read.Data);
            input.Source = source;
            try {
                details = recipe.Make(input, token);
            } catch (...) {
                details.clear();
            }
        }
        answer(std::move(details));
    });
}

void TPreviewController::AnswerDetails(quint64 Request, TFileId Id, const TDetails &Details)
{
    // Running is false after CancelDetails, so an answer that arrives after a cancel is dropped
    // even when its number matches.
    if (Request != FDetails.Request || !FDetails.Running)
        return;
    FDetails.Running = false;
    FDetails.Source.reset();
    FDetails.PictureSize = 0;
    if (OnDetailsReady)
        OnDetailsReady(Id, Details);
}

void TPreviewController::CancelDetails()
{
    if (FDetails.Source)
        FDetails.Source->Cancel();
    if (FDetails.PictureSize)
        PreviewLink.CancelPictureSize(FDetails.PictureSize);
    // The request number is not advanced here; clearing Running is what stops the old answer.
    FDetails.Source.reset();
    FDetails.PictureSize = 0;
    FDetails.Running = false;
}
