#include "ui/uFileListDelegate.h"

#include "ui/uFileListModel.h"

#include <QApplication>
#include <QPainter>

void TFileListTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!Tiles) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const QString caption = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    // The whole tile takes the selection background (styles that paint it only behind an
    // item's text would leave the light caption on the base colour), hover its own.
    if (opt.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
    } else {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    }

    const QRect r = option.rect.adjusted(4, 4, -4, -4);
    const int iconSide = std::min(48, r.height());
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(painter, QRect(r.left(), r.top() + (r.height() - iconSide) / 2, iconSide, iconSide));

    const QRect textRect = r.adjusted(iconSide + 6, 0, 0, 0);
    const QFontMetrics fm(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive, role));
    int y = textRect.top();
    painter->drawText(QRect(textRect.left(), y, textRect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(caption, Qt::ElideRight, textRect.width()));
    if (!selected)
        painter->setPen(opt.palette.color(QPalette::PlaceholderText));
    for (int line : {int(TFileListModel::TileLine1Role), int(TFileListModel::TileLine2Role)}) {
        y += fm.height();
        const QString text = index.data(line).toString();
        painter->drawText(QRect(textRect.left(), y, textRect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(text, Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

QSize TFileListTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return Tiles ? TileSize : QStyledItemDelegate::sizeHint(option, index);
}
