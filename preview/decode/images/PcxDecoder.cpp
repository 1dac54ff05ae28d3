#include "preview/decode/images/PcxDecoder.h"

#include "preview/decode/images/ImageBytes.h"

#include <array>
#include <vector>

namespace plendor::images {

namespace {

// Header: 0 manufacturer 0x0A, 1 version, 2 encoding (1 = RLE), 3 bits per pixel,
// 4 xmin, 6 ymin, 8 xmax, 10 ymax (LE16), 16 palette of 16 RGB triples, 65 planes,
// 66 bytes per line and plane (LE16); pixel data from 128.
constexpr std::size_t kHeader = 128;

struct Header {
    unsigned Bits = 0;
    unsigned Planes = 0;
    unsigned BytesPerLine = 0;
    bool Rle = false;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
};

bool Layout(unsigned bits, unsigned planes)
{
    return (bits == 8 && (planes == 1 || planes == 3 || planes == 4)) || (bits == 1 && planes >= 1 && planes <= 4) ||
           ((bits == 2 || bits == 4) && planes == 1);
}

bool ReadHeader(std::span<const std::uint8_t> d, Header &h, std::string *error)
{
    auto fail = [error](const char *why) {
        if (error)
            *error = why;
        return false;
    };
    if (d.size() < kHeader || d[0] != 0x0A || d[1] > 5 || d[2] > 1)
        return fail("not a PCX picture");
    h.Rle = d[2] == 1;
    h.Bits = d[3];
    h.Planes = d[65];
    ByteCursor c(d, 4);
    const unsigned xmin = c.LE16(), ymin = c.LE16(), xmax = c.LE16(), ymax = c.LE16();
    c.Seek(66);
    h.BytesPerLine = c.LE16();
    if (!Layout(h.Bits, h.Planes))
        return fail("a PCX picture of an unknown pixel layout");
    if (xmax < xmin || ymax < ymin)
        return fail("a PCX picture whose corners are reversed");
    h.Width = xmax - xmin + 1;
    h.Height = ymax - ymin + 1;
    if (!SizeAcceptable(h.Width, h.Height))
        return fail("a PCX picture larger than the preview decodes");
    if (std::uint64_t(h.BytesPerLine) * 8 < std::uint64_t(h.Width) * h.Bits)
        return fail("a PCX picture whose lines are shorter than its width");
    // A run of at most 63 bytes costs two bytes of the file: a picture that claims more than
    // its bytes can expand to is a forgery, refused before anything is allocated.
    const std::uint64_t line = std::uint64_t(h.BytesPerLine) * h.Planes;
    const std::uint64_t available = d.size() - kHeader;
    if (line * h.Height > (h.Rle ? available * 32 + 63 : available + line * h.Height) || line > (1u << 20))
        return fail("a PCX picture larger than its bytes can hold");
    return true;
}

}  // namespace

bool LooksLikePcx(std::span<const std::uint8_t> data)
{
    Header h;
    return ReadHeader(data, h, nullptr);
}

QImage DecodePcx(std::span<const std::uint8_t> data, std::string *error)
{
    Header h;
    if (!ReadHeader(data, h, error))
        return {};
    QImage image(int(h.Width), int(h.Height), h.Planes == 4 && h.Bits == 8 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        if (error)
            *error = "out of memory for the PCX picture";
        return {};
    }
    image.fill(0xFF000000u);

    // Colours: the header's 16 for the small depths, the trailing 256 for 8 bits in one plane.
    std::array<QRgb, 256> palette{};
    for (int i = 0; i < 16; ++i)
        palette[i] = qRgb(data[16 + 3 * i], data[17 + 3 * i], data[18 + 3 * i]);
    if (h.Bits == 1 && h.Planes == 1) {
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
    }
    if (h.Bits == 8 && h.Planes == 1) {
        const std::size_t at = data.size() - 769;
        if (data.size() >= kHeader + 769 && data[at] == 0x0C) {
            for (int i = 0; i < 256; ++i)
                palette[i] = qRgb(data[at + 1 + 3 * i], data[at + 2 + 3 * i], data[at + 3 + 3 * i]);
        } else {
            for (int i = 0; i < 256; ++i)
                palette[i] = qRgb(i, i, i);
        }
    }

    const std::size_t line = std::size_t(h.BytesPerLine) * h.Planes;
    std::vector<std::uint8_t> scan(line);
    std::size_t in = kHeader;
    // A run may carry on into the next line, as many writers let it.
    std::size_t runLeft = 0;
    std::uint8_t runValue = 0;
    for (std::uint32_t y = 0; y < h.Height; ++y) {
        std::size_t filled = 0;
        while (filled < line) {
            if (runLeft) {
                const std::size_t n = std::min(runLeft, line - filled);
                std::fill_n(scan.begin() + std::ptrdiff_t(filled), n, runValue);
                filled += n;
                runLeft -= n;
                continue;
            }
            if (in >= data.size())
                break;
            const std::uint8_t b = data[in++];
            if (h.Rle && (b & 0xC0) == 0xC0) {
                if (in >= data.size())
                    break;
                runLeft = b & 0x3F;
                runValue = data[in++];
            } else {
                scan[filled++] = b;
            }
        }
        if (filled < line) {
            // The file ends here: the rows below stay black, unless there are none at all.
            if (y == 0) {
                if (error)
                    *error = "the PCX picture holds no complete line";
                return {};
            }
            break;
        }

        auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        const std::uint8_t *p = scan.data();
        const unsigned bpl = h.BytesPerLine;
        for (std::uint32_t x = 0; x < h.Width; ++x) {
            if (h.Bits == 8 && h.Planes >= 3) {
                const int a = h.Planes == 4 ? p[3 * bpl + x] : 255;
                out[x] = qRgba(p[x], p[bpl + x], p[2 * bpl + x], a);
            } else if (h.Bits == 8) {
                out[x] = palette[p[x]];
            } else if (h.Bits == 1) {
                // Planes give the bits of the colour index, plane 0 the lowest.
                unsigned index = 0;
                for (unsigned k = 0; k < h.Planes; ++k)
                    index |= unsigned((p[k * bpl + x / 8] >> (7 - x % 8)) & 1) << k;
                out[x] = palette[index];
            } else {
                const unsigned perByte = 8 / h.Bits;
                const unsigned shift = 8 - h.Bits * (x % perByte + 1);
                out[x] = palette[(p[x / perByte] >> shift) & ((1u << h.Bits) - 1)];
            }
        }
    }
    return image;
}

}  // namespace plendor::images
