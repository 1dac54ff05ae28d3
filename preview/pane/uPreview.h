#pragma once
// TfrPreview: the preview pane. A header with the caption, the progress bar and the close
// and full-screen buttons; the host with its frames; a command strip at the bottom whose
// tool bars follow the kind of content shown. The main window holds one pane, the
// full-window preview another (IsFullScreen), where Escape and the close button close it.
#include "engine/e_uDetails.h"
#include "engine/e_uFileInfo.h"
#include "preview/host/uPreviewTypes.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;
class TNumberLabel;
class TPreviewController;
class TfrPreview_main;

class TfrPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrPreview(QWidget *parent = nullptr);
    ~TfrPreview() override;

    void PreviewFile(int FileIndex, bool IsRecoveryListPreview);
    // Hides the change-first-cluster command and the full-screen button, then clears the
    // host (DropPending: a request waiting on the timer is dropped too).
    void ClearPreview(bool DropPending = false);
    // Pauses a sound or video before the full-window preview opens.
    void BeforeFullScreen();
    void SetFocusToShowed();
    void ChangeLanguage();
    // The colour scheme: the header colour on the labels, the panel colour on the strips and
    // the player.
    void ChangeInterfaceStyle();
    bool IsPreviewedImage() const;
    static bool IsFilePreviewedImage(const QString &FileName);
    bool IsRecoveryListPreview() const;
    int PreviewedFileIndex() const;
    void SetFrameToFullScreen();

    // The file list's thumbnail run and the properties dialog (through the host's jobs).
    bool GetThumbnail(int FileIndex, bool &AbortedByPreview);
    void AbortThumbnail();
    void GetDetails(int FileIndex, TFileId Id);

    TfrPreview_main *frPreview_main = nullptr;
    TPreviewController *Controller() const;
    bool IsFullScreen = false;

    // Set by the owners.
    std::function<void()> OnClose;  // the full-window form's close
    // The picture shown and its own size (the picture is decoded to fit the pane).
    std::function<void(const QImage &anImage, QSize FullSize)> OnStatusBarPreviewChanged;
    std::function<void()> OnCloseClicked;                                  // main window: hide the pane
    std::function<void(int FileNumber, bool IsRecoveryListPreview)> OnFullScreen;
    std::function<void(int FileNumber)> OnChangeFirstCluster;               // the first-cluster dialog
    std::function<bool()> OnGetIsFullWindowShowing;
    std::function<void(int FileIndex)> OnPreviewStart;
    std::function<void(int FileIndex)> OnPreviewFinish;
    std::function<void(int FileIndex, bool Result, bool AbortedByPreview)> OnThumbnailFinished;
    std::function<void(TFileId Id, const TDetails &Details)> OnDetailsReady;
    std::function<void(TFileId Id, int Width, int Height)> OnPictureSizeReady;  // a picture's details
    std::function<void(bool Suspended)> OnSuspendShortcuts;  // Backspace and Ctrl+A of the window

    QLabel *lblHeader = nullptr;
    QProgressBar *pgMain = nullptr;
    QToolButton *sbtnClose = nullptr, *sbtnFullScreen = nullptr;
    QToolBar *pnMenu = nullptr;   // the command strip
    QToolBar *tbPDF = nullptr;    // page and zoom of a document with pages
    TNumberLabel *lblPDFPages = nullptr, *lblPDFZoom = nullptr;
    QAction *actChangeFirstCluster = nullptr;
    QAction *actRotate90Left = nullptr, *actRotate180 = nullptr, *actRotate90Right = nullptr;  // pictures
    // The picture's menu: change first cluster, a separator, the three rotations.
    QMenu *pmImage = nullptr;

    // Sound and video: rewind, play or pause, forward on the strip, with the time and the volume;
    // stop as a command of the pane.
    QToolBar *pnMultimedia = nullptr;
    QLabel *lblMultimediaInfo = nullptr;
    QToolButton *tbtnMultimediaVolume = nullptr;
    QAction *actMultimediaPlay = nullptr, *actMultimediaStop = nullptr, *actMultimediaRew = nullptr,
            *actMultimediaFwd = nullptr, *actMultimediaVolume = nullptr;
    QMenu *pmMultimedia = nullptr;
    bool MultimediaMute = false;
    double MultimediaVolume = 1.0;  // the last volume shown, 0 to 1

    // Archives: the view style (a click takes the next, the arrow offers all four) and the
    // item count with the size of the selection.
    QToolBar *pnArchive = nullptr;
    QToolButton *tbtnArchiveView = nullptr;
    QLabel *lblArchiveInfo = nullptr;
    QAction *actArchiveLargeIcons = nullptr, *actArchiveDetails = nullptr, *actArchiveIcons = nullptr,
            *actArchiveList = nullptr;
    QMenu *pmArchive = nullptr;

    // Mails: the attachment menu of the mail frame.
    QAction *actMailSaveAttach = nullptr, *actMailSaveAllAttach = nullptr;
    QMenu *pmMail = nullptr;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void StatusChanged(int Status);
    void TypeChanged(TPreviewType Type);
    void ProgressChanged(double Progress);
    void SetHeader(const QString &Text);
    void UpdateMenuStrip(TPreviewType Type);
    void CreateMultimediaStrip();
    void CreateArchiveStrip();
    void CreateMailMenu();
    void MultimediaPaused(bool Paused);
    void MultimediaStopped(bool Stopped);
    void MultimediaVolumeChanged(bool Mute, double Volume);
    void ArchiveViewStyleChanged(int Style);
    void ArchiveInfoChanged(int Count, bool ShowSize, qint64 Size);
    QAction *ArchiveStyleAction(int Style) const;
};
