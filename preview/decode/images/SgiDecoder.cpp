#include "preview/decode/images/SgiDecoder.h"

#include "preview/decode/images/ImageBytes.h"

#include <algorithm>
#include <vector>

namespace plendor::images {

namespace {

// Header (512 bytes, big-endian): 0 magic 474, 2 storage (0 verbatim, 1 RLE), 3 bytes per
// channel (1 or 2), 4 dimension (1, 2, 3), 6 xsize, 8 ysize, 10 zsize (channels), 104 colour
// map (0 = normal). RLE files follow it with ysize*zsize row offsets, then as many lengths.
constexpr std::size_t kHeader = 512;

struct Header {
    bool Rle = false;
    unsigned Bpc = 1;
    std::uint32_t Width = 0, Height = 0, Channels = 0;
};

bool ReadHeader(std::span<const std::uint8_t> d, Header &h, std::string *error)
{
    auto fail = [error](const char *why) {
        if (error)
            *error = why;
        return false;
    };
    ByteCursor c(d);
    if (d.size() < kHeader || c.BE16() != 474)
        return fail("not an SGI picture");
    const unsigned storage = c.U8();
    h.Bpc = c.U8();
    const unsigned dimension = c.BE16();
    h.Width = c.BE16();
    h.Height = c.BE16();
    h.Channels = c.BE16();
    c.Seek(104);
    const std::uint32_t colourMap = c.BE32();
    if (storage > 1 || (h.Bpc != 1 && h.Bpc != 2) || dimension < 1 || dimension > 3 || colourMap != 0)
        return fail("an SGI picture of an unknown layout");
    h.Rle = storage == 1;
    if (dimension == 1)
        h.Height = 1;
    if (dimension < 3)
        h.Channels = 1;
    if (h.Channels == 0 || h.Channels > 16)
        return fail("an SGI picture with a channel count out of range");
    if (!SizeAcceptable(h.Width, h.Height))
        return fail("an SGI picture larger than the preview decodes");
    const std::uint64_t rows = std::uint64_t(h.Height) * h.Channels;
    // RLE files must hold their row tables; stored ones at least half their pixels (a cut
    // file still shows its top), so a forged size costs no memory.
    if (h.Rle && kHeader + rows * 8 > d.size())
        return fail("an SGI picture whose row table lies past its end");
    if (!h.Rle && kHeader + rows * h.Width * h.Bpc > 2 * std::uint64_t(d.size()))
        return fail("an SGI picture larger than its bytes can hold");
    return true;
}

}  // namespace

bool LooksLikeSgi(std::span<const std::uint8_t> data)
{
    Header h;
    return ReadHeader(data, h, nullptr);
}

QImage DecodeSgi(std::span<const std::uint8_t> data, std::string *error)
{
    Header h;
    if (!ReadHeader(data, h, error))
        return {};
    const bool alpha = h.Channels == 2 || h.Channels >= 4;
    QImage image(int(h.Width), int(h.Height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        if (error)
            *error = "out of memory for the SGI picture";
        return {};
    }
    image.fill(0xFF000000u);

    // The channels kept: grey (+ alpha) or red, green, blue (+ alpha); further ones are ignored.
    const std::uint32_t used = std::min<std::uint32_t>(h.Channels, 4);
    const std::uint64_t rows = std::uint64_t(h.Height) * h.Channels;
    std::vector<std::uint8_t> row(h.Width);
    bool any = false;
    for (std::uint32_t z = 0; z < used; ++z) {
        for (std::uint32_t y = 0; y < h.Height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            std::size_t got = 0;
            const std::uint64_t index = std::uint64_t(z) * h.Height + y;
            if (h.Rle) {
                ByteCursor t(data, kHeader + std::size_t(index) * 4);
                const std::uint32_t offset = t.BE32();
                t.Seek(kHeader + std::size_t(rows + index) * 4);
                const std::uint32_t length = t.BE32();
                if (offset >= data.size() || length > data.size() - offset)
                    continue;
                ByteCursor in(data.subspan(offset, length));
                // Packets: a count byte (low 7 bits; 0 ends the row), the high bit telling a
                // copy of that many values from a run of one value. 16-bit files use words.
                while (got < h.Width) {
                    const unsigned head = h.Bpc == 2 ? in.BE16() : in.U8();
                    if (in.Short())
                        break;
                    const unsigned count = head & 0x7F;
                    if (count == 0)
                        break;
                    const std::size_t n = std::min<std::size_t>(count, h.Width - got);
                    if (head & 0x80) {
                        for (std::size_t i = 0; i < n; ++i)
                            row[got + i] = h.Bpc == 2 ? std::uint8_t(in.BE16() >> 8) : in.U8();
                        in.Skip(std::uint64_t(count - n) * h.Bpc);
                    } else {
                        const std::uint8_t v = h.Bpc == 2 ? std::uint8_t(in.BE16() >> 8) : in.U8();
                        std::fill_n(row.begin() + std::ptrdiff_t(got), n, v);
                    }
                    if (in.Short())
                        break;
                    got += n;
                }
            } else {
                const std::uint64_t start = kHeader + index * h.Width * h.Bpc;
                if (start >= data.size())
                    continue;
                const std::size_t have = std::size_t(std::min<std::uint64_t>(data.size() - start, std::uint64_t(h.Width) * h.Bpc));
                got = have / h.Bpc;
                for (std::size_t x = 0; x < got; ++x)
                    row[x] = data[std::size_t(start) + x * h.Bpc];  // the high byte of 16-bit values
            }
            if (got == 0)
                continue;
            any = true;
            // Rows are stored bottom up.
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(h.Height - 1 - y)));
            for (std::uint32_t x = 0; x < h.Width; ++x) {
                const QRgb p = out[x];
                const int v = row[x];
                int r = qRed(p), g = qGreen(p), b = qBlue(p), a = qAlpha(p);
                if (h.Channels <= 2) {
                    if (z == 0)
                        r = g = b = v;
                    else
                        a = v;
                } else {
                    (z == 0 ? r : z == 1 ? g : z == 2 ? b : a) = v;
                }
                out[x] = qRgba(r, g, b, a);
            }
        }
    }
    if (!any) {
        if (error)
            *error = "the SGI picture holds no rows";
        return {};
    }
    return image;
}

}  // namespace plendor::images
