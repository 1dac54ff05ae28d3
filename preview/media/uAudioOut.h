#pragma once
// The sound of the preview's player: stereo 16-bit samples at 44.1 kHz queued to an SDL2
// audio device (SDL_AUDIODRIVER chooses the driver; the tests use "dummy"). The volume runs
// from 0 to 128 as SDL's mixer counts it and is applied as the samples are queued. SDL starts
// without its signal handlers: the stop signals (StopSignals.h) end the program after a sound
// as before it.
#include <QtGlobal>
#include <cstdint>
#include <span>

class TAudioOut {
public:
    static constexpr int Rate = 44100;
    static constexpr int BytesPerFrame = 4;

    TAudioOut() = default;
    ~TAudioOut();
    TAudioOut(const TAudioOut &) = delete;
    TAudioOut &operator=(const TAudioOut &) = delete;

    // Opens the device paused; false (and the player plays without sound) when none opens.
    bool Open();
    bool IsOpen() const { return FDevice != 0; }
    void Close();

    void Queue(std::span<const std::int16_t> Samples);
    // Bytes queued and not yet played.
    qint64 Queued() const;
    void Clear();
    void SetPaused(bool Paused);
    void SetVolume(int Volume) { FVolume = qBound(0, Volume, 128); }
    void SetMute(bool Mute) { FMute = Mute; }

private:
    std::uint32_t FDevice = 0;
    int FVolume = 128;
    bool FMute = false;
};
