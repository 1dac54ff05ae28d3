// links: plendor_preview
// The name proposed for an attachment is one safe component: no separator, no control
// character, no bidirectional control, not "." or "..", not empty, at most 255 UTF-8 bytes.
#include "preview/frames/uAttachmentName.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString safe = AttachmentFileName(name);
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String("..") || safe.toUtf8().size() > 255)
        std::abort();
    for (const QChar c : safe) {
        const char16_t u = c.unicode();
        if (u == '/' || u == '\\' || u < 0x20 || u == 0x7F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            std::abort();
    }
    return 0;
}
