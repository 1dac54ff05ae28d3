// links: plendor_preview
// Reads arbitrary bytes as a Windows contact file: one contact or none, never more, and
// nothing read but the input (a DTD, and with it every entity, is refused).
#include "preview/contacts/uContactReaders.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TContactInfos infos;
    const bool ok = ReadContactXml(bytes, infos);
    if (infos.size() != (ok ? 1 : 0))
        std::abort();
    if (ok && bytes.contains("<!DOCTYPE"))
        std::abort();
    return 0;
}
