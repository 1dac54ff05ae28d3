/*
 * Renders Windows metafiles into a QImage through libwmf's gd device, which writes PNG into
 * memory. DecodeWmf checks the header with LooksLikeWmf and starts libwmf, with Api owning the
 * handle. It scans the metafile for its bounding box and display size, fits that size into the
 * asked box, and then plays the metafile with gd's sink pointed at Collect. The PNG bytes
 * collected that way are decoded last.
 */
#include "preview/decode/images/WmfDecoder.h"

#include "platform/LittleEndian.h"
#include "preview/decode/protocol/ThumbnailBox.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <QByteArray>

#include <vector>

namespace plendor::images {

namespace {

// The largest side a metafile is drawn at when the caller gives no box.
constexpr unsigned kDefaultSide = 1024;

// The gd sink: appends each chunk to the QByteArray given as context and reports the whole length
// as taken.
int Collect(void *context, char *buffer, int length)
{
    if (length > 0)
        static_cast<QByteArray *>(context)->append(buffer, length);
    return length;
}

// Destroys the libwmf handle on every return out of DecodeWmf once create has set it.
struct Api {
    wmfAPI *P = nullptr;
    ~Api()
    {
        if (P)
            wmf_api_destroy(P);
    }
};

}  // namespace

bool LooksLikeWmf(std::span<const std::uint8_t> d)
{
    // Data shorter than 18 bytes is refused before any field is read.
    if (d.size() < 18)
        return false;
    if (GetLE32(d.data()) == 0x9AC6CDD7u)
        return true;
    const unsigned type = GetLE16(d.data()), words = GetLE16(d.data() + 2), version = GetLE16(d.data() + 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

QImage DecodeWmf(std::span<const std::uint8_t> data, QSize box, std::string *error)
{
    auto fail = [error](const char *why) {
        if (error)
            *error = why;
        return QImage();
    };
    if (!LooksLikeWmf(data))
        return fail("not a metafile");
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    Api api;
    // Nonfatal problems are ignored and libwmf prints neither errors nor debug output.
    if (wmf_api_create(&api.P, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG,
                       &options) != wmf_E_None)
        return fail("libwmf cannot start");
    // libwmf's memory reader takes a writable pointer; it gets a copy.
    std::vector<unsigned char> bytes(data.begin(), data.end());
    if (wmf_mem_open(api.P, bytes.data(), long(bytes.size())) != wmf_E_None)
        return fail("libwmf cannot open the metafile");
    wmfD_Rect bbox{};
    if (wmf_scan(api.P, 0, &bbox) != wmf_E_None)
        return fail("libwmf cannot read the metafile");
    unsigned w = 0, h = 0;
    // At the screen's 96 dots an inch, as the metafile shows on the system it was made for.
    if (wmf_display_size(api.P, &w, &h, 96, 96) != wmf_E_None || w == 0 || h == 0)
        return fail("a metafile without width or height");
    std::uint32_t fw = 0, fh = 0;
    // An empty box means a 1024-pixel square to fit into.
    const QSize target = box.isEmpty() ? QSize(int(kDefaultSide), int(kDefaultSide)) : box;
    decode::FitInBox(w, h, std::uint32_t(target.width()), std::uint32_t(target.height()), fw, fh);

    QByteArray png;
    wmf_gd_t *gd = WMF_GD_GetData(api.P);
    gd->type = wmf_gd_png;
    // Output goes to memory through the sink rather than to a file, which is why file is cleared.
    gd->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    gd->sink.context = &png;
    gd->sink.function = &Collect;
    gd->file = nullptr;
    gd->bbox = bbox;
    gd->width = fw;
    gd->height = fh;
    // Plays the metafile again, now drawing it at fw by fh through the sink.
    if (wmf_play(api.P, 0, &bbox) != wmf_E_None)
        return fail("libwmf cannot draw the metafile");
    QImage image = QImage::fromData(png, "png");
    if (image.isNull())
        return fail("libwmf drew nothing");
    return image;
}

}  // namespace plendor::images
