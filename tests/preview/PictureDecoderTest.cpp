// Pictures decoded from their bytes as the helper does it: sizes fit the box and come from the
// real picture (turned by its orientation tag), transparency of GIF and PNG lies on white, the
// key serves only formats without a signature or the icon check, and pictures whose headers
// claim more than their bytes or the limits allow fail with a message instead of allocating.
#include "preview/decode/images/PictureDecoder.h"
#include "preview/decode/images/TiffDecoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <vector>

using namespace plendor::images;
using plendor::decode::PictureKey;

namespace {

std::vector<std::uint8_t> Write(const QImage &image, const char *format, QImageIOHandler::Transformations t = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(t);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return {bytes.begin(), bytes.end()};
}

QImage Filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

void PutLE16(std::vector<std::uint8_t> &b, std::size_t at, unsigned v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

void PutLE32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// An uncompressed 24-bit TGA, which has no signature to be recognised by.
std::vector<std::uint8_t> Targa(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> t(18, 0);
    t[2] = 2;
    PutLE16(t, 12, unsigned(w));
    PutLE16(t, 14, unsigned(h));
    t[16] = 24;
    for (int i = 0; i < w * h; ++i) {
        t.push_back(b);
        t.push_back(g);
        t.push_back(r);
    }
    return t;
}

// A little-endian TIFF header whose directory claims width x height of uncompressed RGB.
std::vector<std::uint8_t> TiffClaiming(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> t(8 + 2 + 8 * 12 + 4 + 64, 0);
    t[0] = t[1] = 'I';
    t[2] = 42;
    PutLE32(t, 4, 8);
    PutLE16(t, 8, 8);
    const struct {
        unsigned Tag, Type;
        std::uint32_t Value;
    } entries[] = {{256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1},
                   {262, 3, 1},     {273, 4, 126},   {278, 4, height}, {279, 4, 64}};
    std::size_t at = 10;
    for (const auto &e : entries) {
        PutLE16(t, at, e.Tag);
        PutLE16(t, at + 2, e.Type);
        PutLE32(t, at + 4, 1);
        if (e.Type == 3)
            PutLE16(t, at + 8, unsigned(e.Value));
        else
            PutLE32(t, at + 8, e.Value);
        at += 12;
    }
    return t;
}

TEST(PictureDecoder, PicturesFitTheBoxAndReportTheirOwnSize)
{
    const struct {
        const char *Name;
        std::vector<std::uint8_t> Bytes;
        PictureKey Key;
        QSize Box, Want, Full;
    } cases[] = {
        {"jpeg scaled while decoding", Write(Filled(4000, 3000, 0xFF336699, QImage::Format_RGB32), "jpeg"),
         PictureKey::Other, {114, 114}, {114, 85}, {4000, 3000}},
        {"png never enlarged", Write(Filled(50, 40, 0xFF00FF00), "png"), PictureKey::Png, {114, 114}, {50, 40}, {50, 40}},
        {"bmp into a pane", Write(Filled(1600, 400, 0xFF0000FF, QImage::Format_RGB32), "bmp"), PictureKey::Bitmap,
         {800, 600}, {800, 200}, {1600, 400}},
        {"tiff through libtiff", Write(Filled(300, 200, 0xFF112233), "tiff"), PictureKey::Tiff, {114, 114}, {114, 76},
         {300, 200}},
        {"webp", Write(Filled(200, 100, 0xFF445566, QImage::Format_RGB32), "webp"), PictureKey::Other, {100, 100},
         {100, 50}, {200, 100}},
        // The tag turns the stored 400 x 200 upright: the box applies to the turned picture.
        {"jpeg turned by its tag", Write(Filled(400, 200, 0xFF808080, QImage::Format_RGB32), "jpeg",
                                         QImageIOHandler::TransformationRotate90),
         PictureKey::Jpeg, {114, 114}, {57, 114}, {200, 400}},
        {"tga by key", Targa(30, 20, 10, 20, 30), PictureKey::Targa, {114, 114}, {30, 20}, {30, 20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const DecodedPicture p = DecodePicture(c.Bytes, c.Key, c.Box);
        ASSERT_FALSE(p.Image.isNull()) << p.Error;
        EXPECT_EQ(p.Image.size(), c.Want);
        EXPECT_EQ(p.FullSize, c.Full);
    }
}

TEST(PictureDecoder, GifAndPngTransparencyLiesOnWhiteOthersKeepIt)
{
    QImage clear = Filled(2, 1, 0x00000000);
    clear.setPixel(0, 0, 0xFFFF0000);
    // Two pixels, red and transparent (Qt writes no GIF).
    const std::vector<std::uint8_t> gif = {
        'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0,  // screen, two colours
        0x21, 0xF9, 4, 1, 0, 0, 1, 0,                                             // colour 1 is transparent
        0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
    for (const auto &[format, bytes] : {std::pair{"png", Write(clear, "png")}, std::pair{"gif", gif}}) {
        SCOPED_TRACE(format);
        const DecodedPicture p = DecodePicture(bytes, PictureKey::Other, {114, 114});
        ASSERT_FALSE(p.Image.isNull()) << p.Error;
        EXPECT_FALSE(p.Image.hasAlphaChannel());
        EXPECT_EQ(p.Image.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(p.Image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    }
    const DecodedPicture icon = DecodePicture(Write(clear, "ico"), PictureKey::Icon, {114, 114});
    ASSERT_FALSE(icon.Image.isNull()) << icon.Error;
    EXPECT_EQ(qAlpha(icon.Image.pixel(1, 0)), 0);
}

TEST(PictureDecoder, AnIconWhoseDirectoryDoesNotMatchItsBytesIsRefused)
{
    std::vector<std::uint8_t> icon = Write(Filled(16, 16, 0xFF00FF00), "ico");
    ASSERT_FALSE(DecodePicture(icon, PictureKey::Icon, {114, 114}).Image.isNull());
    // The image's offset no longer follows the directory: Qt would still read it.
    std::vector<std::uint8_t> moved = icon;
    PutLE32(moved, 18, 30);
    EXPECT_TRUE(DecodePicture(moved, PictureKey::Icon, {114, 114}).Image.isNull());
    // A directory cut short.
    std::vector<std::uint8_t> cut(icon.begin(), icon.begin() + 10);
    const DecodedPicture p = DecodePicture(cut, PictureKey::Icon, {114, 114});
    EXPECT_TRUE(p.Image.isNull());
    EXPECT_FALSE(p.Error.empty());
}

TEST(PictureDecoder, ClaimsBeyondTheLimitsFailWithAMessage)
{
    const struct {
        const char *Name;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"100000 x 100000 tiff", TiffClaiming(100000, 100000)},
        {"30000 x 30000 tiff (over the pixel cap)", TiffClaiming(30000, 30000)},
        {"cut jpeg header", [] {
             auto j = Write(Filled(300, 300, 0xFF804020, QImage::Format_RGB32), "jpeg");
             j.resize(40);
             return j;
         }()},
        {"no picture at all", std::vector<std::uint8_t>(1000, 0x5A)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const DecodedPicture p = DecodePicture(c.Bytes, PictureKey::Other, {114, 114});
        EXPECT_TRUE(p.Image.isNull());
        EXPECT_FALSE(p.Error.empty());
    }
}

// A 1728-pixel page with a black bar, written by libtiff as Group 4 or Group 3, and its
// strip's bytes as a headerless fax file holds them.
std::vector<std::uint8_t> FaxStrip(int compression, std::uint32_t t4options, int rows)
{
    char name[] = "/tmp/plendor-faxXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    TIFF *t = TIFFFdOpen(fd, name, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, t4options);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
    std::vector<std::uint8_t> line(1728 / 8);
    for (int y = 0; y < rows; ++y) {
        std::fill(line.begin(), line.end(), 0);
        if (y >= 10 && y < 20)
            std::fill(line.begin() + 10, line.begin() + 30, 0xFF);  // black from x 80 to 239
        TIFFWriteScanline(t, line.data(), std::uint32_t(y), 0);
    }
    TIFFClose(t);
    t = TIFFOpen(name, "r");
    EXPECT_NE(t, nullptr);
    const tmsize_t size = TIFFRawStripSize(t, 0);
    std::vector<std::uint8_t> strip(std::size_t(size > 0 ? size : 0));
    if (size > 0)
        TIFFReadRawStrip(t, 0, strip.data(), size);
    TIFFClose(t);
    std::remove(name);
    return strip;
}

TEST(PictureDecoder, HeaderlessFaxPagesDecodeThroughASyntheticTiffHeader)
{
    const struct {
        const char *Name;
        int Compression;
        std::uint32_t Options;
        PictureKey Key;
    } cases[] = {
        {"g4", COMPRESSION_CCITTFAX4, 0, PictureKey::FaxG4},
        {"g3 one-dimensional", COMPRESSION_CCITTFAX3, 0, PictureKey::Fax},
        {"g3 two-dimensional", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, PictureKey::Fax},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::uint8_t> strip = FaxStrip(c.Compression, c.Options, 40);
        ASSERT_FALSE(strip.empty());
        const DecodedPicture p = DecodePicture(strip, c.Key, {});
        ASSERT_FALSE(p.Image.isNull()) << p.Error;
        EXPECT_EQ(p.Image.width(), 1728);
        // The page's height is not stored: rows decode until the data end, and a last row may
        // be read from the end-of-page codes as white.
        EXPECT_GE(p.Image.height(), 40);
        EXPECT_LE(p.Image.height(), 41);
        EXPECT_EQ(qGray(p.Image.pixel(100, 15)), 0);
        EXPECT_EQ(qGray(p.Image.pixel(100, 5)), 255);
        EXPECT_EQ(qGray(p.Image.pixel(300, 15)), 255);
    }
    // Zeros are no code of either group.
    EXPECT_TRUE(DecodePicture(std::vector<std::uint8_t>(64, 0x00), PictureKey::FaxG4, {}).Image.isNull());
    EXPECT_TRUE(DecodePicture(std::vector<std::uint8_t>(64, 0x00), PictureKey::Fax, {}).Image.isNull());
}

}  // namespace
