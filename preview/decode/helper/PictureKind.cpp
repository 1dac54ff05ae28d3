// Pictures through Qt's image reader and its format plugins. The format is decided from the
// bytes, never from the found file's name, which may be wrong or made up.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/protocol/ThumbnailBox.h"
#include "preview/source/FoundFileDevice.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace plendor::decode {

namespace {

// Decoded pictures may take this much memory (Qt's limit, in MiB); the helper's address
// space is capped above it, so a picture that claims more is refused before it is decoded.
constexpr int kAllocationLimitMiB = 1024;

class PictureSession final : public DecodeSession {
public:
    explicit PictureSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        if (request.Op != static_cast<std::uint32_t>(DecodeOp::Thumbnail))
            return Failure("pictures give thumbnails only");
        if (request.Width == 0 || request.Height == 0 || request.Width > MaxPixelSide || request.Height > MaxPixelSide)
            return Failure("a thumbnail box out of bounds");

        FoundFileDevice device(m_source);
        if (!device.open(QIODevice::ReadOnly))
            return Failure("the picture cannot be opened");
        QImageReader reader(&device);
        reader.setDecideFormatFromContent(true);
        const QSize full = reader.size();
        std::uint32_t w = 0, h = 0;
        if (full.isValid() && full.width() > 0 && full.height() > 0) {
            FitInBox(std::uint32_t(full.width()), std::uint32_t(full.height()), request.Width, request.Height, w, h);
            if (QSize(int(w), int(h)) != full)
                reader.setScaledSize(QSize(int(w), int(h)));
        }
        QImage image = reader.read();
        if (image.isNull()) {
            if (device.LastError())
                return Failure("reading the picture failed: " + device.errorString().toStdString(), device.LastError());
            return Failure("the picture cannot be decoded: " + reader.errorString().toStdString());
        }
        // A reader that ignored the scaled size, or a picture whose header gave no size.
        FitInBox(std::uint32_t(image.width()), std::uint32_t(image.height()), request.Width, request.Height, w, h);
        if (QSize(int(w), int(h)) != image.size())
            image = image.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image = image.convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull())
            return Failure("the picture cannot be converted");

        PixelsMsg out;
        out.Width = std::uint32_t(image.width());
        out.Height = std::uint32_t(image.height());
        const std::size_t row = std::size_t(out.Width) * 4;
        out.Rgba.resize(row * out.Height);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(out.Rgba.data() + row * std::size_t(y), image.constScanLine(y), row);
        return out;
    }

private:
    std::shared_ptr<FoundFileSource> m_source;
};

std::unique_ptr<DecodeSession> MakePicture(SessionContext &context)
{
    return std::make_unique<PictureSession>(context.Source);
}

}  // namespace

void RegisterPictureKind()
{
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Picture), &MakePicture);
}

void PreloadPictureSupport()
{
    QImageReader::setAllocationLimit(kAllocationLimitMiB);
    // Asking each format's reader whether it can read an empty buffer loads its plugin, so
    // no plugin needs to be opened once the helper is confined.
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        QImageReader probe(&empty, format);
        (void)probe.canRead();
    }
    // The font list is read once here (fontconfig reads its cache), for kinds that draw text.
    (void)QFontDatabase::families();
}

}  // namespace plendor::decode
