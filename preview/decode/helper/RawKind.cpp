// Camera RAW photos, read through READ as LibRaw asks for their bytes. A thumbnail request's
// Arg chooses the camera's embedded preview (1) or the half-size decode (0); details give the
// photo's own size.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/protocol/ThumbnailBox.h"
#include "preview/decode/raw/RawDecoder.h"

namespace plendor::decode {

namespace {

class RawSession final : public DecodeSession {
public:
    explicit RawSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        const auto op = static_cast<DecodeOp>(request.Op);
        if (op == DecodeOp::Details) {
            const raw::RawPicture p = raw::DecodeRaw(*m_source, raw::RawMode::Embedded, 0);
            if (p.FullSize.isEmpty())
                return Failure(p.Error, 0);
            return RowsOf({{"Width", std::to_string(p.FullSize.width())}, {"Height", std::to_string(p.FullSize.height())}});
        }
        if (op != DecodeOp::Thumbnail)
            return Failure("RAW photos give thumbnails and details only");
        if (request.Width == 0 || request.Height == 0 || request.Width > MaxPixelSide || request.Height > MaxPixelSide)
            return Failure("a thumbnail box out of bounds");
        // The embedded preview serves when it is at least as large as the box's shorter side.
        const bool embedded = request.Arg == 1;
        const int minSide = int(std::min(request.Width, request.Height));
        const raw::RawPicture p = raw::DecodeRaw(*m_source, embedded ? raw::RawMode::Embedded : raw::RawMode::HalfSize, minSide);
        if (p.Image.isNull())
            return Failure(p.Error);
        std::uint32_t w = 0, h = 0;
        FitInBox(std::uint32_t(p.Image.width()), std::uint32_t(p.Image.height()), request.Width, request.Height, w, h);
        if (QSize(int(w), int(h)) == p.Image.size())
            return PixelsOf(p.Image);
        return PixelsOf(p.Image.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

private:
    std::shared_ptr<FoundFileSource> m_source;
};

std::unique_ptr<DecodeSession> MakeRaw(SessionContext &context)
{
    return std::make_unique<RawSession>(context.Source);
}

}  // namespace

void RegisterRawKind()
{
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Raw), &MakeRaw);
}

}  // namespace plendor::decode
