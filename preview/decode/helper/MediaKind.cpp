// Audio and video files read through READ as FFmpeg asks for their bytes. Details give the
// duration and streams; a thumbnail is a video's frame, or for audio (Arg 1) a note with the
// duration under it; Frame gives a video's frame at a time for the pane's player.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/media/MediaDecoder.h"
#include "preview/decode/media/MediaTime.h"

#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace plendor::decode {

namespace {

// The audio thumbnail: a note on the thumbnail's own background with the duration under it,
// the note 100 pixels high and centred vertically as the list's audio picture is.
QImage AudioThumbnail(int width, int height, std::int64_t durationUs)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int top = (height - 100) / 2;
    const QColor ink(0x71, 0x71, 0x71);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Two heads joined by a beam.
    p.drawEllipse(QRectF(22, top + 62, 22, 16));
    p.drawEllipse(QRectF(62, top + 54, 22, 16));
    p.drawRect(QRectF(40, top + 20, 4, 50));
    p.drawRect(QRectF(80, top + 12, 4, 50));
    QPainterPath beam;
    beam.moveTo(40, top + 20);
    beam.lineTo(84, top + 12);
    beam.lineTo(84, top + 22);
    beam.lineTo(40, top + 30);
    beam.closeSubpath();
    p.drawPath(beam);
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    const QString text = QString::fromStdString(media::FormatPlayTime(durationUs / 1000000, ":"));
    const QFontMetrics metrics(p.font());
    p.drawText(10, height / 2 + 36 + metrics.ascent(), text);
    return image;
}

// A frame for the player: into a free slot of the session's ring when it has one and the
// frame fits, else over the socket.
Outcome FrameOf(const QImage &frame, std::int64_t time, FrameRing *ring)
{
    if (ring && frame.format() == QImage::Format_RGBA8888) {
        SlotMsg m;
        if (ring->Put(frame.constBits(), std::size_t(frame.bytesPerLine()), std::uint32_t(frame.width()),
                      std::uint32_t(frame.height()), time, m.Slot, m.Sequence))
            return m;
    }
    return PixelsOf(frame);
}

bool BoxOk(const RequestMsg &r)
{
    return r.Width > 0 && r.Height > 0 && r.Width <= MaxPixelSide && r.Height <= MaxPixelSide;
}

class MediaSession final : public DecodeSession {
public:
    explicit MediaSession(std::shared_ptr<FoundFileSource> source) : m_file(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        if (!m_opened) {
            m_opened = true;
            m_ok = m_file.Open();
        }
        if (!m_ok)
            return Failure(m_file.Error());
        const media::MediaInfo &info = m_file.Info();
        const QSize box(int(request.Width), int(request.Height));
        switch (static_cast<DecodeOp>(request.Op)) {
        case DecodeOp::Details:
            return RowsOf({{"Duration", std::to_string(info.Duration)},
                           {"AudioDuration", std::to_string(info.AudioDuration)},
                           {"HasAudio", info.HasAudio ? "1" : "0"},
                           {"HasVideo", info.HasVideo ? "1" : "0"},
                           {"Width", std::to_string(info.Width)},
                           {"Height", std::to_string(info.Height)},
                           {"FrameDuration", std::to_string(info.FrameDuration)},
                           {"CanSeek", info.CanSeek ? "1" : "0"}});
        case DecodeOp::Thumbnail: {
            if (!BoxOk(request))
                return Failure("a thumbnail box out of bounds");
            if (request.Arg == 1) {
                if (!info.HasAudio)
                    return Failure("the file has no audio stream");
                return PixelsOf(AudioThumbnail(box.width(), box.height(), info.AudioDuration));
            }
            media::MediaFrame f = m_file.ThumbnailFrame(box);
            if (f.Image.isNull())
                return Failure(f.Error);
            return PixelsOf(f.Image);
        }
        case DecodeOp::Frame: {
            if (!BoxOk(request))
                return Failure("a frame box out of bounds");
            media::MediaFrame f = m_file.FrameAt(std::int64_t(request.Arg) * 1000, box);
            if (f.Image.isNull())
                return Failure(f.Error);
            return FrameOf(f.Image, f.Time, m_ring.get());
        }
        case DecodeOp::Audio: {
            const std::int64_t from = request.Arg == AudioGoesOn ? -1 : std::int64_t(request.Arg) * 1000;
            bool ended = false;
            std::string error;
            // A fifth of a second a time: enough ahead for the program's queue, soon back.
            const std::vector<std::int16_t> pcm = m_file.Pcm(from, media::MediaFile::PcmRate / 5, ended, error);
            if (!error.empty())
                return Failure(error);
            if (pcm.empty())
                return RowsOf({{"End", "1"}});
            PixelsMsg m;
            m.Width = std::uint32_t(pcm.size() / 2);
            m.Height = 1;
            m.Rgba.resize(pcm.size() * 2);
            std::memcpy(m.Rgba.data(), pcm.data(), m.Rgba.size());
            return m;
        }
        }
        return Failure("media files give details, thumbnails, frames and sound only");
    }

    void SetFrameRing(std::shared_ptr<FrameRing> ring) override { m_ring = std::move(ring); }

private:
    media::MediaFile m_file;
    std::shared_ptr<FrameRing> m_ring;
    bool m_opened = false;
    bool m_ok = false;
};

std::unique_ptr<DecodeSession> MakeMedia(SessionContext &context)
{
    return std::make_unique<MediaSession>(context.Source);
}

}  // namespace

void RegisterMediaKind()
{
    media::SetUpMediaLibraries();
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Media), &MakeMedia);
}

}  // namespace plendor::decode
