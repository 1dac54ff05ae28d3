// links: plendor_decode_formats
// Reads arbitrary bytes as a The Bat! header index, all records and the last one alone: every
// count, position and field length is checked against the bytes present, so every input ends
// without a crash and yields no more records than the format allows.
#include "preview/decode/mail/MailBases.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs from the generator rarely carry the signature: give half of them one.
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 0 && (data[0] & 1))
        bytes.replace(0, std::min<qsizetype>(6, bytes.size()), QByteArray("\xFF\x01\x42\x20\x34\x03", 6));
    plendor::mail::TMails mails, last;
    plendor::mail::ReadTbn(bytes, mails);
    plendor::mail::ReadTbn(bytes, last, true);
    if (mails.size() > plendor::mail::kTbnMaxRecords || last.size() > 1)
        std::abort();
    return 0;
}
