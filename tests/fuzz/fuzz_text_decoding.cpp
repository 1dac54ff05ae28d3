// links: plendor_preview
// Decodes arbitrary bytes as a text file and as a thumbnail's prefix: never more characters
// than bytes (plus a replacement per byte at most), the thumbnail never longer than its 256
// characters, never holding half a surrogate pair, and the same bytes always giving the
// same text.
#include "preview/text/uTextDecoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = DecodeTextBytes(bytes);
    if (text.size() > qsizetype(size))
        std::abort();
    if (DecodeTextBytes(bytes) != text)
        std::abort();
    const QString thumbnail = TextThumbnailText(bytes);
    if (thumbnail.size() > kTextThumbnailChars)
        std::abort();
    for (qsizetype i = 0; i < thumbnail.size(); ++i) {
        if (thumbnail[i].isHighSurrogate() && i + 1 < thumbnail.size() && thumbnail[i + 1].isLowSurrogate())
            ++i;
        else if (thumbnail[i].isSurrogate())
            std::abort();
    }
    return 0;
}
