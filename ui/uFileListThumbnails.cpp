#include "ui/uFileListThumbnails.h"

#include "engine/e_uFiles.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr int kRunDelayMs = 300;
constexpr int kProgressRevealMs = 500;
// Two jobs at a time keep the preview busy (one can read while the other decodes) without
// queueing work that a scroll or a new folder would throw away.
constexpr size_t kMaxJobs = 2;
// Items the preview turns down at once (folders, files that have their thumbnail) cost
// microseconds each; after this many in a row the run lets the window go on and continues
// from the event loop, so a long listing never holds the window.
constexpr int kQuickAnswersPerSlice = 256;
// A stopped run waits this long at most for the jobs it started: a preview that never
// answers must not keep thumbnails from coming back.
constexpr qint64 kGiveUpMs = 3000;

}  // namespace

TFileListThumbnails::TFileListThumbnails(TThumbnailList List, QObject *parent) : QObject(parent), FList(std::move(List))
{
    tmrThumbnails = new QTimer(this);
    tmrThumbnails->setInterval(kRunDelayMs);
    connect(tmrThumbnails, &QTimer::timeout, this, &TFileListThumbnails::tmrThumbnailsTimer);
    tmrShowThumbnailsProgress = new QTimer(this);
    tmrShowThumbnailsProgress->setSingleShot(true);
    tmrShowThumbnailsProgress->setInterval(kProgressRevealMs);
    connect(tmrShowThumbnailsProgress, &QTimer::timeout, this, &TFileListThumbnails::tmrShowThumbnailsProgressTimer);
    FContinue = new QTimer(this);
    FContinue->setSingleShot(true);
    FContinue->setInterval(0);
    connect(FContinue, &QTimer::timeout, this, &TFileListThumbnails::AskNextItems);
}

void TFileListThumbnails::StartThumbnails(bool ShowProgress)
{
    CanThumbnailsShowProgress = ShowProgress;
    if (ShowProgress) {
        LastThumbnailProgress = 0;
        if (OnThumbnailProgress)
            OnThumbnailProgress(0);
    }
    ScheduleThumbnails();
}

void TFileListThumbnails::ScheduleThumbnails()
{
    // A pending start keeps its time: a burst of requests starts one run.
    if (!tmrThumbnails->isActive())
        tmrThumbnails->start();
}

void TFileListThumbnails::AbortThumbnails()
{
    CanThumbnailsAbort = true;
    FContinue->stop();
    if (IsThumbnailsCreating && !FWaitingSince.isValid())
        FWaitingSince.start();
    try {
        if (OnThumbnailAbort)
            OnThumbnailAbort();
        if (OnThumbnailStop)
            OnThumbnailStop();
    } catch (...) {
    }
    if (IsThumbnailsCreating && FInFlight.empty())
        EndRun(false);
}

void TFileListThumbnails::CancelThumbnails()
{
    tmrThumbnails->stop();
    AbortThumbnails();
}

void TFileListThumbnails::tmrThumbnailsTimer()
{
    const bool givenUp = FWaitingSince.isValid() && FWaitingSince.elapsed() > kGiveUpMs;
    if (IsThumbnailsCreating) {
        // A run is going: stop it, and a later tick starts the new one once it has ended.
        if (!CanThumbnailsAbort) {
            AbortThumbnails();
        } else if (givenUp) {
            FInFlight.clear();
            EndRun(false);
        }
        return;
    }
    if (!FInFlight.empty()) {
        // Jobs of an interrupted run are still out; the new run waits for them.
        if (!givenUp)
            return;
        FInFlight.clear();
    }
    FWaitingSince.invalidate();
    tmrThumbnails->stop();
    CreateThumbnails();
}

void TFileListThumbnails::tmrShowThumbnailsProgressTimer()
{
    tmrShowThumbnailsProgress->stop();
    if (IsThumbnailsCreating && !CanThumbnailsAbort && OnThumbnailStart)
        OnThumbnailStart();
}

void TFileListThumbnails::CreateThumbnails()
{
    if (!OnGetThumbnail)
        return;
    CanThumbnailsAbort = false;
    IsThumbnailsCreating = true;
    FNextRow = 0;
    FFinishedFiles = 0;
    if (CanThumbnailsShowProgress)
        tmrShowThumbnailsProgress->start();
    else
        tmrShowThumbnailsProgress->stop();
    AskNextItems();
}

void TFileListThumbnails::AskNextItems()
{
    // An answer given from inside OnGetThumbnail lands here while the loop below runs; the
    // loop takes the next item itself.
    if (FAsking)
        return;
    FAsking = true;
    int quickAnswers = 0;
    try {
        while (IsThumbnailsCreating && !CanThumbnailsAbort && FInFlight.size() < kMaxJobs
               && FNextRow < FList.ItemCount()) {
            if (quickAnswers >= kQuickAnswersPerSlice) {
                FContinue->start();
                break;
            }
            const int row = FNextRow++;
            const int n = FList.FileNumberAt(row);
            if (n < 0) {
                ++quickAnswers;
                continue;
            }
            // The job is waited for before it is asked, so an answer that comes at once finds it.
            FInFlight.push_back({n, row});
            bool abortedByPreview = false;
            const bool started = OnGetThumbnail(n, abortedByPreview);
            const auto job = std::find_if(FInFlight.begin(), FInFlight.end(), [n](const TJob &j) { return j.FileNumber == n; });
            const bool stillWaiting = job != FInFlight.end();
            if (!started && stillWaiting)
                FInFlight.erase(job);
            if (abortedByPreview) {
                ScheduleThumbnails();
                EndRun(true);
                break;
            }
            if (!started && stillWaiting) {
                ++quickAnswers;
                CountFinished(n);
            }
        }
    } catch (...) {
        // A failure ends the run as if it had finished.
        FAsking = false;
        FInFlight.clear();
        EndRun(false);
        return;
    }
    FAsking = false;
    if (IsThumbnailsCreating && FInFlight.empty() && !FContinue->isActive()
        && (CanThumbnailsAbort || FNextRow >= FList.ItemCount()))
        EndRun(false);
}

void TFileListThumbnails::ThumbnailFinished(int FileNumber, bool Result, bool AbortedByPreview)
{
    const auto it = std::find_if(FInFlight.begin(), FInFlight.end(),
                                 [FileNumber](const TJob &j) { return j.FileNumber == FileNumber; });
    if (it == FInFlight.end())
        return;
    const TJob job = *it;
    FInFlight.erase(it);
    if (Result)
        Redraw(job);
    if (!IsThumbnailsCreating) {
        // The last job of an interrupted run: the next run may start.
        if (FInFlight.empty())
            FWaitingSince.invalidate();
        return;
    }
    if (CanThumbnailsAbort) {
        if (FInFlight.empty())
            EndRun(false);
        return;
    }
    if (AbortedByPreview) {
        ScheduleThumbnails();
        EndRun(true);
        return;
    }
    CountFinished(FileNumber);
    AskNextItems();
}

void TFileListThumbnails::CountFinished(int FileNumber)
{
    if (!CanThumbnailsShowProgress || Files.IsWrongNumber(FileNumber) || Files.List[size_t(FileNumber)].FileInfo.blnFolder)
        return;
    ++FFinishedFiles;
    const int total = FList.FilesCount ? FList.FilesCount() : 0;
    if (!OnThumbnailProgress || total <= 0)
        return;
    const double progress = double(FFinishedFiles) / total;
    if (progress > LastThumbnailProgress) {
        LastThumbnailProgress = progress;
        OnThumbnailProgress(progress);
    }
}

void TFileListThumbnails::EndRun(bool Interrupted)
{
    if (!IsThumbnailsCreating)
        return;
    IsThumbnailsCreating = false;
    FContinue->stop();
    if (FInFlight.empty())
        FWaitingSince.invalidate();
    else
        FWaitingSince.start();
    if (!Interrupted && OnThumbnailStop) {
        try {
            OnThumbnailStop();
        } catch (...) {
        }
    }
}

void TFileListThumbnails::Redraw(const TJob &Job)
{
    if (!FList.RedrawItem)
        return;
    // The list may have been sorted meanwhile: then every shown item is redrawn (only the
    // visible ones paint).
    FList.RedrawItem(FList.FileNumberAt(Job.Row) == Job.FileNumber ? Job.Row : -1);
}
