#include "preview/media/uAudioOut.h"

#include <SDL2/SDL.h>

#include <vector>

TAudioOut::~TAudioOut()
{
    Close();
}

bool TAudioOut::Open()
{
    if (FDevice)
        return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        // SDL's start would otherwise take SIGINT and SIGTERM over (its handlers only queue a
        // quit event, which nothing here reads), and the program could no longer be stopped
        // by them once a sound had played. The stop signals stay the program's.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
    }
    SDL_AudioSpec want{};
    want.freq = Rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queued, not pulled
    FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    return FDevice != 0;
}

void TAudioOut::Close()
{
    if (FDevice)
        SDL_CloseAudioDevice(FDevice);
    FDevice = 0;
}

void TAudioOut::Queue(std::span<const std::int16_t> Samples)
{
    if (!FDevice || Samples.empty())
        return;
    const Uint32 bytes = Uint32(Samples.size() * sizeof(std::int16_t));
    std::vector<std::uint8_t> mixed(bytes, 0);
    if (!FMute && FVolume > 0)
        SDL_MixAudioFormat(mixed.data(), reinterpret_cast<const Uint8 *>(Samples.data()), AUDIO_S16SYS, bytes, FVolume);
    SDL_QueueAudio(FDevice, mixed.data(), bytes);
}

qint64 TAudioOut::Queued() const
{
    return FDevice ? qint64(SDL_GetQueuedAudioSize(FDevice)) : 0;
}

void TAudioOut::Clear()
{
    if (FDevice)
        SDL_ClearQueuedAudio(FDevice);
}

void TAudioOut::SetPaused(bool Paused)
{
    if (FDevice)
        SDL_PauseAudioDevice(FDevice, Paused ? 1 : 0);
}
