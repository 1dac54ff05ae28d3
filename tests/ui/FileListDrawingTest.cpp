// The file list as it is painted: compressed and encrypted entries in their colours only with
// the setting on (and readable on a dark palette), the columns after the name in grey, a
// drive's usage bar kept until the list is refilled or resized, and stored thumbnails shown
// without a preview bound: pictures decoded once, a damaged one shown as the file's image.
#include "_shared_units/units/widgets/uListItemBackground.h"
#include "_shared_units/units/widgets/uSystemColors.h"
#include "core/uSettings.h"
#include "tests/ui/FileListFixture.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uThumbnailCache.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QTreeView>

namespace {

// Draws a solid-colour picture of the given size and returns it encoded as JPEG at quality 95;
// JPEG is lossy, so the colour only comes back approximately, which is why the picture check below
// goes through Near with a tolerance.
QByteArray MakeJpeg(const QSize &Size, QRgb Color)
{
    QImage image(Size, QImage::Format_RGB32);
    image.fill(Color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// A JPEG whose frame header claims Width x Height.
QByteArray WithClaimedSize(QByteArray Jpeg, int Width, int Height)
{
    // Starts past the two-byte start-of-image marker and stops while i + 8 is still inside the
    // data; the first baseline (C0) or progressive (C2) start-of-frame marker wins, and if none is
    // found the bytes come back unchanged.
    for (qsizetype i = 2; i + 8 < Jpeg.size(); ++i)
        if (uchar(Jpeg[i]) == 0xFF && (uchar(Jpeg[i + 1]) == 0xC0 || uchar(Jpeg[i + 1]) == 0xC2)) {
            // After the marker come a two-byte segment length and a one-byte precision, so the
            // big-endian height sits at i+5..i+6 and the width at i+7..i+8; only the header lies,
            // the pixel data stays that of the real picture.
            Jpeg[i + 5] = char(Height >> 8);
            Jpeg[i + 6] = char(Height & 0xFF);
            Jpeg[i + 7] = char(Width >> 8);
            Jpeg[i + 8] = char(Width & 0xFF);
            break;
        }
    return Jpeg;
}

// Counts pixels that exactly equal Color; the area is first clipped to the image so a rectangle
// reaching past the viewport never reads outside it.
int CountColor(const QImage &Image, const QRect &Area, const QColor &Color)
{
    int n = 0;
    const QRect r = Area.intersected(Image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += Image.pixel(x, y) == Color.rgb() ? 1 : 0;
    return n;
}

// Compares the red, green and blue channels separately, each within Tolerance, and ignores alpha.
bool Near(QRgb A, QRgb B, int Tolerance)
{
    return std::abs(qRed(A) - qRed(B)) <= Tolerance && std::abs(qGreen(A) - qGreen(B)) <= Tolerance
           && std::abs(qBlue(A) - qBlue(B)) <= Tolerance;
}

class FileListDrawing : public ::testing::Test {
protected:
    // Each test starts with the fixture's drive 0 root entry, the files category, sorting by the
    // first column and the tile style; the 800 x 600 size leaves room for every entry to be laid
    // out on screen.
    void SetUp() override
    {
        // Main_EncryptedInColor is a global setting the colour test changes, so it is saved here
        // and put back in TearDown to keep later tests unaffected.
        savedColour = Main_EncryptedInColor;
        root = fx.AddRoot(0);
        CurrentViewCategory = vcFiles;
        FileList_SortIndex = 0;
        FileList_SortRevers = 1;
        FileList_ViewStyle = lvsTile;
        list.resize(800, 600);
    }
    void TearDown() override { Main_EncryptedInColor = savedColour; }

    void Show(int Style)
    {
        // The category is set before the style, and the list is shown before it is filled.
        list.ChangeViewCategory(vcFiles);
        list.ChangeViewStyle(Style);
        list.show();
        list.AddFilesToList(root, -1, false, true, true);
        // Clearing both the selection and the current index keeps every entry painted in its
        // normal state, since a selected entry is filled with the selection colour and would hide
        // the text colours being counted.
        list.SelectionModel()->clear();
        list.SelectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        // Forces the layout now, so visualRect and the grabbed image reflect the entries just
        // added.
        list.CurrentView()->doItemsLayout();
    }
    // Linear search for the model row showing a file number; returns -1 when it is not shown,
    // which gives an invalid index and so an empty rectangle in ItemRect.
    int RowOf(int FileNumber) const
    {
        for (int r = 0; r < list.Model()->rowCount(); ++r)
            if (list.Model()->FileNumberAt(r) == FileNumber)
                return r;
        return -1;
    }
    QRect ItemRect(int FileNumber, int Column = 0) const
    {
        return list.CurrentView()->visualRect(list.Model()->index(RowOf(FileNumber), Column));
    }
    // Converted to RGB32 so every pixel compares directly with QColor::rgb() values.
    QImage Grab() const { return list.CurrentView()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    bool savedColour = true;
    // Declared before list, so the fixture's drives and files exist before the list is built and
    // are cleared only after it is destroyed.
    TListFixture fx;
    int root = -1;
    TfrFileList list;
};

TEST_F(FileListDrawing, AttributeColoursFollowTheSettingInEveryStyle)
{
    // The names are made of straight vertical letters, whose stroke cores give solid columns
    // painted in the exact text colour.
    const std::vector<int> n = fx.AddChildren(0, pcDriveRoot,
                                              {{"IIll plain.dat", false, false, 10, 0, 0},
                                               {"IIll packed.dat", false, false, 10, 0, 0},
                                               {"IIll sealed.dat", false, false, 10, 0, 0},
                                               {"IIll both.dat", false, false, 10, 0, 0}});
    Files.List[size_t(n[1])].FileInfo.Atributes.blnCompressed = true;
    Files.List[size_t(n[2])].FileInfo.Atributes.blnEncrypted = true;
    // The fourth entry is both compressed and encrypted; the expectations below show it in the
    // compressed colour.
    Files.List[size_t(n[3])].FileInfo.Atributes.blnCompressed = true;
    Files.List[size_t(n[3])].FileInfo.Atributes.blnEncrypted = true;

    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    struct {
        bool Setting;
        bool Dark;
    } cases[] = {{true, false}, {false, false}, {true, true}};
    for (const auto &c : cases) {
        Main_EncryptedInColor = c.Setting;
        list.setPalette(c.Dark ? dark : QPalette());
        for (int style : {lvsTile, lvsThumbnails, lvsDetails, lvsIcons}) {
            SCOPED_TRACE(testing::Message() << "setting " << c.Setting << " dark " << c.Dark << " style " << style);
            Show(style);
            const QPalette pal = list.CurrentView()->palette();
            const QColor base = pal.color(QPalette::Base);
            // Both attribute colours are worked out against the view's actual base colour, so on
            // the dark palette they differ from the light-palette ones.
            const QColor blue = AttributeTextColor(TAttributeColor::Compressed, base);
            const QColor green = AttributeTextColor(TAttributeColor::Encrypted, base);
            const QColor normal = pal.color(QPalette::Text);
            if (c.Dark) {
                EXPECT_NE(blue, QColor(0, 0, 255));
                // On a dark base a plain pure blue would be hard to read, so the compressed colour
                // must reach a contrast ratio of at least 4.5 against the base.
                EXPECT_GE(ContrastRatio(blue, base), 4.5);
            }
            const QImage image = Grab();
            const QColor expected[] = {normal, c.Setting ? blue : normal, c.Setting ? green : normal,
                                       c.Setting ? blue : normal};
            for (int i = 0; i < 4; ++i) {
                const QRect r = ItemRect(n[size_t(i)]);
                // Text is smoothed: its colour shows exactly in the cores of the strokes only.
                EXPECT_GE(CountColor(image, r, expected[i]), 1) << "entry " << i;
                // Besides showing its own colour, an entry must show none of the other attribute
                // colour, e.g. the plain entry no blue and no green, the encrypted one no blue.
                for (const QColor &other : {blue, green}) {
                    if (other != expected[i]) {
                        EXPECT_EQ(CountColor(image, r, other), 0) << "entry " << i << " " << other.name().toStdString();
                    }
                }
            }
            if (style == lvsDetails) {
                // The type column is grey, whatever the entry's colour.
                const QRect type = ItemRect(n[1], 1);
                // At least three pixels in the grey text colour, and none in blue, although the
                // entry itself is compressed.
                EXPECT_GE(CountColor(image, type, GrayTextColor(pal)), 3);
                EXPECT_EQ(CountColor(image, type, blue), 0);
            }
        }
    }
}

TEST_F(FileListDrawing, DriveTilesKeepTheirBarUntilTheListIsRefilledOrResized)
{
    // 2000 sectors of 512 bytes give 1,024,000 bytes per drive.
    for (TDriveInfo &d : Drives.List) {
        d.SectorsCount = 2000;
        d.BytesPerSector = 512;
        d.aFreeSize = 2000 * 512 / 10 * 9;  // a tenth used
    }
    // Drive 0's root was added in SetUp; every other drive gets its own root here.
    for (int d = 0; d < int(Drives.List.size()); ++d)
        if (d != 0)
            fx.AddRoot(d);
    FileListDisks_ViewStyle = lvsTile;
    list.ChangeViewCategory(vcDrives);
    list.show();
    list.AddDrivesToList(-1);
    list.IconView()->doItemsLayout();
    // The bar's used part is blue (red when nearly full): counted along the bar's middle row.
    auto usedLength = [&] {
        // A selected tile is filled with the selection colour: measured unselected.
        list.SelectionModel()->clear();
        const QImage image = Grab();
        const QRect r = ItemRect(root);
        int best = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            int n = 0;
            // Right of the drive's picture, whose own colours would count too.
            for (int x = r.left() + 60; x <= r.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                n += (qBlue(p) > qRed(p) + 60 || qRed(p) > qBlue(p) + 60) && qGreen(p) < 230 ? 1 : 0;
            }
            best = std::max(best, n);
        }
        return best;
    };
    const int tenth = usedLength();
    // A tenth of the bar must be more than five pixels long, so the later ratios are measured on a
    // usable base.
    ASSERT_GT(tenth, 5);

    // The drive fills up: the painted bar is the cached one until the list is refilled.
    Drives.List[0].aFreeSize = 2000 * 512 / 10;
    // Free space drops to 102,400 bytes, so nine tenths are used; a repaint alone still has to
    // show the old tenth.
    list.IconView()->viewport()->update();
    EXPECT_EQ(usedLength(), tenth);
    list.AddDrivesToList(-1);
    list.IconView()->doItemsLayout();
    const int nineTenths = usedLength();
    // Nine tenths against one would be nine times as long; more than five times leaves room for
    // rounding and the bar's ends.
    EXPECT_GT(nineTenths, tenth * 5);

    // A resize draws the bars again too.
    Drives.List[0].aFreeSize = 2000 * 512 / 2;
    // Free space is now 512,000 bytes, half used; resizing the list must repaint the bar from the
    // new figures.
    list.resize(820, 600);
    list.IconView()->doItemsLayout();
    const int half = usedLength();
    EXPECT_GT(half, tenth * 3);
    // A half-used bar lies between the two earlier lengths: over three tenths and under nine.
    EXPECT_LT(half, nineTenths);
}

TEST_F(FileListDrawing, StoredThumbnailsShowWithoutAPreviewAndDamagedOnesShowTheImage)
{
    const QRgb pictureColor = qRgb(20, 120, 220);
    const std::vector<int> n = fx.AddChildren(0, pcDriveRoot,
                                              {{"a picture.jpg", false, false, 10, 0, 0},
                                               {"b notes.txt", false, false, 10, 0, 0},
                                               {"c damaged.jpg", false, false, 10, 0, 0},
                                               {"d plain.jpg", false, false, 10, 0, 0}});
    // Only the stored thumbnail data is set: a picture for the first file, text for the second, a
    // JPEG cut to 40 bytes for the third, and nothing for the fourth.
    Files.List[size_t(n[0])].FileInfo.EditThumbnail().Image = MakeJpeg({100, 80}, pictureColor);
    Files.List[size_t(n[1])].FileInfo.EditThumbnail().Text = QStringLiteral("Dear diary");
    QByteArray damaged = MakeJpeg({100, 80}, pictureColor);
    damaged.truncate(40);
    Files.List[size_t(n[2])].FileInfo.EditThumbnail().Image = damaged;
    // Every file is marked as having its thumbnail, including the one with no data.
    for (int f : n)
        Files.List[size_t(f)].FileInfo.EditThumbnail().Received = true;

    Show(lvsThumbnails);
    // No callback is set to fetch thumbnails, so whatever is painted comes from the stored data
    // alone.
    ASSERT_FALSE(list.Thumbnails()->OnGetThumbnail);
    const QImage image = Grab();
    // The picture box is the top square of the item.
    auto boxCentre = [&](int f) {
        const QRect r = ItemRect(f);
        // The point 62 pixels below the item's top lies inside the picture box.
        return QPoint(r.center().x(), r.top() + 2 + 60);
    };
    EXPECT_TRUE(Near(image.pixel(boxCentre(n[0])), pictureColor, 10));
    // A text thumbnail is drawn as a card whose colour is the base darkened by a factor of 2.5;
    // the point 50 left and 50 down from the box centre falls on the card's background, not its
    // text.
    const QColor card = ToQColor(DarkenColor(FromQColor(list.CurrentView()->palette().color(QPalette::Base)), 2.5));
    EXPECT_EQ(image.pixel(boxCentre(n[1]) + QPoint(-50, 50)), card.rgb());
    // The damaged picture's box looks exactly like that of a file without a thumbnail.
    const QRect damagedBox = QRect(ItemRect(n[2]).topLeft(), QSize(ItemRect(n[2]).width(), 124));
    const QRect plainBox = QRect(ItemRect(n[3]).topLeft(), damagedBox.size());
    EXPECT_EQ(image.copy(damagedBox), image.copy(plainBox));
}

TEST(ThumbnailCache, PicturesAreDecodedOnceAndAgainOnlyWhenTheThumbnailChanges)
{
    int decodes = 0;
    // The limit is in the same unit as the 120 in the next test, and the decoder is wrapped so
    // each real decode is counted.
    TThumbnailCache cache(48 * 1024, [&](const QByteArray &Jpeg, const QSize &Box) {
        ++decodes;
        return DecodeThumbnailJpeg(Jpeg, Box);
    });
    const TTextCardLook look{QSize(114, 114), QPalette(), QFont(), Qt::LeftToRight};

    TThumbnail good;
    good.Image = MakeJpeg({200, 100}, qRgb(200, 30, 30));
    // 200 x 100 into a 114 x 114 box scales by 114/200 = 0.57, giving 114 x 57.
    const QPixmap first = cache.Picture(7, good, look);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(114, 57));  // fitted into the box
    // The same cache key means the stored pixmap came back without a second decode.
    EXPECT_EQ(cache.Picture(7, good, look).cacheKey(), first.cacheKey());
    EXPECT_EQ(decodes, 1);

    // A new thumbnail for the file, or another file under the number: decoded afresh.
    good.Image = MakeJpeg({50, 40}, qRgb(30, 200, 30));
    // 50 x 40 already fits the box and keeps its size: pictures are only shrunk, never enlarged.
    EXPECT_EQ(cache.Picture(7, good, look).size(), QSize(50, 40));
    EXPECT_EQ(decodes, 2);

    struct {
        const char *What;
        QByteArray Bytes;
    } bad[] = {
        {"damaged", QByteArray("\xFF\xD8\xFF\xE0 not really a picture", 28)},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1A\n....", 12)},
        {"claims 40000 x 40000", WithClaimedSize(MakeJpeg({64, 64}, qRgb(1, 2, 3)), 40000, 40000)},
    };
    for (const auto &b : bad) {
        TThumbnail t;
        t.Image = b.Bytes;
        decodes = 0;
        // Each bad input gives a null pixmap both times but is decoded only once, so a failure is
        // remembered just as a success is.
        EXPECT_TRUE(cache.Picture(9, t, look).isNull()) << b.What;
        EXPECT_TRUE(cache.Picture(9, t, look).isNull()) << b.What;
        EXPECT_EQ(decodes, 1) << b.What << ": tried again";
    }

    // A text card is made once per look.
    TThumbnail text;
    text.Text = QStringLiteral("Minutes of the meeting");
    const QPixmap card = cache.Picture(11, text, look);
    // A text card always fills the whole box.
    EXPECT_EQ(card.size(), QSize(114, 114));
    EXPECT_EQ(cache.Picture(11, text, look).cacheKey(), card.cacheKey());
    TTextCardLook rtl = look;
    rtl.Direction = Qt::RightToLeft;
    // The writing direction is part of the look, so a right-to-left look makes a new card.
    EXPECT_NE(cache.Picture(11, text, rtl).cacheKey(), card.cacheKey());
}

TEST(ThumbnailCache, StaysWithinItsMemory)
{
    int decodes = 0;
    // Room for about two pictures of 114 x 114 (51 KiB each).
    TThumbnailCache cache(120, [&](const QByteArray &Jpeg, const QSize &Box) {
        ++decodes;
        return DecodeThumbnailJpeg(Jpeg, Box);
    });
    const TTextCardLook look{QSize(114, 114), QPalette(), QFont(), Qt::LeftToRight};
    std::vector<TThumbnail> thumbnails(5);
    for (size_t i = 0; i < thumbnails.size(); ++i) {
        // Each picture is exactly 114 x 114, so it is stored at full size without scaling.
        thumbnails[i].Image = MakeJpeg({114, 114}, qRgb(int(i) * 40, 10, 10));
        cache.Picture(int(i), thumbnails[i], look);
    }
    EXPECT_EQ(decodes, 5);
    // The five pictures are added in number order, so picture 4 is the most recent one.
    cache.Picture(4, thumbnails[4], look);  // recent: kept
    EXPECT_EQ(decodes, 5);
    cache.Picture(0, thumbnails[0], look);  // the oldest went
    EXPECT_EQ(decodes, 6);
}

}  // namespace
