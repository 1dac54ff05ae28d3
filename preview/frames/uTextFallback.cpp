/*
 * Turns raw bytes into text, reads RTF into a plain-text document, and builds the General and
 * Content detail rows for text. Decoding picks the encoding from a byte order mark, then tries
 * strict UTF-8, and falls back to Latin-1. The RTF reader keeps the visible characters and
 * paragraph breaks and drops all formatting.
 */
#include "preview/frames/uTextFallback.h"

#include <QStringDecoder>

QString DecodeTextBytes(QByteArrayView bytes)
{
    // The byte order marks are tested in this order, and the matched mark is cut off before
    // decoding.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    // A decoder is used because, unlike fromUtf8, it reports invalid sequences. Any error sends
    // the whole input to Latin-1, which maps every byte to one character and cannot fail.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString TextThumbnailText(QByteArrayView first4KiB)
{
    // At most the first 4096 bytes are decoded; then 256 characters are kept and the whitespace
    // around them is trimmed.
    return DecodeTextBytes(first4KiB.first(std::min<qsizetype>(first4KiB.size(), 4096))).left(256).trimmed();
}

std::unique_ptr<QTextDocument> ReadRtfDocument(QByteArrayView bytes)
{
    QString out;
    // depth counts open braces. skipDepth is the depth of the group whose text is being dropped,
    // or -1 while text is kept.
    int depth = 0, skipDepth = -1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '{') {
            ++depth;
            // A group that opens with a backslash and a star is skipped whole. The test on
            // skipDepth keeps the depth of an outer group that is already being skipped.
            if (i + 2 < bytes.size() && bytes[i + 1] == '\\' && bytes[i + 2] == '*' && skipDepth < 0)
                skipDepth = depth;
        } else if (c == '}') {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
        } else if (c == '\\') {
            // A control word is its letters, an optional signed number and one delimiting space,
            // all consumed here. So "{\rtf1 Hi\par x}" yields Hi, a newline and x.
            qsizetype j = i + 1;
            QByteArray word;
            while (j < bytes.size() && std::isalpha(static_cast<unsigned char>(bytes[j])))
                word.append(bytes[j++]);
            while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == '-'))
                ++j;
            if (j < bytes.size() && bytes[j] == ' ')
                ++j;
            // A control symbol escapes the next character, so a backslash before a brace or
            // another backslash gives that character itself.
            if (word.isEmpty() && j < bytes.size()) {
                if (skipDepth < 0 && bytes[j] != '\'' && bytes[j] != '*')
                    out += QChar::fromLatin1(bytes[j]);
                ++j;
            }
            // These words mark the group that holds them, so the rest of that group is dropped
            // until its closing brace.
            if ((word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") && skipDepth < 0)
                skipDepth = depth;
            if (skipDepth < 0 && (word == "par" || word == "line"))
                out += QLatin1Char('\n');
            // j points one past the control, and the loop's increment brings i there.
            i = j - 1;
        } else if (skipDepth < 0 && c != '\r' && c != '\n') {
            out += QChar::fromLatin1(c);
        }
    }
    auto doc = std::make_unique<QTextDocument>();
    doc->setPlainText(out);
    return doc;
}

TDetails GetTextDetails(const QString &FileName, const QString &Text)
{
    TDetails d;
    // Characters leave out the newlines, and a trailing newline adds one empty line, so "a\nb\n"
    // gives 2 characters and 3 lines.
    const QStringList lines = Text.split(QLatin1Char('\n'));
    qsizetype chars = 0;
    for (const QString &l : lines)
        chars += l.size();
    d.push_back({true, QStringLiteral("General"), {}});
    // The name drops the last dot and what follows, so "a.b.txt" gives "a.b".
    d.push_back({false, QStringLiteral("Name"), FileName.section(QLatin1Char('.'), 0, -2)});
    d.push_back({true, QStringLiteral("Content"), {}});
    d.push_back({false, QStringLiteral("Characters"), QString::number(chars)});
    d.push_back({false, QStringLiteral("Lines"), QString::number(lines.size())});
    return d;
}
