// links: plendor_preview
// Quoted-printable never grows its input, and bytes without "=" pass unchanged.
#include "preview/contacts/uContactReaders.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray out = DecodeQuotedPrintable(bytes);
    if (out.size() > bytes.size())
        std::abort();
    if (!bytes.contains('=') && out != bytes)
        std::abort();
    return 0;
}
