#include "preview/text/uTextDecoding.h"

#include "core/uCodePages.h"

#include <QStringDecoder>

#include <cstring>

namespace {

enum class TEncoding { Utf8, Utf16LE, Utf16BE, Legacy };

struct TUtf8Check {
    bool Valid = false;
    // Bytes at the end that begin a sequence the input stops inside of (0 to 3).
    qsizetype IncompleteTail = 0;
};

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). A sequence cut by
// the end of the input is reported apart, so that a prefix of a UTF-8 file still counts.
TUtf8Check CheckUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII eight bytes at a time: most text is mostly ASCII.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        qsizetype len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return {};
        }
        for (qsizetype k = 1; k < len; ++k) {
            if (i + k >= n)
                return {true, n - i};
            const unsigned char b = p[i + k];
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
                return {};
        }
        i += len;
    }
    return {true, 0};
}

QString DecodeWith(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding);
    return decoder.decode(bytes);
}

// UTF-16 files may hold surrogates without their partner (a damaged or cut file); each
// becomes a replacement character, so no later cut or trim leaves half a pair at an end.
void ReplaceUnpairedSurrogates(QString &text)
{
    QChar *c = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate())
            ++i;
        else if (c[i].isSurrogate())
            c[i] = QChar::ReplacementCharacter;
    }
}

QString DecodeLegacy(QByteArrayView bytes)
{
    QStringDecoder decoder(InterfaceCodePageName().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

// Decodes bytes; with Prefix the input is the start of a longer file, so a UTF-8 or UTF-16
// character cut at its end is dropped rather than shown as a replacement character.
QString Decode(QByteArrayView bytes, bool Prefix)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        QByteArrayView rest = bytes.sliced(3);
        if (Prefix)
            rest.chop(CheckUtf8(rest).IncompleteTail);
        return DecodeWith(QStringDecoder::Utf8, rest);
    }
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        QByteArrayView rest = bytes.sliced(2);
        if (Prefix)
            rest.chop(rest.size() % 2);
        QString text = DecodeWith(p[0] == 0xFF ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, rest);
        if (Prefix && !text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        ReplaceUnpairedSurrogates(text);
        return text;
    }
    const TUtf8Check utf8 = CheckUtf8(bytes);
    if (utf8.Valid) {
        if (Prefix)
            return QString::fromUtf8(bytes.chopped(utf8.IncompleteTail));
        return QString::fromUtf8(bytes);
    }
    return DecodeLegacy(bytes);
}

}  // namespace

QString DecodeTextBytes(QByteArrayView bytes)
{
    return Decode(bytes, false);
}

QString TextThumbnailText(QByteArrayView first4KiB)
{
    const QByteArrayView head = first4KiB.first(qMin(first4KiB.size(), kTextThumbnailBytes));
    QString text = Decode(head, head.size() == kTextThumbnailBytes);
    if (text.size() > kTextThumbnailChars) {
        qsizetype cut = kTextThumbnailChars;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text.trimmed();
}
