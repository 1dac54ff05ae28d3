#pragma once
// The pictures of the thumbnails kept in found-file records, ready to paint. The records
// hold a JPEG (or a short text) made by the preview or read from an analysis file; painting
// a screen of thumbnails must not decode them again on every paint, so each one is decoded
// (or its text set on a card) once and kept as a pixmap for its file. An entry is only used
// while the record still holds the very bytes it was made from: the entry keeps a shared
// copy of them, so any new thumbnail of the file (or another file taking over its number)
// has other bytes and is decoded afresh. A picture that does not decode (a damaged or
// hostile analysis file) is remembered as such: the file shows its image and the bytes are
// not tried again. The cache is bounded by the memory of its pixmaps, the least recently
// painted going first.
#include <QByteArray>
#include <QCache>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

struct TThumbnail;

// A stored thumbnail image decoded to fit Box (a smaller one keeps its size); a null image
// when the bytes are not a JPEG, are damaged, or claim a size far beyond any thumbnail.
using TThumbnailDecoder = std::function<QImage(const QByteArray &Jpeg, const QSize &Box)>;
QImage DecodeThumbnailJpeg(const QByteArray &Jpeg, const QSize &Box);

// How a text thumbnail looks: its size and the list's colours, font and direction.
struct TTextCardLook {
    QSize Size;
    QPalette Palette;
    QFont Font;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
};

class TThumbnailCache {
public:
    explicit TThumbnailCache(qint64 MaxKiB = 48 * 1024, TThumbnailDecoder Decoder = DecodeThumbnailJpeg);

    // The picture of FileNumber's stored thumbnail: its image, else its text on a card; null
    // when it holds neither or its image does not decode.
    QPixmap Picture(int FileNumber, const TThumbnail &Thumbnail, const TTextCardLook &Look);
    void Clear();

private:
    struct TEntry {
        QByteArray Image;  // the bytes the picture was made from (shared with the record)
        QString Text;
        QSize Box;
        QRgb Back = 0, Fore = 0;  // a text card's colours
        QFont Font;
        Qt::LayoutDirection Direction = Qt::LeftToRight;
        QPixmap Pixmap;  // null: the image does not decode
    };
    bool IsCurrent(const TEntry &Entry, const TThumbnail &Thumbnail, const TTextCardLook &Look) const;
    QCache<int, TEntry> FEntries;
    TThumbnailDecoder FDecoder;
};
