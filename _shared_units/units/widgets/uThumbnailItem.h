#pragma once
// One item of the thumbnail layout: a square picture box over a caption of up to two lines.
// The box shows the file's thumbnail (its stored picture, or its stored text set on a light
// card) with a small corner shadow and, for a deleted file, the deleted mark over its lower
// corner; a file without a thumbnail shows its 48-pixel image in the middle of the box.
#include "_shared_units/units/widgets/uListItemBackground.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QFont;
class QPainter;
class QStyleOptionViewItem;

struct TThumbnailItem {
    QString Caption;    // the model's display text, marked there; drawn as it stands
    QIcon Icon;         // the 48-pixel image, shown when there is no picture
    QPixmap Picture;    // the thumbnail ready to paint; null: the image instead
    bool Deleted = false;
    QIcon DeletedMark;  // the mark drawn over a deleted file's picture
    TAttributeColor Attribute = TAttributeColor::None;
};

// The size of an item whose picture box is Side pixels square, with two caption lines.
QSize ThumbnailItemSize(int Side, const QFont &Font);

// Paints one item into Option.rect with the background of its state.
void DrawListViewThumbnailItem(QPainter &Canvas, const QStyleOptionViewItem &Option, const TThumbnailItem &Item,
                               int Side);

// The picture part: the picture centred in IconRect on a shadow shaded from Background and
// the deleted mark (at the left corner, right to left at the right one); without a picture
// the image centred in IconRect.
void DrawFileThumbnail(QPainter &Canvas, const QRect &IconRect, const TThumbnailItem &Item, const QColor &Background,
                       Qt::LayoutDirection Direction);

// A text thumbnail: Size filled with the window colour darkened by 2.5 %, the text wrapped
// at words inside a 6-pixel margin in the text colour lightened by 30 %, right-aligned right
// to left. Text is the file's own, drawn with its marks.
QImage TextThumbnail(const QString &Text, const QSize &Size, const QPalette &Palette, const QFont &Font,
                     Qt::LayoutDirection Direction);
