#include "preview/decode/html/HtmlCharset.h"

#include "preview/decode/protocol/DecodeMessages.h"

#include <QStringDecoder>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The value after "charset" at i (i just past the word): optional blanks, '=', optional
// blanks, then a quoted or bare name. Empty when no '=' follows.
QByteArray CharsetValue(QByteArrayView s, qsizetype i)
{
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    if (i >= n || s[i] != '=')
        return {};
    ++i;
    while (i < n && IsBlank(s[i]))
        ++i;
    if (i >= n)
        return {};
    char quote = 0;
    if (s[i] == '"' || s[i] == '\'')
        quote = s[i++];
    QByteArray name;
    while (i < n && name.size() < 64) {
        const char c = s[i];
        // No character set's name holds a blank; a quoted content ends its charset at ';'.
        if (IsBlank(c) || c == ';' || c == '>' || (quote ? c == quote : (c == '"' || c == '\'' || c == '/')))
            break;
        name.append(Lower(c));
        ++i;
    }
    return name;
}

// The charset a meta tag [from, to) names, either as its own attribute or inside a content.
QByteArray CharsetOfTag(QByteArrayView s, qsizetype from, qsizetype to)
{
    static constexpr char kWord[] = "charset";
    for (qsizetype i = from; i + 7 <= to; ++i) {
        bool match = true;
        for (qsizetype k = 0; k < 7 && match; ++k)
            match = Lower(s[i + k]) == kWord[k];
        if (!match)
            continue;
        const QByteArray name = CharsetValue(s.first(to), i + 7);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

bool StartsWithNoCase(QByteArrayView s, qsizetype at, const char *word)
{
    for (qsizetype k = 0; word[k]; ++k)
        if (at + k >= s.size() || Lower(s[at + k]) != word[k])
            return false;
    return true;
}

// Strict UTF-8; when the bytes are the first part of a page, a sequence cut by their end is
// no error.
bool IsValidUtf8(QByteArrayView bytes, bool cut)
{
    qsizetype end = bytes.size();
    // Walk back over at most three continuation bytes to the last lead byte.
    qsizetype lead = end - 1;
    while (lead >= 0 && end - lead <= 3 && (static_cast<unsigned char>(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    if (cut && lead >= 0) {
        const unsigned char c = static_cast<unsigned char>(bytes[lead]);
        const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (need > end - lead)
            end = lead;
    }
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    return plendor::decode::IsValidUtf8(std::span<const std::uint8_t>(p, std::size_t(end)));
}

}  // namespace

QByteArray SniffHtmlCharset(QByteArrayView bytes)
{
    const QByteArrayView s = bytes.first(std::min(bytes.size(), kHtmlCharsetScanBytes));
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        if (StartsWithNoCase(s, i, "<!--")) {
            const qsizetype end = s.indexOf("-->", i + 4);
            if (end < 0)
                return {};
            i = end + 3;
            continue;
        }
        const qsizetype close = s.indexOf('>', i + 1);
        const qsizetype to = close < 0 ? n : close;
        if (StartsWithNoCase(s, i, "<meta") && i + 5 < n && (IsBlank(s[i + 5]) || s[i + 5] == '/')) {
            const QByteArray name = CharsetOfTag(s, i + 5, to);
            if (!name.isEmpty())
                return name;
        }
        if (close < 0)
            return {};
        i = close + 1;
    }
    return {};
}

QString DecodeHtmlBytes(QByteArrayView bytes, const QByteArray &legacyCodePage, bool cut)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringDecoder::Utf8).decode(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.sliced(2));

    QByteArray named = SniffHtmlCharset(bytes);
    // A page that says UTF-16 without a byte-order mark was read as ASCII to find the tag,
    // so it is not UTF-16; browsers read it as UTF-8.
    if (named.startsWith("utf-16"))
        named = "utf-8";
    if (!named.isEmpty()) {
        QStringDecoder decoder(named.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    if (IsValidUtf8(bytes, cut))
        return QString::fromUtf8(bytes);
    QStringDecoder legacy(legacyCodePage.isEmpty() ? "windows-1252" : legacyCodePage.constData());
    if (!legacy.isValid())
        legacy = QStringDecoder("windows-1252");
    if (!legacy.isValid())
        return QString::fromLatin1(bytes);
    return legacy.decode(bytes);
}
