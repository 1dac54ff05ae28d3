// links: plendor_preview
// Sniffs and decodes arbitrary bytes as the start of a web page, whole and cut, and reads
// the meta tags of the text: the named character set is short, lower case and free of
// blanks, decoding never gives more characters than bytes, and the same bytes always give
// the same text.
#include "preview/decode/html/HtmlCharset.h"
#include "preview/details/uDetailsBuilder.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray charset = SniffHtmlCharset(bytes);
    if (charset.size() > 64)
        std::abort();
    for (char c : charset)
        if ((c >= 'A' && c <= 'Z') || c == ' ' || c == '\t' || c == '\n' || c == '\r')
            std::abort();
    for (bool cut : {false, true}) {
        const QString text = DecodeHtmlBytes(bytes, "windows-1251", cut);
        if (text.size() > qsizetype(size))
            std::abort();
        if (DecodeHtmlBytes(bytes, "windows-1251", cut) != text)
            std::abort();
    }
    const QString text = QString::fromLatin1(bytes);
    QString value;
    for (const char *name : {"charset", "author", "description"}) {
        const bool found = GetHTMLMetaValue(text, QString::fromLatin1(name), value);
        if (found == value.isEmpty() || value.size() > text.size())
            std::abort();
    }
    return 0;
}
