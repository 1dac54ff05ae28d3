#pragma once
// TMediaPlayer: plays a found audio or video file in the pane's decoding helper. Two
// sessions read the file through READ, one for the pictures and one for the sound; frames
// come fitted to the pane, the sound is queued to the audio device, and frames are shown on
// the sound's clock (the clock alone for a file without sound).
//
// States: closed -> opening -> paused (the first frame shown) -> playing <-> paused; at the
// end of the file it reports OnEnd and pauses. A seek asks for the frame at the new time and
// restarts the sound there.
#include "preview/media/uAudioOut.h"
#include "preview/source/FoundFileSource.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

class QTimer;
class TDecodeHelper;
struct TDecodeResult;

class TMediaPlayer : public QObject {
    Q_OBJECT
public:
    enum class TState { Closed, Opening, Paused, Playing };
    struct TInfo {
        qint64 Duration = 0;  // microseconds
        bool HasAudio = false;
        bool HasVideo = false;
        bool CanSeek = false;
        QSize Size;
        qint64 FrameDuration = 40'000;  // microseconds
    };
    // A steady clock in microseconds.
    using TClock = std::function<qint64()>;

    // The helper is asked for when the player first needs it, not when it is made.
    using THelper = std::function<TDecodeHelper &()>;
    TMediaPlayer(THelper Decoder, TClock Clock = {}, QObject *parent = nullptr);
    ~TMediaPlayer() override;

    // Opens the file read by the two sources (the same file, read twice) and shows its first
    // frame, paused. The answer comes through OnOpened.
    void Open(std::shared_ptr<plendor::FoundFileSource> Pictures, std::shared_ptr<plendor::FoundFileSource> Sound,
              QSize Box);
    // Ends the sessions; reads under way fail at once.
    void Close();
    void Play();
    void Pause();
    // Moves to Time (microseconds) in either state; the frame there is shown.
    void Seek(qint64 Time);
    void SetBox(QSize Box);
    void SetVolume(int Volume);  // 0 .. 128
    void SetMute(bool Mute);
    int Volume() const { return FVolume; }
    bool Mute() const { return FMute; }

    TState State() const { return FState; }
    const TInfo &Info() const { return FInfo; }
    qint64 Position() const;
    // The part of the file read while it opens (0 .. 1).
    double LoadProgress() const;
    // Frames shown, and frames dropped while playing: skipped because the pictures fell
    // behind the clock, or shown more than 40 ms after their time.
    int FramesShown() const { return FShown; }
    int FramesLate() const { return FLate; }

    std::function<void(bool Ok, const QString &Error)> OnOpened;
    std::function<void(const QImage &Frame)> OnFrame;
    std::function<void(qint64 Time)> OnPosition;
    std::function<void(TState State)> OnStateChanged;
    std::function<void()> OnEnd;

    QTimer *tmrTick = nullptr;  // 10 ms while playing

private:
    void Tick();
    void SetState(TState State);
    void AskFrame(qint64 Time);
    void AskSound(quint32 FromMs);
    void Details(const TDecodeResult &Result);
    void FrameArrived(quint64 Generation, qint64 Asked, const TDecodeResult &Result);
    void ShowFrame(const QImage &Frame, qint64 Time);
    void AskNextFrame();
    void AttachRing();
    void SoundArrived(quint64 Generation, const TDecodeResult &Result);
    qint64 ClockNow() const;

    TDecodeHelper &Helper() const { return FDecoder(); }
    THelper FDecoder;
    TClock FClock;
    TAudioOut FAudio;
    TState FState = TState::Closed;
    TInfo FInfo;
    QSize FBox{320, 240};
    QSize FRingBox;  // the largest frame the session's frame ring holds; empty without one
    std::shared_ptr<plendor::FoundFileSource> FPicturesSource, FSoundSource;
    quint64 FPictures = 0, FSound = 0;  // sessions
    quint64 FGeneration = 0;            // answers of an earlier open or seek are dropped
    bool FFramePending = false;
    bool FSoundPending = false;
    bool FSoundEnded = false;
    bool FOnClock = false;  // the sound ended or failed before the pictures: the clock runs on
    qint64 FBase = 0;       // position when the clock or the sound last started
    qint64 FStartedAt = 0;  // clock when playing last started
    qint64 FPushed = 0;     // sound bytes queued since FBase
    qint64 FLastFrame = -1; // time asked of the last frame shown
    qint64 FLastAsked = -1; // time of the last frame asked while playing
    QImage FHeld;           // the next frame, decoded ahead and shown at its time
    qint64 FHeldTime = -1;
    int FVolume = 128;
    bool FMute = false;
    int FShown = 0, FLate = 0;
};
