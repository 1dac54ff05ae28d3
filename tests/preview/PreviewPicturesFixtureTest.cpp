// The pictures, RAW photos and programs of preview-pictures.img previewed the way the program
// previews them: the volume analysed, each found file (live, deleted, fragmented) read through
// the engine's found-file reader, decoded in the real decoding helper and shown by the pane's
// frames; thumbnails and details through the same roads the file list and the properties
// dialog take.
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/frames/uPreviewExe.h"
#include "preview/frames/uPreviewIcon.h"
#include "preview/frames/uPreviewImage.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/uDecoders.h"
#include "preview/uFoundFileReaderSource.h"
#include "preview/uPreviewLink.h"
#include "preview/uThumbnailStore.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <QMenu>
#include <QTimer>
#include <QContextMenuEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace plendor::test;

namespace {

const QString kImage = QStringLiteral("preview-pictures.img");

// Counts what the decoders read of a found file, and from which thread.
class CountingSource final : public plendor::FoundFileSource {
public:
    explicit CountingSource(std::shared_ptr<plendor::FoundFileSource> inner)
        : FoundFileSource(inner->Size()), m_inner(std::move(inner))
    {
    }
    std::atomic<int> Reads{0};
    int SlowFromRead = 0;  // reads from this one on (1: the first) wait SlowMs first
    int SlowMs = 0;

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        const int n = ++Reads;
        if (SlowFromRead > 0 && n >= SlowFromRead)
            std::this_thread::sleep_for(std::chrono::milliseconds(SlowMs));
        return m_inner->Read(offset, buffer, length);
    }

private:
    std::shared_ptr<plendor::FoundFileSource> m_inner;
};

class PreviewPicturesFixtureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool installed = false;
        if (!installed)
            InstallEngine();
        installed = true;
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
    }

    void SetUp() override
    {
        if (!haveFixture(kImage))
            GTEST_SKIP() << "preview-pictures.img fixture not built";
        ASSERT_TRUE(Drives.Mount(fixturePath(kImage)));
        ASSERT_EQ(Drives.Count(), 1);
        Drives.GetInfo(0, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
        PreviewLink.ResetToDefaults();
        PreviewLink.OnOpenReader = [this](int n) -> std::shared_ptr<plendor::FoundFileSource> {
            auto inner = OpenFoundFileSource(n);
            if (!inner)
                return nullptr;
            auto counting = std::make_shared<CountingSource>(inner);
            counting->SlowFromRead = SlowFromRead;
            counting->SlowMs = SlowMs;
            Opened[n] = counting;
            return counting;
        };
        Pane = std::make_unique<TfrPreview>();
        Pane->resize(900, 900);
        Pane->show();
        Pane->OnPreviewFinish = [this](int n) { Finished = n; };
    }

    void TearDown() override
    {
        Files.SetThumbnailSize(DefaultThumbnailSide, DefaultThumbnailSide);
        Pane.reset();
        PreviewLink.ResetToDefaults();
        Files.Clear(0, true);
        Drives.Clear();
        CloseDriveHandle();
    }

    static int Find(const QString &name, bool deleted = false)
    {
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            if (!f.blnFolder && f.blnDeleted == deleted && f.strName == name)
                return int(i);
        }
        return -1;
    }

    static bool WaitFor(const std::function<bool()> &Done, int Ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!Done() && t.elapsed() < Ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return Done();
    }

    // Previews the file and waits for the end; the type shown.
    TPreviewType Preview(const QString &name, bool deleted = false)
    {
        const int n = Find(name, deleted);
        EXPECT_GE(n, 0) << name.toStdString();
        Finished = -1;
        Pane->PreviewFile(n, false);
        EXPECT_TRUE(WaitFor([&] { return Finished == n; })) << name.toStdString();
        return Pane->Controller()->PreviewType();
    }

    TfrPreviewImage *Image() const { return Pane->frPreview_main->frPreviewImage; }
    TfrPreviewExe *Exe() const { return Pane->frPreview_main->frPreviewExe; }

    std::unique_ptr<TfrPreview> Pane;
    int Finished = -1;
    std::map<int, std::shared_ptr<CountingSource>> Opened;
    int SlowFromRead = 0, SlowMs = 0;  // for the sources opened next
};

TEST_F(PreviewPicturesFixtureTest, PicturesShowAtTheirOwnSizeTurnedByTheirTag)
{
    const struct {
        const char *Name;
        bool Deleted;
        QSize Size;
    } cases[] = {
        {"photo.jpg", false, {480, 640}},  // stored 640 x 480, orientation tag 6
        {"plain.jpg", false, {320, 200}},
        {"plain fragmented.jpg", false, {320, 200}},
        {"transparent.png", false, {64, 48}},
        {"transparent.gif", true, {64, 48}},
        {"picture.bmp", false, {120, 90}},
        {"lzw.tif", false, {120, 90}},
        {"jpeg.tif", false, {120, 90}},
        {"picture.pcx", false, {120, 90}},
        {"picture.tga", false, {120, 90}},
        {"picture.icb", false, {120, 90}},
        {"picture.vda", false, {120, 90}},
        {"picture.vst", false, {120, 90}},
        {"picture.ppm", false, {120, 90}},
        {"picture.sgi", false, {120, 90}},
        {"webp bytes.pic", false, {120, 90}},  // a name of the table, the bytes of a format read
        {"picture.psd", false, {40, 30}},
        {"capture.scr", false, {120, 90}},  // a screen saver's name, a bitmap's bytes
        {"icon.ico", false, {256, 256}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Preview(QString::fromUtf8(c.Name), c.Deleted), ptImage);
        EXPECT_EQ(Pane->frPreview_main->currentWidget(), static_cast<QWidget *>(Image()));
        EXPECT_EQ(Image()->Picture().size(), c.Size);
        // Shown at its own size: it fits the pane.
        EXPECT_EQ(Image()->imgMain->pixmap().deviceIndependentSize().toSize(), c.Size);
        EXPECT_FALSE(Image()->imgBack->pixmap().isNull());  // the shadow
    }
    // The orientation: the red block of the top left turns to the top right.
    Preview(QStringLiteral("photo.jpg"));
    const QImage photo = Image()->Picture();
    EXPECT_GT(qRed(photo.pixel(photo.width() - 10, 10)), 200);
    EXPECT_LT(qRed(photo.pixel(10, 10)), 200);
    // A right-to-left interface shows the picture as it is, never mirrored.
    blnRightToLeft = true;
    Preview(QStringLiteral("photo.jpg"));
    blnRightToLeft = false;
    EXPECT_EQ(Image()->Picture(), photo);
    // Transparency lies on white.
    for (const auto &[name, deleted] : {std::pair{"transparent.png", false}, std::pair{"transparent.gif", true}}) {
        Preview(QString::fromUtf8(name), deleted);
        EXPECT_EQ(Image()->Picture().pixel(5, 5) | 0xFF000000u, 0xFFFFFFFFu) << name;
        EXPECT_GT(qGreen(Image()->Picture().pixel(60, 5)), 150) << name;
    }
}

TEST_F(PreviewPicturesFixtureTest, LargePicturesShrinkToTheFrameAndDrawingsAndFaxPagesShow)
{
    const QSize box = Image()->DecodeBox();
    for (const char *name : {"page.g4", "fax4.tif"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Preview(QString::fromUtf8(name)), ptImage);
        const QSize s = Image()->Picture().size();
        EXPECT_LE(s.width(), box.width());
        EXPECT_NEAR(double(s.width()) / s.height(), 1728.0 / 64, 1.5);
    }
    // The helper decodes at the size of the frame that shows the picture: a pane too small
    // for the photo gets it shrunk, the larger full-window preview would get it whole.
    Pane->resize(300, 320);
    QCoreApplication::processEvents();
    const QSize small = Image()->DecodeBox();
    ASSERT_LT(small.height(), 640);
    ASSERT_EQ(Preview(QStringLiteral("photo.jpg")), ptImage);
    EXPECT_EQ(Image()->Picture().height(), small.height());
    EXPECT_NEAR(Image()->Picture().width(), small.height() * 480 / 640, 1);
    EXPECT_EQ(Image()->FullSize(), QSize(480, 640));  // what the status bar's resolution shows
    Pane->resize(900, 900);
    QCoreApplication::processEvents();

    // A metafile at the size its header gives: 200 x 100 units at 96 an inch.
    ASSERT_EQ(Preview(QStringLiteral("drawing.wmf")), ptImage);
    EXPECT_EQ(Image()->Picture().size(), QSize(200, 100));
    EXPECT_GT(qRed(Image()->Picture().pixel(100, 50)), 200);
}

TEST_F(PreviewPicturesFixtureTest, RotationsTurnTheViewAndSwapItsSize)
{
    ASSERT_EQ(Preview(QStringLiteral("photo.jpg")), ptImage);
    const QImage shown = Image()->Picture();
    ASSERT_EQ(shown.size(), QSize(480, 640));
    EXPECT_TRUE(Pane->actRotate90Left->isVisible());
    EXPECT_TRUE(Pane->pnMenu->isVisible());
    Pane->actRotate90Left->trigger();
    EXPECT_EQ(Image()->Picture().size(), QSize(640, 480));
    EXPECT_EQ(Image()->imgMain->pixmap().deviceIndependentSize().toSize(), QSize(640, 480));
    Pane->actRotate90Right->trigger();
    EXPECT_EQ(Image()->Picture(), shown);
    Pane->actRotate180->trigger();
    EXPECT_EQ(Image()->Picture().size(), shown.size());
    EXPECT_EQ(Image()->Picture().pixel(0, 0), shown.pixel(shown.width() - 1, shown.height() - 1));
    // Another kind hides the rotations.
    Preview(QStringLiteral("prog.exe"));
    EXPECT_FALSE(Pane->actRotate90Left->isVisible());
}

// A right click on the picture (or beside it) opens the picture menu: change first cluster,
// a separator, the three rotations, which turn the picture as the strip's buttons do.
TEST_F(PreviewPicturesFixtureTest, TheRightButtonOpensThePictureMenu)
{
    ASSERT_EQ(Preview(QStringLiteral("photo.jpg")), ptImage);
    QMenu *menu = Pane->pmImage;
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], Pane->actChangeFirstCluster);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], Pane->actRotate90Left);
    EXPECT_EQ(items[3], Pane->actRotate180);
    EXPECT_EQ(items[4], Pane->actRotate90Right);

    const QSize before = Image()->Picture().size();
    for (QWidget *target : {static_cast<QWidget *>(Image()->imgMain), static_cast<QWidget *>(Image())}) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            opened = menu->isVisible();
            menu->close();
        });
        const QPoint at(5, 5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &click);
        QCoreApplication::processEvents();
        EXPECT_TRUE(opened) << target->objectName().toStdString();
    }
    Pane->actRotate90Left->trigger();
    EXPECT_EQ(Image()->Picture().size(), before.transposed());

    // Without a picture the menu stays shut.
    Preview(QStringLiteral("prog.exe"));
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), Image()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(Image(), &click);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(PreviewPicturesFixtureTest, BadPicturesShowTheIconAndTheHelperLivesOn)
{
    TDecodeHelper &helper = Decoder(TDecoderUse::Pane);
    ASSERT_EQ(Preview(QStringLiteral("plain.jpg")), ptImage);
    const int starts = helper.HelperStarts();
    for (const char *name : {"bomb.tif", "colours.pal", "junk.scr"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Preview(QString::fromUtf8(name)), ptClear);
        EXPECT_EQ(Pane->frPreview_main->currentWidget(), static_cast<QWidget *>(Pane->frPreview_main->frPreviewIcon));
    }
    // A JPEG cut short shows what it holds or the icon, never anything else.
    const TPreviewType cut = Preview(QStringLiteral("cut.jpg"));
    EXPECT_TRUE(cut == ptImage || cut == ptClear);
    EXPECT_EQ(Preview(QStringLiteral("plain.jpg")), ptImage);
    EXPECT_EQ(helper.HelperStarts(), starts);  // refused, not crashed
}

TEST_F(PreviewPicturesFixtureTest, RawPhotosDecodeAtHalfSizeThroughReadRequests)
{
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted);
        const QString name = deleted ? QStringLiteral("camera deleted.dng") : QStringLiteral("camera.dng");
        ASSERT_EQ(Preview(name, deleted), ptImage);
        // The embedded preview (160 x 120) is smaller than the frame: the sensor data at half size.
        const QImage photo = Image()->Picture();
        ASSERT_EQ(photo.size(), QSize(32, 32));
        EXPECT_GT(qRed(photo.pixel(3, 3)), qBlue(photo.pixel(3, 3)));
        EXPECT_GT(qBlue(photo.pixel(28, 28)), qRed(photo.pixel(28, 28)));
        // Nothing was preloaded: the helper asked for the bytes it needed.
        const auto &source = Opened[Find(name, deleted)];
        ASSERT_TRUE(source);
        EXPECT_GT(source->Reads.load(), 0);
    }
}

TEST_F(PreviewPicturesFixtureTest, ASlowRawDecodeShowsTheEmbeddedPreviewFirst)
{
    // A pane small enough for the embedded 160 x 120 preview. The photo's first window holds
    // its headers and preview; the reads of its 2 MiB of sensor data that follow are slow.
    Pane->resize(180, 150);
    QCoreApplication::processEvents();
    ASSERT_LE(std::min(Image()->DecodeBox().width(), Image()->DecodeBox().height()), 160);
    const QString big = QStringLiteral("camera big.dng");
    SlowFromRead = 2;
    SlowMs = 150;
    std::vector<QSize> received;
    std::vector<QSize> full;
    Pane->OnStatusBarPreviewChanged = [&](const QImage &anImage, QSize FullSize) {
        received.push_back(anImage.size());
        full.push_back(FullSize);
    };
    ASSERT_EQ(Preview(big), ptImage);
    const QSize embedded = Image()->Picture().size();
    EXPECT_DOUBLE_EQ(double(embedded.width()) / embedded.height(), 160.0 / 120);
    // The decoded photo (512 x 512 at half size, fitted to the frame) takes its place.
    EXPECT_TRUE(WaitFor([&] { return Image()->Picture().width() == Image()->Picture().height(); }));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], embedded);
    EXPECT_EQ(received[1], Image()->Picture().size());
    EXPECT_EQ(full, (std::vector<QSize>{QSize(1024, 1024), QSize(1024, 1024)}));

    // One that comes after another file was chosen is dropped.
    ASSERT_EQ(Preview(big), ptImage);
    SlowFromRead = 0;
    ASSERT_EQ(Preview(QStringLiteral("plain.jpg")), ptImage);
    const QImage plain = Image()->Picture();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Image()->Picture(), plain);
}

TEST_F(PreviewPicturesFixtureTest, ProgramsShowTheirIconAndVersionTexts)
{
    const std::array<const char *, 12> want = {
        "Korvath Fixtures Ltd.", "Fixture program for the preview", "4.1.0.7", "fixture",
        "Copyright (C) 2023 Korvath", "Plendor is a trademark", "prog.exe", "Plendor Fixtures", "4.1",
        "Built by make_preview_pictures.sh", "private 12", "special 34"};
    const struct {
        const char *Name;
        bool Deleted;
    } cases[] = {{"prog.exe", false}, {"fixture library.dll", true}, {"prog fragmented.exe", false}, {"saver.scr", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Preview(QString::fromUtf8(c.Name), c.Deleted), ptExe);
        EXPECT_EQ(Pane->frPreview_main->currentWidget(), static_cast<QWidget *>(Exe()));
        EXPECT_EQ(Exe()->lblName->text(), QString::fromUtf8(c.Name));
        ASSERT_EQ(Exe()->lvMain->topLevelItemCount(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(Exe()->lvMain->topLevelItem(i)->text(1), QString::fromUtf8(want[size_t(i)])) << i;
        // The 48-pixel icon of the group of 16, 32, 48 and 256.
        EXPECT_EQ(Exe()->imgIcon->pixmap().size(), QSize(48, 48));
    }
}

TEST_F(PreviewPicturesFixtureTest, ThumbnailsOfPicturesRawPhotosAndPrograms)
{
    Files.SetThumbnailSize(114, 114);
    const struct {
        const char *Name;
        QSize Size;  // empty: received and broken
    } cases[] = {
        {"photo.jpg", {85, 114}},
        {"transparent.png", {64, 48}},
        {"camera.dng", {114, 85}},  // the embedded JPEG: at least 114 pixels
        {"prog.exe", {114, 114}},   // the card
        {"saver.scr", {114, 114}},  // a screen saver that is a program: its card
        {"capture.scr", {114, 85}},  // one that holds a picture
        {"junk.scr", {}},           // neither
        {"bomb.tif", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int n = Find(QString::fromUtf8(c.Name));
        ASSERT_GE(n, 0);
        int done = -1;
        bool result = false;
        Pane->OnThumbnailFinished = [&](int f, bool r, bool) {
            done = f;
            result = r;
        };
        bool byPreview = false;
        ASSERT_TRUE(Pane->GetThumbnail(n, byPreview));
        ASSERT_TRUE(WaitFor([&] { return done == n; }));
        EXPECT_EQ(result, !c.Size.isEmpty());
        const TThumbnail &t = Files.List[size_t(n)].FileInfo.Thumbnail();
        EXPECT_TRUE(t.Received);
        EXPECT_EQ(t.Broken, c.Size.isEmpty());
        if (!c.Size.isEmpty())
            EXPECT_EQ(QImage::fromData(t.Image, "JPEG").size(), c.Size);
    }
}

TEST_F(PreviewPicturesFixtureTest, ARawThumbnailLargerThanTheEmbeddedPreviewIsDecodedAtHalfSize)
{
    Files.SetThumbnailSize(200, 200);  // the 160 x 120 preview is too small
    const int n = Find(QStringLiteral("camera.dng"));
    ASSERT_GE(n, 0);
    int done = -1;
    Pane->OnThumbnailFinished = [&](int f, bool, bool) { done = f; };
    bool byPreview = false;
    ASSERT_TRUE(Pane->GetThumbnail(n, byPreview));
    ASSERT_TRUE(WaitFor([&] { return done == n; }));
    const TThumbnail &t = Files.List[size_t(n)].FileInfo.Thumbnail();
    EXPECT_FALSE(t.Broken);
    EXPECT_EQ(QImage::fromData(t.Image, "JPEG").size(), QSize(32, 32));
}

TEST_F(PreviewPicturesFixtureTest, DetailsGiveThePicturesOwnSize)
{
    for (const auto &[name, dimensions] : {std::pair{"photo.jpg", "480 x 640"}, std::pair{"camera.dng", "64 x 64"}}) {
        SCOPED_TRACE(name);
        const int n = Find(QString::fromUtf8(name));
        ASSERT_GE(n, 0);
        const TFileId id = Files.List[size_t(n)].Id;
        std::optional<TDetails> got;
        Pane->OnDetailsReady = [&](TFileId i, const TDetails &d) {
            if (i == id)
                got = d;
        };
        Pane->GetDetails(n, id);
        ASSERT_TRUE(WaitFor([&] { return got.has_value(); }));
        bool found = false;
        for (const TDetail &d : *got)
            found = found || d.Value == QString::fromUtf8(dimensions);
        EXPECT_TRUE(found);
    }
}

}  // namespace
