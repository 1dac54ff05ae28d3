// links: plendor_decode_formats
// Splits arbitrary bytes as an mbox mailbox: the spans follow one another without gaps or
// overlaps, each starts with "From ", and each message is read with GMime.
#include "preview/decode/mail/MailBases.h"
#include "preview/decode/mail/MimeMessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<plendor::mail::TSpan> spans = plendor::mail::MboxSpans(bytes);
    for (size_t i = 0; i < spans.size(); ++i) {
        const plendor::mail::TSpan &s = spans[i];
        if (s.Start < 0 || s.End > bytes.size() || s.Start >= s.End || !bytes.mid(s.Start).startsWith("From "))
            std::abort();
        if (i + 1 < spans.size() && spans[i + 1].Start != s.End)
            std::abort();
        if (i + 1 == spans.size() && s.End != bytes.size())
            std::abort();
    }
    if (!spans.empty() && spans.front().Start > plendor::mail::kMboxRecognition)
        std::abort();
    plendor::mail::TMails mails;
    plendor::mail::ReadMbox(bytes, mails);
    for (const plendor::mail::TMail &m : mails)
        (void)plendor::mail::GetAttach(bytes, plendor::mail::ftThunderbird, m, 0);
    return 0;
}
