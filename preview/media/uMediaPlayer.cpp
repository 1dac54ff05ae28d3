/*
 * Plays a media file through two sessions of a decoding helper, one for frames and one for PCM
 * sound. Open asks for the file's details; Details then opens the sound session and audio device,
 * enters Paused and asks for the first frame. While playing, Tick runs every 10 ms: it reports the
 * position, keeps about half a second of sound queued, shows a frame once its time has come and
 * asks for the next. The position is counted from the sound bytes played, or from a clock when
 * there is no usable sound. Every request is tagged with FGeneration, and Close, Open and Pause
 * raise it so that answers from an earlier run are dropped or only shown. The helper's callbacks
 * are moved onto the application's event loop before they touch the player.
 */
#include "preview/media/uMediaPlayer.h"

#include "preview/decode/uDecodeHelper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <span>

using namespace plendor::decode;

namespace {

// Sound kept queued ahead of the device, and the point below which more is asked.
constexpr qint64 kSoundAhead = TAudioOut::Rate * TAudioOut::BytesPerFrame / 2;  // 0.5 s
// A frame that arrives later than this after its time counts as late.
constexpr qint64 kLate = 40'000;
// Slots of the frame ring: the frame being shown is copied out at once, so two would do;
// a third leaves the helper a free slot should the program be slow to give one back.
constexpr int kRingSlots = 3;

// The timer is a function-local static, started on its first call, so times count in microseconds
// from the first use of the default clock.
qint64 SteadyNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.nsecsElapsed() / 1000;
}

}  // namespace

TMediaPlayer::TMediaPlayer(THelper Decoder, TClock Clock, QObject *parent)
    : QObject(parent), FDecoder(std::move(Decoder)), FClock(std::move(Clock))
{
    // The timer is only created here; Play starts it and Pause and Close stop it, so Tick only
    // runs while playing.
    tmrTick = new QTimer(this);
    tmrTick->setInterval(10);
    connect(tmrTick, &QTimer::timeout, this, &TMediaPlayer::Tick);
}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

qint64 TMediaPlayer::ClockNow() const
{
    // An injected clock replaces the steady timer, so the timing can be driven from outside.
    return FClock ? FClock() : SteadyNow();
}

void TMediaPlayer::Open(std::shared_ptr<plendor::FoundFileSource> Pictures, std::shared_ptr<plendor::FoundFileSource> Sound,
                        QSize Box)
{
    // Closing first raises the generation and ends both sessions, so nothing from the previous
    // file can reach the new one.
    Close();
    if (!Pictures)
        return;
    // An invalid or empty box falls back to 320 by 240.
    FBox = Box.isValid() && !Box.isEmpty() ? Box : QSize(320, 240);
    FPicturesSource = Pictures;
    FSoundSource = Sound;
    ++FGeneration;
    FInfo = {};
    FBase = FPushed = 0;
    FLastFrame = -1;
    FShown = FLate = 0;
    FSoundEnded = false;
    SetState(TState::Opening);
    FPictures = Helper().Open(quint32(DecodeKind::Media), Pictures, -1);
    TDecodeRequest details;
    details.Op = DecodeOp::Details;
    details.BudgetSeconds = PreviewBudgetSeconds;
    // QPointer turns null if the player is destroyed before the answer arrives. The generation
    // taken here lets Details ignore an answer that comes after another Open or a Close.
    QPointer<TMediaPlayer> self(this);
    const quint64 generation = FGeneration;
    Helper().Request(FPictures, details, [self, generation](TDecodeResult r) {
        // The helper's callback runs outside the player's control; queueing it on qApp runs
        // Details from the application's event loop.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, r = std::move(r)] {
                if (self && self->FGeneration == generation)
                    self->Details(r);
            },
            Qt::QueuedConnection);
    });
}

// Each row is a caption and a string value; unknown captions are skipped. FrameDuration is taken
// only from 1,000 to 1,000,000 µs, so "33366" replaces the default of 40,000, while "0" or
// "5000000" leaves it.
void TMediaPlayer::Details(const TDecodeResult &Result)
{
    if (!Result.ok()) {
        // Close puts the player in Closed before OnOpened reports the failure.
        Close();
        if (OnOpened)
            OnOpened(false, Result.Message);
        return;
    }
    for (const Row &row : Result.Rows) {
        const QString value = QString::fromStdString(row.Value);
        if (row.Caption == "Duration")
            FInfo.Duration = value.toLongLong();
        else if (row.Caption == "HasAudio")
            FInfo.HasAudio = value == QLatin1String("1");
        else if (row.Caption == "HasVideo")
            FInfo.HasVideo = value == QLatin1String("1");
        else if (row.Caption == "CanSeek")
            FInfo.CanSeek = value == QLatin1String("1");
        else if (row.Caption == "Width")
            FInfo.Size.setWidth(value.toInt());
        else if (row.Caption == "Height")
            FInfo.Size.setHeight(value.toInt());
        else if (row.Caption == "FrameDuration" && value.toLongLong() >= 1000 && value.toLongLong() <= 1'000'000)
            FInfo.FrameDuration = value.toLongLong();
    }
    if (!FInfo.HasAudio && !FInfo.HasVideo) {
        Close();
        if (OnOpened)
            OnOpened(false, QStringLiteral("the file has neither sound nor pictures"));
        return;
    }
    if (FInfo.HasAudio && FSoundSource) {
        // The sound session opens only when the file has sound and a sound source was given. If
        // the device then fails to open, Position falls back to the clock, because it needs
        // FAudio.IsOpen().
        FSound = Helper().Open(quint32(DecodeKind::Media), FSoundSource, -1);
        if (FAudio.Open()) {
            // The volume and mute held by the player are applied only now that a device exists.
            FAudio.SetVolume(FVolume);
            FAudio.SetMute(FMute);
        }
    }
    // Paused comes before the first frame is asked. FrameArrived therefore shows frame 0 at once
    // instead of holding it.
    SetState(TState::Paused);
    if (FInfo.HasVideo) {
        AttachRing();
        AskFrame(0);
    }
    if (OnOpened)
        OnOpened(true, {});
}

void TMediaPlayer::Close()
{
    // Raising the generation first means any answer still on its way is dropped, or shown without
    // asking for more.
    ++FGeneration;
    tmrTick->stop();
    FAudio.Clear();
    FAudio.Close();
    // Both sessions are handled the same way: any request under way is cancelled, then the session
    // is closed and zeroed.
    for (quint64 *session : {&FPictures, &FSound}) {
        if (*session) {
            Helper().Cancel(*session);
            Helper().Close(*session);
        }
        *session = 0;
    }
    FPicturesSource.reset();
    FSoundSource.reset();
    FRingBox = QSize();
    FFramePending = FSoundPending = false;
    // FInfo and FBase are left as they are; Open resets them for the next file.
    if (FState != TState::Closed)
        SetState(TState::Closed);
}

double TMediaPlayer::LoadProgress() const
{
    return FPicturesSource ? FPicturesSource->Progress() : 0;
}

qint64 TMediaPlayer::Position() const
{
    // Outside Playing the position stays fixed at FBase, which Pause and Seek set.
    if (FState != TState::Playing)
        return FBase;
    qint64 at = 0;
    if (FSound && FAudio.IsOpen() && !FOnClock) {
        // Played bytes are those pushed minus those still queued; qMax keeps this from going
        // negative.
        const qint64 played = qMax<qint64>(0, FPushed - FAudio.Queued());
        // Bytes become microseconds at 44100 frames of 4 bytes each: 176,400 bytes played after
        // FBase adds 1,000,000 µs.
        at = FBase + played * 1'000'000 / (TAudioOut::Rate * TAudioOut::BytesPerFrame);
    } else {
        at = FBase + (ClockNow() - FStartedAt);
    }
    // A known duration caps the position; a duration of 0 leaves it uncapped.
    return FInfo.Duration > 0 ? qMin(at, FInfo.Duration) : at;
}

void TMediaPlayer::SetState(TState State)
{
    // Repeated states are not reported again through OnStateChanged.
    if (FState == State)
        return;
    FState = State;
    if (OnStateChanged)
        OnStateChanged(State);
}

void TMediaPlayer::Play()
{
    if (FState != TState::Paused)
        return;
    // Play is allowed only from Paused. The clock start, the pushed count and the device queue are
    // reset because the position is now counted again from FBase.
    FStartedAt = ClockNow();
    FPushed = 0;
    FAudio.Clear();
    FSoundEnded = false;
    FOnClock = false;
    if (FSound)
        AskSound(quint32(FBase / 1000));
    FAudio.SetPaused(false);
    // Set one frame before FBase, so the first AskNextFrame asks FBase itself. With FBase
    // 2,000,000 and FrameDuration 40,000 it stores 1,960,000.
    FLastAsked = FBase - FInfo.FrameDuration;
    FHeld = QImage();
    FHeldTime = -1;
    SetState(TState::Playing);
    tmrTick->start();
    // A frame still pending, such as the one Seek asked, is awaited instead of asked again; its
    // arrival asks the next.
    if (FInfo.HasVideo && !FFramePending)
        AskNextFrame();
}

void TMediaPlayer::Pause()
{
    if (FState != TState::Playing)
        return;
    // The position is fixed before the timer and device stop, so Play resumes exactly there.
    FBase = Position();
    tmrTick->stop();
    FAudio.SetPaused(true);
    FAudio.Clear();
    ++FGeneration;  // sound and pictures on their way belong to the old run
    FSoundPending = FFramePending = false;
    FHeld = QImage();
    FHeldTime = -1;
    SetState(TState::Paused);
}

void TMediaPlayer::Seek(qint64 Time)
{
    // Seek only acts once the file is open; in Closed or Opening it returns.
    if (FState != TState::Paused && FState != TState::Playing)
        return;
    const bool playing = FState == TState::Playing;
    // Pausing first makes the later Play restart the sound from the new FBase.
    if (playing)
        Pause();
    // With no known duration the upper bound is Time itself, so only negatives are changed. For
    // example, -5 becomes 0, and 9,000,000 becomes 6,000,000 when the duration is 6,000,000.
    FBase = qBound<qint64>(0, Time, FInfo.Duration > 0 ? FInfo.Duration : Time);
    FLastFrame = -1;
    if (FInfo.HasVideo)
        AskFrame(FBase);
    if (OnPosition)
        OnPosition(FBase);
    if (playing)
        Play();
}

void TMediaPlayer::SetBox(QSize Box)
{
    // Invalid or empty boxes are ignored. A new box is used by the next AskFrame.
    if (!Box.isValid() || Box.isEmpty())
        return;
    FBox = Box;
    // Frames for a smaller box still fit the slots; a larger box needs a larger ring.
    if (FPictures && FInfo.HasVideo && qint64(FBox.width()) * FBox.height() > qint64(FRingBox.width()) * FRingBox.height())
        AttachRing();
}

void TMediaPlayer::AttachRing()
{
    // Without a ring the frames come through the socket as before.
    FRingBox = Helper().AttachFrameRing(FPictures, kRingSlots, FBox) ? FBox : QSize();
}

void TMediaPlayer::SetVolume(int Volume)
{
    // Kept even without a device; Details applies it when the device opens.
    FVolume = qBound(0, Volume, 128);
    FAudio.SetVolume(FVolume);
}

void TMediaPlayer::SetMute(bool Mute)
{
    FMute = Mute;
    FAudio.SetMute(Mute);
}

void TMediaPlayer::Tick()
{
    // Each step below depends on the position read once at the start of the tick.
    if (FState != TState::Playing)
        return;
    const qint64 at = Position();
    if (OnPosition)
        OnPosition(at);
    // Sound is asked again once less than kSoundAhead is queued (44100 × 4 / 2 = 88,200 bytes,
    // half a second), and only one request is under way at a time. AudioGoesOn is passed in place
    // of a start time.
    if (FSound && !FSoundPending && !FSoundEnded && FAudio.Queued() < kSoundAhead)
        AskSound(AudioGoesOn);
    // A frame held because it arrived early is shown when the position reaches its time.
    if (FHeldTime >= 0 && at >= FHeldTime) {
        const QImage frame = FHeld;
        const qint64 time = FHeldTime;
        FHeld = QImage();
        FHeldTime = -1;
        ShowFrame(frame, time);
    }
    // The next frame is asked only when none is pending and none is held, so at most one frame
    // waits ahead.
    if (FInfo.HasVideo && !FFramePending && FHeldTime < 0)
        AskNextFrame();
    // A file without a sound session counts as having its sound done from the start.
    const bool soundDone = !FSound || (FSoundEnded && FAudio.Queued() == 0);
    // This switch happens once per run: FBase and FStartedAt are moved so that the clock-based
    // Position continues from the same point.
    if (soundDone && FSound && !FOnClock) {
        // The sound is over (or failed) before the pictures: they go on, on the clock, from
        // where the sound left them.
        FBase = at;
        FStartedAt = ClockNow();
        FOnClock = true;
    }
    // With no known duration the end is never reached here. Pause then fixes FBase at the
    // duration, because Position caps at it.
    if (FInfo.Duration > 0 && at >= FInfo.Duration && soundDone) {
        Pause();
        if (OnEnd)
            OnEnd();
    }
}

void TMediaPlayer::AskFrame(qint64 Time)
{
    if (!FPictures)
        return;
    // FFramePending stays true until FrameArrived for this generation, or until Pause or Close
    // clears it.
    FFramePending = true;
    TDecodeRequest request;
    request.Op = DecodeOp::Frame;
    request.Width = FBox.width();
    request.Height = FBox.height();
    // The helper takes milliseconds, clamped into the 32-bit field: 1,234,567 µs asks 1234.
    request.Arg = quint32(qBound<qint64>(0, Time / 1000, 0xFFFFFFFEll));
    request.BudgetSeconds = PreviewBudgetSeconds;
    QPointer<TMediaPlayer> self(this);
    const quint64 generation = FGeneration;
    // Unlike Details, stale answers still reach FrameArrived, which decides what to do with them.
    Helper().Request(FPictures, request, [self, generation, Time](TDecodeResult r) {
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, Time, r = std::move(r)] {
                if (self)
                    self->FrameArrived(generation, Time, r);
            },
            Qt::QueuedConnection);
    });
}

void TMediaPlayer::AskNextFrame()
{
    // One frame after the last, unless the clock is already past it: then the frames
    // between are dropped and the one at the clock is asked.
    const qint64 at = Position();
    // Example with FrameDuration 40,000: FLastAsked is 1,000,000 and the position is 1,130,000.
    // Next is 1,040,000, which lags by 90,000, more than half a frame, so FLate grows by 2 and
    // 1,130,000 is asked.
    qint64 next = FLastAsked + FInfo.FrameDuration;
    if (at - next > FInfo.FrameDuration / 2) {
        FLate += int((at - next) / FInfo.FrameDuration);
        next = at;
    }
    FLastAsked = next;
    AskFrame(next);
}

void TMediaPlayer::FrameArrived(quint64 Generation, qint64 Asked, const TDecodeResult &Result)
{
    // Only an answer of the current generation clears the pending flag; a stale one leaves a newer
    // request waiting.
    const bool current = Generation == FGeneration;
    if (current)
        FFramePending = false;
    if (current && Result.Status != TDecodeStatus::Done && Result.Status != TDecodeStatus::Failed
        && Result.Status != TDecodeStatus::Aborted) {
        // The helper died, overran its time or broke the protocol on this file: its sessions
        // are gone, so playing ends here rather than asking again every tick.
        const QString message = Result.Message;
        Close();
        if (OnOpened)
            OnOpened(false, message);
        return;
    }
    // A failed or empty frame is dropped. The next Tick asks the frame after it, since FLastAsked
    // has already moved on.
    if (!Result.ok() || Result.Image.isNull())
        return;
    // Only a current frame can be held; a stale or paused one is shown at once.
    if (current && FState == TState::Playing && Asked > Position()) {
        // Decoded ahead: it waits for its time, and the one after it is asked meanwhile.
        FHeld = Result.Image;
        FHeldTime = Asked;
        return;
    }
    // A frame of an earlier run still shows what the file holds where it was asked.
    ShowFrame(Result.Image, Asked);
    // Asking right away keeps the helper busy without waiting for the next tick.
    if (current && FState == TState::Playing && FInfo.HasVideo)
        AskNextFrame();
}

void TMediaPlayer::ShowFrame(const QImage &Frame, qint64 Time)
{
    // Stale frames shown are counted as well.
    ++FShown;
    // Lateness is judged only while playing: a frame shown more than 40,000 µs behind the position
    // counts as late.
    if (FState == TState::Playing && Position() - Time > kLate)
        ++FLate;
    FLastFrame = Time;
    if (OnFrame)
        OnFrame(Frame);
}

void TMediaPlayer::AskSound(quint32 FromMs)
{
    if (!FSound)
        return;
    // Tick asks no more sound while this flag is set; SoundArrived of the same generation clears
    // it.
    FSoundPending = true;
    TDecodeRequest request;
    request.Op = DecodeOp::Audio;
    request.Arg = FromMs;
    request.BudgetSeconds = PreviewBudgetSeconds;
    QPointer<TMediaPlayer> self(this);
    const quint64 generation = FGeneration;
    Helper().Request(FSound, request, [self, generation](TDecodeResult r) {
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, r = std::move(r)] {
                if (self)
                    self->SoundArrived(generation, r);
            },
            Qt::QueuedConnection);
    });
}

void TMediaPlayer::SoundArrived(quint64 Generation, const TDecodeResult &Result)
{
    // Sound of an earlier run is dropped outright. Pause has cleared the device, so queuing it
    // would play it at the new position.
    if (Generation != FGeneration)
        return;
    FSoundPending = false;
    if (!Result.ok()) {
        // The sound failed: the pictures go on, on the clock.
        FSoundEnded = true;
        return;
    }
    // A successful answer with no samples marks the end of the sound. Tick then waits for the
    // queue to drain before treating the sound as done.
    if (Result.Image.isNull()) {
        FSoundEnded = true;
        return;
    }
    const QImage &pcm = Result.Image;
    // The PCM arrives as an image whose width is the number of stereo frames, so the sample count
    // is twice the width. Width 1024 gives 2048 samples and adds 4096 bytes to FPushed.
    const qsizetype samples = qsizetype(pcm.width()) * 2;
    std::vector<std::int16_t> data(std::size_t(samples), 0);
    std::memcpy(data.data(), pcm.constBits(), std::size_t(samples) * sizeof(std::int16_t));
    FAudio.Queue(std::span<const std::int16_t>(data.data(), data.size()));
    FPushed += qint64(samples) * qint64(sizeof(std::int16_t));
}
