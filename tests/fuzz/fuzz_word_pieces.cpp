// links: plendor_decode_formats
// Reads arbitrary bytes as a WordDocument stream (the first half) and a table stream (the
// second) through the FIB and the piece table: every piece must be checked against the
// streams, and the text can hold no more characters than the pieces' bytes.
#include "preview/decode/documents/WordBinaryText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const std::uint8_t> all(data, size);
    const std::span<const std::uint8_t> doc = all.first(size / 2), table = all.subspan(size / 2);
    plendor::decode::docs::WordFib fib;
    if (!plendor::decode::docs::ReadWordFib(doc, fib, nullptr))
        return 0;
    QStringList lines;
    if (plendor::decode::docs::ReadWordPieces(doc, table, fib, lines, nullptr)) {
        qsizetype chars = 0;
        for (const QString &l : lines)
            chars += l.size();
        if (std::size_t(chars) > doc.size())
            std::abort();
    }
    return 0;
}
