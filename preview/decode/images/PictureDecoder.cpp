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

// One reader's attempt, at the size that fits (JPEG then scales while it decodes).
bool ReadWith(QImageReader &reader, QSize box, DecodedPicture &out)
{
    out.Format = reader.format().toStdString();
    // An icon file holds its picture at several sizes; the largest shows best (the directory
    // names at most a few dozen).
    if (out.Format == "ico" || out.Format == "icns") {
        int best = -1;
        qint64 area = 0;
        for (int i = 0; i < std::min(reader.imageCount(), 64); ++i) {
            if (!reader.jumpToImage(i))
                break;
            const QSize s = reader.size();
            if (qint64(s.width()) * s.height() > area) {
                area = qint64(s.width()) * s.height();
                best = i;
            }
        }
        if (best >= 0)
            reader.jumpToImage(best);
    }
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    out.FullSize = QSize();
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

// Qt's readers over the bytes: the format the content names, then the one the key names when
// the content names none or its reader fails (a weak signature such as WBMP's matches many
// files; TGA has none).
bool ReadWithQt(std::span<const std::uint8_t> data, PictureKey key, QSize box, DecodedPicture &out)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader byContent(&buffer);
    byContent.setDecideFormatFromContent(true);
    const bool content = byContent.canRead();
    if (content && ReadWith(byContent, box, out))
        return true;
    const char *format = QtFormatOfKey(key);
    if (!format || (content && byContent.format() == format))
        return false;
    // Qt's TGA reader takes only files with the version 2 footer; older ones (and the icb, vda
    // and vst files of the first Truevision boards) get one appended to a copy.
    QByteArray keyedBytes = bytes;
    if (key == PictureKey::Targa && !keyedBytes.endsWith(QByteArrayLiteral("TRUEVISION-XFILE.\0"))) {
        keyedBytes.detach();
        keyedBytes.append(8, '\0');
        keyedBytes.append("TRUEVISION-XFILE.", 17);
        keyedBytes.append('\0');
    }
    QBuffer keyed(&keyedBytes);
    keyed.open(QIODevice::ReadOnly);
    QImageReader byKey(&keyed, format);
    return byKey.canRead() && ReadWith(byKey, box, out);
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
