// The contact frame in the pane, with the real decoding helper: a contact's photo covers the
// picture's square and a wide or tall one shows its middle, in the preview and on the file
// list's card alike.
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/frames/uContactCard.h"
#include "preview/frames/uPreviewContact.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/uPreviewLink.h"
#include "preview/uThumbnailStore.h"
#include "tests/preview/MemoryFoundFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// A picture in three bands of red, green and blue: across it when Wide, else down it.
QImage Bands(int Width, int Height, bool Wide)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            image.setPixel(x, y, colours[Wide ? x * 3 / Width : y * 3 / Height]);
    return image;
}

QByteArray VCardWithPhoto(const QImage &Photo)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Photo.save(&buffer, "PNG");
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Wide Photo\r\nPHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64()
        + "\r\nEND:VCARD\r\n";
}

bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 24;
}

class ContactFrameTest : public ::testing::Test, protected previewtest::MemoryFoundFiles {
protected:
    void SetUp() override
    {
        SetUpPreviewInEnglish();
    }
    void TearDown() override
    {
        TearDownPreviewInEnglish();
    }
};

const struct {
    const char *Name;
    QSize Size;
    bool Wide;
} kPhotos[] = {
    {"wide", {300, 100}, true},
    {"very wide", {600, 90}, true},
    {"tall", {80, 240}, false},
    {"square", {120, 120}, true},
};

TEST_F(ContactFrameTest, APhotoCoversThePictureAndShowsItsMiddle)
{
    TfrPreview pane;
    TfrPreviewContact *frame = pane.frPreview_main->frPreviewContact;
    for (const auto &c : kPhotos) {
        SCOPED_TRACE(c.Name);
        const QImage photo = Bands(c.Size.width(), c.Size.height(), c.Wide);
        const int n = AddFile(QStringLiteral("%1.vcf").arg(QLatin1String(c.Name)), VCardWithPhoto(photo));
        int finished = -1;
        pane.OnPreviewFinish = [&](int f) { finished = f; };
        pane.PreviewFile(n, false);
        ASSERT_TRUE(plendor::test::WaitFor("the preview", [&] { return finished == n; }, 60000));
        ASSERT_EQ(pane.frPreview_main->currentWidget(), frame);
        ASSERT_TRUE(plendor::test::WaitFor("the picture", [&] { return frame->IsPictureComplete(); }, 60000));
        ASSERT_FALSE(frame->ShowsPlaceholder());
        const QImage shown = frame->imgPicture->pixmap().toImage();
        ASSERT_EQ(shown.size(), QSize(95, 95));
        const QRgb green = qRgb(0, 255, 0);
        if (QLatin1String(c.Name) == QLatin1String("square")) {
            // A square photo is only scaled: all three bands show, edge to edge.
            EXPECT_TRUE(Near(shown.pixel(1, 47), qRgb(255, 0, 0)));
            EXPECT_TRUE(Near(shown.pixel(47, 1), green));
            EXPECT_TRUE(Near(shown.pixel(93, 47), qRgb(0, 0, 255)));
            continue;
        }
        // No margin, no other band: the corners and the middle are all of the middle band.
        for (const QPoint p : {QPoint(2, 2), QPoint(92, 2), QPoint(2, 92), QPoint(92, 92), QPoint(47, 47)})
            EXPECT_TRUE(Near(shown.pixel(p), green)) << p.x() << "," << p.y() << " " << std::hex << shown.pixel(p);
    }
}

TEST_F(ContactFrameTest, TheCardsPictureCoversItsBox)
{
    TfrPreview pane;
    TfrPreviewContact *frame = pane.frPreview_main->frPreviewContact;
    for (const auto &c : kPhotos) {
        if (QLatin1String(c.Name) == QLatin1String("square"))
            continue;
        SCOPED_TRACE(c.Name);
        const QByteArray bytes = VCardWithPhoto(Bands(c.Size.width(), c.Size.height(), c.Wide));
        const TThumbnailRecipe recipe = frame->ThumbnailRecipe(TPreviewTable::Contact, QStringLiteral("vcf"));
        ASSERT_TRUE(recipe.Make);
        TPreviewInput input;
        input.Key = QStringLiteral("vcf");
        input.Data = bytes;
        plendor::CancelToken token;
        const TThumbnailContent card = recipe.Make(input, token);
        ASSERT_TRUE(card.Ok);
        // The box is (6, 6) to (45, 45); inside its rounded corners it is the middle band all over.
        const QRgb green = qRgb(0, 255, 0);
        for (const QPoint p : {QPoint(9, 9), QPoint(42, 9), QPoint(9, 42), QPoint(42, 42), QPoint(26, 26)})
            EXPECT_TRUE(Near(card.Image.pixel(p), green)) << p.x() << "," << p.y();
    }
}

}  // namespace
