/*
 * Plays an audio or video file in the preview pane and drives its controls. Show opens two readers
 * on the file and hands them to the media player, whose callbacks feed Opened, PositionChanged and
 * StateChanged, send frames into the video panel and route the end into Stop. The seek slider is a
 * child of the picture panel that grows and shrinks one pixel per 10 ms timer tick, and the volume
 * panel is watched by timers while it is open. FTrackChanging marks slider moves made by code so
 * that SeekChange ignores them. CanStop marks a stopped file so that position reports and the
 * resume timer leave the slider at its start. Times reach this frame in microseconds and are shown
 * as whole seconds.
 */
#include "preview/frames/uPreviewMultimedia.h"

#include "preview/frames/uFrameKeys.h"
#include "preview/media/uMediaPlayer.h"
#include "preview/uDecoders.h"
#include "preview/uPreviewLink.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The player's keys: Space and Ctrl+P play and pause, the arrows jump back and forward.
bool IsPlayerKey(const QKeyEvent *Event)
{
    // A key held with Alt or Meta is never the player's, so the host's shortcuts keep those
    // combinations.
    if (Event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (Event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    // A bare P falls through as false; only Ctrl+P plays and pauses.
    case Qt::Key_P:
        return (Event->modifiers() & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}

}  // namespace

// The picture of the player: the last frame, centred on the panel's colour.
class TVideoPanel : public QWidget {
public:
    // Strong focus lets the panel take the player keys after a click or Tab, and auto fill paints
    // the Window colour that ChangeInterfaceStyle sets.
    explicit TVideoPanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pnVideo"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAutoFillBackground(true);
    }
    // The last decoded picture; a null image leaves only the background.
    QImage Frame;
    // Set by the frame: a click toggles play, entering re-evaluates the seek bar, a resize
    // re-places the seek bar and volume panel.
    std::function<void()> OnClick, OnEnter, OnResize;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        if (Frame.isNull())
            return;
        // The picture fills the panel at its aspect ratio, enlarged as well as shrunk: a 640x360
        // frame in a 1280x1000 panel becomes 1280x720 and is centred at y = (1000 - 720) / 2 =
        // 140.
        const QSize size = Frame.size().scaled(this->size(), Qt::KeepAspectRatio).boundedTo(Frame.size().expandedTo(this->size()));
        const QRect r(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, Frame);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release must land inside the panel, so a press dragged off the picture and released
        // elsewhere does not toggle playback.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
            OnClick();
    }
    void enterEvent(QEnterEvent *) override
    {
        if (OnEnter)
            OnEnter();
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (OnResize)
            OnResize();
    }
};

namespace {

// Returns the first character after the run of h or H in the short time format; a letter there, or
// no hour field at all, gives a colon. "HH.mm" gives ".", "h:mm AP" gives ":".
QString TimeSeparator()
{
    // The character that follows the hours in the locale's short time format.
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    const qsizetype h = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (h >= 0)
        for (qsizetype i = h; i < format.size(); ++i)
            if (format[i] != u'h' && format[i] != u'H')
                return format[i].isLetter() ? QStringLiteral(":") : QString(format[i]);
    return QStringLiteral(":");
}

// No focus, so clicking a button leaves the keyboard focus where it was.
QToolButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

TfrPreviewMultimedia::TfrPreviewMultimedia(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frPreviewMultimedia"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnVideo = new TVideoPanel(this);
    layout->addWidget(pnVideo, 1);

    // The slider lies over the bottom edge of the picture panel and stays hidden until
    // ReevaluateSeekBar slides it in.
    tbSeek = new QSlider(Qt::Horizontal, pnVideo);
    tbSeek->setObjectName(QStringLiteral("tbSeek"));
    tbSeek->setTickPosition(QSlider::NoTicks);
    tbSeek->setFocusPolicy(Qt::NoFocus);
    tbSeek->setEnabled(false);
    tbSeek->hide();

    // A floating child of the frame rather than part of the layout; ShowVolume places it.
    pnVolume = new QWidget(this);
    pnVolume->setObjectName(QStringLiteral("pnVolume"));
    pnVolume->setAutoFillBackground(true);
    pnVolume->resize(35, 162);
    auto *vl = new QVBoxLayout(pnVolume);
    vl->setContentsMargins(2, 4, 2, 2);
    tbVolume = new QSlider(Qt::Vertical, pnVolume);
    tbVolume->setObjectName(QStringLiteral("tbVolume"));
    // Range 0 to 80, drawn inverted so that value 0 sits at the top and means the loudest volume,
    // 128.
    tbVolume->setMaximum(80);
    tbVolume->setPageStep(10);
    tbVolume->setTickInterval(20);
    tbVolume->setTickPosition(QSlider::TicksBothSides);
    tbVolume->setInvertedAppearance(true);  // position 0 at the top: the loudest
    tbVolume->setFocusPolicy(Qt::NoFocus);
    btnMute = Button(pnVolume, "btnMute", QStringLiteral("🔇"));
    btnMute->setCheckable(true);
    vl->addWidget(tbVolume, 1, Qt::AlignHCenter);
    vl->addWidget(btnMute, 0, Qt::AlignHCenter);
    pnVolume->hide();

    // The timers are created stopped and repeating; each handler that must fire once stops its own
    // timer.
    auto timer = [this](int ms) {
        auto *t = new QTimer(this);
        t->setInterval(ms);
        return t;
    };
    // tmrPlay resumes playback after a seek, tmrSeek polls the mouse, the show and hide timers
    // move the seek bar one pixel per tick, the volume timers watch and close the volume panel,
    // tmrLoad polls load progress.
    tmrPlay = timer(50);
    tmrSeek = timer(10);
    tmrShowSeek = timer(10);
    tmrHideSeek = timer(10);
    tmrCheckVolume = timer(10);
    tmrHideVolume = timer(1000);
    tmrLoad = timer(50);

    // The player decodes through the pane's decode helper, reached through the lambda each time it
    // is needed.
    ffPlayer = new TMediaPlayer([]() -> TDecodeHelper & { return Decoder(TDecoderUse::Pane); }, {}, this);
    // Maps the player's volume 0 to 128 onto the inverted slider: volume 128 gives 80 - 80 = 0,
    // the top; volume 64 gives 80 - 40 = 40.
    tbVolume->setValue(tbVolume->maximum() - int(std::lround(tbVolume->maximum() * ffPlayer->Volume() / 128.0)));

    ffPlayer->OnOpened = [this](bool Ok, const QString &Error) { Opened(Ok, Error); };
    ffPlayer->OnFrame = [this](const QImage &Frame) {
        pnVideo->Frame = Frame;
        pnVideo->update();
    };
    ffPlayer->OnPosition = [this](qint64 Time) { PositionChanged(Time); };
    ffPlayer->OnStateChanged = [this](TMediaPlayer::TState) { StateChanged(); };
    // At the end the file is stopped, that is paused and rewound to its start.
    ffPlayer->OnEnd = [this] { Stop(); };

    pnVideo->OnClick = [this] { Play(); };
    KeepKeysInPanel(pnVideo, IsPlayerKey);
    pnVideo->OnEnter = [this] { ReevaluateSeekBar(); };
    // An open volume panel is closed by ShowVolume's toggle, since its place was computed for the
    // old size; the player is then told the new box to draw into.
    pnVideo->OnResize = [this] {
        PlaceSeekBar();
        if (pnVolume->isVisible())
            ShowVolume(-1);
        ffPlayer->SetBox(pnVideo->size());
    };
    pnVideo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnVideo, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (FPopupMenu)
            FPopupMenu->popup(pnVideo->mapToGlobal(p));
    });
    connect(tbSeek, &QSlider::valueChanged, this, &TfrPreviewMultimedia::SeekChange);
    connect(tbVolume, &QSlider::valueChanged, this, &TfrPreviewMultimedia::VolumeChange);
    connect(btnMute, &QToolButton::clicked, this, &TfrPreviewMultimedia::MuteClick);
    // Resumes only a paused player; a player in any other state is left as it is.
    connect(tmrPlay, &QTimer::timeout, this, [this] {
        tmrPlay->stop();
        if (ffPlayer->State() == TMediaPlayer::TState::Paused)
            ffPlayer->Play();
    });
    connect(tmrSeek, &QTimer::timeout, this, &TfrPreviewMultimedia::ReevaluateSeekBar);
    connect(tmrShowSeek, &QTimer::timeout, this, &TfrPreviewMultimedia::ShowSeekTick);
    connect(tmrHideSeek, &QTimer::timeout, this, &TfrPreviewMultimedia::HideSeekTick);
    // While the volume panel is open, each tick starts the hide timer when the mouse is off both
    // the panel and the host's volume button, and stops it when the mouse is over either.
    connect(tmrCheckVolume, &QTimer::timeout, this, [this] {
        const QWidget *button = OnMultimediaGetVolumeButton ? OnMultimediaGetVolumeButton() : nullptr;
        if (!MouseOver(pnVolume) && !(button && MouseOver(button)))
            tmrHideVolume->start();
        else
            tmrHideVolume->stop();
    });
    // The mouse is checked again when the timer fires, and the panel is closed through
    // ShowVolume's toggle.
    connect(tmrHideVolume, &QTimer::timeout, this, [this] {
        tmrHideVolume->stop();
        const QWidget *button = OnMultimediaGetVolumeButton ? OnMultimediaGetVolumeButton() : nullptr;
        if (!MouseOver(pnVolume) && !(button && MouseOver(button)) && pnVolume->isVisible())
            ShowVolume(-1);
    });
    connect(tmrLoad, &QTimer::timeout, this, &TfrPreviewMultimedia::LoadTick);
    // Shows "00:00 / 00:00" before any file is opened.
    ReportTime(0);
}

TfrPreviewMultimedia::~TfrPreviewMultimedia()
{
    // The player is deleted here, before QWidget's destructor deletes pnVideo and the sliders.
    delete ffPlayer;
    ffPlayer = nullptr;
}

// 3725 seconds give hours 1, minutes 62 - 60 = 2, seconds 5, shown as "01:02:05"; under an hour
// only minutes and seconds show, so 125 gives "02:05". A negative time shows as "00:00".
QString TfrPreviewMultimedia::FormatPlayTime(qint64 Secs)
{
    if (Secs < 0)
        Secs = 0;
    const qint64 hours = Secs / 3600;
    const qint64 minutes = Secs / 60 - hours * 60;
    const qint64 seconds = Secs % 60;
    const QString sep = TimeSeparator();
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return (hours > 0 ? two(hours) + sep : QString()) + two(minutes) + sep + two(seconds);
}

TPreviewRecipe TfrPreviewMultimedia::PreviewRecipe(TPreviewTable, const QString &Key)
{
    if (!IsPlayableMediaKey(Key))
        return {};
    // Nothing is preloaded but the first byte, so that an empty file shows its icon; the
    // player reads the rest as it goes.
    TPreviewRecipe recipe;
    recipe.Preload = 1;
    // The prepared value is only a non-null marker; an empty file gets null, which makes Show
    // return false.
    recipe.Prepare = [](const TPreviewInput &Input, const plendor::CancelToken &) -> TPrepared {
        return Input.Data.isEmpty() ? nullptr : std::make_shared<int>(0);
    };
    return recipe;
}

bool TfrPreviewMultimedia::Show(const TPreviewInput &Input, const TPrepared &Prepared)
{
    if (!Prepared)
        return false;
    // A resume still pending from the previous file is cancelled, and the stopped flag is cleared
    // so that position reports are shown again.
    tmrPlay->stop();
    CanStop = false;
    auto pictures = PreviewLink.OpenReader(Input.FileIndex);
    auto sound = PreviewLink.OpenReader(Input.FileIndex);
    if (!pictures)
        return false;
    FPreviewedFileIndex = Input.FileIndex;
    FDuration = 0;
    FCanSeekEnabled = false;
    LastProgress = 0;
    // LastProgress starts at zero so LoadTick reports this file's progress from the beginning.
    IsLoading = true;
    pnVideo->Frame = QImage();
    pnVideo->update();
    tbSeek->setEnabled(false);
    ReportTime(0);
    // Opened is called back through OnOpened and stops tmrLoad.
    ffPlayer->Open(pictures, sound, pnVideo->size());
    tmrLoad->start();
    return true;
}

void TfrPreviewMultimedia::Opened(bool Ok, const QString &Error)
{
    IsLoading = false;
    tmrLoad->stop();
    // On failure the host gets the file index with the error, so it can show that file's icon.
    if (!Ok) {
        if (OnOpenFailed)
            OnOpenFailed(FPreviewedFileIndex, Error);
        return;
    }
    if (OnLoadProgress)
        OnLoadProgress(1.0);
    FDuration = ffPlayer->Info().Duration;
    // Seeking wherever the demuxer can: Matroska files included.
    FCanSeekEnabled = ffPlayer->Info().CanSeek && FDuration > 0;
    // One slider step per pixel of its width: a width of 400 gives a maximum of 400 and a page
    // step of 40, a tenth of the file for Rew and Fwd. qMax keeps the maximum at least 1.
    tbSeek->setMaximum(qMax(1, tbSeek->width()));
    tbSeek->setPageStep(tbSeek->maximum() / 10);
    tbSeek->setTickInterval(5);
    // The reset is made under FTrackChanging so that SeekChange does not seek.
    FTrackChanging = true;
    tbSeek->setValue(0);
    FTrackChanging = false;
    if (OnMultimediaTimeChanged)
        OnMultimediaTimeChanged(QStringLiteral("00%1").arg(TimeSeparator()) + QStringLiteral("00 / ")
                                + FormatPlayTime(FDuration / 1000000));
    // The slider stays disabled until StateChanged sees Playing, so the file opens paused on its
    // first frame without a seek bar.
    tbSeek->setEnabled(false);
    ReevaluateSeekBar();
    if (OnMultimediaStopped)
        OnMultimediaStopped(true);
    if (OnMultimediaPaused)
        OnMultimediaPaused(true);
    IsSeeking = false;
    ReportVolume();
}

void TfrPreviewMultimedia::LoadTick()
{
    // The load progress: the part read so far, or 100 % once the reads jump back after 90 %.
    const double fraction = ffPlayer->LoadProgress();
    double report = -1;
    // A fraction that grows is reported. One that drops after 90 % means the reads jumped back and
    // is reported as 100 %; a drop below that is ignored. Last 0.95, new 0.2 gives 1.0; last 0.5,
    // new 0.2 gives nothing.
    if (fraction >= LastProgress)
        report = fraction;
    else if (LastProgress >= 0.9)
        report = 1.0;
    if (report >= 0) {
        LastProgress = report;
        if (OnLoadProgress)
            OnLoadProgress(report);
    }
}

void TfrPreviewMultimedia::ClearPreview()
{
    tmrPlay->stop();
    tmrLoad->stop();
    IsLoading = false;
    ffPlayer->Close();
    pnVideo->Frame = QImage();
    FPreviewedFileIndex = -1;
}

QWidget *TfrPreviewMultimedia::FocusTarget()
{
    return pnVideo;
}

void TfrPreviewMultimedia::ReportTime(qint64 Time)
{
    // 65 000 000 µs into a 180 000 000 µs file shows "01:05 / 03:00".
    const QString text = FormatPlayTime(Time / 1000000) + QStringLiteral(" / ") + FormatPlayTime(FDuration / 1000000);
    if (OnMultimediaTimeChanged)
        OnMultimediaTimeChanged(text);
}

void TfrPreviewMultimedia::PositionChanged(qint64 Time)
{
    // After Stop, position reports are ignored, so the time stays at zero until playback reaches
    // Playing again.
    if (CanStop)
        return;
    ReportTime(Time);
    if (Time >= 0 && FDuration > 0) {
        // Slider maximum 400, 30 s into a 120 s file gives 100; the product is taken in 64 bits
        // since microseconds times pixels outgrow an int.
        const int at = int(qint64(tbSeek->maximum()) * Time / FDuration);
        // While the left button is held the user's drag wins; FTrackChanging keeps this move from
        // seeking back.
        if (!FTrackChanging && !(QApplication::mouseButtons() & Qt::LeftButton)) {
            FTrackChanging = true;
            tbSeek->setValue(at);
            FTrackChanging = false;
        }
    }
}

void TfrPreviewMultimedia::StateChanged()
{
    const TMediaPlayer::TState s = ffPlayer->State();
    if (s == TMediaPlayer::TState::Playing) {
        // The first Playing state enables the seek slider that Opened left disabled.
        tbSeek->setEnabled(true);
        ReevaluateSeekBar();
        if (OnMultimediaPaused)
            OnMultimediaPaused(false);
        if (OnMultimediaStopped)
            OnMultimediaStopped(false);
        CanStop = false;
    } else if (s == TMediaPlayer::TState::Paused) {
        if (OnMultimediaPaused)
            OnMultimediaPaused(true);
    }
}

// Stop leaves the player Paused at zero, so this plays a stopped file from its start; other states
// are ignored.
void TfrPreviewMultimedia::Play()
{
    switch (ffPlayer->State()) {
    case TMediaPlayer::TState::Playing:
        ffPlayer->Pause();
        break;
    case TMediaPlayer::TState::Paused:
        tmrPlay->stop();
        ffPlayer->Play();
        break;
    default:
        break;
    }
}

void TfrPreviewMultimedia::Stop()
{
    if (ffPlayer->State() != TMediaPlayer::TState::Playing && ffPlayer->State() != TMediaPlayer::TState::Paused)
        return;
    // CanStop is set first so that position reports caused by the pause and seek move neither the
    // slider nor the time.
    CanStop = true;
    tmrPlay->stop();
    ffPlayer->Pause();
    ffPlayer->Seek(0);
    FTrackChanging = true;
    tbSeek->setValue(0);
    FTrackChanging = false;
    const QString text = FormatPlayTime(0) + QStringLiteral(" / ") + FormatPlayTime(FDuration / 1000000);
    if (OnMultimediaTimeChanged)
        OnMultimediaTimeChanged(text);
    tbSeek->setEnabled(false);
    ReevaluateSeekBar();
    if (OnMultimediaStopped)
        OnMultimediaStopped(true);
}

void TfrPreviewMultimedia::SeekChange(int Position)
{
    // Ignores moves made by code, a move made during a seek, and files without a known duration.
    if (FTrackChanging || IsSeeking || FDuration <= 0)
        return;
    IsSeeking = true;
    ffPlayer->Pause();
    // Duration 120 000 000 µs, maximum 400, position 100 gives a target of 30 000 000 µs.
    const qint64 target = FDuration * Position / qMax(1, tbSeek->maximum());
    ffPlayer->Seek(target);
    // Playback resumes 50 ms after a seek, unless the file was stopped.
    if (!CanStop)
        tmrPlay->start();
    IsSeeking = false;
    // During a drag the shown time jumps straight to the target.
    if (QApplication::mouseButtons() & Qt::LeftButton)
        ReportTime(target);
}

void TfrPreviewMultimedia::Rew()
{
    // setValue clamps to the slider's range and triggers SeekChange through valueChanged.
    if (tbSeek->isEnabled())
        tbSeek->setValue(tbSeek->value() - tbSeek->pageStep());
}

void TfrPreviewMultimedia::Fwd()
{
    if (tbSeek->isEnabled())
        tbSeek->setValue(tbSeek->value() + tbSeek->pageStep());
}

bool TfrPreviewMultimedia::IsPlaying() const
{
    return ffPlayer->State() == TMediaPlayer::TState::Playing;
}

bool TfrPreviewMultimedia::IsFocused() const
{
    return pnVideo->hasFocus();
}

void TfrPreviewMultimedia::BeforeFullScreen()
{
    ffPlayer->Pause();
}

void TfrPreviewMultimedia::ChangeInterfaceStyle(const QColor &aPanelColor)
{
    // The Window role is what TVideoPanel's background and the volume panel's auto fill use.
    for (QWidget *w : {static_cast<QWidget *>(pnVideo), pnVolume}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, aPanelColor);
        w->setPalette(p);
    }
}

bool TfrPreviewMultimedia::MouseOver(const QWidget *Widget) const
{
    // Compares the cursor with the widget's rectangle in global coordinates; a hidden or null
    // widget never counts.
    return Widget && Widget->isVisible() && QRect(Widget->mapToGlobal(QPoint(0, 0)), Widget->size()).contains(QCursor::pos());
}

void TfrPreviewMultimedia::PlaceSeekBar()
{
    // A hidden slider is placed one pixel high, the height ShowSeekTick grows from.
    const int h = tbSeek->isVisible() ? tbSeek->height() : 1;
    tbSeek->setGeometry(0, pnVideo->height() - h, pnVideo->width(), h);
}

void TfrPreviewMultimedia::ReevaluateSeekBar()
{
    // The bar shows only with the mouse over the picture, the slider enabled, the file seekable
    // and the volume panel closed. tmrSeek keeps polling while it shows, since only entering the
    // panel calls this by itself.
    const bool show = MouseOver(pnVideo) && tbSeek->isEnabled() && FCanSeekEnabled && !pnVolume->isVisible();
    if (show) {
        tmrShowSeek->start();
        tmrHideSeek->stop();
        tmrSeek->start();
    } else {
        tmrSeek->stop();
        if (tbSeek->isVisible())
            tmrHideSeek->start();
    }
}

void TfrPreviewMultimedia::ShowSeekTick()
{
    if (!tbSeek->isVisible()) {
        tbSeek->setGeometry(0, pnVideo->height() - 1, pnVideo->width(), 1);
        tbSeek->show();
    }
    // Grows one pixel per tick with its bottom edge fixed, from 1 to intSeekHeight, 20 pixels, in
    // 19 ticks.
    if (tbSeek->height() < intSeekHeight)
        tbSeek->setGeometry(0, pnVideo->height() - tbSeek->height() - 1, pnVideo->width(), tbSeek->height() + 1);
    else
        tmrShowSeek->stop();
}

void TfrPreviewMultimedia::HideSeekTick()
{
    // Stops the show animation so the two timers never resize the bar in turn.
    tmrShowSeek->stop();
    if (tbSeek->height() > 1) {
        tbSeek->setGeometry(0, pnVideo->height() - tbSeek->height() + 1, pnVideo->width(), tbSeek->height() - 1);
    } else {
        tmrHideSeek->stop();
        tbSeek->hide();
    }
}

void TfrPreviewMultimedia::VolumeChange(int Position)
{
    // Position 0 gives 128, position 40 gives 64, position 80 gives 0; any volume change also
    // turns mute off.
    const int volume = int(std::lround((tbVolume->maximum() - Position) * 128.0 / tbVolume->maximum()));
    ffPlayer->SetVolume(volume);
    ffPlayer->SetMute(false);
    btnMute->setChecked(false);
    ReportVolume();
}

void TfrPreviewMultimedia::MuteClick()
{
    ffPlayer->SetMute(!ffPlayer->Mute());
    btnMute->setChecked(ffPlayer->Mute());
    ReportVolume();
}

void TfrPreviewMultimedia::ReportVolume()
{
    if (OnMultimediaVolumeChanged)
        OnMultimediaVolumeChanged(ffPlayer->Mute(), ffPlayer->Volume() / 128.0);
}

void TfrPreviewMultimedia::AddPopup(QMenu *PopupMenu)
{
    FPopupMenu = PopupMenu;
}

void TfrPreviewMultimedia::ShowVolume(int Xpos)
{
    // Xpos is a global x; on opening the panel is centred under it, kept inside the frame and set
    // 4 pixels above the picture's bottom. With the panel 35 wide and the cursor at frame x 10, x
    // = 10 - 17 = -7, clamped to 0.
    if (!pnVolume->isVisible() && Xpos >= 0) {
        const int x = mapFromGlobal(QPoint(Xpos, 0)).x() - pnVolume->width() / 2;
        pnVolume->move(qBound(0, x, qMax(0, width() - pnVolume->width())), pnVideo->height() - pnVolume->height() - 4);
    }
    // Each call toggles the panel; a negative Xpos is used for closing it.
    pnVolume->setVisible(!pnVolume->isVisible());
    if (pnVolume->isVisible()) {
        pnVolume->raise();
        tmrCheckVolume->start();
    } else {
        tmrCheckVolume->stop();
    }
    // The seek bar is re-evaluated so that it hides while the volume panel is open.
    ReevaluateSeekBar();
}

void TfrPreviewMultimedia::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    PlaceSeekBar();
}

void TfrPreviewMultimedia::keyPressEvent(QKeyEvent *Event)
{
    // The arrows act only on a seekable file; otherwise they go on to QWidget's handling like any
    // other key, while Space and Ctrl+P always toggle playback.
    const bool seekable = tbSeek->isEnabled() && FCanSeekEnabled;
    if (!IsPlayerKey(Event)) {
        QWidget::keyPressEvent(Event);
    } else if (Event->key() == Qt::Key_Space || Event->key() == Qt::Key_P) {
        Play();
        Event->accept();
    } else if (Event->key() == Qt::Key_Left && seekable) {
        Rew();
        Event->accept();
    } else if (Event->key() == Qt::Key_Right && seekable) {
        Fwd();
        Event->accept();
    } else {
        QWidget::keyPressEvent(Event);
    }
}
