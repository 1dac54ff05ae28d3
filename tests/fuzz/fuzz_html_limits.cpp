// links: plendor_decode_core
// Bounds arbitrary text as a page's markup and breaks its lines: the same text always gives
// the same markup, which stays within a small multiple of the text; no line of the broken
// text is longer than the limit, the breaks add nothing but line breaks, and a cut line
// keeps to the limit.
#include "preview/decode/html/HtmlLimits.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const THtmlBounded bounded = BoundHtml(text);
    if (BoundHtml(text).Html != bounded.Html)
        std::abort();
    // Nothing grows without end: each '<' written as text becomes "&lt;", a cut block a "<br>".
    if (bounded.Html.size() > 4 * text.size() + 16)
        std::abort();
    bool cut = false;
    const QString broken = BreakLongLines(text, &cut);
    qsizetype run = 0;
    for (QChar c : broken) {
        run = (c == u'\n' || c == u'\r') ? 0 : run + 1;
        if (run > kMaxLineChars + 1)
            std::abort();
    }
    QString without = broken;
    if (without.remove(u'\n') != QString(text).remove(u'\n'))
        std::abort();
    if (!cut && broken != text)
        std::abort();
    if (CutLongLine(text).size() > kMaxLineChars + 1)
        std::abort();
    return 0;
}
