// links: plendor_preview
// Arbitrary text as a document's lines through the frame's cleaning: it only ever removes
// lines, so the result is never longer than the lines joined.
#include "preview/frames/uDocumentText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(u'\n');
    const QString joined = lines.join(u'\n');
    if (CleanDocumentText(lines).size() > joined.size())
        std::abort();
    if (DocumentThumbnailText(lines, 200).size() > 200)
        std::abort();
    return 0;
}
