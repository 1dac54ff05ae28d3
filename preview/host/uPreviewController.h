#pragma once
// TPreviewController: the preview's machinery without its widgets. It picks the frame for a
// found file by its extension, reads the bytes the frame asks for and lets the frame prepare
// them on a worker thread, and shows the result through the frames (TPreviewFrameSet) on the
// user-interface thread. The same frames make the file list's thumbnails and the properties
// dialog's details.
//
// Requests: PreviewFile arms a 10 ms timer, so a burst of selections is served once, for
// the last. A tick that finds a job running cancels it and waits for the next tick; the
// cancelled job stops within one 128 KiB block. Each job carries its own token; an answer of
// a job that is no longer the current one is dropped.
//
// The 400 ms rule: the previous content stays on screen while a new preview is prepared; only
// when it takes longer than 400 ms are the frames hidden and the status "taking long"
// raised. The progress tick then polls the job's part read.
//
// A file larger than its kind may hold in memory (counted over the bytes asked for) is not
// read: the icon frame shows it with a note that it is too large to preview.
//
// Thumbnails and details are jobs of their own, answered later through OnThumbnailFinished
// and OnDetailsReady. While a preview is prepared, or the full-window preview is open,
// thumbnail requests are refused as busy (AbortedByPreview), and a starting preview stops
// the thumbnails being made, which end AbortedByPreview.
#include "engine/e_uDetails.h"
#include "engine/e_uFileInfo.h"
#include "preview/host/uPreviewTypes.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>

class QThreadPool;
class QTimer;

class TPreviewController : public QObject {
    Q_OBJECT
public:
    explicit TPreviewController(TPreviewFrameSet &Frames, QObject *parent = nullptr);
    ~TPreviewController() override;

    // Asks for a preview of the file; returns at once.
    void PreviewFile(int FileIndex, bool IsRecoveryListPreview);
    // Stops and empties the preview. A request still waiting on the timer runs afterwards
    // unless DropPending.
    void ClearPreview(bool DropPending = false);

    // A frame that showed the file found afterwards that it cannot (a player whose open
    // failed): the file's icon takes its place, as when the frame refuses at once.
    void FallBackToIcon(int FileIndex);

    bool IsPrepearing() const { return bool(FJob); }
    TPreviewType PreviewType() const { return FPreviewType; }
    int PreviewedFileIndex() const { return FFileIndex; }
    bool IsRecoveryListPreview() const { return FIsRecoveryListPreview; }
    // The last preview found the file too large for its kind.
    bool IsTooLarge() const { return FTooLarge; }
    // A preview is prepared, a sound or video plays, or the full-window preview is open: no
    // thumbnails now.
    bool IsPreviewBusy() const;

    // The name's key is in the picture table (camera RAW does not count).
    static bool IsFilePreviewedImage(const QString &FileName);

    // The file list's thumbnail request: true when a job started (its end comes through
    // OnThumbnailFinished); false for a wrong number, a folder, a file that has its
    // thumbnail, and when busy (then AbortedByPreview is set).
    bool GetThumbnail(int FileIndex, bool &AbortedByPreview);
    void AbortThumbnail();
    // The properties dialog's and the status bar's request; the answer comes through
    // OnDetailsReady (an empty list for a folder, a wrong number or a kind without details),
    // for a picture also through OnPictureSizeReady. A request for another file cancels the
    // one running, which then never answers; one for the file being read waits for its answer.
    // Pictures and RAW photos are read in the thumbnail helper, other kinds by their frame.
    void GetDetails(int FileIndex, TFileId Id);

    // Events, each may be unset.
    std::function<bool()> OnGetIsFullWindowShowing;
    std::function<bool()> OnGetIsPlaying;  // a sound or video plays: no thumbnails meanwhile
    std::function<void(bool Value)> OnSetChangeFirstClusterVisible;
    std::function<void(int Status)> OnStatusChanged;  // 0: taking long, 1: finished
    std::function<void(TPreviewType Type)> OnTypeChanged;
    std::function<void(double NewProgress)> OnProgressChanged;
    std::function<void(int FileIndex)> OnPreviewStart;
    std::function<void(int FileIndex)> OnPreviewFinish;
    std::function<void(int FileIndex, bool Result, bool AbortedByPreview)> OnThumbnailFinished;
    std::function<void(TFileId Id, const TDetails &Details)> OnDetailsReady;
    std::function<void(TFileId Id, int Width, int Height)> OnPictureSizeReady;

    QTimer *tmrPreview = nullptr;   // 10 ms: serves the last request
    QTimer *tmrProgress = nullptr;  // 400 ms while a preview is prepared

    // JPEG quality of stored thumbnails: pictures and video frames, everything else.
    static constexpr int LowQuality = 70;
    static constexpr int HighQuality = 90;
    // Characters of a text thumbnail.
    static constexpr int ThumbnailChars = 256;

    // Waits until no worker runs (tests and shutdown).
    void WaitForWorkers();

private:
    struct TJob;
    struct TThumbnailJob;
    void tmrPreviewTimer();
    void tmrProgressTimer();
    void StartPreview(int FileIndex, bool IsRecoveryListPreview);
    void JobFinished(const std::shared_ptr<TJob> &Job);
    void Finish(bool Success, bool Aborted, const TPreviewInput *Input, const TPrepared &Prepared,
                const QString &StopReason = QString());
    void AbortThumbnailByPreview();
    void StoreThumbnail(const std::shared_ptr<TThumbnailJob> &Job);
    void AnswerThumbnail(int FileIndex, TFileId Id, bool Result, bool AbortedByPreview);
    void CancelDetails();
    void AnswerDetails(quint64 Request, TFileId Id, const TDetails &Details);

    TPreviewFrameSet &FFrames;
    QThreadPool *FPool = nullptr;
    std::shared_ptr<TJob> FJob;  // the preview being prepared
    int FRequestIndex = -1;
    bool FRequestRecoveryList = false;
    int FFileIndex = -1;
    bool FIsRecoveryListPreview = false;
    TPreviewType FPreviewType = ptClear;
    TPreviewTable FTable = TPreviewTable::None;
    bool FTooLarge = false;
    QString FRefusal;  // why the file shown is not shown: its data is known not to be it
    int FProgressCount = 0;
    double FProgress = 0;
    std::map<quint64, std::shared_ptr<TThumbnailJob>> FThumbnails;  // by job number
    std::map<int, bool> FHelperThumbnails;  // pictures in the decoding helper: aborted by a preview
    quint64 FNextThumbnail = 1;
    // The details request being served: its number (answers of any other are dropped), its
    // file, and what reads for it (a frame's job or a request of the thumbnail helper).
    struct {
        quint64 Request = 0;
        TFileId Id = 0;
        bool Running = false;
        std::shared_ptr<plendor::FoundFileSource> Source;
        quint64 PictureSize = 0;
    } FDetails;
};
