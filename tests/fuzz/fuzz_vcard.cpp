// links: plendor_preview
// Reads arbitrary bytes as vCards: every input ends, and every contact kept has a name.
#include "preview/contacts/uContactReaders.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TContactInfos infos;
    const bool ok = ReadVCards(bytes, infos);
    if (ok != !infos.isEmpty())
        std::abort();
    for (const TContactInfo &c : infos)
        if (c.sFormattedName.trimmed().isEmpty())
            std::abort();
    return 0;
}
