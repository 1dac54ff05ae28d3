/*
 * Paints the recovery list's rows in each view style. The two icon styles use the shared icon
 * painter at 32 or 48 pixels, with this delegate's text colours. Tiles use the shared tile
 * painter, fed from the model's display, decoration, type and size roles. The list and report
 * styles, and any row whose entry has gone, are left to the default delegate, with the colours
 * added in initStyleOption.
 */
#include "ui/uRecoveryListDelegate.h"
#include "ui/uFileListDelegate.h"

#include "_shared_units/units/widgets/uIconItem.h"

#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "ui/uRecoveryListModel.h"

#include <QPainter>

TRecoveryListDelegate::TRecoveryListDelegate(TTileInfoDiskSizes &DiskSizes, QObject *parent)
    : QStyledItemDelegate(parent), FDiskSizes(DiskSizes)
{
}

void TRecoveryListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Every path that calls this override gets the entry's colour for its column. The tile branch
    // calls the base version instead, so tiles skip this colouring.
    SetEntryTextColor(option, index.data(TRecoveryListModel::FileNumberRole).toInt(), index.column());
}

void TRecoveryListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int n = index.data(TRecoveryListModel::FileNumberRole).toInt();
    // The colour comes from the overridden initStyleOption below. The icon size follows the style:
    // 48 for large icons, 32 otherwise.
    if (n >= 0 && (ViewStyle == lvsIcons || ViewStyle == lvsLargeIcons)) {
        // Names over two lines, as in the file list.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        DrawListViewIconItem(*painter, opt, ViewStyle == lvsLargeIcons ? 48 : 32);
        return;
    }
    // This is reached by gone entries (-1) in any style, and by the list and report styles.
    if (n < 0 || ViewStyle != lvsTile) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    QStyledItemDelegate::initStyleOption(&opt, index);
    const TFileInfo &f = Files.List[size_t(n)].FileInfo;
    TTileItem item;
    item.Caption = opt.text;
    item.Icon = opt.icon;
    item.InfoLine = index.data(TRecoveryListModel::SizeRole).toString();
    if (Files.IsRootDir(n)) {
        // A drive's root: its usage bar takes the place of the type line.
        const int d = f.aDriveNumber;
        if (Drives.IsWrongNumber(d))
            return;
        // The bar is made at the width the tile painter asks for. GetTileDiskSizeIndex gives an
        // index into FDiskSizes for this drive and width, using the lambda that reads the drive's
        // physical flag, size and free size. A negative index draws no bar.
        item.UsageBar = [this, d](int Width) {
            const int i = GetTileDiskSizeIndex(FDiskSizes, d, Width, [d] {
                return TTileDriveUsage{Drives.IsPhysical(d), Drives.GetSize(d, false), Drives.GetFreeSize(d, false)};
            });
            return i < 0 ? QPixmap() : FDiskSizes[size_t(i)].Bitmap;
        };
    } else {
        item.TypeLine = index.data(TRecoveryListModel::TypeRole).toString();
        item.Attribute = AttributeColorOf(Main_EncryptedInColor, f.Atributes.blnCompressed, f.Atributes.blnEncrypted);
    }
    DrawListViewTileItem(*painter, opt, item);
}

QSize TRecoveryListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The list sets TileSize to fit its panel. Until then, the default tile size for the font is
    // used.
    if (ViewStyle == lvsTile)
        return TileSize.isValid() ? TileSize : TileItemSize(option.font);
    if (ViewStyle == lvsIcons || ViewStyle == lvsLargeIcons)
        return IconItemSize(ViewStyle == lvsLargeIcons ? 48 : 32, option.font);
    return QStyledItemDelegate::sizeHint(option, index);
}
