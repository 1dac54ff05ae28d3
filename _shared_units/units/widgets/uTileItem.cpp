/*
 * Lays out and paints tile items and caches the usage bars of drives. GetTileDiskSizeIndex keeps
 * one entry per drive number in a cache that the caller owns, and redraws the bar when a different
 * width is asked for; ClearTileDiskSizes empties the cache. TileLineHeight and TileItemSize size a
 * tile from the font. DrawListViewTileItem paints the image, then the caption, then either the bar
 * or the type line, then the info line, all centred as one block.
 */
#include "_shared_units/units/widgets/uTileItem.h"

#include "_shared_units/units/widgets/uBitmaps.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

constexpr int kIconSide = 48;
constexpr int kIconMargin = 6;     // left of the image and between it and the text
constexpr int kLineHeight = 16;    // a text line, when the font needs no more
constexpr int kTileWidth = 260;
constexpr int kTileMinHeight = 58;

}  // namespace

int GetTileDiskSizeIndex(TTileInfoDiskSizes &DiskSizes, int aDriveNumber, int Width,
                         const std::function<TTileDriveUsage()> &Usage)
{
    auto it = std::find_if(DiskSizes.begin(), DiskSizes.end(),
                           [&](const TTileInfoDiskSize &e) { return e.aDriveNumber == aDriveNumber; });
    // A found entry with a null bitmap returns -1 without redrawing, so a drive that got no bar
    // gets none at any width until the cache is cleared.
    if (it != DiskSizes.end()) {
        if (it->Bitmap.isNull())
            return -1;
        if (it->Bitmap.width() == Width)
            return int(it - DiskSizes.begin());
    } else {
        // A new entry starts with a null bitmap; if no bar can be drawn below, it stays null and
        // marks the drive as having no bar.
        DiskSizes.push_back({aDriveNumber, {}});
        it = DiskSizes.end() - 1;
    }
    // The old bitmap is cleared first so that any failure below leaves the entry in the "no bar"
    // state rather than keeping a bar of the wrong width.
    it->Bitmap = QPixmap();
    // Without a Usage callback the drive counts as a whole disk, so it returns -1.
    const TTileDriveUsage usage = Usage ? Usage() : TTileDriveUsage{true, 0, 0};
    // A bar shows something only between empty and full; whole disks have no free space to show.
    if (usage.Physical || usage.FreeSize <= 0 || usage.FreeSize >= usage.Size)
        return -1;
    QImage bar;
    QString hint;
    DrawUsageBar(bar, Width, hint, usage.Size, usage.FreeSize);
    if (bar.isNull())
        return -1;
    MakeBitmapTransparent(bar);
    it->Bitmap = QPixmap::fromImage(bar);
    // An index is returned rather than a pointer because a later push_back can move the entries.
    return int(it - DiskSizes.begin());
}

void ClearTileDiskSizes(TTileInfoDiskSizes &DiskSizes)
{
    DiskSizes.clear();
}

int TileLineHeight(const QFont &Font)
{
    // For example, a font 13 pixels high gives 16, and one 19 pixels high gives 19.
    return std::max(kLineHeight, QFontMetrics(Font).height());
}

QSize TileItemSize(const QFont &Font)
{
    // Wide enough for a drive's usage line ("888.88 GB free of 888.88 GB") in the font beside
    // the picture and its margins (see DrawListViewTileItem), never below the designed width.
    const int text = QFontMetrics(Font).horizontalAdvance(QStringLiteral("888.88 GB free of 888.88 GB"));
    const int width = kIconMargin + kIconSide + kIconMargin + 2 + text + 5;
    // Height is three lines plus 8: with 16-pixel lines that is 56, so the 58 minimum applies;
    // with 20-pixel lines it is 68.
    return {std::max(kTileWidth, width), std::max(kTileMinHeight, 3 * TileLineHeight(Font) + 8)};
}

void DrawListViewTileItem(QPainter &Canvas, const QStyleOptionViewItem &Option, const TTileItem &Item)
{
    const QRect bounds = Option.rect;
    const Qt::LayoutDirection dir = Option.direction;
    // Laid out left to right, then mirrored inside the tile right to left.
    auto visual = [&](const QRect &r) { return QStyle::visualRect(dir, bounds, r); };
    const Qt::Alignment left = QStyle::visualAlignment(dir, Qt::AlignLeft | Qt::AlignVCenter);

    const TItemDrawState state = ItemDrawState(Option);
    // Every return below must go through restore, including the early one for a column that is too
    // narrow.
    Canvas.save();
    Canvas.setLayoutDirection(dir);
    Canvas.setFont(Option.font);
    const TItemTextMode mode = DrawListViewItemBackground(Canvas, Option, bounds, state);

    // In a tile shorter than 48 pixels the image shrinks to the tile's height; it is always
    // centred vertically.
    const int iconSide = std::min(kIconSide, bounds.height());
    const QRect iconRect(bounds.left() + kIconMargin, bounds.top() + (bounds.height() - iconSide) / 2, iconSide, iconSide);
    Item.Icon.paint(&Canvas, visual(iconRect));

    QRect label(iconRect.right() + 1 + kIconMargin, bounds.top(), 0, bounds.height());
    label.setRight(bounds.right());
    // For example, a tile at x 0 that is 260 wide puts the image at 6..53 and the column at
    // 60..259, and this narrows it to 62..254, 193 wide.
    label.adjust(2, 0, -5, 0);
    const int width = label.width();
    // With no room for text, only the background and the image are painted.
    if (width <= 0) {
        Canvas.restore();
        return;
    }

    const QPixmap bar = Item.UsageBar ? Item.UsageBar(width) : QPixmap();
    const int lineHeight = TileLineHeight(Option.font);
    // The caption always counts; a second line counts for a bar or a type text, and a third for
    // info. With a height of 58 and two 16-pixel lines, the block starts 13 pixels down.
    const int lines = 1 + ((!Item.TypeLine.isEmpty() || !bar.isNull()) ? 1 : 0) + (Item.InfoLine.isEmpty() ? 0 : 1);
    int top = label.top() + (label.height() - lines * lineHeight) / 2;
    const QFontMetrics fm(Option.font);

    QColor caption = ItemCaptionColor(Option.palette, mode);
    // Only the normal mode takes the attribute colour; the other modes keep the colour from
    // ItemCaptionColor.
    if (mode == tmNormal && Item.Attribute != TAttributeColor::None)
        caption = AttributeTextColor(Item.Attribute, Option.palette.color(QPalette::Base));
    Canvas.setPen(caption);
    Canvas.drawText(visual(QRect(label.left(), top, width, lineHeight)), left,
                    fm.elidedText(Item.Caption, Qt::ElideRight, width));
    top += lineHeight;

    // The detail colour serves both the second and the third line.
    Canvas.setPen(ItemDetailColor(Option.palette, mode));
    // A bar takes the second line even when TypeLine is set.
    if (!bar.isNull()) {
        const QRect barRect = visual(QRect(label.left(), top + (lineHeight - bar.height()) / 2, bar.width(), bar.height()));
        // Right to left the bar fills from the right, as the text runs.
        if (dir == Qt::RightToLeft)
            Canvas.drawImage(barRect, bar.toImage().mirrored(true, false));
        else
            Canvas.drawPixmap(barRect.topLeft(), bar);
        top += lineHeight;
    } else if (!Item.TypeLine.isEmpty()) {
        Canvas.drawText(visual(QRect(label.left(), top, width, lineHeight)), left,
                        fm.elidedText(Item.TypeLine, Qt::ElideRight, width));
        top += lineHeight;
    }
    // Info goes below whatever came before, so it is the second line when there is neither a bar
    // nor a type line.
    if (!Item.InfoLine.isEmpty())
        Canvas.drawText(visual(QRect(label.left(), top, width, lineHeight)), left,
                        fm.elidedText(Item.InfoLine, Qt::ElideRight, width));
    Canvas.restore();
}
