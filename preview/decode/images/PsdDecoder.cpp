/*
 * Reads the flattened composite of a Photoshop file into a QImage. ReadHeader checks the fixed
 * header through a ByteCursor and leaves it just past the header. DecodePsd goes on from there: it
 * takes the indexed palette, skips resources and layers, reads the compression word and any
 * row-length table, then fills the image plane by plane. LooksLikePsd runs only the header check.
 * CMYK is gathered in the four bytes of each pixel and converted to RGB in a last pass.
 */
#include "preview/decode/images/PsdDecoder.h"

#include "preview/decode/images/ImageBytes.h"

#include <algorithm>
#include <vector>

namespace plendor::images {

namespace {

// Header (26 bytes, big-endian): 0 "8BPS", 4 version (1, 2 = large document), 12 channels,
// 14 height (32), 18 width (32), 22 bits per channel, 24 colour mode. Then three sections,
// each behind its length: colour-mode data (the palette of indexed documents), image
// resources, layers and masks (its length is 64-bit in large documents). Then the
// composite: a compression word (0 raw, 1 PackBits) and the planes.
enum Mode : unsigned { Bitmap = 0, Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Duotone = 8 };

// Filled by ReadHeader. Large marks version 2, whose layers-section length is 64-bit and whose
// row-length entries are 4 bytes instead of 2.
struct Header {
    bool Large = false;
    unsigned Channels = 0, Depth = 0, Mode = 0;
    std::uint32_t Width = 0, Height = 0;
};

// Reads all 26 bytes before testing c.Short(), so one check covers a truncated header.
bool ReadHeader(ByteCursor &c, Header &h, std::string *error)
{
    auto fail = [error](const char *why) {
        if (error)
            *error = why;
        return false;
    };
    if (c.BE32() != 0x38425053u)
        return fail("not a Photoshop picture");
    const unsigned version = c.BE16();
    // Bytes 6 to 11 are not read.
    c.Skip(6);
    h.Channels = c.BE16();
    h.Height = c.BE32();
    h.Width = c.BE32();
    h.Depth = c.BE16();
    h.Mode = c.BE16();
    if (c.Short() || (version != 1 && version != 2))
        return fail("not a Photoshop picture");
    h.Large = version == 2;
    if (h.Channels < 1 || h.Channels > 56 || (h.Depth != 1 && h.Depth != 8 && h.Depth != 16))
        return fail("a Photoshop picture of an unknown layout");
    if (h.Mode != Bitmap && h.Mode != Grey && h.Mode != Indexed && h.Mode != Rgb && h.Mode != Cmyk && h.Mode != Duotone)
        return fail("a Photoshop picture in a colour mode the preview does not read");
    // A depth of 1 is allowed only in Bitmap mode, because the pixel loop reads 1-bit rows as
    // bitmap bits, with a set bit meaning black.
    if ((h.Mode == Rgb && h.Channels < 3) || (h.Mode == Cmyk && h.Channels < 4) || (h.Depth == 1 && h.Mode != Bitmap))
        return fail("a Photoshop picture whose channels do not fit its colour mode");
    if (!SizeAcceptable(h.Width, h.Height))
        return fail("a Photoshop picture larger than the preview decodes");
    return true;
}

// PackBits: a signed count n; 0..127 copies n + 1 bytes, -127..-1 repeats the next byte
// 1 - n times, -128 is nothing. Returns the bytes written (at most out.size()).
std::size_t UnpackBits(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // Example: the bytes FE 41 give n = -2 and write 41 three times. The bytes 02 a b c give n = 2
    // and copy a, b and c.
    std::size_t i = 0, o = 0;
    while (i < in.size() && o < out.size()) {
        const int n = std::int8_t(in[i++]);
        if (n >= 0) {
            // k is clamped to the input and output that remain, but i still advances by the full n
            // + 1. A literal cut short by the end of input therefore ends the loop.
            const std::size_t k = std::min<std::size_t>({std::size_t(n) + 1, in.size() - i, out.size() - o});
            std::copy_n(in.begin() + std::ptrdiff_t(i), k, out.begin() + std::ptrdiff_t(o));
            i += std::size_t(n) + 1;
            o += k;
        } else if (n != -128) {
            if (i >= in.size())
                break;
            const std::size_t k = std::min<std::size_t>(std::size_t(1 - n), out.size() - o);
            std::fill_n(out.begin() + std::ptrdiff_t(o), k, in[i++]);
            o += k;
        }
    }
    return o;
}

}  // namespace

bool LooksLikePsd(std::span<const std::uint8_t> data)
{
    ByteCursor c(data);
    Header h;
    return ReadHeader(c, h, nullptr);
}

QImage DecodePsd(std::span<const std::uint8_t> data, std::string *error)
{
    auto fail = [error](const char *why) {
        if (error)
            *error = why;
        return QImage();
    };
    ByteCursor c(data);
    Header h;
    if (!ReadHeader(c, h, error))
        return {};

    std::vector<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = qRgb(i, i, i);
    const std::uint32_t modeLength = c.BE32();
    // The palette is planar: 256 reds, then 256 greens, then 256 blues. If Take yields nothing,
    // the grey ramp stays.
    if (h.Mode == Indexed && modeLength >= 768) {
        const auto p = c.Take(768);
        if (!p.empty())
            for (int i = 0; i < 256; ++i)
                palette[std::size_t(i)] = qRgb(p[std::size_t(i)], p[std::size_t(256 + i)], p[std::size_t(512 + i)]);
        c.Skip(modeLength - 768);
    } else {
        c.Skip(modeLength);
    }
    c.Skip(c.BE32());                          // image resources
    c.Skip(h.Large ? c.BE64() : c.BE32());     // layers and masks
    const unsigned compression = c.BE16();
    if (c.Short())
        return fail("the Photoshop picture ends before its composite");
    if (compression > 1)
        return fail("a Photoshop composite compressed in a way the preview does not read");

    // Example: a width of 10 gives 2 bytes at depth 1 and 20 bytes at depth 16.
    const std::size_t rowBytes = (std::size_t(h.Width) * h.Depth + 7) / 8;
    // Colour channels, and the one after them that carries transparency.
    const unsigned colours = h.Mode == Rgb ? 3 : h.Mode == Cmyk ? 4 : 1;
    // Transparency is read only for grey, duotone and RGB documents. An RGB document with 5
    // channels gives 4 planes, and its fifth channel is never drawn.
    const bool alpha = h.Channels > colours && h.Mode != Indexed && h.Mode != Bitmap && h.Mode != Cmyk;
    const unsigned planes = std::min(h.Channels, colours + (alpha ? 1 : 0));

    // Row lengths of every row of every channel come first in a compressed composite.
    std::vector<std::uint32_t> lengths;
    // Counts every channel, even undrawn ones, because the length table lists them all and is
    // indexed as k * Height + y.
    const std::uint64_t totalRows = std::uint64_t(h.Height) * h.Channels;
    if (compression == 1) {
        const unsigned width = h.Large ? 4 : 2;
        if (totalRows * width > c.Remaining())
            return fail("the Photoshop picture ends inside its row lengths");
        lengths.resize(std::size_t(totalRows));
        for (auto &l : lengths)
            l = width == 4 ? c.BE32() : c.BE16();
        // A row of PackBits expands at most 128 times; a picture claiming more is a forgery.
        if (std::uint64_t(rowBytes) * h.Height > (std::uint64_t(c.Remaining()) + 1) * 128)
            return fail("a Photoshop picture larger than its bytes can hold");
    } else if (std::uint64_t(rowBytes) * h.Height > 2 * std::uint64_t(c.Remaining()) + rowBytes) {
        // A raw composite may hold only about half its rows, so a cut file still shows its top
        // while a forged size is refused.
        return fail("a Photoshop picture larger than its bytes can hold");
    }

    // CMYK is gathered with black in the alpha byte and converted at the end.
    const bool cmyk = h.Mode == Cmyk;
    // CMYK needs ARGB32 because black is kept in the alpha byte until the final pass.
    QImage image(int(h.Width), int(h.Height), alpha || cmyk ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return fail("out of memory for the Photoshop picture");
    // For CMYK, all 255 means no ink, so a plane that is missing leaves white. Other modes start
    // opaque black.
    image.fill(cmyk ? 0xFFFFFFFFu : 0xFF000000u);
    std::vector<std::uint8_t> row(rowBytes);
    // at walks the raw bytes from where the cursor stopped. Rows that lie past the end give got =
    // 0 and keep the fill.
    std::size_t at = c.Position();
    std::uint64_t rowsRead = 0;
    for (unsigned k = 0; k < planes; ++k) {
        for (std::uint32_t y = 0; y < h.Height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            std::size_t got = 0;
            if (compression == 1) {
                const std::uint32_t len = lengths[std::size_t(k) * h.Height + y];
                if (at < data.size())
                    got = UnpackBits(data.subspan(at, std::min<std::size_t>(len, data.size() - at)), row);
                // Advances by the declared length even when the row was clipped, so the rows that
                // follow keep their places.
                at += len;
            } else if (at < data.size()) {
                got = std::min(rowBytes, data.size() - at);
                std::copy_n(data.begin() + std::ptrdiff_t(at), got, row.begin());
                at += rowBytes;
            }
            if (got == 0)
                continue;
            ++rowsRead;
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
            for (std::uint32_t x = 0; x < h.Width; ++x) {
                int v;
                // Of a 16-bit value only the first, high byte is kept.
                if (h.Depth == 8)
                    v = row[x];
                else if (h.Depth == 16)
                    v = row[2 * std::size_t(x)];
                else  // bitmap documents: a set bit is black
                    v = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                const QRgb p = out[x];
                // k == colours is the transparency plane that follows the colour planes.
                if (k == colours) {
                    out[x] = qRgba(qRed(p), qGreen(p), qBlue(p), v);
                } else if (h.Mode == Rgb || cmyk) {
                    // Plane k writes channel k: C to red, M to green, Y to blue and K to alpha.
                    int rgba[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
                    rgba[k] = v;
                    out[x] = qRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
                } else if (h.Mode == Indexed) {
                    out[x] = palette[std::size_t(v)];
                } else {
                    // The alpha plane comes after this one, so qAlpha(p) here is still the fill's
                    // 255.
                    out[x] = qRgba(v, v, v, qAlpha(p));
                }
            }
        }
    }
    // Counts rows that yielded any bytes. If the file ends before the composite data, nothing is
    // drawn and the decode fails.
    if (rowsRead == 0)
        return fail("the Photoshop picture holds no composite");
    if (cmyk) {
        // Photoshop stores CMYK inverted: 255 is no ink.
        for (std::uint32_t y = 0; y < h.Height; ++y) {
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
            for (std::uint32_t x = 0; x < h.Width; ++x) {
                const QRgb p = out[x];
                const int k = qAlpha(p);
                // Example: stored C = 255 (no cyan) and K = 128 give red = 255 * 128 / 255 = 128.
                out[x] = qRgb(qRed(p) * k / 255, qGreen(p) * k / 255, qBlue(p) * k / 255);
            }
        }
        // Drops the alpha byte, which held black, not transparency.
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

}  // namespace plendor::images
