// Pictures from the bytes of a sealed memory file (the preload): decoded by content first, by
// the file's key where the bytes carry no signature, scaled to the box asked.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/images/PictureDecoder.h"
#include "preview/decode/protocol/ThumbnailBox.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace plendor::decode {

namespace {

class PictureSession final : public DecodeSession {
public:
    explicit PictureSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    Outcome Run(const RequestMsg &request) override
    {
        const auto op = static_cast<DecodeOp>(request.Op);
        if (op != DecodeOp::Thumbnail && op != DecodeOp::Details)
            return Failure("pictures give thumbnails and details only");
        if (op == DecodeOp::Thumbnail &&
            (request.Width == 0 || request.Height == 0 || request.Width > MaxPixelSide || request.Height > MaxPixelSide))
            return Failure("a thumbnail box out of bounds");
        // The size of the picture the session decoded last: a preview asks for it beside its
        // pixels, and needs no second decode.
        if (op == DecodeOp::Details && m_fullSize.isValid())
            return SizeRows(m_fullSize);
        if (const int error = Load(); error)
            return Failure(std::string("reading the picture failed: ") + std::strerror(error), error);

        const auto key = static_cast<PictureKey>(request.Arg);
        // Details need only the size: a decode into a small box gives it cheaply.
        const QSize box = op == DecodeOp::Details ? QSize(16, 16) : QSize(int(request.Width), int(request.Height));
        const images::DecodedPicture picture = images::DecodePicture(m_bytes, key, box);
        if (picture.Image.isNull())
            return Failure(picture.Error);
        m_fullSize = picture.FullSize;
        if (op == DecodeOp::Details)
            return SizeRows(picture.FullSize);
        return PixelsOf(picture.Image);
    }

private:
    static Outcome SizeRows(QSize size)
    {
        return RowsOf({{"Width", std::to_string(size.width())}, {"Height", std::to_string(size.height())}});
    }

    // The whole file, read once for every request of the session.
    int Load()
    {
        if (m_loaded)
            return 0;
        const std::int64_t size = m_source->Size();
        m_bytes.resize(std::size_t(size));
        const SourceRead r = m_source->Read(0, m_bytes.data(), m_bytes.size());
        if (!r.ok())
            return r.Error;
        m_bytes.resize(r.Bytes);
        m_loaded = true;
        return 0;
    }

    std::shared_ptr<FoundFileSource> m_source;
    std::vector<std::uint8_t> m_bytes;
    bool m_loaded = false;
    QSize m_fullSize;
};

std::unique_ptr<DecodeSession> MakePicture(SessionContext &context)
{
    return std::make_unique<PictureSession>(context.Source);
}

}  // namespace

Outcome PixelsOf(const QImage &picture)
{
    if (picture.isNull() || picture.width() > int(MaxPixelSide) || picture.height() > int(MaxPixelSide) ||
        std::uint64_t(picture.width()) * picture.height() * 4 > MaxPixelBytes)
        return Failure("the picture is larger than a result may be");
    const QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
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

Outcome RowsOf(const std::vector<std::pair<std::string, std::string>> &rows)
{
    RowsMsg out;
    for (const auto &[caption, value] : rows) {
        Row r;
        // Texts from a file may hold anything; the protocol carries valid UTF-8 only.
        r.Caption = QString::fromUtf8(caption.data(), qsizetype(caption.size())).left(1024).toStdString();
        r.Value = QString::fromUtf8(value.data(), qsizetype(value.size())).left(4096).toStdString();
        out.Rows.push_back(std::move(r));
    }
    return out;
}

void RegisterPictureKind()
{
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Picture), &MakePicture);
}

void PreloadPictureSupport()
{
    QImageReader::setAllocationLimit(images::QtAllocationLimitMiB);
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
