#pragma once
// The file list's thumbnail run. In the thumbnails style the list asks the preview for the
// thumbnail of every shown item, in list order from the top, while the window goes on: the
// preview starts a job and answers later, through ThumbnailFinished, and the run keeps at
// most two jobs going, taking the next item whenever one ends. An item whose thumbnail
// arrived is redrawn; progress counts the files whose jobs have ended (folders are not
// counted), and is told to the status bar's thumbnail panel only when it grows, the panel
// being shown only for runs that last longer than half a second.
//
// A new run is started 300 ms after it was asked for (tmrThumbnails). Runs never overlap:
// a request while one runs stops that one first, and the next starts only when every job of
// the old one has ended. When the preview needs its machinery for a preview of its own it
// interrupts the run; the run then ends without telling the status bar and starts again
// from the top 300 ms later.
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <vector>

class QTimer;

// What the run needs of its list.
struct TThumbnailList {
    std::function<int()> ItemCount;            // read anew for every item: the list may change
    std::function<int(int Row)> FileNumberAt;  // -1 when the row shows no entry
    std::function<int()> FilesCount;           // the files shown, the denominator of the progress
    std::function<void(int Row)> RedrawItem;   // -1: every shown item
};

class TFileListThumbnails : public QObject {
    Q_OBJECT
public:
    explicit TFileListThumbnails(TThumbnailList List, QObject *parent = nullptr);

    // Starts the thumbnail of a file and returns at once: true when a job was started (its
    // end comes through ThumbnailFinished), false when there is nothing to make (a folder,
    // an invalid number, a file that has its thumbnail). AbortedByPreview set: the preview is
    // busy with a preview of its own. Unset, no run starts.
    std::function<bool(int FileNumber, bool &AbortedByPreview)> OnGetThumbnail;
    // Tells the preview to stop the jobs it is making for the list.
    std::function<void()> OnThumbnailAbort;
    // The status bar's thumbnail panel: shown, hidden, and the part done (0 .. 1).
    std::function<void()> OnThumbnailStart;
    std::function<void()> OnThumbnailStop;
    std::function<void(double NewPosition)> OnThumbnailProgress;

    // A new run in 300 ms, reporting progress or not (progress starts again from 0).
    void StartThumbnails(bool ShowProgress);
    // A new run in 300 ms that reports progress as the last StartThumbnails said.
    void ScheduleThumbnails();
    // Stops the run: no further items are asked, the preview is told to stop, the panel goes.
    void AbortThumbnails();
    // AbortThumbnails, and no new run comes (the list left the thumbnails style).
    void CancelThumbnails();

    // The preview's answer to a job: Result is true when it made a new thumbnail for the
    // file. AbortedByPreview: the job was stopped for a preview of the preview's own. An
    // answer for a file the run does not wait for is dropped.
    void ThumbnailFinished(int FileNumber, bool Result, bool AbortedByPreview = false);

    bool IsThumbnailsCreating = false;       // a run is in progress
    bool CanThumbnailsAbort = false;         // a stop was requested
    bool CanThumbnailsShowProgress = false;  // this run reports progress
    double LastThumbnailProgress = 0;        // the last reported part done
    QTimer *tmrThumbnails = nullptr;              // 300 ms: starts or restarts a run
    QTimer *tmrShowThumbnailsProgress = nullptr;  // 500 ms: shows the panel of a longer run

    // Jobs started and not ended yet.
    int JobsInFlight() const { return int(FInFlight.size()); }

private:
    struct TJob {
        int FileNumber;
        int Row;
    };
    void tmrThumbnailsTimer();
    void tmrShowThumbnailsProgressTimer();
    void CreateThumbnails();
    void AskNextItems();
    void CountFinished(int FileNumber);
    void EndRun(bool Interrupted);
    void Redraw(const TJob &Job);

    TThumbnailList FList;
    std::vector<TJob> FInFlight;
    int FNextRow = 0;
    int FFinishedFiles = 0;
    bool FAsking = false;           // inside AskNextItems
    QTimer *FContinue = nullptr;    // goes on with a long stretch of items that needed no job
    QElapsedTimer FWaitingSince;    // jobs of an ended or stopping run are outstanding since
};
