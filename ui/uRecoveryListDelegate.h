#pragma once
// Draws the recovery list's rows: tiles entirely by the shared tile painter (name, then the
// type and the size, a drive's usage bar), the other styles by the view with the list's
// colours: compressed entries blue and encrypted ones green (setting Main/EncryptedInColor),
// the type and size columns in grey text. A row whose entry has gone is left to the view,
// which shows it empty.
#include "_shared_units/units/widgets/uTileItem.h"
#include "ui/uFileListTypes.h"

#include <QStyledItemDelegate>

class TRecoveryListDelegate : public QStyledItemDelegate {
public:
    // DiskSizes: the list's cache of drive usage bars, emptied by the list when it is resized.
    explicit TRecoveryListDelegate(TTileInfoDiskSizes &DiskSizes, QObject *parent = nullptr);

    int ViewStyle = lvsList;
    // The size of a tile: the list makes it as wide as its panel allows.
    QSize TileSize;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TTileInfoDiskSizes &FDiskSizes;
};
