#pragma once
// Draws a row of the tile style: the image on the left, the caption and two lines of
// detail (type, size or the drive's usage) beside it.
#include <QStyledItemDelegate>

class TFileListTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool Tiles = false;  // off: the plain drawing of the other styles
    QSize TileSize{260, 58};

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
