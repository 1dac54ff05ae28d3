// The pane and its host with the real frames: the icon frame draws the previewed file's own
// record, the text frame shows decoded text, Escape closes only the full-window preview, and
// stored thumbnails keep their size rules and the lock's place, never mirrored.
#include "_shared_units/units/uColors.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "engine/e_uFiles.h"
#include "preview/frames/uPreviewIcon.h"
#include "preview/frames/uPreviewText.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/host/uProtectedThumbnail.h"
#include "preview/pane/uPreview.h"
#include "preview/pane/uPreviewFullWindow.h"
#include "preview/uPreviewLink.h"
#include "preview/uThumbnailStore.h"
#include "tests/preview/MemoryFoundFiles.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class PreviewPaneTest : public ::testing::Test, protected previewtest::MemoryFoundFiles {
protected:
    void SetUp() override
    {
        SetUpFoundFiles();
    }
    void TearDown() override
    {
        TearDownFoundFiles();
    }
    // Pumps events until Done holds; the failure names the condition and the bound.
    static ::testing::AssertionResult WaitFor(const std::function<bool()> &Done, int Ms = 60000)
    {
        return plendor::test::WaitFor("the condition", Done, Ms);
    }
};

// The header colour reaches the strips' labels on the light default scheme only; the panel
// colour reaches the strips either way.
TEST_F(PreviewPaneTest, ColourSchemeReachesTheStripLabelsOnlyOnTheDefaultColours)
{
    const bool vista = blnVistaLook, defaults = blnDefaultColors;
    const TColor header = HeaderTextColor, panel = PanelColor;
    HeaderTextColor = 0x5B391E;  // $BBGGRR
    PanelColor = 0xF5EFEA;
    const struct {
        bool Vista, Defaults, HeaderColour;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Vista << c.Defaults);
        blnVistaLook = c.Vista;
        blnDefaultColors = c.Defaults;
        TfrPreview pane;
        pane.ChangeInterfaceStyle();
        for (QWidget *label : std::initializer_list<QWidget *>{pane.lblArchiveInfo, pane.lblMultimediaInfo, pane.lblHeader})
            EXPECT_EQ(label->palette().color(QPalette::WindowText) == QColor(0x1E, 0x39, 0x5B), c.HeaderColour);
        for (QWidget *strip : std::initializer_list<QWidget *>{pane.pnMultimedia, pane.pnArchive, pane.pnMenu})
            EXPECT_EQ(strip->palette().color(QPalette::Window), QColor(0xEA, 0xEF, 0xF5));
    }
    blnVistaLook = vista;
    blnDefaultColors = defaults;
    HeaderTextColor = header;
    PanelColor = panel;
}

TEST_F(PreviewPaneTest, TextFrameShowsDecodedText)
{
    TfrPreview pane;
    int finished = -1;
    pane.OnPreviewFinish = [&](int n) { finished = n; };
    const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(u"Привет"), 12);
    const int n = AddFile(QStringLiteral("hello.txt"), utf16);
    pane.PreviewFile(n, false);
    ASSERT_TRUE(WaitFor([&] { return finished == n; }));
    EXPECT_EQ(pane.Controller()->PreviewType(), ptText);
    EXPECT_EQ(pane.frPreview_main->currentWidget(), pane.frPreview_main->frPreviewText);
    EXPECT_EQ(pane.frPreview_main->frPreviewText->meMain->toPlainText(), QStringLiteral("Привет"));
}

TEST_F(PreviewPaneTest, IconFrameDrawsThePreviewedRecord)
{
    TfrPreview pane;
    int finished = -1;
    pane.OnPreviewFinish = [&](int n) { finished = n; };
    // A kind no frame shows (no decoder here reads MIDI): the icon of the file itself,
    // deleted variant included.
    const int n = AddFile(QStringLiteral("song.mid"), QByteArray(100, 'x'), true);
    pane.PreviewFile(n, false);
    ASSERT_TRUE(WaitFor([&] { return finished == n; }));
    EXPECT_EQ(pane.Controller()->PreviewType(), ptClear);
    TfrPreviewIcon *icon = pane.frPreview_main->frPreviewIcon;
    EXPECT_EQ(pane.frPreview_main->currentWidget(), icon);
    EXPECT_EQ(icon->ShownIconIndex, FileIcons().GetFileIconIndex(QStringLiteral("song.mid"), true, false, false, false));
    EXPECT_TRUE(FileIcons().IsDeletedIcon(icon->ShownIconIndex));
}

TEST_F(PreviewPaneTest, ASoundThePlayerCannotOpenFallsBackToItsIcon)
{
    qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
    TfrPreview pane;
    std::vector<TPreviewType> types;
    pane.Controller()->OnTypeChanged = [&](TPreviewType t) { types.push_back(t); };
    // Bytes that are no sound under a sound's name: the frame shows at once, the player's
    // open fails in the helper afterwards.
    const int n = AddFile(QStringLiteral("song.mp3"), QByteArray(100, 'x'));
    pane.PreviewFile(n, false);
    TfrPreviewIcon *icon = pane.frPreview_main->frPreviewIcon;
    ASSERT_TRUE(WaitFor([&] { return pane.frPreview_main->currentWidget() == icon; }));
    EXPECT_EQ(pane.Controller()->PreviewType(), ptClear);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), ptClear);
    EXPECT_EQ(icon->ShownIconIndex, FileIcons().GetFileIconIndex(QStringLiteral("song.mp3"), false, false, false, false));
}

TEST_F(PreviewPaneTest, EscapeClosesOnlyTheFullWindow)
{
    const int n = AddFile(QStringLiteral("notes.txt"), QByteArray("some notes"));
    TfrPreview pane;
    int finished = -1;
    pane.OnPreviewFinish = [&](int f) { finished = f; };
    pane.PreviewFile(n, false);
    ASSERT_TRUE(WaitFor([&] { return finished == n; }));
    QTest::keyClick(&pane, Qt::Key_Escape);
    EXPECT_EQ(pane.PreviewedFileIndex(), n);
    EXPECT_EQ(pane.Controller()->PreviewType(), ptText);

    TfPreviewFullWindow full;
    bool closedByEscape = false;
    QTimer::singleShot(0, &full, [&] {
        WaitFor([&] { return full.frPreview->Controller()->PreviewType() == ptText; });
        QTest::keyClick(full.frPreview, Qt::Key_Escape);
        closedByEscape = !full.isVisible();
        if (!closedByEscape)
            full.done(0);
    });
    full.ShowFor(n, false);
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(full.frPreview->PreviewedFileIndex(), -1);
    EXPECT_EQ(full.frPreview->Controller()->PreviewType(), ptClear);
}

TEST(ThumbnailStoreTest, PicturesFitTheTileWithoutMirroring)
{
    const struct {
        int W, H, BoxW, BoxH, OutW, OutH;
    } cases[] = {
        {4000, 3000, 114, 114, 114, 85},
        {114, 200, 114, 114, 64, 114},
        {50, 40, 114, 114, 50, 40},
    };
    for (const auto &c : cases) {
        QImage picture(c.W, c.H, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // Red on the left half: a mirrored picture would show it on the right.
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W / 2; ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        const QByteArray jpeg = SaveThumbnailJPEG(picture, c.BoxW, c.BoxH, TPreviewController::LowQuality);
        QImage stored;
        ASSERT_TRUE(stored.loadFromData(jpeg, "JPEG")) << c.W << "x" << c.H;
        EXPECT_EQ(stored.size(), QSize(c.OutW, c.OutH)) << c.W << "x" << c.H;
        EXPECT_GT(qRed(stored.pixel(2, c.OutH / 2)), 200);
        EXPECT_LT(qRed(stored.pixel(c.OutW - 3, c.OutH / 2)) - qBlue(stored.pixel(c.OutW - 3, c.OutH / 2)), 40);
    }
}

TEST(ThumbnailStoreTest, LockSitsAtItsPlaceEvenRightToLeft)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        const QImage tile = DrawProtectedThumbnail(QStringLiteral("budget.xls"), 114, 114);
        const QImage plain = DrawProtectedThumbnail(QString(), 114, 114);
        ASSERT_EQ(tile.size(), QSize(114, 114));
        // The lock covers (62..109, 62..109): the background there is drawn over, and the top-left
        // corner, away from the icon and the lock, is the tile's background.
        int changed = 0;
        const QColor bg = tile.pixelColor(1, 1);
        for (int y = ProtectedLockTop; y < ProtectedLockTop + ProtectedIconSide; ++y)
            for (int x = ProtectedLockLeft; x < 110; ++x)
                changed += tile.pixelColor(x, y) != bg;
        EXPECT_GT(changed, 200);
        int leftOfLock = 0;
        for (int y = ProtectedLockTop + 10; y < 110; ++y)
            for (int x = 0; x < 30; ++x)
                leftOfLock += tile.pixelColor(x, y) != bg;
        EXPECT_EQ(leftOfLock, 0) << "mirrored lock";
        EXPECT_EQ(plain.size(), tile.size());
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
