/*
 * Decodes TIFF pictures and headerless CCITT fax pages through libtiff, which reads only from a
 * byte span in memory. Memory holds the read position, and the callbacks store the first error and
 * the premature-end flag in it. Open passes the read, seek and size callbacks and both handlers to
 * libtiff, with an allocation cap. DecodeTiff reads the first page into an RGBA raster and
 * reorders each pixel for QImage. DecodeFax first builds a one-strip TIFF around the fax bytes
 * with WrapFaxInTiff, then reads scanlines until they stop decoding. Fail joins the caller's
 * reason with libtiff's first message.
 */
#include "preview/decode/images/TiffDecoder.h"

#include "platform/LittleEndian.h"
#include "preview/decode/images/ImageBytes.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace plendor::images {

namespace {

// libtiff reads through these over a span: nothing is copied and nothing can be written.
struct Memory {
    explicit Memory(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}
    std::span<const std::uint8_t> Bytes;
    // The read position. SeekProc may set it past the end, and from then on ReadProc returns 0.
    std::uint64_t At = 0;
    // OnError fills this once and later errors leave it unchanged. DecodeTiff and DecodeFax treat
    // a non-empty value as failure.
    std::string FirstError;
    // Set by OnWarning. DecodeFax stops taking rows once it is true.
    bool PrematureEnd = false;
};

tmsize_t ReadProc(thandle_t h, void *buffer, tmsize_t size)
{
    auto *m = static_cast<Memory *>(h);
    if (size <= 0 || m->At >= m->Bytes.size())
        return 0;
    // Copies at most what is left. With 10 bytes left and 4096 asked, n is 10, and the next call
    // returns 0 because At has reached the end.
    const std::size_t n = std::min<std::uint64_t>(std::uint64_t(size), m->Bytes.size() - m->At);
    std::memcpy(buffer, m->Bytes.data() + m->At, n);
    m->At += n;
    return tmsize_t(n);
}

tmsize_t WriteProc(thandle_t, void *, tmsize_t)
{
    // Every write fails, so the handle can only be read.
    return -1;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto *m = static_cast<Memory *>(h);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m->At;
    else if (whence == SEEK_END)
        base = m->Bytes.size();
    // SEEK_SET keeps base 0. A sum that would wrap past 64 bits is refused with libtiff's error
    // offset, and At stays unchanged.
    if (offset > UINT64_MAX - base)
        return toff_t(-1);
    m->At = base + offset;
    return m->At;
}

int CloseProc(thandle_t)
{
    // Nothing to release, because the caller owns Memory and the bytes it spans.
    return 0;
}

toff_t SizeProc(thandle_t h)
{
    return static_cast<Memory *>(h)->Bytes.size();
}

int MapProc(thandle_t, void **, toff_t *)
{
    return 0;
}

void UnmapProc(thandle_t, void *, toff_t) {}

int OnError(TIFF *, void *user, const char *module, const char *fmt, va_list ap)
{
    auto *m = static_cast<Memory *>(user);
    // Only the first message is formatted. vsnprintf cuts a longer text at 511 characters.
    if (m->FirstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        m->FirstError = std::string(module ? module : "libtiff") + ": " + text;
    }
    return 1;
}

int OnWarning(TIFF *, void *user, const char *, const char *fmt, va_list)
{
    // The CCITT decoders warn (not fail) when the data end inside a row.
    if (std::strstr(fmt, "Premature EOF"))
        static_cast<Memory *>(user)->PrematureEnd = true;
    return 1;
}

struct Closer {
    void operator()(TIFF *t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, Closer>;

TiffHandle Open(Memory &m)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    // Caps every single allocation at TiffMaxSingleAllocation, so a file that claims huge strips
    // cannot make libtiff reserve more.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, TiffMaxSingleAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, &OnError, &m);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &OnWarning, &m);
    // "m": never map the file; the reads above are all libtiff gets.
    TIFF *t = TIFFClientOpenExt("picture", "rm", &m, &ReadProc, &WriteProc, &SeekProc, &CloseProc, &SizeProc, &MapProc,
                                &UnmapProc, options);
    // The options are freed as soon as the open call returns, whether it succeeded or not.
    TIFFOpenOptionsFree(options);
    // A failed open gives an empty handle, and unique_ptr never calls TIFFClose on null.
    return TiffHandle(t);
}

QImage Fail(std::string *error, const Memory &m, const char *why)
{
    // Gives for example "libtiff cannot open the picture (module: text)" when libtiff reported
    // something, else the reason alone.
    if (error)
        *error = m.FirstError.empty() ? std::string(why) : std::string(why) + " (" + m.FirstError + ")";
    return {};
}

void PutEntry(std::string &out, std::uint16_t tag, std::uint16_t type, std::uint32_t value)
{
    // One 12-byte directory entry: tag, type, a count of 1, then the value in the 4-byte field.
    char e[12];
    PutLE16(e, tag);
    PutLE16(e + 2, type);
    PutLE32(e + 4, 1);
    if (type == 3) {  // SHORT, left-justified in the value field
        PutLE16(e + 8, std::uint16_t(value));
        PutLE16(e + 10, 0);
    } else {
        PutLE32(e + 8, value);
    }
    out.append(e, sizeof e);
}

}  // namespace

bool LooksLikeTiff(std::span<const std::uint8_t> d)
{
    // "II" marks little-endian and "MM" big-endian. 42 is classic TIFF and 43 is BigTIFF. At least
    // the 8-byte header must be present.
    return d.size() >= 8 && ((d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
                             (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43)));
}

QImage DecodeTiff(std::span<const std::uint8_t> data, std::string *error)
{
    // m is declared before t, so t is destroyed first and TIFFClose still reads through a live
    // Memory.
    Memory m(data);
    TiffHandle t = Open(m);
    if (!t)
        return Fail(error, m, "libtiff cannot open the picture");
    std::uint32_t width = 0, height = 0;
    // A missing tag leaves its value at 0.
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &height);
    // The tags are claims: a page larger than the preview decodes is refused before its
    // raster is allocated.
    if (!SizeAcceptable(width, height))
        return Fail(error, m, "a TIFF picture larger than the preview decodes");
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return Fail(error, m, "out of memory for the TIFF picture");
    // libtiff's RGBA raster: one 32-bit word per pixel, red in the low byte, rows from the
    // top as asked; the image's scan lines are contiguous 32-bit rows as well.
    auto *raster = reinterpret_cast<std::uint32_t *>(image.bits());
    // A failed read that recorded no error still returns the image with whatever libtiff wrote
    // into it.
    if (!TIFFReadRGBAImageOriented(t.get(), width, height, raster, ORIENTATION_TOPLEFT, 0) && !m.FirstError.empty())
        return Fail(error, m, "libtiff cannot decode the picture");
    for (std::uint32_t y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(image.scanLine(int(y)));
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // libtiff packs red in the low byte, while qRgba puts alpha high and blue low. A p of
            // 0xFF0000FF, opaque red, becomes 0xFFFF0000.
            row[x] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
        }
    }
    return image;
}

std::string WrapFaxInTiff(std::span<const std::uint8_t> fax, FaxCoding coding, std::uint32_t rows)
{
    constexpr std::uint16_t kShort = 3, kLong = 4;
    constexpr std::uint32_t kEntries = 11;
    // 8-byte header, 2-byte entry count, 11 entries of 12 bytes and a 4-byte next-directory
    // offset: the strip starts at 146.
    const std::uint32_t dataAt = 8 + 2 + kEntries * 12 + 4;
    std::string out;
    // "II", 42, 0: a little-endian classic header, matching the PutLE writes that follow.
    out.append("II\x2A\0", 4);
    char word[4];
    // The only directory starts at offset 8, right after the header.
    PutLE32(word, 8);
    out.append(word, 4);
    PutLE16(word, kEntries);
    out.append(word, 2);
    // Entries in ascending tag order, as TIFF demands.
    PutEntry(out, 256, kLong, 1728);                                             // ImageWidth
    PutEntry(out, 257, kLong, rows);                                             // ImageLength
    PutEntry(out, 258, kShort, 1);                                               // BitsPerSample
    PutEntry(out, 259, kShort, coding == FaxCoding::Group4 ? 4 : 3);             // Compression
    PutEntry(out, 262, kShort, 0);                                               // Photometric: white is 0
    PutEntry(out, 266, kShort, 1);                                               // FillOrder
    PutEntry(out, 273, kLong, dataAt);                                           // StripOffsets
    PutEntry(out, 277, kShort, 1);                                               // SamplesPerPixel
    PutEntry(out, 278, kLong, rows);                                             // RowsPerStrip
    // A strip larger than 32 bits can hold is stated as UINT32_MAX, although all the bytes are
    // appended.
    PutEntry(out, 279, kLong, std::uint32_t(std::min<std::size_t>(fax.size(), UINT32_MAX)));  // StripByteCounts
    if (coding == FaxCoding::Group4)
        PutEntry(out, 293, kLong, 0);                                            // T6Options
    else
        PutEntry(out, 292, kLong, coding == FaxCoding::Group3TwoD ? 1 : 0);      // T4Options
    PutLE32(word, 0);
    out.append(word, 4);  // no further directory
    out.append(reinterpret_cast<const char *>(fax.data()), fax.size());
    return out;
}

QImage DecodeFax(std::span<const std::uint8_t> fax, FaxCoding coding, std::string *error)
{
    // The page's height is not stored anywhere: it is as many rows as decode. A row takes at
    // least one bit, and a page is never taller than the longest side we accept.
    const std::uint32_t rows = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(fax.size()) * 8, MaxSide));
    if (rows == 0) {
        if (error)
            *error = "an empty fax page";
        return {};
    }
    const std::string tiff = WrapFaxInTiff(fax, coding, rows);
    Memory m({reinterpret_cast<const std::uint8_t *>(tiff.data()), tiff.size()});
    TiffHandle t = Open(m);
    if (!t)
        return Fail(error, m, "libtiff cannot open the fax page");
    const tmsize_t line = TIFFScanlineSize(t.get());
    // A 1728-pixel row at one bit a pixel is 216 bytes, so no larger scanline fits the rows
    // handled below.
    if (line <= 0 || line > 1728 / 8)
        return Fail(error, m, "libtiff cannot read the fax page");
    std::vector<std::uint8_t> bits(std::size_t(line) * rows);
    std::uint32_t good = 0;
    // Stops at the first row that fails, warns of a premature end or records an error. good counts
    // only the rows read before that one.
    for (; good < rows; ++good) {
        if (TIFFReadScanline(t.get(), bits.data() + std::size_t(line) * good, good, 0) != 1 || m.PrematureEnd ||
            !m.FirstError.empty())
            break;
    }
    if (good == 0)
        return Fail(error, m, "not a fax page");
    QImage image(1728, int(good), QImage::Format_Grayscale8);
    if (image.isNull())
        return Fail(error, m, "out of memory for the fax page");
    for (std::uint32_t y = 0; y < good; ++y) {
        std::uint8_t *out = image.scanLine(int(y));
        const std::uint8_t *in = bits.data() + std::size_t(line) * y;
        for (int x = 0; x < 1728; ++x)
            out[x] = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;  // a set bit is black
    }
    return image;
}

}  // namespace plendor::images
