#pragma once
// One item of the tile layout: the 48-pixel image beside up to three lines of text. A file's
// tile shows its name, its type and its size; a drive's tile its caption, its used-space bar
// and how much of it is free. The bars are drawn once per drive and width into a cache that
// each list owns (TTileInfoDiskSizes) and empties when it is refilled or resized; a tile only
// copies its bar from there.
#include "_shared_units/units/widgets/uListItemBackground.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QFont;
class QPainter;
class QStyleOptionViewItem;

struct TTileInfoDiskSize {
    int aDriveNumber = -1;
    QPixmap Bitmap;  // the drawn bar; null when the drive gets none
};
using TTileInfoDiskSizes = std::vector<TTileInfoDiskSize>;

// What the bar of a drive is drawn from; asked only when the bar is not in the cache.
struct TTileDriveUsage {
    bool Physical = false;  // whole disks get no bar
    std::int64_t Size = 0;
    std::int64_t FreeSize = 0;
};

// The index of the drive's bar of Width in the cache, drawing it when it is missing or of
// another width; -1 when the drive gets no bar (a whole disk, a size unknown, a drive full or
// empty), which stays so for that drive until the cache is emptied.
int GetTileDiskSizeIndex(TTileInfoDiskSizes &DiskSizes, int aDriveNumber, int Width,
                         const std::function<TTileDriveUsage()> &Usage);
void ClearTileDiskSizes(TTileInfoDiskSizes &DiskSizes);

// One tile's contents. Its texts are a list model's display texts, drawn as they stand: the
// model has marked any outside text in them (uOutsideText.h).
struct TTileItem {
    QString Caption;
    QIcon Icon;
    QString TypeLine;  // line 2 of a file (empty: none)
    QString InfoLine;  // line 3
    // A drive's bar for the width of the text column (the lines' width); null: none. Set, it
    // takes the place of line 2.
    std::function<QPixmap(int Width)> UsageBar;
    TAttributeColor Attribute = TAttributeColor::None;
};

// The height of a text line of a tile: 16 pixels, or what the font needs when larger.
int TileLineHeight(const QFont &Font);
// The size of a tile for the font: wide enough for a name, high enough for three lines.
QSize TileItemSize(const QFont &Font);

// Paints one tile into Option.rect with the background of its state; lines and image trade
// sides right to left.
void DrawListViewTileItem(QPainter &Canvas, const QStyleOptionViewItem &Option, const TTileItem &Item);
