// links: plendor_decode_formats
// Reads arbitrary bytes as a The Bat! message base: sizes of any width never size an
// allocation, every message span lies inside the input, and the walk ends.
#include "preview/decode/mail/MailBases.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 0 && (data[0] & 1))
        bytes.replace(0, std::min<qsizetype>(4, bytes.size()), QByteArray("\x20\x06\x79\x19", 4));
    plendor::mail::TMails mails;
    plendor::mail::ReadTbb(bytes, mails);
    for (const plendor::mail::TMail &m : mails) {
        if (m.Attach.iStart < 0 || m.Attach.iSize < 0 || m.Attach.iStart + m.Attach.iSize > bytes.size())
            std::abort();
        (void)plendor::mail::GetAttach(bytes, plendor::mail::ftTheBatTBB, m, 0);
    }
    plendor::mail::TMails last;
    plendor::mail::ReadTbb(bytes, last, true);
    return 0;
}
