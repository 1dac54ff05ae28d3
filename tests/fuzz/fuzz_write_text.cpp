// links: plendor_decode_formats
// Reads arbitrary bytes as a Windows Write document: fcMac may point anywhere, and the text
// never holds more characters than the file has bytes after its header.
#include "preview/decode/documents/DocumentText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto t = plendor::decode::docs::ReadDocument({data, size}, QStringLiteral("wri"));
    qsizetype chars = 0;
    for (const QString &l : t.Lines)
        chars += l.size();
    if (std::size_t(chars) > (size > 0x80 ? size - 0x80 : 0))
        std::abort();
    return 0;
}
