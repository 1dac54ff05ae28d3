#include "ui/uThumbnailCache.h"

#include "_shared_units/units/widgets/uThumbnailItem.h"
#include "engine/e_uFileInfo.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace {

// Thumbnails are stored at the list's thumbnail size (114 pixels); a stored picture may be
// somewhat larger (made with another size) and is scaled down, but one that claims more than
// this on a side is no thumbnail and is not decoded at all.
constexpr int kMaxStoredSide = 1024;

bool sameBytes(const QByteArray &A, const QByteArray &B)
{
    // The entry holds a shared copy of the record's bytes, so the record cannot change them
    // in place (a write detaches) nor free them for others to reuse: the same address and
    // length are the same bytes.
    return A.constData() == B.constData() && A.size() == B.size();
}

bool sameText(const QString &A, const QString &B)
{
    return A.constData() == B.constData() && A.size() == B.size();
}

}  // namespace

QImage DecodeThumbnailJpeg(const QByteArray &Jpeg, const QSize &Box)
{
    // Every JPEG starts with the start-of-image marker.
    if (Jpeg.size() < 4 || uchar(Jpeg[0]) != 0xFF || uchar(Jpeg[1]) != 0xD8 || Box.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(Jpeg);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // Only the JPEG decoder sees the bytes, whatever else they might look like.
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(16);  // MiB; a picture of kMaxStoredSide square needs 4
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxStoredSide || size.height() > kMaxStoredSide)
        return {};
    if (size.width() > Box.width() || size.height() > Box.height())
        reader.setScaledSize(size.scaled(Box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image;
}

TThumbnailCache::TThumbnailCache(qint64 MaxKiB, TThumbnailDecoder Decoder)
    : FEntries(qsizetype(std::max<qint64>(1, MaxKiB))), FDecoder(std::move(Decoder))
{
}

bool TThumbnailCache::IsCurrent(const TEntry &Entry, const TThumbnail &Thumbnail, const TTextCardLook &Look) const
{
    if (!sameBytes(Entry.Image, Thumbnail.Image))
        return false;
    if (!Thumbnail.Image.isEmpty())
        return Entry.Box == Look.Size;
    return sameText(Entry.Text, Thumbnail.Text) && Entry.Box == Look.Size
           && Entry.Back == Look.Palette.color(QPalette::Base).rgb() && Entry.Fore == Look.Palette.color(QPalette::Text).rgb()
           && Entry.Direction == Look.Direction && Entry.Font == Look.Font;
}

QPixmap TThumbnailCache::Picture(int FileNumber, const TThumbnail &Thumbnail, const TTextCardLook &Look)
{
    if (Thumbnail.Image.isEmpty() && Thumbnail.Text.isEmpty())
        return {};
    if (const TEntry *found = FEntries.object(FileNumber); found && IsCurrent(*found, Thumbnail, Look))
        return found->Pixmap;

    auto *entry = new TEntry;
    entry->Image = Thumbnail.Image;
    entry->Box = Look.Size;
    if (!Thumbnail.Image.isEmpty()) {
        const QImage image = FDecoder ? FDecoder(Thumbnail.Image, Look.Size) : QImage();
        if (!image.isNull())
            entry->Pixmap = QPixmap::fromImage(image);
    } else {
        entry->Text = Thumbnail.Text;
        entry->Back = Look.Palette.color(QPalette::Base).rgb();
        entry->Fore = Look.Palette.color(QPalette::Text).rgb();
        entry->Font = Look.Font;
        entry->Direction = Look.Direction;
        entry->Pixmap = QPixmap::fromImage(TextThumbnail(Thumbnail.Text, Look.Size, Look.Palette, Look.Font, Look.Direction));
    }
    const QPixmap pixmap = entry->Pixmap;
    // Cost in KiB of pixels; a failed picture costs little but still counts.
    const qint64 cost = std::max<qint64>(1, qint64(pixmap.width()) * pixmap.height() * 4 / 1024);
    FEntries.insert(FileNumber, entry, qsizetype(cost));
    return pixmap;
}

void TThumbnailCache::Clear()
{
    FEntries.clear();
}
