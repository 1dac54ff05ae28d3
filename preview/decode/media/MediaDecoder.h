#pragma once
// Audio and video files decoded with FFmpeg from a found file's bytes.
//
// FFmpeg reads only through an AVIOContext over the source: it is never given a name, and
// everything that could make it open something else is shut: the demuxers are limited to
// those of the audio and video keys (no playlists, concatenation, image sequences or tee),
// the protocol allow-list is empty and io_open refuses. A playlist disguised as a video
// therefore opens nothing, not a URL and not a local file.
//
// One MediaFile serves one file: its duration and streams, frames at a time scaled to a box
// (read forward while the next asked time lies shortly ahead, so that playing costs one
// decode per frame), and the thumbnail frame.
#include "preview/source/FoundFileSource.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plendor::media {

// Microseconds.
using MediaTime = std::int64_t;

struct MediaInfo {
    MediaTime Duration = 0;       // of the container, else of the longest stream; 0 when unknown
    MediaTime AudioDuration = 0;  // of the first audio stream, else the container's
    bool HasAudio = false;
    bool HasVideo = false;
    int Width = 0;
    int Height = 0;
    MediaTime FrameDuration = 0;  // of the video's frames on average; 0 when unknown
    bool CanSeek = false;  // the demuxer seeks (a stream without an index may not)
};

struct MediaFrame {
    QImage Image;        // RGBA8888, fitted to the box asked
    MediaTime Time = 0;  // presentation time
    std::string Error;
};

class MediaFile {
public:
    explicit MediaFile(std::shared_ptr<FoundFileSource> source);
    ~MediaFile();
    MediaFile(const MediaFile &) = delete;
    MediaFile &operator=(const MediaFile &) = delete;

    // Opens the container and finds its streams. False with Error() saying why.
    bool Open();
    const std::string &Error() const { return m_error; }
    const MediaInfo &Info() const { return m_info; }

    // The first frame shown at or after time, fitted to box. Reads forward from the last
    // frame when time is at most a few seconds ahead of it, else seeks.
    MediaFrame FrameAt(MediaTime time, QSize box);
    // The thumbnail frame: 10 % into the video but at most 10 s in, else the first frame
    // that decodes.
    MediaFrame ThumbnailFrame(QSize box);

    // The sound from time on (a negative time: from where the last call ended) as stereo
    // 16-bit samples at PcmRate, at most maxFrames of them; empty at the end. With ended
    // set when the end was reached.
    std::vector<std::int16_t> Pcm(MediaTime time, int maxFrames, bool &ended, std::string &error);
    static constexpr int PcmRate = 44100;

    // Times io_open was asked to open anything, in any MediaFile of this process. It refuses
    // every time; a count above 0 means a demuxer tried to leave the file.
    static int IoOpenAttempts();

    struct State;

private:
    MediaFrame Decode(MediaTime time, QSize box, bool seek);
    int NextFrame(MediaTime &time);
    int NextSamples(MediaTime &time);
    bool OpenAudio();
    bool SeekTo(MediaTime time, bool byByte);
    std::shared_ptr<FoundFileSource> m_source;
    std::unique_ptr<State> d;
    MediaInfo m_info;
    std::string m_error;
};

// The demuxers FFmpeg may use: those of the audio and video keys the preview plays.
extern const char *const MediaFormatWhitelist;

// Caps the size of any one allocation FFmpeg makes in this process and quiets its log.
void SetUpMediaLibraries();

}  // namespace plendor::media
