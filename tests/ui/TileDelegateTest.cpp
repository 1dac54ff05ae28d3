// A selected tile shows its caption on the selection colour over the whole tile: styles that
// fill the selection only behind an item's own text left a blank tile with a white caption
// on the base colour.
#include "ui/uFileListDelegate.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace {

TEST(TileDelegate, SelectedTileIsFilledAndShowsItsCaption)
{
    for (const QString &styleName : QStyleFactory::keys()) {
        QListView view;
        view.setStyle(QStyleFactory::create(styleName));
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("WWWWWWWW")));
        view.setModel(&model);
        TFileListTileDelegate delegate;
        delegate.Tiles = true;

        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.rect = QRect(QPoint(0, 0), delegate.TileSize);
        option.state |= QStyle::State_Selected | QStyle::State_Active | QStyle::State_Enabled;
        QImage image(delegate.TileSize, QImage::Format_RGB32);
        image.fill(view.palette().color(QPalette::Base));
        {
            QPainter p(&image);
            delegate.paint(&p, option, model.index(0, 0));
        }
        const QRgb highlight = view.palette().color(QPalette::Active, QPalette::Highlight).rgb();
        const QRgb text = view.palette().color(QPalette::Active, QPalette::HighlightedText).rgb();
        // The far right of the tile is selection colour, and the caption's line holds text.
        EXPECT_EQ(image.pixel(image.width() - 6, image.height() / 2), highlight) << styleName.toStdString();
        int textPixels = 0;
        for (int x = 60; x < image.width() - 8; ++x)
            for (int y = 4; y < 4 + QFontMetrics(view.font()).height(); ++y)
                textPixels += image.pixel(x, y) == text ? 1 : 0;
        EXPECT_GT(textPixels, 10) << styleName.toStdString();
    }
}

}  // namespace
