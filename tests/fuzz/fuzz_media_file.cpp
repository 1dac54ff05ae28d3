// links: plendor_decode_formats
// Arbitrary bytes as a found file opened by FFmpeg through our read and seek adapter: it
// never reads outside the bytes, never opens anything else, ends every decode within its
// frame bound, and what it returns fits the box and the sample count asked.
#include "preview/decode/media/MediaDecoder.h"

#include <cstdlib>
#include <cstring>

namespace {

class Bytes final : public plendor::FoundFileSource {
public:
    Bytes(const std::uint8_t *data, std::size_t size) : FoundFileSource(std::int64_t(size)), m_data(data) {}

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        std::memcpy(buffer, m_data + offset, length);
        return {length, 0};
    }

private:
    const std::uint8_t *m_data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool setUp = (plendor::media::SetUpMediaLibraries(), true);
    (void)setUp;
    const int opensBefore = plendor::media::MediaFile::IoOpenAttempts();
    plendor::media::MediaFile file(std::make_shared<Bytes>(data, size));
    if (file.Open()) {
        const QSize box(48, 48);
        for (const plendor::media::MediaFrame &f : {file.ThumbnailFrame(box), file.FrameAt(100'000, box)})
            if (!f.Image.isNull() && (f.Image.width() > box.width() || f.Image.height() > box.height()))
                std::abort();
        bool ended = false;
        std::string error;
        if (file.Pcm(0, 4096, ended, error).size() > 4096 * 2)
            std::abort();
    } else if (file.Error().empty()) {
        std::abort();
    }
    if (plendor::media::MediaFile::IoOpenAttempts() != opensBefore)
        std::abort();
    return 0;
}
