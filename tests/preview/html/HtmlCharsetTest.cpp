// How a found web page's bytes become text: a byte-order mark first, then the character set
// a meta tag names near the top, then UTF-8 when valid, then the interface's code page.
#include "preview/decode/html/HtmlCharset.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Cyrillic text whose bytes differ between UTF-8, UTF-16 and windows-1251, so choosing the wrong
// decoder changes the result.
const QString kRussian = QString::fromUtf8("Привет, мир");

// Encodes text in the named code page through Qt's encoder, giving the bytes a page in that
// encoding would hold.
QByteArray Cp(const char *codePage, const QString &text)
{
    QStringEncoder e(codePage);
    return e.encode(text);
}

// SniffHtmlCharset returns the named charset in lower case, or an empty array. A meta tag inside a
// closed comment is passed over, and an unclosed comment hides everything after it. Neither a
// metadata tag nor charset= in body text counts.
TEST(HtmlCharset, MetaTagsAreFoundInTheirUsualForms)
{
    const struct {
        const char *Html;
        const char *Charset;
    } cases[] = {
        {"<html><head><meta charset=\"windows-1251\"></head>", "windows-1251"},
        {"<META CHARSET=KOI8-R>", "koi8-r"},
        {"<meta charset='utf-8' />", "utf-8"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">", "windows-1251"},
        {"<meta content='text/html;charset=iso-8859-5' http-equiv='content-type'>", "iso-8859-5"},
        {"<meta name=\"author\" content=\"x\"><meta charset=\"cp1252\">", "cp1252"},
        {"<!-- <meta charset=\"koi8-r\"> --><meta charset=\"utf-8\">", "utf-8"},
        {"<metadata charset=\"koi8-r\">", ""},
        {"<p>charset=koi8-r</p>", ""},
        {"<meta charset=>", ""},
        {"<meta charset=\"koi8-r", "koi8-r"},  // cut by the end of the bytes
        {"<!-- never closed <meta charset=koi8-r>", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SniffHtmlCharset(QByteArray(c.Html)), QByteArray(c.Charset)) << c.Html;

    // Only the first 4 KiB are searched.
    const QByteArray late = QByteArray(kHtmlCharsetScanBytes, ' ') + "<meta charset=\"koi8-r\">";
    EXPECT_TRUE(SniffHtmlCharset(late).isEmpty());
}

// DecodeHtmlBytes takes the bytes, the legacy code page and whether the bytes are only the start
// of a longer file. The page's first 8 UTF-8 bytes are "<p>" (3), П and р (2 each) and the first
// byte of и. So the cut flag decides between UTF-8 with a broken tail and windows-1251.
TEST(HtmlCharset, BytesAreDecodedInOrderOfEvidence)
{
    const QString page = QStringLiteral("<p>") + kRussian + QStringLiteral("</p>");
    const QByteArray meta1251 = "<meta charset=\"windows-1251\">";
    const struct {
        const char *What;
        QByteArray Bytes;
        QByteArray Legacy;
        QString Expected;
        // Cut defaults to false, so only the case that sets it treats its bytes as a truncated
        // start.
        bool Cut = false;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + page.toUtf8(), "windows-1252", page},
        {"UTF-16 LE mark", QByteArray("\xFF\xFE") + Cp("utf-16le", page), "windows-1252", page},
        {"UTF-16 BE mark", QByteArray("\xFE\xFF") + Cp("utf-16be", page), "windows-1252", page},
        {"meta windows-1251", meta1251 + Cp("windows-1251", page), "windows-1252", QString::fromLatin1(meta1251) + page},
        {"mark wins over meta", "\xEF\xBB\xBF" + meta1251 + page.toUtf8(), "windows-1252",
         QString::fromLatin1(meta1251) + page},
        {"valid UTF-8 without a tag", page.toUtf8(), "windows-1251", page},
        {"legacy code page", Cp("windows-1251", page), "windows-1251", page},
        {"unknown charset falls through to UTF-8", "<meta charset=\"x-nonsense\">" + page.toUtf8(), "windows-1251",
         QStringLiteral("<meta charset=\"x-nonsense\">") + page},
        {"UTF-16 named without a mark reads as UTF-8", "<meta charset=\"utf-16\">" + page.toUtf8(), "windows-1251",
         QStringLiteral("<meta charset=\"utf-16\">") + page},
        {"the start of a UTF-8 page cut inside a character", page.toUtf8().left(8), "windows-1251",
         QString::fromUtf8(page.toUtf8().left(8)), true},
        {"a whole page ending inside a character is not UTF-8", page.toUtf8().left(8), "windows-1251",
         QStringDecoder("windows-1251").decode(page.toUtf8().left(8))},
        {"an unusable legacy name falls back to windows-1252", "caf\xE9", "no-such-page", QString::fromUtf8("café")},
    };
    // In the last case the lone 0xE9 is not valid UTF-8 and the legacy name is unknown, so
    // windows-1252 reads it as é.
    for (const auto &c : cases)
        EXPECT_EQ(DecodeHtmlBytes(c.Bytes, c.Legacy, c.Cut), c.Expected) << c.What;
}

}  // namespace
