// Owner-drawn list items: a tile's lines sit centred one under the other with a drive's bar in
// place of its type, the bars are drawn once per drive and width, selected items carry the
// selection's text colour on the selection, attribute colours stay readable on a dark
// palette, a thumbnail's picture has its shadow and deleted mark on the right side for the
// direction, and a resized column is noticed one column at a time.
#include "_shared_units/units/widgets/uBitmaps.h"
#include "_shared_units/units/widgets/uListViewColumns.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "_shared_units/units/widgets/uThumbnailItem.h"
#include "_shared_units/units/widgets/uTileItem.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionViewItem>

#include <map>
#include <memory>

namespace {

// Paint fills every image with the light palette's Base, which is this white, so a pixel of any
// other value was drawn by the item.
const QRgb kWhite = qRgb(255, 255, 255);
// Magenta is neither a palette colour nor a text colour, so a pixel of exactly this value can only
// come from the icon.
const QRgb kIconColor = qRgb(255, 0, 255);

// One colour over all 48x48 pixels, so the centre of the tile's 48-pixel image area shows this
// colour however the icon is placed within it.
QIcon SolidIcon(QRgb Color)
{
    QPixmap pm(48, 48);
    pm.fill(QColor(Color));
    return QIcon(pm);
}

// Fixed colours, so the expected pixels do not depend on the desktop's theme.
QPalette LightPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Highlight, QColor(0, 90, 200));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    return pal;
}

// Enabled and active but not selected, so the item is drawn in normal text colours on Base.
QStyleOptionViewItem ItemOption(const QSize &Size, Qt::LayoutDirection Direction = Qt::LeftToRight)
{
    QStyleOptionViewItem o;
    o.rect = QRect(QPoint(0, 0), Size);
    o.palette = LightPalette();
    o.direction = Direction;
    o.state = QStyle::State_Enabled | QStyle::State_Active;
    return o;
}

// Every pixel starts as Base, so InkBands and the pixel checks can tell drawing from background.
QImage Paint(const QStyleOptionViewItem &Option, const std::function<void(QPainter &)> &Draw)
{
    QImage image(Option.rect.size(), QImage::Format_RGB32);
    image.fill(Option.palette.color(QPalette::Base));
    QPainter p(&image);
    Draw(p);
    return image;
}

// Rows of Area that hold anything but the background, joined into bands (top, bottom).
std::vector<std::pair<int, int>> InkBands(const QImage &Image, const QRect &Area, QRgb Back)
{
    // For example, rows 3, 4, 5 and 9 holding ink give the bands (3, 5) and (9, 9).
    std::vector<std::pair<int, int>> bands;
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        bool ink = false;
        // The scan of a row stops at the first pixel that differs from Back.
        for (int x = Area.left(); x <= Area.right() && !ink; ++x)
            ink = Image.pixel(x, y) != Back;
        if (!ink)
            continue;
        // A row joins the last band only when it lies directly under that band's bottom row; a
        // blank row between them starts a new band.
        if (!bands.empty() && bands.back().second == y - 1)
            bands.back().second = y;
        else
            bands.push_back({y, y});
    }
    return bands;
}

// The text column of a tile starts after the image (6 + 48 + 6) and 2 more pixels.
constexpr int kLabelLeft = 62;

TEST(TileItem, LinesAreCentredOneUnderTheOtherWithTheBarInPlaceOfTheType)
{
    const QSize size = TileItemSize(QFont());
    const int lineHeight = TileLineHeight(QFont());
    // The text column runs from kLabelLeft to 5 pixels short of the right edge; the tile must also
    // ask the bar callback for exactly this width.
    const int labelWidth = size.width() - kLabelLeft - 5;
    QImage expectedBar;
    QString hint;
    // The bar is drawn here on its own, at 400 free of 1000, so the tile's pixels can be compared
    // with it; the hint is not used.
    DrawUsageBar(expectedBar, labelWidth, hint, 1000, 400);

    // Lines counts separate ink bands in the text column. The whole-disk case has no type and no
    // bar, so only the caption and the info line show.
    struct {
        const char *Name;
        const char *Type;
        const char *Info;
        bool Bar;
        int Lines;  // expected bands
    } cases[] = {
        {"file", "JPEG image", "1.2 MB", false, 3},
        {"drive", "", "400 MB free of 1000 MB", true, 3},
        {"whole disk", "", "1000 MB", false, 2},  // no bar: caption and line 3 only
        {"caption only", "", "", false, 1},
    };
    for (const auto &c : cases) {
        TTileItem item;
        // A capital and a descender make each caption's band fill most of its line.
        item.Caption = QStringLiteral("Holiday Wg");
        item.Icon = SolidIcon(kIconColor);
        item.TypeLine = QString::fromLatin1(c.Type);
        item.InfoLine = QString::fromLatin1(c.Info);
        // This stays -1 unless the tile calls the callback, so the check of the asked width fails
        // when no bar is requested.
        int barWidthAsked = -1;
        // The callback draws with the same values as expectedBar. It makes the bar transparent as
        // the program does before the tile paints it.
        if (c.Bar)
            item.UsageBar = [&](int Width) {
                barWidthAsked = Width;
                QImage bar;
                QString h;
                DrawUsageBar(bar, Width, h, 1000, 400);
                MakeBitmapTransparent(bar);
                return QPixmap::fromImage(bar);
            };
        const QStyleOptionViewItem o = ItemOption(size);
        const QImage image = Paint(o, [&](QPainter &p) { DrawListViewTileItem(p, o, item); });

        // Only the text column is scanned, so the icon's pixels never form a band.
        const auto bands = InkBands(image, QRect(kLabelLeft, 0, labelWidth, size.height()), kWhite);
        ASSERT_EQ(int(bands.size()), c.Lines) << c.Name;
        // The block of lines is centred vertically. With a height of 70 and lines of 16, three
        // lines give top = (70 - 48) / 2 = 11, and the second line's ink must lie in rows 27 to
        // 42.
        const int top = (size.height() - c.Lines * lineHeight) / 2;
        // Each band must stay inside its own slot [top + i*lineHeight, top + (i+1)*lineHeight). A
        // line drawn off its slot, or merged with a neighbour, fails here or in the band count.
        for (int i = 0; i < c.Lines; ++i) {
            EXPECT_GE(bands[size_t(i)].first, top + i * lineHeight) << c.Name << " line " << i;
            EXPECT_LT(bands[size_t(i)].second, top + (i + 1) * lineHeight) << c.Name << " line " << i;
        }
        // The image starts 6 pixels in and is 48 wide, so x = 30 is its middle.
        EXPECT_EQ(image.pixel(6 + 24, size.height() / 2), kIconColor) << c.Name;
        if (c.Bar) {
            EXPECT_EQ(barWidthAsked, labelWidth);
            // The bar fills line 2 from the text column's left edge, pixel for pixel.
            const int barTop = top + lineHeight + (lineHeight - 13) / 2;
            // Row 6 is the middle row of the 13-pixel bar. Columns near its left end and a third
            // of the way in must match the bar drawn alone, so a shifted or rescaled bar fails.
            for (int x : {1, 5, labelWidth / 3})
                EXPECT_EQ(image.pixel(kLabelLeft + x, barTop + 6), expectedBar.pixel(x, 6)) << x;
        }
    }
}

TEST(TileItem, RightToLeftTheImageIsOnTheRightAndTheLinesEndThere)
{
    const QSize size = TileItemSize(QFont());
    TTileItem item;
    item.Caption = QStringLiteral("Wg");
    item.TypeLine = QStringLiteral("Wg");
    item.Icon = SolidIcon(kIconColor);
    const QStyleOptionViewItem o = ItemOption(size, Qt::RightToLeft);
    const QImage image = Paint(o, [&](QPainter &p) { DrawListViewTileItem(p, o, item); });
    // This mirrors the left-to-right check: the icon's middle lies 6 + 24 pixels in from the right
    // edge, and its left-to-right position must stay white.
    EXPECT_EQ(image.pixel(size.width() - 1 - 6 - 24, size.height() / 2), kIconColor);
    EXPECT_EQ(image.pixel(6 + 24, size.height() / 2), kWhite);
    // Short lines hug the right edge of the text column.
    const QRect rightPart(size.width() - kLabelLeft - 40, 0, 40, size.height());
    // Mirrored, this strip lies at the far end of the text column, where short lines hugging the
    // right never reach.
    const QRect leftPart(5, 0, 60, size.height());
    // Two bands, one each for the caption and the type line, inside the 40 pixels that end at the
    // text column's right edge.
    EXPECT_EQ(InkBands(image, rightPart, kWhite).size(), 2u);
    EXPECT_TRUE(InkBands(image, leftPart, kWhite).empty());
}

TEST(TileItem, SelectedTileIsFilledAndShowsItsCaptionInEveryStyle)
{
    // Styles that fill the selection only behind an item's own text left a blank tile with
    // the selection's text colour on the window colour.
    for (const QString &styleName : QStyleFactory::keys()) {
        // Each style gets its own view. The style is declared after the view, so it is destroyed
        // first; the view is therefore reset to the default style at the end of the iteration.
        QListView view;
        std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
        view.setStyle(style.get());
        const QSize size = TileItemSize(view.font());
        // The option is taken from the view, as a delegate would get it, and then marked selected,
        // active and enabled.
        QStyleOptionViewItem o;
        o.initFrom(&view);
        o.widget = &view;
        o.rect = QRect(QPoint(0, 0), size);
        o.state |= QStyle::State_Selected | QStyle::State_Active | QStyle::State_Enabled;
        view.setFocus();
        TTileItem item;
        // Wide letters give plenty of pixels in the caption colour to count.
        item.Caption = QStringLiteral("WWWWWWWW");
        QImage image(size, QImage::Format_RGB32);
        image.fill(o.palette.color(QPalette::Base));
        {
            QPainter p(&image);
            DrawListViewTileItem(p, o, item);
        }
        // The expected colours come from the same state and colour helpers. The inactive-selection
        // mode is used when the style reports the item grayed, so the check holds for every
        // style's own palette.
        const TItemDrawState state = ItemDrawState(o);
        const TItemTextMode mode = state.Grayed ? tmSelectedInactive : tmSelected;
        // A point 6 pixels from the right edge, away from the caption, must hold the selection
        // colour, so the whole tile is filled and not only the area behind the text.
        EXPECT_EQ(image.pixel(size.width() - 6, size.height() / 2), ItemBackgroundColor(o.palette, mode).rgb())
            << styleName.toStdString();
        const QRgb text = ItemCaptionColor(o.palette, mode).rgb();
        int textPixels = 0;
        // Counts pixels of exactly the caption colour across the text column, leaving out the last
        // 8 columns.
        for (int x = kLabelLeft; x < size.width() - 8; ++x)
            for (int y = 0; y < size.height(); ++y)
                textPixels += image.pixel(x, y) == text ? 1 : 0;
        EXPECT_GT(textPixels, 10) << styleName.toStdString();
        view.setStyle(nullptr);
    }
}

TEST(TileItem, UsageBarsAreDrawnOncePerDriveAndWidth)
{
    struct TDrive {
        int Number;
        TTileDriveUsage Usage;
        bool Bar;
    } drives[] = {
        {0, {false, 1000, 400}, true},
        {1, {false, 1000, 0}, false},     // full
        {2, {true, 1000, 400}, false},    // a whole disk
        {3, {false, 0, 0}, false},        // size unknown
        {4, {false, 1000, 1000}, false},  // empty, nothing to show
        {5, {false, 1000, 1500}, false},  // more free than its size
    };
    // The cache is filled by GetTileDiskSizeIndex. Here asked counts how often each drive's sizes
    // are read through the callback.
    TTileInfoDiskSizes cache;
    std::map<int, int> asked;
    // The callback runs only when the cache cannot answer for this drive and width. A negative
    // index means the drive shows no bar.
    auto index = [&](const TDrive &d, int width) {
        return GetTileDiskSizeIndex(cache, d.Number, width, [&] {
            ++asked[d.Number];
            return d.Usage;
        });
    };
    for (const TDrive &d : drives) {
        const int i = index(d, 120);
        EXPECT_EQ(i >= 0, d.Bar) << d.Number;
        if (i >= 0) {
            // A bar is 13 pixels high at whatever width was asked.
            EXPECT_EQ(cache[size_t(i)].Bitmap.size(), QSize(120, 13));
        }
        // Asked again at the same width: from the cache, the drive's sizes are not read again.
        EXPECT_EQ(index(d, 120), i) << d.Number;
        // One read per drive so far, whether or not it has a bar.
        EXPECT_EQ(asked[d.Number], 1) << d.Number;
        // Another width redraws a bar; a drive without one stays without and is not asked.
        const int j = index(d, 80);
        EXPECT_EQ(j, i) << d.Number;
        EXPECT_EQ(asked[d.Number], d.Bar ? 2 : 1) << d.Number;
        if (j >= 0) {
            EXPECT_EQ(cache[size_t(j)].Bitmap.width(), 80);
        }
    }
    // One entry for every drive, bar or not. An entry without a bar remembers that, which is why
    // such a drive is not read again at the new width.
    EXPECT_EQ(cache.size(), std::size(drives));
    // The corners of a bar are see-through.
    EXPECT_EQ(qAlpha(cache[0].Bitmap.toImage().pixel(0, 0)), 0);

    // After clearing, the next lookup must read the drive again, so drive 1's count goes from 1 to
    // 2.
    ClearTileDiskSizes(cache);
    EXPECT_TRUE(cache.empty());
    index(drives[1], 80);
    EXPECT_EQ(asked[1], 2);
}

TEST(ItemColours, AttributeColoursAreExactOnWhiteAndReadableOnDark)
{
    struct {
        TAttributeColor Which;
        QColor Background;
        QColor Exact;  // invalid: only readable and of its hue
    } cases[] = {
        {TAttributeColor::Compressed, Qt::white, QColor(0, 0, 255)},
        {TAttributeColor::Encrypted, Qt::white, QColor(0, 128, 0)},
        {TAttributeColor::Compressed, QColor(0xF0, 0xF0, 0xF0), QColor(0, 0, 255)},
        {TAttributeColor::Compressed, QColor(0x2A, 0x2A, 0x2A), QColor()},
        {TAttributeColor::Encrypted, QColor(0x2A, 0x2A, 0x2A), QColor()},
        {TAttributeColor::Compressed, Qt::black, QColor()},
        {TAttributeColor::Encrypted, QColor(0x10, 0x18, 0x30), QColor()},
    };
    for (const auto &c : cases) {
        const QColor got = AttributeTextColor(c.Which, c.Background);
        const std::string what = c.Background.name().toStdString();
        // White and the near-white F0F0F0 keep the classic colours exactly: pure blue for
        // compressed, (0, 128, 0) for encrypted.
        if (c.Exact.isValid()) {
            EXPECT_EQ(got, c.Exact) << what;
            continue;
        }
        // On dark backgrounds only a contrast of at least 4.5 to 1 and the dominant channel of the
        // hue are required, not any particular value.
        EXPECT_GE(ContrastRatio(got, c.Background), 4.5) << what;
        if (c.Which == TAttributeColor::Compressed) {
            EXPECT_TRUE(got.blue() > got.red() && got.blue() > got.green()) << what << " " << got.name().toStdString();
        } else {
            EXPECT_TRUE(got.green() > got.red() && got.green() > got.blue()) << what << " " << got.name().toStdString();
        }
    }
    // With the first argument false, the result is None even with the others set. With the second
    // and third both true Compressed wins, and with only the third Encrypted is given.
    EXPECT_EQ(AttributeColorOf(false, true, true), TAttributeColor::None);
    EXPECT_EQ(AttributeColorOf(true, true, true), TAttributeColor::Compressed);
    EXPECT_EQ(AttributeColorOf(true, false, true), TAttributeColor::Encrypted);
}

TEST(ThumbnailItem, PictureHasItsShadowAndTheDeletedMarkOnTheSideOfTheDirection)
{
    const int side = 120;
    const QSize size = ThumbnailItemSize(side, QFont());
    // At 100x70 the picture is smaller than the 120-pixel box, so it must be centred in it and not
    // stretched.
    QPixmap picture(100, 70);
    const QRgb pictureColor = qRgb(200, 40, 40);
    picture.fill(QColor(pictureColor));
    // The mark: a pure green square at the lower left of its 48-pixel image.
    QPixmap markImage(48, 48);
    markImage.fill(Qt::transparent);
    {
        QPainter p(&markImage);
        // The green square covers columns 1 to 18 and rows 29 to 46 of the mark's 48-pixel image.
        p.fillRect(QRect(1, 29, 18, 18), QColor(0, 255, 0));
    }
    // The box is centred in the item and the picture in the box; with side 120 the picture starts
    // 10 pixels into the box.
    const int x = (size.width() - side) / 2 + (side - 100) / 2;
    // The box starts 2 pixels down and the picture (120 - 70) / 2 = 25 pixels into it, so y is 27.
    const int y = 2 + (side - 70) / 2;
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        TThumbnailItem item;
        item.Caption = QStringLiteral("photo.jpg");
        item.Picture = picture;
        item.Deleted = true;
        item.DeletedMark = QIcon(markImage);
        const QStyleOptionViewItem o = ItemOption(size, dir);
        const QImage image = Paint(o, [&](QPainter &p) { DrawListViewThumbnailItem(p, o, item, side); });
        EXPECT_EQ(image.pixel(x + 50, y + 35), pictureColor);
        // The shadow lies under the lower right, darker than the window; none above left.
        EXPECT_LT(qGray(image.pixel(x + 101, y + 71)), 255);
        EXPECT_EQ(image.pixel(x - 2, y - 2), kWhite);
        const QRgb green = qRgb(0, 255, 0);
        // The mark's image is placed with its bottom 2 pixels above the picture's, so it starts at
        // y + 20. Row 40 of the image, at y + 60, falls inside the green square.
        const int markBottom = y + 70 - 48 - 2 + 40;
        if (dir == Qt::LeftToRight) {
            EXPECT_EQ(image.pixel(x - 6, markBottom), green);
            EXPECT_EQ(image.pixel(x + 100 + 6, markBottom), kWhite);
        } else {
            EXPECT_EQ(image.pixel(x + 100 + 6, markBottom), green);
            EXPECT_EQ(image.pixel(x - 6, markBottom), kWhite);
        }
    }
}

TEST(ThumbnailItem, WithoutPictureTheImageSitsInTheMiddleOfTheBox)
{
    const int side = 120;
    const QSize size = ThumbnailItemSize(side, QFont());
    TThumbnailItem item;
    item.Icon = SolidIcon(kIconColor);
    item.Deleted = true;  // the image itself shows that; no mark is added
    item.DeletedMark = SolidIcon(qRgb(0, 255, 0));
    const QStyleOptionViewItem o = ItemOption(size);
    const QImage image = Paint(o, [&](QPainter &p) { DrawListViewThumbnailItem(p, o, item, side); });
    // The image box starts 2 pixels down and is side pixels high, so its middle is at 2 + side /
    // 2.
    const QPoint centre(size.width() / 2, 2 + side / 2);
    EXPECT_EQ(image.pixel(centre), kIconColor);
    // 26 pixels off the centre lies just outside a 48-pixel image centred there. White at both
    // corners shows the image is centred and no green mark was drawn over them.
    EXPECT_EQ(image.pixel(centre + QPoint(26, 26)), kWhite);
    EXPECT_EQ(image.pixel(centre - QPoint(26, 26)), kWhite);
}

TEST(ThumbnailItem, TextCardRunsFromTheSideOfTheDirection)
{
    const QSize size(114, 114);
    for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        const QImage card = TextThumbnail(QStringLiteral("Wg"), size, LightPalette(), QFont(), dir);
        // The card's background is white darkened through DarkenColor at 2.5.
        const QRgb back = ToQColor(DarkenColor(0xFFFFFF, 2.5)).rgb();
        EXPECT_EQ(card.pixel(0, 0), back);
        // Ink inside a 40-pixel square 6 pixels in from the top left or the top right shows which
        // side the text starts on.
        const bool left = !InkBands(card, QRect(6, 6, 40, 40), back).empty();
        const bool right = !InkBands(card, QRect(size.width() - 46, 6, 40, 40), back).empty();
        EXPECT_EQ(left, dir == Qt::LeftToRight);
        EXPECT_EQ(right, dir == Qt::RightToLeft);
    }
}

TEST(ListViewColumns, ResizedColumnsAreNoticedOneAtATime)
{
    QStandardItemModel model(1, 3);
    QHeaderView header(Qt::Horizontal);
    header.setModel(&model);
    for (int c = 0; c < 3; ++c)
        header.resizeSection(c, 100);
    std::vector<int> widths;
    // The starting widths are 100 for each column.
    GetListViewColumnWidths(&header, widths);
    ASSERT_EQ(widths, (std::vector<int>{100, 100, 100}));

    header.resizeSection(0, 150);
    header.resizeSection(2, 60);
    // Outside the details layout nothing is noticed, and widths stays as it was; the next call
    // still finds both changes.
    EXPECT_FALSE(UpdateListViewColumnWidths(&header, false, widths));  // not the details layout
    // Each call takes in only the first changed column from the left: column 0 now, column 2 on
    // the next call, then false once all match.
    EXPECT_TRUE(UpdateListViewColumnWidths(&header, true, widths));
    EXPECT_EQ(widths, (std::vector<int>{150, 100, 100}));
    EXPECT_TRUE(UpdateListViewColumnWidths(&header, true, widths));
    EXPECT_EQ(widths, (std::vector<int>{150, 100, 60}));
    EXPECT_FALSE(UpdateListViewColumnWidths(&header, true, widths));
    // A list with fewer widths than the header has columns is not updated and gives false.
    std::vector<int> tooFew{150, 100};
    EXPECT_FALSE(UpdateListViewColumnWidths(&header, true, tooFew));
}

}  // namespace
