/*
 * Strips the bidirectional control characters, keeps only the text after the last slash or
 * backslash (either separator counts), trims it and hands it to SafeFileName.
 */
#include "preview/frames/uAttachmentName.h"

#include "engine/e_uGeneral.h"

namespace {

bool IsBidiControl(char16_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
        || u == 0x061C;
}

}  // namespace

QString AttachmentFileName(const QString &Name)
{
    QString s;
    s.reserve(Name.size());
    for (const QChar c : Name)
        if (!IsBidiControl(c.unicode()))
            s += c;
    const qsizetype cut = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        s = s.mid(cut + 1);
    s = s.trimmed();
    return SafeFileName(s);
}
