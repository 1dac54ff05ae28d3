/*
 * Decodes a camera RAW photo with LibRaw into a QImage, reading the file through a FoundFileSource
 * instead of a path. SourceStream gives LibRaw its stream interface over a refillable buffer and
 * keeps the first read error. DecodeRaw opens the stream and records the full size with quarter
 * turns applied. Then it either takes the embedded preview or unpacks and develops the sensor data
 * at half size, 8 bits per channel. After each step it checks both LibRaw's return code and the
 * stream's error, and fail reports a read error ahead of LibRaw's message.
 */
#include "preview/decode/raw/RawDecoder.h"

#include <libraw/libraw.h>

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace plendor::raw {

namespace {

// LibRaw reads small pieces all over the file (a byte at a time while parsing headers), so
// reads go through a buffer of 256 KiB refilled at the position asked. A failed read of the
// source is remembered: LibRaw sees end of data, and the decode is then reported failed
// instead of showing what LibRaw made of the missing bytes.
class SourceStream final : public LibRaw_abstract_datastream {
public:
    explicit SourceStream(FoundFileSource &source) : m_source(source), m_size(source.Size()) {}

    int Error() const { return m_error; }

    int valid() override { return 1; }
    // The request is clamped to the bytes left before end of file, so a read past the end returns
    // fewer items instead of failing.
    int read(void *ptr, size_t size, size_t nmemb) override
    {
        if (size == 0 || nmemb == 0)
            return 0;
        const std::uint64_t want = std::min<std::uint64_t>(std::uint64_t(size) * nmemb, Left());
        auto *out = static_cast<std::uint8_t *>(ptr);
        std::uint64_t done = 0;
        while (done < want) {
            if (!Fill())
                break;
            const std::size_t n = std::size_t(std::min<std::uint64_t>(want - done, m_bufEnd - m_pos));
            std::memcpy(out + done, m_buf.data() + (m_pos - m_bufStart), n);
            done += n;
            m_pos += n;
        }
        // As fread: whole items only; a part of one at the end is not counted as read.
        return int(done / size);
    }
    // A seek past the end stops at the size. A seek before the start returns -1 and leaves the
    // position unchanged. Any other whence counts from 0. SEEK_END with -10 on a 1000-byte file
    // lands at 990.
    int seek(INT64 o, int whence) override
    {
        INT64 base = 0;
        if (whence == SEEK_CUR)
            base = INT64(m_pos);
        else if (whence == SEEK_END)
            base = m_size;
        const INT64 to = base + o;
        if (to < 0)
            return -1;
        m_pos = std::uint64_t(std::min<INT64>(to, m_size));
        return 0;
    }
    INT64 tell() override { return INT64(m_pos); }
    INT64 size() override { return m_size; }
    // Returns -1 at end of data or once a read has failed, as fgetc returns EOF.
    int get_char() override
    {
        if (!Fill())
            return -1;
        return m_buf[std::size_t(m_pos++ - m_bufStart)];
    }
    // Works like fgets: stops after a newline or after sz - 1 bytes and always terminates the
    // string. It returns nullptr only when it read nothing.
    char *gets(char *s, int sz) override
    {
        if (sz <= 0)
            return nullptr;
        int i = 0;
        while (i < sz - 1) {
            const int c = get_char();
            if (c < 0)
                break;
            s[i++] = char(c);
            if (c == '\n')
                break;
        }
        s[i] = 0;
        return i ? s : nullptr;
    }
    int scanf_one(const char *fmt, void *val) override
    {
        // One number: skip white space, take what follows up to the next white space.
        int c;
        while ((c = get_char()) >= 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            ;
        if (c < 0)
            return -1;
        // A token is at most 31 characters; the rest of a longer run is left for the next call.
        // The whitespace that ends a token is consumed.
        char token[32];
        int n = 0;
        do
            token[n++] = char(c);
        while (n < int(sizeof token) - 1 && (c = get_char()) >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r');
        token[n] = 0;
        return std::sscanf(token, fmt, val);
    }
    int eof() override { return m_pos >= std::uint64_t(m_size); }
    void *make_jas_stream() override { return nullptr; }
    const char *fname() override { return nullptr; }

private:
    std::uint64_t Left() const { return m_pos < std::uint64_t(m_size) ? std::uint64_t(m_size) - m_pos : 0; }
    // Returns true at once when m_pos is already buffered. Otherwise it refills from m_pos, unless
    // an error was seen or nothing is left. A short read still buffers what arrived, so bytes
    // before a failure are served first and end of data follows.
    bool Fill()
    {
        if (m_pos >= m_bufStart && m_pos < m_bufEnd)
            return true;
        if (m_error || Left() == 0)
            return false;
        constexpr std::size_t kBuffer = 256 << 10;
        m_buf.resize(kBuffer);
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kBuffer, Left()));
        const SourceRead r = m_source.Read(m_pos, m_buf.data(), n);
        m_bufStart = m_pos;
        m_bufEnd = m_pos + r.Bytes;
        if (!r.ok())
            m_error = r.Error;
        return m_bufEnd > m_pos;
    }

    FoundFileSource &m_source;
    INT64 m_size;
    std::uint64_t m_pos = 0;
    std::vector<std::uint8_t> m_buf;
    std::uint64_t m_bufStart = 0, m_bufEnd = 0;
    int m_error = 0;
};

// Processed images are freed through LibRaw's own function when the Processed pointer goes.
struct ImageFree {
    void operator()(libraw_processed_image_t *p) const { LibRaw::dcraw_clear_mem(p); }
};
using Processed = std::unique_ptr<libraw_processed_image_t, ImageFree>;

// Takes only 8-bit RGB or grey bitmaps. It copies row by row because QImage pads each row to 4
// bytes: a 3-pixel RGB row is 9 bytes in LibRaw and 12 in the QImage.
QImage FromBitmap(const libraw_processed_image_t &p)
{
    if (p.type != LIBRAW_IMAGE_BITMAP || p.bits != 8 || (p.colors != 3 && p.colors != 1) || p.width == 0 || p.height == 0)
        return {};
    const std::size_t row = std::size_t(p.width) * p.colors;
    if (std::size_t(p.data_size) < row * p.height)
        return {};
    QImage image(p.width, p.height, p.colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    for (int y = 0; y < p.height; ++y)
        std::memcpy(image.scanLine(y), p.data + row * std::size_t(y), row);
    return image;
}

}  // namespace

RawPicture DecodeRaw(FoundFileSource &source, RawMode mode, int minSide)
{
    RawPicture out;
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    SourceStream stream(source);
    auto fail = [&](const char *what, int code) {
        out.Image = QImage();
        out.Error = stream.Error() ? std::string("reading the photo failed: ") + std::strerror(stream.Error())
                                   : std::string(what) + ": " + libraw_strerror(code);
        return out;
    };
    // LibRaw may use at most MaxRawMemoryMiB for raw data. half_size halves each side, and the
    // output uses the camera's white balance at 8 bits per channel.
    raw->imgdata.params.max_raw_memory_mb = MaxRawMemoryMiB;
    raw->imgdata.params.half_size = 1;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.bright = 1.0f;
    raw->imgdata.params.output_bps = 8;
    int rc = raw->open_datastream(&stream);
    // LibRaw sees a failed source read only as end of data, so its success still counts as a
    // failure when the stream recorded an error.
    if (rc != LIBRAW_SUCCESS || stream.Error())
        return fail("not a RAW photo LibRaw reads", rc);
    const auto &s = raw->imgdata.sizes;
    // Flips 5 and 6 turn the photo a quarter.
    const bool turned = s.flip == 5 || s.flip == 6;
    // FullSize is the photo as it is shown: a 6000 x 4000 sensor image with flip 6 reports 4000 x
    // 6000.
    out.FullSize = turned ? QSize(s.width, s.height).transposed() : QSize(s.width, s.height);

    if (mode == RawMode::Embedded) {
        rc = raw->unpack_thumb();
        if (rc != LIBRAW_SUCCESS || stream.Error())
            return fail("the photo holds no embedded preview", rc);
        const auto &t = raw->imgdata.thumbnail;
        // The preview's longer side must reach minSide; a 160 x 120 preview is refused when
        // minSide is 256.
        if (std::max(t.twidth, t.theight) < minSide)
            return fail("the embedded preview is too small", LIBRAW_NO_THUMBNAIL);
        int err = 0;
        Processed p(raw->dcraw_make_mem_thumb(&err));
        if (!p)
            return fail("the embedded preview cannot be read", err);
        if (p->type == LIBRAW_IMAGE_JPEG) {
            // fromRawData wraps LibRaw's buffer without copying it, so the decode must finish
            // before p frees that buffer at the end of this scope.
            QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(p->data), int(p->data_size));
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "jpeg");
            // The auto-transform applies the JPEG's own orientation tag while decoding.
            reader.setAutoTransform(true);
            out.Image = reader.read();
        } else {
            out.Image = FromBitmap(*p);
        }
        if (out.Image.isNull())
            return fail("the embedded preview cannot be decoded", LIBRAW_UNSPECIFIED_ERROR);
        // A JPEG preview carries its own rotation; a bitmap one takes the camera's.
        if (p->type != LIBRAW_IMAGE_JPEG && turned)
            out.Image = out.Image.transformed(QTransform().rotate(s.flip == 5 ? -90 : 90));
        out.Embedded = true;
        return out;
    }

    rc = raw->unpack();
    if (rc != LIBRAW_SUCCESS || stream.Error())
        return fail("the photo's sensor data cannot be read", rc);
    rc = raw->dcraw_process();
    if (rc != LIBRAW_SUCCESS || stream.Error())
        return fail("the photo cannot be developed", rc);
    int err = 0;
    Processed p(raw->dcraw_make_mem_image(&err));
    if (!p)
        return fail("the developed photo cannot be taken", err);
    // With output_bps set to 8, the developed image is an 8-bit bitmap, which FromBitmap copies
    // into a QImage.
    out.Image = FromBitmap(*p);
    if (out.Image.isNull())
        return fail("the developed photo has an unexpected layout", LIBRAW_UNSPECIFIED_ERROR);
    return out;
}

}  // namespace plendor::raw
