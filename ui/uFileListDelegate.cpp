/*
 * Paints each row of the file list according to the delegate's ViewStyle. The two icon styles go
 * through DrawListViewIconItem with the entry's text colour. Tiles and thumbnails are built as
 * item records from the model's roles and the entry's attributes and drawn by their own helpers.
 * Every other style, and rows whose file number is negative, keeps the stock painting. The sizes
 * reported for layout follow the same choice of style, except that the details tree view always
 * keeps its own row height.
 */
#include "ui/uFileListDelegate.h"

#include "_shared_units/units/widgets/uIconItem.h"
#include "_shared_units/units/widgets/uThumbnailItem.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "ui/uFileListModel.h"

#include <QPainter>
#include <QTreeView>

TFileListDelegate::TFileListDelegate(TTileInfoDiskSizes &DiskSizes, QObject *parent)
    : QStyledItemDelegate(parent), FDiskSizes(DiskSizes)
{
}

// A wrong file number leaves the palette as it is. Columns after the name get the grey text
// colour; the name takes a colour only when AttributeColorOf returns one for the compressed and
// encrypted flags.
void SetEntryTextColor(QStyleOptionViewItem *option, int FileNumber, int Column)
{
    if (Files.IsWrongNumber(FileNumber))
        return;
    // Only the name column takes the entry's colour; the other columns are secondary.
    if (Column > 0) {
        option->palette.setColor(QPalette::Text, GrayTextColor(option->palette));
        return;
    }
    const TAtributes &a = Files.List[size_t(FileNumber)].FileInfo.Atributes;
    const TAttributeColor colour = AttributeColorOf(Main_EncryptedInColor, a.blnCompressed, a.blnEncrypted);
    if (colour != TAttributeColor::None)
        option->palette.setColor(QPalette::Text, AttributeTextColor(colour, option->palette.color(QPalette::Base)));
}

void TFileListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Runs for the stock and icon paths, so those get the entry colours; the tile and thumbnail
    // paths call the base version and carry the attribute colour in their item record instead.
    SetEntryTextColor(option, index.data(TFileListModel::FileNumberRole).toInt(), index.column());
}

void TFileListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int n = index.data(TFileListModel::FileNumberRole).toInt();
    // A negative file number marks a row that is not an entry; in the icon styles such a row takes
    // the stock painting below.
    if (n >= 0 && (ViewStyle == lvsIcons || ViewStyle == lvsLargeIcons)) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        DrawListViewIconItem(*painter, opt, IconSideOf(ViewStyle));
        return;
    }
    // The stock painting covers non-entries and the list and details styles.
    if (n < 0 || (ViewStyle != lvsTile && ViewStyle != lvsThumbnails)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    QStyledItemDelegate::initStyleOption(&opt, index);
    if (ViewStyle == lvsTile)
        PaintTile(*painter, opt, index, n);
    else
        PaintThumbnail(*painter, opt, index, n);
}

void TFileListDelegate::PaintTile(QPainter &Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index,
                                  int FileNumber) const
{
    const TFileInfo &f = Files.List[size_t(FileNumber)].FileInfo;
    TTileItem item;
    item.Caption = Option.text;
    item.Icon = Option.icon;
    // A drive's root folder is drawn as a drive; a wrong drive number leaves its caption empty.
    if (Files.IsRootDir(FileNumber)) {
        // A drive: its caption, its usage bar and how much of it is free.
        const int d = f.aDriveNumber;
        if (Drives.IsWrongNumber(d)) {
            item.Caption.clear();
        } else {
            item.InfoLine = Index.data(TFileListModel::TileLine2Role).toString();
            // A partition of a mounted image names its image on line 2, which tells it from the
            // same partition of another image; the usage bar takes the line otherwise.
            item.TypeLine = Index.data(TFileListModel::TileLine1Role).toString();
            // When the first tile line is empty, a usage bar fills it. The bar is built lazily for
            // the width requested and kept in the shared FDiskSizes cache; a negative index gives
            // an empty picture.
            if (item.TypeLine.isEmpty())
                item.UsageBar = [this, d](int Width) {
                    const int i = GetTileDiskSizeIndex(FDiskSizes, d, Width, [d] {
                        return TTileDriveUsage{Drives.IsPhysical(d), Drives.GetSize(d, false), Drives.GetFreeSize(d, false)};
                    });
                    return i < 0 ? QPixmap() : FDiskSizes[size_t(i)].Bitmap;
                };
        }
    } else {
        item.TypeLine = Index.data(TFileListModel::TileLine1Role).toString();
        item.InfoLine = Index.data(TFileListModel::TileLine2Role).toString();
        item.Attribute = AttributeColorOf(Main_EncryptedInColor, f.Atributes.blnCompressed, f.Atributes.blnEncrypted);
    }
    DrawListViewTileItem(Painter, Option, item);
}

void TFileListDelegate::PaintThumbnail(QPainter &Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index,
                                       int FileNumber) const
{
    const TFileInfo &f = Files.List[size_t(FileNumber)].FileInfo;
    TThumbnailItem item;
    item.Caption = Option.text;
    item.Icon = Option.icon;
    item.Deleted = Index.data(TFileListModel::DeletedRole).toBool();
    item.DeletedMark = DeletedMark;
    item.Attribute = AttributeColorOf(Main_EncryptedInColor, f.Atributes.blnCompressed, f.Atributes.blnEncrypted);
    int w = 0, h = 0;
    // The thumbnail size comes from Files and is passed to the cache together with the palette,
    // font and direction used for the picture.
    Files.GetThumbnailSize(w, h);
    item.Picture = FThumbnails.Picture(FileNumber, f.Thumbnail(), {QSize(w, h), Option.palette, Option.font, Option.direction});
    DrawListViewThumbnailItem(Painter, Option, item, ThumbnailSide);
}

int TFileListDelegate::IconSideOf(int Style)
{
    // Large icons are 48 pixels; the other icon style is 32.
    return Style == lvsLargeIcons ? 48 : 32;
}

QSize TFileListDelegate::ItemSize(int Style, const QFont &Font) const
{
    if (Style == lvsIcons || Style == lvsLargeIcons)
        return IconItemSize(IconSideOf(Style), Font);
    // Tiles share one size for the font; thumbnails add the picture box given by ThumbnailSide.
    return Style == lvsThumbnails ? ThumbnailItemSize(ThumbnailSide, Font) : TileItemSize(Font);
}

QSize TFileListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The details view's rows keep their own height: that view measures its rows also while
    // another style shows (its uniform height is kept until the next layout).
    if (qobject_cast<const QTreeView *>(option.widget))
        return QStyledItemDelegate::sizeHint(option, index);
    // In these four styles every item takes the same size, so the grid stays even whatever the
    // content.
    if (ViewStyle == lvsTile || ViewStyle == lvsThumbnails || ViewStyle == lvsIcons || ViewStyle == lvsLargeIcons)
        return ItemSize(ViewStyle, option.font);
    return QStyledItemDelegate::sizeHint(option, index);
}
