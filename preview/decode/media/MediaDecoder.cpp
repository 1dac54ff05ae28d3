/*
 * Plays and previews a media file with FFmpeg, reading its bytes only through a FoundFileSource.
 * Open builds custom AVIO callbacks over a shared cursor, refuses every other resource FFmpeg
 * might open, probes only whitelisted demuxers and fills m_info. After a successful Open, FrameAt
 * and ThumbnailFrame decode video frames and scale them into RGBA QImages, and Pcm opens the sound
 * on first use and hands out interleaved 16-bit stereo samples. Video and sound share one demuxer,
 * packet and frame, so reading packets for one stream drops the other's. SetUpMediaLibraries sets
 * FFmpeg's process-wide allocation limit and log level.
 */
#include "preview/decode/media/MediaDecoder.h"

#include "preview/decode/protocol/ThumbnailBox.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace plendor::media {

// Passed as format_whitelist to avformat_open_input, so a probe that picks any demuxer not on this
// list makes Open fail.
const char *const MediaFormatWhitelist =
    "aac,ac3,eac3,ape,dts,flac,mov,matroska,mp3,mpc,mpc8,ogg,rm,tta,wav,w64,asf,avi,flv,mpeg,mpegts,"
    "mpegvideo,nsv,h264,hevc,m4v";

namespace {

// Shared by every MediaFile in the process; RefuseIoOpen adds one per refused request and
// IoOpenAttempts reads it, with relaxed order because it is only a counter.
std::atomic<int> g_ioOpenAttempts{0};

// 256 KiB per read: FFmpeg asks for its own buffer's size, which is this.
constexpr int kIoBuffer = 256 * 1024;
// How far ahead of the last frame a time may lie and still be reached by decoding forward.
constexpr MediaTime kForwardReach = 3'000'000;
// Frames a decode may go through before it gives up on reaching its time (a broken index).
constexpr int kMaxFramesPerDecode = 2000;

// The read position shared by ReadPacket and SeekSource: reads advance Pos by the bytes read and
// seeks set it. Source is not owned; MediaFile keeps it alive through m_source.
struct SourceCursor {
    FoundFileSource *Source = nullptr;
    std::int64_t Pos = 0;
};

// A failed read with no bytes becomes AVERROR_EXIT when cancelled, else the read's errno, or EIO
// when it gives none. A successful read of zero bytes is the end of the file. A failed read that
// still returned bytes hands those bytes on.
int ReadPacket(void *opaque, std::uint8_t *buffer, int size)
{
    auto *c = static_cast<SourceCursor *>(opaque);
    const SourceRead r = c->Source->Read(std::uint64_t(c->Pos), buffer, std::size_t(size));
    if (!r.ok() && r.Bytes == 0)
        return r.Error == FoundFileSource::Cancelled ? AVERROR_EXIT : AVERROR(r.Error ? r.Error : EIO);
    if (r.Bytes == 0)
        return AVERROR_EOF;
    c->Pos += std::int64_t(r.Bytes);
    return int(r.Bytes);
}

// AVSEEK_SIZE only reports the size and leaves Pos alone. The other modes turn offset into an
// absolute position, with the AVSEEK_FORCE bit ignored: Pos 1000 and SEEK_CUR -200 gives 800.
// Negative results are refused; a position past the end is kept and left to ReadPacket.
std::int64_t SeekSource(void *opaque, std::int64_t offset, int whence)
{
    auto *c = static_cast<SourceCursor *>(opaque);
    if (c->Source->IsCancelled())
        return AVERROR_EXIT;
    const std::int64_t size = c->Source->Size();
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += c->Pos;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    c->Pos = offset;
    return offset;
}

// Installed as the format context's io_open, so any request by a demuxer to open a further
// resource fails with EPERM and is counted.
int RefuseIoOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    g_ioOpenAttempts.fetch_add(1, std::memory_order_relaxed);
    return AVERROR(EPERM);
}

// FFmpeg polls this during blocking work; a nonzero answer makes that work stop with AVERROR_EXIT.
int Interrupted(void *opaque)
{
    return static_cast<FoundFileSource *>(opaque)->IsCancelled() ? 1 : 0;
}

std::string ErrorText(int code)
{
    // Zeroed so the text ends in a terminator even when av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// AV_NOPTS_VALUE passes through unchanged so callers can still test for it; otherwise 90000 in a
// 1/90000 base gives 1,000,000 microseconds.
MediaTime ToMicroseconds(std::int64_t ts, AVRational base)
{
    if (ts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return av_rescale_q(ts, base, AVRational{1, 1000000});
}

}  // namespace

// Every FFmpeg object of one open file. The destructor frees them in reverse order of dependency.
// With AVFMT_FLAG_CUSTOM_IO, avformat_close_input leaves pb alone, so the AVIO context and its
// buffer are freed here. Io->buffer is freed rather than the buffer Open allocated, because FFmpeg
// may have replaced it.
struct MediaFile::State {
    SourceCursor Cursor;
    AVIOContext *Io = nullptr;
    AVFormatContext *Format = nullptr;
    AVCodecContext *Video = nullptr;
    int VideoStream = -1;
    AVPacket *Packet = nullptr;
    AVFrame *Frame = nullptr;
    SwsContext *Scaler = nullptr;
    MediaTime LastTime = AV_NOPTS_VALUE;  // of the last frame decoded
    // Set once av_read_frame fails and the video decoder has been sent its drain packet; only
    // SeekTo clears it.
    bool Eof = false;
    // The sound, for a file opened to play it.
    AVCodecContext *Audio = nullptr;
    int AudioStream = -1;
    SwrContext *Resampler = nullptr;
    // The same for the sound; a seek in Pcm clears it.
    bool AudioEof = false;
    // Set by the first Pcm call, so a later call with time 0 seeks back to the start instead of
    // going on from the current position.
    bool AudioStarted = false;
    std::vector<std::int16_t> Pending;  // converted samples not yet handed out
    MediaTime SkipUntil = 0;            // samples before this time are dropped after a seek

    ~State()
    {
        swr_free(&Resampler);
        avcodec_free_context(&Audio);
        sws_freeContext(Scaler);
        av_frame_free(&Frame);
        av_packet_free(&Packet);
        avcodec_free_context(&Video);
        avformat_close_input(&Format);
        if (Io) {
            av_freep(&Io->buffer);
            avio_context_free(&Io);
        }
    }
};

MediaFile::MediaFile(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)), d(std::make_unique<State>())
{
}

MediaFile::~MediaFile() = default;

// A process-wide total, not one per file.
int MediaFile::IoOpenAttempts()
{
    return g_ioOpenAttempts.load(std::memory_order_relaxed);
}

bool MediaFile::Open()
{
    // A missing source and a source of size 0 or less are both refused as empty. On every failure
    // below, ~State frees whatever was already stored in d.
    if (!m_source || m_source->Size() <= 0) {
        m_error = "the file is empty";
        return false;
    }
    d->Cursor.Source = m_source.get();
    auto *buffer = static_cast<std::uint8_t *>(av_malloc(kIoBuffer));
    if (!buffer) {
        m_error = "out of memory";
        return false;
    }
    // Read-only: write_flag 0 and no write callback. The opaque pointer is the cursor that both
    // callbacks share.
    d->Io = avio_alloc_context(buffer, kIoBuffer, 0, &d->Cursor, &ReadPacket, nullptr, &SeekSource);
    if (!d->Io) {
        av_free(buffer);
        m_error = "out of memory";
        return false;
    }
    d->Format = avformat_alloc_context();
    if (!d->Format) {
        m_error = "out of memory";
        return false;
    }
    d->Format->pb = d->Io;
    // Keeps avformat_close_input from freeing pb, which ~State frees itself.
    d->Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d->Format->io_open = &RefuseIoOpen;
    d->Format->interrupt_callback.callback = &Interrupted;
    // The opaque pointer is the source itself, not the cursor, because Interrupted casts it to
    // FoundFileSource.
    d->Format->interrupt_callback.opaque = m_source.get();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", MediaFormatWhitelist, 0);
    // An empty list, not an absent one: no protocol at all may be opened.
    av_dict_set(&options, "protocol_whitelist", "", 0);
    // No URL: all input comes through pb.
    int rc = avformat_open_input(&d->Format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        // avformat_open_input frees the context on failure; the AVIO context stays ours.
        d->Format = nullptr;
        m_error = m_source->IsCancelled() ? "cancelled" : "not a media file FFmpeg may open: " + ErrorText(rc);
        return false;
    }
    rc = avformat_find_stream_info(d->Format, nullptr);
    // An interrupted search still answers success with what it found so far.
    if (m_source->IsCancelled()) {
        m_error = "cancelled";
        return false;
    }
    if (rc < 0) {
        m_error = m_source->IsCancelled() ? "cancelled" : "the streams could not be read: " + ErrorText(rc);
        return false;
    }

    // The best audio stream is looked up here only to describe it; OpenAudio looks it up again
    // when sound is first wanted.
    const int audio = av_find_best_stream(d->Format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const int video = av_find_best_stream(d->Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The longest stream duration is the fallback when the container gives none: 441000 in a
    // 1/44100 base counts as 10,000,000 microseconds.
    MediaTime longest = 0;
    for (unsigned i = 0; i < d->Format->nb_streams; ++i) {
        const AVStream *s = d->Format->streams[i];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            longest = std::max(longest, ToMicroseconds(s->duration, s->time_base));
    }
    // The container duration is already in AV_TIME_BASE units, microseconds, so it is not
    // rescaled.
    m_info.Duration = d->Format->duration != AV_NOPTS_VALUE && d->Format->duration > 0 ? d->Format->duration : longest;
    if (audio >= 0) {
        m_info.HasAudio = true;
        const AVStream *s = d->Format->streams[audio];
        m_info.AudioDuration = s->duration != AV_NOPTS_VALUE && s->duration > 0
                                   ? ToMicroseconds(s->duration, s->time_base)
                                   : m_info.Duration;
    }
    // Seeking needs a normally seekable AVIO context and a demuxer that either seeks by itself or
    // allows FFmpeg's generic search.
    m_info.CanSeek = (d->Io->seekable & AVIO_SEEKABLE_NORMAL)
                     && (d->Format->iformat->read_seek || d->Format->iformat->read_seek2
                         || !(d->Format->iformat->flags & AVFMT_NOGENSEARCH));
    if (video >= 0) {
        const AVStream *s = d->Format->streams[video];
        // An attached picture (a record sleeve) is not a video.
        const AVCodec *codec = avcodec_find_decoder(s->codecpar->codec_id);
        if (codec && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            d->Video = avcodec_alloc_context3(codec);
            if (!d->Video || avcodec_parameters_to_context(d->Video, s->codecpar) < 0) {
                m_error = "out of memory";
                return false;
            }
            d->Video->thread_count = 2;
            // A decoder that does not open frees its context, and the file counts as having no
            // video rather than as an error.
            if (avcodec_open2(d->Video, codec, nullptr) == 0) {
                d->VideoStream = video;
                m_info.HasVideo = true;
                m_info.Width = d->Video->width;
                m_info.Height = d->Video->height;
                // avg_frame_rate is used when valid, else r_frame_rate. A rate of 25/1 gives a
                // FrameDuration of 40,000 microseconds, and 30000/1001 gives 33,367.
                const AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
                if (rate.num > 0 && rate.den > 0)
                    m_info.FrameDuration = av_rescale_q(1, av_inv_q(rate), AVRational{1, 1000000});
            } else {
                avcodec_free_context(&d->Video);
            }
        }
    }
    // One packet and one frame serve both the video and the sound decoding.
    d->Packet = av_packet_alloc();
    d->Frame = av_frame_alloc();
    if (!d->Packet || !d->Frame) {
        m_error = "out of memory";
        return false;
    }
    return true;
}

// Runs once it has succeeded, so later calls return at once. A failed attempt leaves Audio null,
// so the next Pcm call tries again.
bool MediaFile::OpenAudio()
{
    if (d->Audio)
        return true;
    const int index = av_find_best_stream(d->Format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return false;
    const AVStream *s = d->Format->streams[index];
    const AVCodec *codec = avcodec_find_decoder(s->codecpar->codec_id);
    if (!codec)
        return false;
    d->Audio = avcodec_alloc_context3(codec);
    if (!d->Audio || avcodec_parameters_to_context(d->Audio, s->codecpar) < 0 || avcodec_open2(d->Audio, codec, nullptr) < 0) {
        avcodec_free_context(&d->Audio);
        return false;
    }
    // The output is always stereo S16 at PcmRate. The input layout comes from the decoder, or two
    // channels by default when it is unknown, and the input rate falls back to PcmRate when it is
    // unknown.
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{};
    if (d->Audio->ch_layout.nb_channels > 0)
        av_channel_layout_copy(&in, &d->Audio->ch_layout);
    else
        av_channel_layout_default(&in, 2);
    const int rc = swr_alloc_set_opts2(&d->Resampler, &stereo, AV_SAMPLE_FMT_S16, PcmRate, &in, d->Audio->sample_fmt,
                                       d->Audio->sample_rate > 0 ? d->Audio->sample_rate : PcmRate, 0, nullptr);
    // in is released once the resampler options are set.
    av_channel_layout_uninit(&in);
    if (rc < 0 || swr_init(d->Resampler) < 0) {
        avcodec_free_context(&d->Audio);
        return false;
    }
    d->AudioStream = index;
    return true;
}

// Decodes the next audio frame into Pending; 0, AVERROR_EOF or an error.
int MediaFile::NextSamples(MediaTime &time)
{
    // A received frame is converted and appended. EAGAIN reads another packet. A failed read that
    // is not a cancel sends the drain packet, marks AudioEof and loops, so the frames still
    // buffered come out before AVERROR_EOF.
    const AVStream *stream = d->Format->streams[d->AudioStream];
    for (;;) {
        int rc = avcodec_receive_frame(d->Audio, d->Frame);
        if (rc == 0) {
            const std::int64_t pts = d->Frame->best_effort_timestamp;
            const MediaTime start = stream->start_time != AV_NOPTS_VALUE ? ToMicroseconds(stream->start_time, stream->time_base) : 0;
            // The time is relative to the stream's start; a frame without a timestamp keeps the
            // time the caller passed in.
            time = pts == AV_NOPTS_VALUE ? time : ToMicroseconds(pts, stream->time_base) - start;
            // An upper bound of output samples per channel, buffered ones included; out holds two
            // interleaved values per sample.
            const int room = swr_get_out_samples(d->Resampler, d->Frame->nb_samples);
            if (room < 0)
                return room;
            std::vector<std::int16_t> out(std::size_t(room) * 2);
            std::uint8_t *planes[1] = {reinterpret_cast<std::uint8_t *>(out.data())};
            const int got = swr_convert(d->Resampler, planes, room, const_cast<const std::uint8_t **>(d->Frame->extended_data),
                                        d->Frame->nb_samples);
            av_frame_unref(d->Frame);
            if (got < 0)
                return got;
            std::size_t first = 0;
            // At a rate of 48000, with SkipUntil at 2,000,000 and a frame at 1,990,000, skip is
            // 480 samples and first is 960 values. A skip longer than the frame drops the whole
            // frame.
            if (d->SkipUntil > time) {
                // Samples before the time sought: the demuxer starts at the packet before it.
                const std::int64_t skip = (d->SkipUntil - time) * PcmRate / 1000000;
                first = std::size_t(std::min<std::int64_t>(skip, got)) * 2;
            }
            d->Pending.insert(d->Pending.end(), out.begin() + std::ptrdiff_t(first), out.begin() + std::ptrdiff_t(got) * 2);
            return 0;
        }
        if (rc != AVERROR(EAGAIN))
            return rc;
        if (d->AudioEof)
            return AVERROR_EOF;
        rc = av_read_frame(d->Format, d->Packet);
        if (rc < 0) {
            if (m_source->IsCancelled())
                return AVERROR_EXIT;
            avcodec_send_packet(d->Audio, nullptr);
            d->AudioEof = true;
            continue;
        }
        // Packets of other streams are dropped, and send errors are ignored.
        if (d->Packet->stream_index == d->AudioStream)
            (void)avcodec_send_packet(d->Audio, d->Packet);
        av_packet_unref(d->Packet);
    }
}

// Returns up to maxFrames stereo samples, that is twice as many int16 values. A negative time
// continues from where the last call stopped. Time 0 on the first call starts without a seek. Any
// positive time, or 0 after the start, seeks first.
std::vector<std::int16_t> MediaFile::Pcm(MediaTime time, int maxFrames, bool &ended, std::string &error)
{
    ended = false;
    if (!OpenAudio()) {
        error = "the file has no sound that decodes";
        return {};
    }
    if (time >= 0 && (time > 0 || d->AudioStarted)) {
        const AVStream *stream = d->Format->streams[d->AudioStream];
        const std::int64_t ts = av_rescale_q(time, AVRational{1, 1000000}, stream->time_base)
                                + (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0);
        int rc = -1;
        // Returning to the start uses a seek to the first byte where the demuxer allows it;
        // otherwise, or when that fails, a backward search by timestamp.
        if (time == 0 && !(d->Format->iformat->flags & AVFMT_NO_BYTE_SEEK))
            rc = av_seek_frame(d->Format, -1, 0, AVSEEK_FLAG_BYTE);
        if (rc < 0)
            rc = av_seek_frame(d->Format, d->AudioStream, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            error = "seeking failed: " + ErrorText(rc);
            return {};
        }
        // After a seek: the decoder is flushed, swr_init drops the resampler's buffered samples,
        // Pending is emptied and SkipUntil trims the samples decoded before the time.
        avcodec_flush_buffers(d->Audio);
        swr_init(d->Resampler);
        d->Pending.clear();
        d->AudioEof = false;
        d->SkipUntil = time;
    }
    d->AudioStarted = true;
    // Counts int16 values: maxFrames 1024 wants 2048, and 0 or less still wants one stereo sample.
    const std::size_t want = std::size_t(std::max(maxFrames, 1)) * 2;
    MediaTime at = 0;
    while (d->Pending.size() < want) {
        const int rc = NextSamples(at);
        if (rc == AVERROR_EOF) {
            ended = true;
            break;
        }
        if (rc == AVERROR_EXIT || m_source->IsCancelled()) {
            error = "cancelled";
            return {};
        }
        if (rc < 0) {
            error = "decoding the sound failed: " + ErrorText(rc);
            return {};
        }
    }
    const std::size_t n = std::min(want, d->Pending.size());
    std::vector<std::int16_t> out(d->Pending.begin(), d->Pending.begin() + std::ptrdiff_t(n));
    d->Pending.erase(d->Pending.begin(), d->Pending.begin() + std::ptrdiff_t(n));
    // ended is reported only when nothing is left pending, so the last short chunk of a stream
    // carries it.
    if (!d->Pending.empty())
        ended = false;
    return out;
}

MediaFrame MediaFile::FrameAt(MediaTime time, QSize box)
{
    // Decodes forward without a seek when the time lies at or up to kForwardReach after the last
    // frame, or when nothing has been decoded yet and the time is at most 0. With the last frame
    // at 10 s, 12 s goes forward while 14 s and 9 s seek.
    const bool ahead = d->LastTime != AV_NOPTS_VALUE && time >= d->LastTime && time - d->LastTime <= kForwardReach;
    const bool fresh = d->LastTime == AV_NOPTS_VALUE && time <= 0;
    return Decode(time, box, !(ahead || fresh));
}

MediaFrame MediaFile::ThumbnailFrame(QSize box)
{
    if (!d->Video)
        return {{}, 0, "the file has no video that decodes"};
    // A tenth of the duration, at most 10 s: a 60 s file aims at 6 s, a five-minute one at 10 s.
    const MediaTime target = std::min<MediaTime>(m_info.Duration / 10, 10'000'000);
    if (target > 0 && m_info.CanSeek) {
        MediaFrame f = Decode(target, box, true);
        if (!f.Image.isNull() || m_source->IsCancelled())
            return f;
    }
    // The first frame that decodes, from the start.
    if (d->LastTime != AV_NOPTS_VALUE || d->Eof) {
        if (!m_info.CanSeek)
            return {{}, 0, "no frame decodes at the start and the file cannot seek back"};
    }
    return Decode(0, box, d->LastTime != AV_NOPTS_VALUE || d->Eof);
}

// The next decoded frame of the video and its time; 0, AVERROR_EOF or an error.
int MediaFile::NextFrame(MediaTime &time)
{
    const AVStream *stream = d->Format->streams[d->VideoStream];
    // Times are relative to the stream's start. A frame without a timestamp reuses the last
    // frame's time, or 0 when there is none, and LastTime follows every frame.
    const MediaTime start = stream->start_time != AV_NOPTS_VALUE ? ToMicroseconds(stream->start_time, stream->time_base) : 0;
    for (;;) {
        int rc = avcodec_receive_frame(d->Video, d->Frame);
        if (rc == 0) {
            const std::int64_t pts = d->Frame->best_effort_timestamp;
            time = pts == AV_NOPTS_VALUE ? (d->LastTime == AV_NOPTS_VALUE ? 0 : d->LastTime)
                                         : ToMicroseconds(pts, stream->time_base) - start;
            d->LastTime = time;
            return 0;
        }
        if (rc != AVERROR(EAGAIN))
            return rc;
        if (d->Eof)
            return AVERROR_EOF;
        rc = av_read_frame(d->Format, d->Packet);
        if (rc < 0) {
            if (m_source->IsCancelled())
                return AVERROR_EXIT;
            // The end of the file (or of what can be read): drain the decoder.
            avcodec_send_packet(d->Video, nullptr);
            d->Eof = true;
            continue;
        }
        // A damaged packet is skipped; the next key frame decodes again.
        if (d->Packet->stream_index == d->VideoStream)
            (void)avcodec_send_packet(d->Video, d->Packet);
        av_packet_unref(d->Packet);
    }
}

// A negative time counts as 0. With a 2 s time, a 1/90000 base and a start of 900, ts is 180900.
// The decoder is flushed and Eof and LastTime are reset even when every attempt fails; the result
// says whether any attempt succeeded.
bool MediaFile::SeekTo(MediaTime time, bool byByte)
{
    const AVStream *stream = d->Format->streams[d->VideoStream];
    const std::int64_t ts = av_rescale_q(std::max<MediaTime>(time, 0), AVRational{1, 1000000}, stream->time_base)
                            + (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0);
    // Back to the key frame before the time, else anywhere near it, else any frame; or the
    // start by its first byte.
    int rc = -1;
    if (byByte)
        rc = av_seek_frame(d->Format, -1, 0, AVSEEK_FLAG_BYTE);
    else
        rc = av_seek_frame(d->Format, d->VideoStream, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0)
        rc = av_seek_frame(d->Format, d->VideoStream, ts, 0);
    if (rc < 0)
        rc = av_seek_frame(d->Format, d->VideoStream, ts, AVSEEK_FLAG_ANY);
    avcodec_flush_buffers(d->Video);
    d->Eof = false;
    d->LastTime = AV_NOPTS_VALUE;
    return rc >= 0;
}

MediaFrame MediaFile::Decode(MediaTime time, QSize box, bool seek)
{
    MediaFrame out;
    if (!d->Video) {
        out.Error = "the file has no video that decodes";
        return out;
    }
    if (box.width() <= 0 || box.height() <= 0) {
        out.Error = "an empty box";
        return out;
    }
    bool have = false;
    int rc = 0;
    if (seek) {
        // Demuxers that seek by byte position (MPEG programs and transport streams) may land
        // after the time: step further back until the first frame lies at or before it, and
        // at last go to the file's first byte, where the format allows it (a search by time
        // may land on the second key frame of a stream without an index).
        const bool byteSeek = !(d->Format->iformat->flags & AVFMT_NO_BYTE_SEEK);
        // The tries seek to the time, then 1 s and 5 s before it, then 0, then the first byte.
        // Targets are clamped at 0 and a repeated target is skipped: for 0.5 s the seeks go to 0.5
        // s, then 0, then the first byte.
        struct Try {
            MediaTime Back;
            bool ByByte;
        };
        MediaTime lastAt = -1;
        for (const Try t : {Try{0, false}, Try{1'000'000, false}, Try{5'000'000, false}, Try{time, false}, Try{time, true}}) {
            const MediaTime at = std::max<MediaTime>(time - t.Back, 0);
            if (t.ByByte && !byteSeek)
                break;
            if (!t.ByByte && at == lastAt)
                continue;
            lastAt = at;
            // A failed seek ends the decode, except when the byte seek fails after an earlier try
            // already found a frame.
            if (!SeekTo(at, t.ByByte)) {
                if (t.ByByte && have)
                    break;
                out.Error = "seeking failed";
                return out;
            }
            rc = NextFrame(out.Time);
            if (rc != 0 && rc != AVERROR_EOF)
                break;
            // The tries stop at the first one whose first frame lies at or before the time;
            // otherwise the next try goes further back.
            have = rc == 0;
            if (have && out.Time <= time)
                break;
        }
    }
    // Decodes forward until a frame at or after the time, for at most kMaxFramesPerDecode frames,
    // and stops on an error or at the end, so the frame returned may lie after the time.
    for (int frames = 0; frames < kMaxFramesPerDecode && rc == 0 && !(have && out.Time >= time); ++frames) {
        MediaTime t = 0;
        rc = NextFrame(t);
        if (rc == 0) {
            have = true;
            out.Time = t;
        }
    }
    if (rc == AVERROR_EXIT || m_source->IsCancelled()) {
        out.Error = "cancelled";
        return out;
    }
    if (rc != 0 && rc != AVERROR_EOF) {
        out.Error = "decoding failed: " + ErrorText(rc);
        return out;
    }
    if (!have) {
        out.Error = "no frame decodes";
        return out;
    }
    // The decoded frame's own size, which may differ from the size recorded in m_info at Open.
    const int w = d->Frame->width, h = d->Frame->height;
    if (w <= 0 || h <= 0) {
        out.Error = "a frame without a size";
        return out;
    }
    std::uint32_t fw = 0, fh = 0;
    decode::FitInBox(std::uint32_t(w), std::uint32_t(h), std::uint32_t(box.width()), std::uint32_t(box.height()), fw, fh);
    // The cached context is reused across calls while the source size, format and target size stay
    // the same.
    d->Scaler = sws_getCachedContext(d->Scaler, w, h, AVPixelFormat(d->Frame->format), int(fw), int(fh),
                                     AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d->Scaler) {
        out.Error = "the frame's pixel format cannot be converted";
        return out;
    }
    // swscale's vector code writes past the end of rows of odd widths: it scales into a
    // buffer with aligned rows and room after the last, and the rows are copied out.
    const int stride = FFALIGN(int(fw) * 4, 64);
    std::vector<std::uint8_t> scaled(std::size_t(stride) * (fh + 1) + 64);
    std::uint8_t *planes[4] = {scaled.data(), nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    // sws_scale returns the number of rows it wrote; any count other than fh is a failure.
    if (sws_scale(d->Scaler, d->Frame->data, d->Frame->linesize, 0, h, planes, strides) != int(fh)) {
        out.Error = "the frame could not be scaled";
        return out;
    }
    QImage image(int(fw), int(fh), QImage::Format_RGBA8888);
    if (image.isNull()) {
        out.Error = "out of memory";
        return out;
    }
    // Only fw * 4 bytes of each row are copied, which leaves the alignment padding behind.
    for (std::uint32_t y = 0; y < fh; ++y)
        std::memcpy(image.scanLine(int(y)), scaled.data() + std::size_t(stride) * y, std::size_t(fw) * 4);
    out.Image = std::move(image);
    return out;
}

// Sets process-wide FFmpeg settings, so it affects every MediaFile in the program.
void SetUpMediaLibraries()
{
    // A forged size field must not make FFmpeg take more than this in one piece.
    av_max_alloc(256u << 20);
    // Damaged files are the rule here: their warnings would only fill the program's log.
    av_log_set_level(AV_LOG_FATAL);
}

}  // namespace plendor::media
