// Text off a disk shown with the characters that would hide, reorder or break it drawn as
// marks, and everything a name is made of as it stands.
#include "_shared_units/units/uPlainText.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleMarks, MarksWhatHidesAndKeepsWhatReads)
{
    const struct {
        const char *Name;
        QString Text, Shown;
    } cases[] = {
        {"a plain name", QStringLiteral("Holiday 2024 (1).jpg"), QStringLiteral("Holiday 2024 (1).jpg")},
        {"empty", QString(), QString()},
        {"right-to-left override", QStringLiteral("photo\u202Egpj.exe"), QStringLiteral("photo<U+202E>gpj.exe")},
        {"embeddings and pop", QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De"),
         QStringLiteral("a<U+202A>b<U+202B>c<U+202C>d<U+202D>e")},
        {"isolates", QStringLiteral("\u2066a\u2067b\u2068c\u2069"),
         QStringLiteral("<U+2066>a<U+2067>b<U+2068>c<U+2069>")},
        {"direction marks", QStringLiteral("x\u200Ey\u200Fz\u061Cw"), QStringLiteral("x<U+200E>y<U+200F>z<U+061C>w")},
        {"zero-width characters between Latin letters", QStringLiteral("pay\u200Bp\u200Ca\u200Dl"),
         QStringLiteral("pay<U+200B>p<U+200C>a<U+200D>l")},
        {"word joiner, byte order mark, soft hyphen", QStringLiteral("\uFEFFa\u2060b\u00ADc"),
         QStringLiteral("<U+FEFF>a<U+2060>b<U+00AD>c")},
        {"line breaks", QStringLiteral("LINE1\nLINE2\r\n\u2028\u2029"),
         QStringLiteral("LINE1<U+000A>LINE2<U+000D><U+000A><U+2028><U+2029>")},
        {"C0 at both ends, tab, DEL", QStringLiteral("\x01" "a\tb\x7F" "\x1F"),
         QStringLiteral("<U+0001>a<U+0009>b<U+007F><U+001F>")},
        {"C1", QStringLiteral("a\u0085b\u009Bc"), QStringLiteral("a<U+0085>b<U+009B>c")},
        {"a mark's own letters stay letters", QStringLiteral("<U+202E>.txt"), QStringLiteral("<U+202E>.txt")},
        {"letters of other scripts", QStringLiteral("Καλημέρα Привет שלום مرحبا 日本語.txt"),
         QStringLiteral("Καλημέρα Привет שלום مرحبا 日本語.txt")},
        {"combining marks", QStringLiteral("e\u0301le\u0300ve n\u0303 \u0915\u094D\u0937"),
         QStringLiteral("e\u0301le\u0300ve n\u0303 \u0915\u094D\u0937")},
        {"surrogate pairs", QStringLiteral("\U0001D400\U00020000.txt"), QStringLiteral("\U0001D400\U00020000.txt")},
        {"emoji with a skin tone and a flag", QStringLiteral("\U0001F600\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7.png"),
         QStringLiteral("\U0001F600\U0001F44D\U0001F3FD\U0001F1EB\U0001F1F7.png")},
        {"emoji joined into one", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F469\U0001F3FD\u200D\U0001F4BB"),
         QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F469\U0001F3FD\u200D\U0001F4BB")},
        {"a joiner after an emoji and before a letter", QStringLiteral("\U0001F600\u200Dx"),
         QStringLiteral("\U0001F600<U+200D>x")},
        {"a Persian non-joiner", QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
         QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")},
        {"a Devanagari joiner after a virama", QStringLiteral("\u0915\u094D\u200D\u0937"),
         QStringLiteral("\u0915\u094D\u200D\u0937")},
        {"a joiner between two scripts", QStringLiteral("\u0645\u200Ca"), QStringLiteral("\u0645<U+200C>a")},
        {"a joiner at either end", QStringLiteral("\u200D\u0645\u200C"), QStringLiteral("<U+200D>\u0645<U+200C>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(VisibleMarks(c.Text).toStdString(), c.Shown.toStdString());
    }
}

}  // namespace
