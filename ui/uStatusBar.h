#pragma once
// TfrStatusBar: the frame along the bottom of the main window. On the left a picture (the
// selection's icon, a small shadowed photo of a previewed picture, or the search
// animation); beside it up to StatusRows rows of information in panels of two rows; on
// the right, while an analysis runs, its progress, a stop button and the time remaining,
// and while the file list makes thumbnails, their progress with an abort button.
//
// The frame places its parts itself (as the form it follows does), so what fits is known
// without the window being shown: information panels that do not fit go from the right.
#include "ui/uStatusBarClock.h"
#include "ui/uStatusBarInfo.h"

#include <QFrame>
#include <QHash>
#include <QImage>
#include <functional>

class QAction;
class QLabel;
class QTimer;
class QToolButton;
class TdwProgressBar;
class TfrmSearchImage;
class TStatusPicture;
class TStatusGradient;

class TfrStatusBar : public QFrame
{
    Q_OBJECT
public:
    explicit TfrStatusBar(QWidget *parent = nullptr);
    ~TfrStatusBar() override;

    // Information.
    // Rebuilds the rows for the running work or the selection.
    void ChangeHint(const TStatusSelection &Selection);
    // Replaces item Number (when it exists) and its row.
    void ReplaceInfo(int Number, const QString &sCaption, const QString &sValue, Int64 iSize, Int64 iFreeSize);
    const TStatusItems &StatusItems() const { return FStatusItems; }

    // Analysis progress and time remaining.
    void StartAnalyse(int IconIndex);
    void StopAnalyse();
    void SetAnalyseProgress(double NewPosition);
    void TimePause();
    void TimeContinue();
    // Every second while an analysis is shown: the estimate of the time remaining.
    void tmrTimeRemainingTimer();
    bool IsAnalysing() const { return FAnalysing; }
    double AnalysePosition() const { return FAnalysePosition; }
    TAnalyseClock &Clock() { return FClock; }

    // The picture on the left. Icon indexes are those of the shared file images.
    void ShowSearch(int IconIndex, bool CanMove);
    void ChangeIcon(int IconIndex);
    // The shared file image ChangeIcon shows now; -1 while the icon is empty or another
    // picture (a photo, the search) shows.
    int IconIndex() const { return FIconIndex; }
    // A previewed picture as a small photo, and its size in the resolution row; a picture
    // without size shows the icon aPhotoIndex instead.
    // FullSize: the photo's own size for the resolution row, when the picture is a smaller copy.
    void SetPhotoPreview(const QImage &anImage, QSize FullSize = QSize());
    // The size of the selected picture in the resolution row, when the row is there.
    void SetPhotoResolution(int Width, int Height);

    // Thumbnails of the file list.
    void ThumbnailStart();
    void ThumbnailStop();
    void ThumbnailProgress(double NewPosition);

    // Shows the information panels that fit beside the progress panels, dropping them from
    // the right.
    void CheckPanelsVisible();
    void ChangeLanguage();
    void ChangeColors(bool VistaStyle);

    // The main window's command that the stop button runs.
    void SetStopAction(QAction *Action);

    // Set by the owners: the file list's AbortThumbnails, and the preview's test whether it
    // shows a file of that name as a picture (unset: no file is).
    std::function<void()> OnThumbnailsAbort;
    std::function<bool(const QString &FileName)> IsFilePreviewedImage;

    int aPhotoIndex = -1;          // image of the selected list item, shown when a preview has no picture
    int PhotoResolutionPos = -1;   // row of the picture-resolution item

    // Width of the photo of a picture of that size in the status bar.
    static int PhotoWidth(int Width, int Height);

    // Parts.
    QWidget *pnMain = nullptr;
    TStatusGradient *tbGradient = nullptr;
    QWidget *pnImage = nullptr;
    TStatusPicture *imgMain = nullptr;  // the photo with its shadow
    QLabel *imgIcon = nullptr;
    TfrmSearchImage *frmSearchImage = nullptr;
    QWidget *pnInfo[StatusPanels] = {};
    QLabel *arCaptions[StatusRows] = {};
    QLabel *arValues[StatusRows] = {};
    QLabel *arSizes[StatusRows] = {};
    QWidget *pnStatus = nullptr;
    QLabel *lblTimeRemainingCaption = nullptr;
    QLabel *lblTimeRemainingValue = nullptr;
    QLabel *lblProgress = nullptr;
    TdwProgressBar *pgProgress = nullptr;
    QToolButton *tbtnStopAnalyse = nullptr;
    QWidget *pnThumbnails = nullptr;
    QLabel *lblThumbnails = nullptr;
    TdwProgressBar *pgThumbnails = nullptr;
    QToolButton *sbtnThumbnailsAbort = nullptr;
    QTimer *tmrTimeRemaining = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int AddStatusInfo(const QString &sCaption, const QString &sValue, Int64 iFreeSize, Int64 iSize);
    void ClearStatusInfo();
    void ShowRow(int Row);
    void SetResolutionRow(int Width, int Height);
    void ChangeHintFor(const TStatusSelection &Selection);
    // Places the parts: picture and information panels from the left, progress panels
    // from the right.
    void Realign();
    // Puts a part at a rectangle read left to right, mirrored in a right-to-left parent.
    void Place(QWidget *Part, const QRect &Logical);
    QRect LogicalRect(const QWidget *Part) const;
    void SetImageWidth(int Width);
    void ClearPictures();
    int FIconIndex = -1;
    void StartSearchAnimation();
    void StopSearchAnimation();

    TStatusItems FStatusItems;
    TAnalyseClock FClock;
    double FAnalysePosition = 0;
    bool FAnalysing = false;
    int FSearchIcon = -1;      // icon of the search animation
    bool FSearchMoving = false;  // the animation is meant to move (not paused)
    int FLanguageHook = -1;
    int FImageWidth = 0;
    QHash<const QWidget *, QRect> FLogical;
};
