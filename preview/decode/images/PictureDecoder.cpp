#include "preview/decode/images/PictureDecoder.h"

#include "_shared_units/units/uIconFile.h"
#include "preview/decode/images/PcxDecoder.h"
#include "preview/decode/images/PsdDecoder.h"
#include "preview/decode/images/SgiDecoder.h"
#include "preview/decode/images/TiffDecoder.h"
#include "preview/decode/images/WmfDecoder.h"
#include "preview/decode/protocol/ThumbnailBox.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace plendor::images {

using decode::PictureKey;

namespace {

QSize Fit(QSize size, QSize box)
{
    if (box.isEmpty() || size.isEmpty())
        return size;
    std::uint32_t w = 0, h = 0;
    decode::FitInBox(std::uint32_t(size.width()), std::uint32_t(size.height()), std::uint32_t(box.width()),
                     std::uint32_t(box.height()), w, h);
    return QSize(int(w), int(h));
}

void Finish(DecodedPicture &out, QImage image, QSize box)
{
    if (out.FullSize.isEmpty())
        out.FullSize = image.size();
    const QSize fit = Fit(image.size(), box);
    if (fit != image.size())
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.Image = std::move(image);
}

// Pictures whose transparency is shown on white, as their viewers do.
void OnWhite(QImage &image)
{
    if (!image.hasAlphaChannel())
        return;
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter p(&white);
    p.drawImage(0, 0, image);
    p.end();
    image = std::move(white);
}

const char *QtFormatOfKey(PictureKey key)
{
    switch (key) {
    case PictureKey::Targa: return "tga";
    case PictureKey::Bitmap: return "bmp";
    case PictureKey::Icon: return "ico";
    case PictureKey::Jpeg: return "jpeg";
    case PictureKey::Png: return "png";
    case PictureKey::Gif: return "gif";
    default: return nullptr;
    }
}

// Qt's reader over the bytes: the format from the content, else from the key. The picture
// is decoded at the size that fits (JPEG then scales while it decodes).
bool ReadWithQt(std::span<const std::uint8_t> data, PictureKey key, QSize box, DecodedPicture &out)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        const char *format = QtFormatOfKey(key);
        if (!format)
            return false;
        buffer.seek(0);
        reader.setDevice(nullptr);
        reader.setDevice(&buffer);
        reader.setFormat(format);
        reader.setDecideFormatFromContent(false);
        if (!reader.canRead())
            return false;
    }
    out.Format = reader.format().toStdString();
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (stored.isValid() && !stored.isEmpty()) {
        out.FullSize = turned ? stored.transposed() : stored;
        // The scaled size is of the picture as stored, before it is turned.
        const QSize fit = Fit(stored, turned ? box.transposed() : box);
        if (fit != stored)
            reader.setScaledSize(fit);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        out.Error = "the picture cannot be decoded: " + reader.errorString().toStdString();
        return false;
    }
    if (out.Format == "gif" || out.Format == "png")
        OnWhite(image);
    Finish(out, std::move(image), box);
    return true;
}

}  // namespace

DecodedPicture DecodePicture(std::span<const std::uint8_t> data, PictureKey key, QSize box)
{
    DecodedPicture out;
    auto own = [&](QImage image, const char *format, std::string &error) {
        if (image.isNull()) {
            out.Error = error;
            return false;
        }
        out.Format = format;
        Finish(out, std::move(image), box);
        return true;
    };
    std::string error;

    if (key == PictureKey::Icon) {
        // Only an icon whose directory describes its bytes: a damaged one may decode into
        // nonsense that looks like the file.
        std::int64_t size = 0;
        if (!GetIcoFileSize(data, size, 0) || size > std::int64_t(data.size())) {
            out.Error = "the icon's directory does not match its bytes";
            return out;
        }
    }
    if ((key == PictureKey::Fax || key == PictureKey::FaxG4) && !LooksLikeTiff(data)) {
        if (key == PictureKey::FaxG4) {
            own(DecodeFax(data, FaxCoding::Group4, &error), "g4", error);
        } else if (!own(DecodeFax(data, FaxCoding::Group3OneD, &error), "g3", error)) {
            own(DecodeFax(data, FaxCoding::Group3TwoD, &error), "g3", error);
        }
        return out;
    }
    if (LooksLikeTiff(data) && own(DecodeTiff(data, &error), "tiff", error))
        return out;
    if (LooksLikePsd(data))
        return own(DecodePsd(data, &error), "psd", error), out;
    if (LooksLikeSgi(data))
        return own(DecodeSgi(data, &error), "sgi", error), out;
    if (LooksLikeWmf(data))
        return own(DecodeWmf(data, box, &error), "wmf", error), out;
    if (ReadWithQt(data, key, box, out))
        return out;
    if (LooksLikePcx(data) && own(DecodePcx(data, &error), "pcx", error))
        return out;
    if (out.Error.empty())
        out.Error = "the bytes are no picture the preview reads";
    out.Image = QImage();
    return out;
}

}  // namespace plendor::images
