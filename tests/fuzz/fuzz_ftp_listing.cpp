// links: plendor_recovery
// A remote folder's machine listing as a hostile server may send it. Every entry kept must be
// one plain name of this folder (CheckRemoteName passes: no "/", no ".", "..", no control
// characters, at most 255 bytes), a size is never negative except the "none" mark, and kept
// plus dropped, untyped and unreadable lines never exceed the lines sent.
#include "recovery/ftp/uFtpListing.h"
#include "recovery/ftp/uFtpNames.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const TFtpListing l = ParseMlsd(bytes);
    const qsizetype lines = bytes.count('\n') + 1;
    if (qsizetype(l.Entries.size()) + l.Dropped + l.Untyped + l.Unreadable > lines)
        abort();
    for (const TFtpEntry &e : l.Entries) {
        if (!CheckRemoteName(e.FileName).isEmpty())
            abort();
        if (e.Size < -1)
            abort();
        if (e.Unique.size() > 128)
            abort();
    }
    return 0;
}
