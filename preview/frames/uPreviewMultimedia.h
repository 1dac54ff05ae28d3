#pragma once
// TfrPreviewMultimedia: plays a found audio or video file in the pane and makes its
// thumbnails. The file is never preloaded: the player reads it through the decoding helper
// as FFmpeg asks for its bytes, so a large video starts at once. It opens paused on its first
// frame; a click on the picture, Space or Ctrl+P plays and pauses, the arrows jump a tenth
// back or forward, the seek bar slides in while the mouse is over the picture, and the
// volume panel holds the volume (0-128 on 80 steps, the top loudest) and the mute button.
#include "preview/frames/uPreviewFrame.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class TMediaPlayer;
class TVideoPanel;

class TfrPreviewMultimedia : public QWidget, public TPreviewFrame {
    Q_OBJECT
public:
    explicit TfrPreviewMultimedia(QWidget *parent);
    ~TfrPreviewMultimedia() override;
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    void Play();  // toggles pause; plays a stopped file from its start
    void Stop();
    void Rew();
    void Fwd();
    void ShowVolume(int Xpos);
    void AddPopup(QMenu *PopupMenu);  // the pane's player menu, on the picture
    bool IsPlaying() const;
    bool IsFocused() const;
    void BeforeFullScreen();
    void ChangeInterfaceStyle(const QColor &aPanelColor);

    // Time text of a number of seconds, joined by the locale's time separator.
    static QString FormatPlayTime(qint64 Secs);

    std::function<void(const QString &Text)> OnMultimediaTimeChanged;
    std::function<void(bool Paused)> OnMultimediaPaused;
    std::function<void(bool Stopped)> OnMultimediaStopped;
    std::function<void(bool Mute, double Volume)> OnMultimediaVolumeChanged;
    std::function<QWidget *()> OnMultimediaGetVolumeButton;
    // The open failed after the frame was shown: the host shows the file's icon instead.
    std::function<void(int FileIndex, const QString &Error)> OnOpenFailed;
    // The load fraction while the file opens, for the pane's progress bar.
    std::function<void(double Progress)> OnLoadProgress;

    TVideoPanel *pnVideo = nullptr;
    QSlider *tbSeek = nullptr;
    QWidget *pnVolume = nullptr;
    QSlider *tbVolume = nullptr;
    QToolButton *btnMute = nullptr;
    QTimer *tmrPlay = nullptr, *tmrSeek = nullptr, *tmrShowSeek = nullptr, *tmrHideSeek = nullptr,
           *tmrCheckVolume = nullptr, *tmrHideVolume = nullptr, *tmrLoad = nullptr;
    TMediaPlayer *ffPlayer = nullptr;

    qint64 FDuration = 0;  // microseconds
    bool FTrackChanging = false;
    bool FCanSeekEnabled = false;
    int intSeekHeight = 20;
    bool IsSeeking = false;
    bool CanStop = false;
    int FPreviewedFileIndex = -1;
    bool IsLoading = false;
    double LastProgress = 0;
    QMenu *FPopupMenu = nullptr;

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Opened(bool Ok, const QString &Error);
    void PositionChanged(qint64 Time);
    void StateChanged();
    void SeekChange(int Position);
    void ReevaluateSeekBar();
    void ShowSeekTick();
    void HideSeekTick();
    void VolumeChange(int Position);
    void MuteClick();
    void ReportVolume();
    void ReportTime(qint64 Time);
    void LoadTick();
    void PlaceSeekBar();
    bool MouseOver(const QWidget *Widget) const;
};
