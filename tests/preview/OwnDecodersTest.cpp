// Our own decoders of PCX, SGI and Photoshop files against pictures written here by small
// encoders of each format: every layout gives the pixels written, cut files show what they
// hold, and headers that claim more than the bytes can hold fail before allocating.
#include "preview/decode/images/PcxDecoder.h"
#include "preview/decode/images/PsdDecoder.h"
#include "preview/decode/images/SgiDecoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace plendor::images;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The test picture: each pixel's colour from its position.
QRgb At(int x, int y)
{
    // Each channel has its own step, so a shifted row, a swapped plane or a mirrored picture shows
    // up as wrong pixels. For example, (5,0) gives red 185, green 0 and blue 55.
    return qRgb((x * 37) & 0xFF, (y * 53) & 0xFF, ((x + y) * 11) & 0xFF);
}

// Appends big-endian, high byte first.
void Be16(Bytes &b, unsigned v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}

void Be32(Bytes &b, std::uint32_t v)
{
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}

// Writes little-endian in place at an offset instead of appending, so the bytes must already
// exist.
void Le16(Bytes &b, std::size_t at, unsigned v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

// PCX run-length: runs of 3 or more, and literals of 0xC0 and above, as runs.
void PcxRle(Bytes &out, const Bytes &line)
{
    // A run count lives in the low six bits of a byte marked 0xC0, so runs stop at 63. A single
    // byte of 0xC0 or more would read as a count, so it is written as a run of one: a lone 0xC5
    // becomes C1 C5.
    for (std::size_t i = 0; i < line.size();) {
        std::size_t n = 1;
        while (i + n < line.size() && line[i + n] == line[i] && n < 63)
            ++n;
        if (n > 1 || line[i] >= 0xC0) {
            out.push_back(std::uint8_t(0xC0 | n));
            out.push_back(line[i]);
        } else {
            out.push_back(line[i]);
        }
        i += n;
    }
}

Bytes Pcx(int w, int h, bool rle)
{
    // Fixed 128-byte header: 0x0A tag, version 5, encoding, 8 bits per plane, xmax and ymax at 8
    // and 10 (xmin and ymin at 4 and 6 stay 0), 3 planes at 65, bytes per plane line at 66.
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = rle ? 1 : 0;
    b[3] = 8;
    Le16(b, 8, unsigned(w - 1));
    Le16(b, 10, unsigned(h - 1));
    b[65] = 3;
    // Plane lines are rounded up to an even length: 131 wide gives 132, and the extra byte repeats
    // the last pixel.
    const int bpl = (w + 1) & ~1;
    Le16(b, 66, unsigned(bpl));
    // Each scanline holds the red plane, then green, then blue, each bpl bytes long, and is
    // encoded as one sequence.
    for (int y = 0; y < h; ++y) {
        Bytes line;
        for (int plane = 0; plane < 3; ++plane)
            for (int x = 0; x < bpl; ++x) {
                const QRgb p = At(std::min(x, w - 1), y);
                line.push_back(std::uint8_t(plane == 0 ? qRed(p) : plane == 1 ? qGreen(p) : qBlue(p)));
            }
        if (rle)
            PcxRle(b, line);
        else
            b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// SGI RGB: verbatim or RLE (literal packets of up to 127 values).
Bytes Sgi(int w, int h, bool rle)
{
    // Header: magic 474, storage (1 for RLE), 1 byte per channel, dimension 3, width, height and 3
    // channels, padded with zeros to 512 bytes.
    Bytes b;
    Be16(b, 474);
    b.push_back(rle ? 1 : 0);
    b.push_back(1);
    Be16(b, 3);
    Be16(b, unsigned(w));
    Be16(b, unsigned(h));
    Be16(b, 3);
    b.resize(512, 0);
    auto value = [&](int z, int x, int y) {
        // The first stored row is the bottom of the picture, so stored row y holds picture row
        // h-1-y.
        const QRgb p = At(x, h - 1 - y);  // stored bottom up
        return std::uint8_t(z == 0 ? qRed(p) : z == 1 ? qGreen(p) : qBlue(p));
    };
    if (!rle) {
        for (int z = 0; z < 3; ++z)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    b.push_back(value(z, x, y));
        return b;
    }
    // Two tables follow the header, offsets and then lengths, each with 3*h entries of 4 bytes.
    // Both are indexed by z*h+y and filled in as each row is written.
    const std::size_t tables = b.size();
    b.resize(tables + std::size_t(h) * 3 * 8, 0);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < h; ++y) {
            const std::size_t start = b.size();
            for (int x = 0; x < w;) {
                const int n = std::min(127, w - x);
                // 0x80|n marks n literal values, and a zero byte ends the row. A width of 300
                // gives packets of 127, 127 and 46.
                b.push_back(std::uint8_t(0x80 | n));
                for (int i = 0; i < n; ++i)
                    b.push_back(value(z, x + i, y));
                x += n;
            }
            b.push_back(0);
            const std::size_t index = std::size_t(z) * h + std::size_t(y);
            Bytes offset, length;
            Be32(offset, std::uint32_t(start));
            Be32(length, std::uint32_t(b.size() - start));
            std::copy(offset.begin(), offset.end(), b.begin() + std::ptrdiff_t(tables + index * 4));
            std::copy(length.begin(), length.end(), b.begin() + std::ptrdiff_t(tables + (3 * std::size_t(h) + index) * 4));
        }
    return b;
}

// Photoshop RGB(A) composite, raw or PackBits (literal packets of up to 128 bytes).
Bytes Psd(int w, int h, bool rle, int channels = 3, std::uint8_t alpha = 255)
{
    // Signature, version 1 and six reserved bytes; then channels, height, width, depth 8 and RGB
    // mode 3; then three sections of length 0; then compression (1 for PackBits).
    Bytes b = {'8', 'B', 'P', 'S'};
    Be16(b, 1);
    b.resize(12, 0);
    Be16(b, unsigned(channels));
    Be32(b, std::uint32_t(h));
    Be32(b, std::uint32_t(w));
    Be16(b, 8);
    Be16(b, 3);
    Be32(b, 0);
    Be32(b, 0);
    Be32(b, 0);
    Be16(b, rle ? 1 : 0);
    auto value = [&](int k, int x, int y) {
        const QRgb p = At(x, y);
        return std::uint8_t(k == 0 ? qRed(p) : k == 1 ? qGreen(p) : k == 2 ? qBlue(p) : alpha);
    };
    if (!rle) {
        for (int k = 0; k < channels; ++k)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    b.push_back(value(k, x, y));
        return b;
    }
    std::vector<Bytes> rows;
    for (int k = 0; k < channels; ++k)
        for (int y = 0; y < h; ++y) {
            Bytes row;
            for (int x = 0; x < w;) {
                // A header byte of n-1 marks n literal bytes: 200 wide gives 127 (128 values) and
                // then 71 (72 values).
                const int n = std::min(128, w - x);
                row.push_back(std::uint8_t(n - 1));
                for (int i = 0; i < n; ++i)
                    row.push_back(value(k, x + i, y));
                x += n;
            }
            rows.push_back(row);
        }
    // The 16-bit byte count of every row, channel by channel, comes before all row data.
    for (const Bytes &row : rows)
        Be16(b, unsigned(row.size()));
    for (const Bytes &row : rows)
        b.insert(b.end(), row.begin(), row.end());
    return b;
}

using Decoder = std::function<QImage(std::span<const std::uint8_t>, std::string *)>;

TEST(OwnDecoders, EachLayoutGivesThePixelsWritten)
{
    const struct {
        const char *Name;
        Bytes File;
        Decoder Decode;
        int W, H;
    } cases[] = {
        {"pcx rle", Pcx(131, 17, true), DecodePcx, 131, 17},
        {"pcx stored", Pcx(20, 9, false), DecodePcx, 20, 9},
        {"sgi rle", Sgi(300, 7, true), DecodeSgi, 300, 7},
        {"sgi verbatim", Sgi(13, 11, false), DecodeSgi, 13, 11},
        {"psd packbits", Psd(200, 6, true), DecodePsd, 200, 6},
        {"psd raw", Psd(9, 5, false), DecodePsd, 9, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        const QImage image = c.Decode(c.File, &error);
        ASSERT_FALSE(image.isNull()) << error;
        ASSERT_EQ(image.size(), QSize(c.W, c.H));
        int wrong = 0;
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x)
                wrong += (image.pixel(x, y) & 0xFFFFFF) != (At(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(OwnDecoders, PhotoshopsFourthChannelIsTransparency)
{
    std::string error;
    // Four channels, with every alpha byte 0x40.
    const QImage image = DecodePsd(Psd(4, 4, true, 4, 0x40), &error);
    ASSERT_FALSE(image.isNull()) << error;
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0x40);
}

TEST(OwnDecoders, CutFilesShowTheRowsTheyHold)
{
    const struct {
        const char *Name;
        Bytes File;
        Decoder Decode;
        bool TopIntact;
    } cases[] = {
        {"pcx", Pcx(64, 64, true), DecodePcx, true},
        {"sgi verbatim", Sgi(64, 64, false), DecodeSgi, false},  // the first plane is whole
        {"psd raw", Psd(64, 64, false), DecodePsd, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes cut = c.File;
        // Keeps the first two thirds of the bytes. The picture must still come back at full size,
        // with the rows that survived drawn.
        cut.resize(cut.size() * 2 / 3);
        std::string error;
        const QImage image = c.Decode(cut, &error);
        ASSERT_FALSE(image.isNull()) << error;
        EXPECT_EQ(image.size(), QSize(64, 64));
        if (c.TopIntact) {
            // Only the red channel of one pixel in the first row is checked. SGI is excluded
            // because it stores its top row last.
            EXPECT_EQ(image.pixel(5, 0) & 0xFF0000, At(5, 0) & 0xFF0000);
        }
        // Only the header: nothing to show.
        Bytes header(c.File.begin(), c.File.begin() + 26);
        EXPECT_TRUE(c.Decode(header, &error).isNull());
    }
}

TEST(OwnDecoders, HeadersClaimingMoreThanTheBytesHoldFail)
{
    Bytes pcx = Pcx(8, 8, true);
    Le16(pcx, 8, 30000);   // 30001 wide
    Le16(pcx, 10, 30000);  // 30001 high, from a few hundred bytes
    Le16(pcx, 66, 30002);
    Bytes sgi = Sgi(8, 8, false);
    sgi[6] = sgi[8] = 0x7F;  // 32767 x 32767, stored: 3 GiB from a thousand bytes
    Bytes psd = Psd(8, 8, true);
    // Height sits at 14 to 17 and width at 18 to 21, big-endian: 0x00007530 is 30000.
    psd[14] = psd[18] = 0x00;
    psd[15] = psd[19] = 0x00;
    psd[16] = psd[20] = 0x75;  // 30000 x 30000 in 64 rows of PackBits
    psd[17] = psd[21] = 0x30;
    Bytes reversed = Pcx(8, 8, true);
    // xmin is at offset 4; 20 lies past the xmax of 7.
    Le16(reversed, 4, 20);     // xmin past xmax
    const struct {
        const char *Name;
        Bytes File;
        Decoder Decode;
    } cases[] = {
        {"pcx", pcx, DecodePcx}, {"pcx corners", reversed, DecodePcx}, {"sgi", sgi, DecodeSgi}, {"psd", psd, DecodePsd}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        // Each must fail with a null picture and also report why.
        EXPECT_TRUE(c.Decode(c.File, &error).isNull());
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
