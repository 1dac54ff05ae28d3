// Plain text to a string: byte-order marks, strict UTF-8, and the interface language's code
// page for everything else, also for a thumbnail's cut 4 KiB prefix.
#include "core/uLanguage.h"
#include "preview/text/uTextDecoding.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

const QString kPrivet = QString::fromUtf8("Привет");
const QByteArray kPrivetUtf8 = kPrivet.toUtf8();
// "Привет" in windows-1251.
const QByteArray kPrivet1251 = Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2});

QByteArray Utf16(const QString &text, bool bigEndian)
{
    QByteArray b = bigEndian ? Bytes({0xFE, 0xFF}) : Bytes({0xFF, 0xFE});
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        b.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return b;
}

class TextDecodingTest : public ::testing::Test {
protected:
    void TearDown() override { SetLanguage(QStringLiteral("English")); }
};

struct TDecodeCase {
    const char *Name;
    const char *Language;
    QByteArray Bytes;
    QString Expected;
};

TEST_F(TextDecodingTest, PicksTheEncodingByMarkThenUtf8ThenTheInterfaceCodePage)
{
    const QString emoji = QString::fromUtf8("a😀b");
    const TDecodeCase cases[] = {
        {"UTF-8 with a mark", "English", Bytes({0xEF, 0xBB, 0xBF}) + kPrivetUtf8, kPrivet},
        {"UTF-16 LE with a mark", "English", Utf16(kPrivet + emoji, false), kPrivet + emoji},
        {"UTF-16 BE with a mark", "English", Utf16(kPrivet + emoji, true), kPrivet + emoji},
        {"UTF-8 without a mark", "Russian", kPrivetUtf8, kPrivet},
        {"ASCII", "Russian", "plain text\r\n", QStringLiteral("plain text\r\n")},
        {"windows-1251 in a Russian interface", "Russian", kPrivet1251, kPrivet},
        {"windows-1251 in a Ukrainian interface", "Ukrainian", kPrivet1251, kPrivet},
        {"the same bytes in an English interface", "English", kPrivet1251, QString::fromUtf8("Ïðèâåò")},
        // An overlong form and an encoded surrogate are not UTF-8, so the text is legacy.
        {"overlong UTF-8", "English", Bytes({'a', 0xC0, 0xAF}), QString::fromUtf8("aÀ¯")},
        {"UTF-8 surrogate", "English", Bytes({0xED, 0xA0, 0x80}), QString::fromUtf8("í\u00A0€")},
        {"Greek interface", "Greek", Bytes({0xE1, 0xE2}), QString::fromUtf8("αβ")},
        {"empty", "Russian", QByteArray(), QString()},
        // Half a surrogate pair, damaged or at a cut end, is a replacement character.
        {"UTF-16 lone surrogates", "English", Bytes({0xFF, 0xFE, 0x00, 0xD8, 0x20, 0x00, 0x00, 0xDC}),
         QString::fromUtf8("\uFFFD \uFFFD")},
    };
    for (const TDecodeCase &c : cases) {
        SetLanguage(QString::fromLatin1(c.Language));
        EXPECT_EQ(DecodeTextBytes(c.Bytes), c.Expected) << c.Name;
    }
}

TEST_F(TextDecodingTest, ABrokenEndOfAWholeFileShowsAReplacementNotLegacyText)
{
    // A file cut inside its last character is still UTF-8; only that character is lost.
    SetLanguage(QStringLiteral("Russian"));
    const QByteArray cut = kPrivetUtf8 + QByteArray("\xD0", 1);
    const QString text = DecodeTextBytes(cut);
    EXPECT_TRUE(text.startsWith(kPrivet));
    EXPECT_EQ(text.size(), kPrivet.size() + 1);
}

TEST_F(TextDecodingTest, ThumbnailTakes256CharactersOfTheFirst4KiB)
{
    SetLanguage(QStringLiteral("Russian"));
    struct TCase {
        const char *Name;
        QByteArray Bytes;
        QString Expected;
    } cases[] = {
        {"long ASCII", QByteArray(10000, 'x'), QString(256, QLatin1Char('x'))},
        {"trimmed", "  \r\n  Hello  \r\n", QStringLiteral("Hello")},
        {"blanks only", QByteArray("  \r\n\t \n"), QString()},
        {"empty", QByteArray(), QString()},
        // 4 KiB of two-byte letters after one ASCII byte: the prefix ends inside a letter, and
        // must not turn the whole prefix into windows-1251.
        {"UTF-8 cut at 4 KiB", QByteArray("a") + QString(3000, QChar(0x436)).toUtf8(),
         QStringLiteral("a") + QString(255, QChar(0x436))},
        {"UTF-16 LE cut at 4 KiB", Utf16(QString(3000, QChar(0x436)), false), QString(256, QChar(0x436))},
        // A pair of surrogates is never split by the 256-character cut.
        {"surrogate pair at the cut", QByteArray(255, 'a') + QString::fromUtf8("😀").toUtf8(),
         QString(255, QLatin1Char('a'))},
        {"windows-1251", kPrivet1251 + QByteArray(5000, ' '), kPrivet},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TextThumbnailText(c.Bytes), c.Expected) << c.Name;
}

TEST_F(TextDecodingTest, ThumbnailIgnoresWhatFollowsTheFirst4KiB)
{
    // An invalid byte after 4 KiB does not make the UTF-8 head legacy text.
    SetLanguage(QStringLiteral("Russian"));
    QByteArray bytes = QString(2048, QChar(0x436)).toUtf8();  // exactly 4096 bytes
    bytes.append(char(0xFF));
    EXPECT_EQ(TextThumbnailText(bytes), QString(256, QChar(0x436)));
}

}  // namespace
