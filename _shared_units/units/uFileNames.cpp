/*
 * Checks and repairs file names against one table of nine refused characters plus control
 * characters, a dots-only rule and a UTF-8 length cap of MaxFileNameBytes. Both repair functions
 * end in finish, which turns "." or ".." into fill characters and then calls limitLength, which
 * cuts with cutToBytes while keeping a short extension. utf8Length and cutToBytes charge the same
 * byte count per UTF-16 unit, so the cut agrees with the length test. EscapedName does not repair
 * a name; it renders one for text output.
 */
#include "_shared_units/units/uFileNames.h"

#include "core/uLanguage.h"
#include "_shared_units/units/uMessages.h"

namespace {

bool isDotsOnly(const QString &s)
{
    // Only exact "." and ".." count; "..." is an ordinary name.
    return s == QLatin1StringView(".") || s == QLatin1StringView("..");
}

qsizetype utf8Length(QStringView s)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        // Bytes per unit: below 0x80 one, below 0x800 two, a valid pair four, anything else three
        // (a lone surrogate included). Example: "é" 2, "€" 3, a pair 4.
        if (u < 0x80)
            n += 1;
        else if (u < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

// The longest start of s that fits in maxBytes of UTF-8, never splitting a pair.
QString cutToBytes(const QString &s, qsizetype maxBytes)
{
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const char16_t u = s[i].unicode();
        qsizetype len = 1, units = 1;
        if (u >= 0x80)
            len = u < 0x800 ? 2 : 3;
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            len = 4;
            units = 2;
        }
        // Stops before the first character that would overflow: "ab€" with maxBytes 4 gives "ab",
        // since 2 + 3 > 4.
        if (n + len > maxBytes)
            break;
        n += len;
        i += units;
    }
    return s.left(i);
}

// Cuts an over-long name to MaxFileNameBytes. An extension of up to 16 characters is
// kept so the file still opens with the right program.
QString limitLength(const QString &name)
{
    if (utf8Length(name) <= MaxFileNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    QString ext;
    // dot > 0 keeps a leading-dot name from counting as all extension; size - dot <= 17 allows the
    // dot plus 16 characters. Example: 300 "a" plus ".txt" keeps ".txt" (4 bytes) and cuts the
    // stem to 251 bytes.
    if (dot > 0 && name.size() - dot <= 17)
        ext = name.mid(dot);
    const QString stem = cutToBytes(name.left(name.size() - ext.size()), MaxFileNameBytes - utf8Length(ext));
    return stem + ext;
}

QString finish(QString name, QChar ch)
{
    // With ch "_", "." becomes "_" and ".." becomes "__".
    if (isDotsOnly(name))
        name.fill(ch);
    return limitLength(name);
}

}  // namespace

bool IsRefusedFileNameChar(QChar C)
{
    // Walks the table up to the terminating zero of the u"" literal.
    for (const char16_t *p = InvalidFileNameChars; *p; ++p)
        if (C.unicode() == *p)
            return true;
    return false;
}

bool IsInvalidFileNameChar(QChar C)
{
    // Only units below 0x20 count as control here; U+007F to U+009F pass.
    return C.unicode() < 0x20 || IsRefusedFileNameChar(C);
}

bool IsSafeFileName(const QString &Name)
{
    if (Name.isEmpty() || isDotsOnly(Name) || utf8Length(Name) > MaxFileNameBytes)
        return false;
    for (const QChar c : Name)
        if (IsInvalidFileNameChar(c))
            return false;
    return true;
}

void ShowInvalidFileNameMessage()
{
    QString chars;
    for (const char16_t *p = InvalidFileNameChars; *p; ++p) {
        if (!chars.isEmpty())
            chars += u' ';
        chars += QChar(*p);
    }
    // The first "%s" in the message is replaced by the characters, separated by blanks; without a
    // "%s" the text is shown unchanged.
    QString text = e_Message[10];
    const qsizetype at = text.indexOf(QLatin1StringView("%s"));
    if (at >= 0)
        text.replace(at, 2, chars);
    AskUser({text, ProductCaption(), TMsgIcon::Warning, mbOK, mbOK});
}

QString ReplaceInvalidFileNameChars(const QString &Name, QChar Ch)
{
    if (Name.isEmpty())
        return Name;
    // Keeps the replacement from putting an invalid character back.
    if (IsInvalidFileNameChar(Ch))
        Ch = u'_';
    QString r = Name;
    for (QChar &c : r)
        if (IsInvalidFileNameChar(c))
            c = Ch;
    return finish(r, Ch);
}

QString RemoveInvalidFileNameChars(const QString &Name)
{
    QString r;
    r.reserve(Name.size());
    for (const QChar c : Name)
        if (!IsInvalidFileNameChar(c))
            r += c;
    if (r.isEmpty())
        return ReplaceInvalidFileNameChars(Name, u'_');
    return finish(r, u'_');
}

QString EscapedName(const QString &Name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Writes Digits hex digits, most significant first: u 0x09 with 2 digits gives "09".
    auto hex = [](QString &out, char16_t u, int Digits) {
        for (int shift = (Digits - 1) * 4; shift >= 0; shift -= 4)
            out += QLatin1Char(kHex[(u >> shift) & 0xF]);
    };
    QString out;
    out.reserve(Name.size());
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const QChar c = Name[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < Name.size() && Name[i + 1].isLowSurrogate()) {
            out += c;
            out += Name[++i];
        } else if (c.isSurrogate()) {
            out += QLatin1String("\\u");
            hex(out, u, 4);
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            out += QLatin1String("\\x");
            hex(out, u, 2);
        } else if (u == u'\\') {
            out += QLatin1String("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}
