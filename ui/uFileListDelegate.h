#pragma once
// Draws the file list's items in every style. Icons (with names over two lines), tiles and
// thumbnails are drawn entirely here (image, lines of text, usage bars, thumbnail pictures);
// the other styles keep the view's own drawing with the list's colours: compressed entries blue and encrypted ones green
// (setting Main/EncryptedInColor), the columns after the name in grey text.
#include "_shared_units/units/widgets/uTileItem.h"
#include "ui/uFileListTypes.h"
#include "ui/uThumbnailCache.h"

#include <QIcon>
#include <QStyledItemDelegate>

// The text colour of a found file's row in a list: grey after the name column, the compressed
// or encrypted colour on the name when the setting asks for it.
void SetEntryTextColor(QStyleOptionViewItem *option, int FileNumber, int Column);

class TFileListDelegate : public QStyledItemDelegate {
public:
    // DiskSizes: the list's cache of drive usage bars, which the list empties when it is
    // refilled or resized.
    TFileListDelegate(TTileInfoDiskSizes &DiskSizes, QObject *parent = nullptr);

    int ViewStyle = lvsIcons;
    int ThumbnailSide = 120;  // the picture box of the thumbnails style
    QIcon DeletedMark;        // over the picture of a deleted file

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The size of every item in the icon, tile and thumbnail styles for the font.
    QSize ItemSize(int Style, const QFont &Font) const;
    // The picture's side in the two icon styles.
    static int IconSideOf(int Style);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void PaintTile(QPainter &Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index, int FileNumber) const;
    void PaintThumbnail(QPainter &Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index,
                        int FileNumber) const;
    TTileInfoDiskSizes &FDiskSizes;
    mutable TThumbnailCache FThumbnails;
};
