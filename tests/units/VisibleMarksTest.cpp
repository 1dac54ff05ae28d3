// Text off a disk shown with the characters that would hide, reorder or break it drawn as
// marks, and everything a name is made of as it stands.
#include "_shared_units/units/uPlainText.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A text of UTF-16 units as given, lone surrogates among them.
QString Units(std::initializer_list<char16_t> List)
{
    // The cast copies the units unchanged, relying on QChar having the layout of char16_t; nothing
    // checks that surrogates pair up, so a high one with no low one after it, or a low one placed
    // first, reaches VisibleMarks as such.
    return QString(reinterpret_cast<const QChar *>(std::data(List)), qsizetype(List.size()));
}

// Characters that would hide, reorder or break a name are drawn as "<U+" and their code in
// upper-case hex, four digits for the first plane and five or six beyond it; letters of other
// scripts, combining marks, surrogate pairs and the replacement character pass unchanged, and a
// lone surrogate is shown by its own code.
TEST(VisibleMarks, MarksWhatHidesAndKeepsWhatReads)
{
    // A "<" that starts "<U+" or "<u+", then four to six hex digits and ">", is itself marked as
    // "<U+003C>", so "a<U+200B>.txt" reads "a<U+003C>U+200B>.txt" and cannot pass for "a" and the
    // real mark. Two digits, seven digits, a non-hex digit or no closing ">" begin no mark, and
    // such text stays as it is.
    const struct {
        const char *Name;
        // Spaces other than the plain one are marked, the ideographic space excepted. The no-break
        // space stays in "$" and no-break space before a folder name, at the start or after a
        // backslash; the cases mark it after a plain space, before one, and at the end after "a$".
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
        {"a mark spelled out: its \"<\" is marked", QStringLiteral("a<U+200B>.txt"), QStringLiteral("a<U+003C>U+200B>.txt")},
        {"a mark spelled out in small letters, five and six digits",
         QStringLiteral("<u+200b><U+E0001><U+10FFFF>"), QStringLiteral("<U+003C>u+200b><U+003C>U+E0001><U+003C>U+10FFFF>")},
        {"a spelled-out mark after a real one", QStringLiteral("\u200B<U+200B>"), QStringLiteral("<U+200B><U+003C>U+200B>")},
        {"\"<\" that begins no mark", QStringLiteral("l<g>.txt <U+12> <U+1234567> <U+12G4> <U+ <"),
         QStringLiteral("l<g>.txt <U+12> <U+1234567> <U+12G4> <U+ <")},
        {"default-ignorables beside the direction controls",
         QStringLiteral("a\u034Fb\u17B4c\u17B5d\u180Be\u180Cf\u180Dg\u180Fh\u115Fi\u3164j\uFFA0k\uFFF0l"),
         QStringLiteral("a<U+034F>b<U+17B4>c<U+17B5>d<U+180B>e<U+180C>f<U+180D>g<U+180F>h<U+115F>i<U+3164>j<U+FFA0>k<U+FFF0>l")},
        {"variation selectors after letters", QStringLiteral("a\uFE00b\uFE0Fc\u845B\uFE0E"),
         QStringLiteral("a<U+FE00>b<U+FE0F>c\u845B<U+FE0E>")},
        {"beyond the first plane: tags, variation selectors, shorthand format controls, musical symbols",
         QStringLiteral("a\U000E0001b\U000E0041c\U000E0100d\U000E0FFFe\U0001BCA0f\U0001D173g"),
         QStringLiteral("a<U+E0001>b<U+E0041>c<U+E0100>d<U+E0FFF>e<U+1BCA0>f<U+1D173>g")},
        {"spaces that pass for the space", QStringLiteral("a\u00A0b\u2002c\u2009d\u202Fe\u205Ff\u1680g h"),
         QStringLiteral("a<U+00A0>b<U+2002>c<U+2009>d<U+202F>e<U+205F>f<U+1680>g h")},
        {"the special folders' no-break space stays, and only theirs",
         QStringLiteral("$\u00A0Deep analysis \u00A0$\u00A0 disk.img\\$\u00A0Lost and found\\a$\u00A0"),
         QStringLiteral("$\u00A0Deep analysis <U+00A0>$<U+00A0> disk.img\\$\u00A0Lost and found\\a$<U+00A0>")},
        {"the ideographic space stays", QStringLiteral("\u65E5\u672C\u3000\u8A9E.txt"), QStringLiteral("\u65E5\u672C\u3000\u8A9E.txt")},
        {"lone surrogates by their code", Units({u'a', 0xD800, u'b', 0xDC00, u'c', 0xDBFF}), QStringLiteral("a<U+D800>b<U+DC00>c<U+DBFF>")},
        {"a low surrogate before its high one", Units({0xDC00, 0xD800}), QStringLiteral("<U+DC00><U+D800>")},
        {"the replacement character itself", QStringLiteral("a\uFFFDb"), QStringLiteral("a\uFFFDb")},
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
        {"a joiner between two emoji that make no sequence", QStringLiteral("\U0001F600\u200D\U0001F600"),
         QStringLiteral("\U0001F600<U+200D>\U0001F600")},
        {"a family and a stray joiner after it", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F600"),
         QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467<U+200D>\U0001F600")},
        {"emoji with their variation selector, a rainbow flag, a keycap",
         QStringLiteral("\u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308 1\uFE0F\u20E3.png"),
         QStringLiteral("\u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308 1\uFE0F\u20E3.png")},
        {"a flag of tags, and tags after a letter",
         QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F x\U000E0067\U000E007F"),
         QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F x<U+E0067><U+E007F>")},
        {"a variation selector no emoji takes", QStringLiteral("\U0001F600\uFE0F"), QStringLiteral("\U0001F600<U+FE0F>")},
        {"a Persian non-joiner", QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
         QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")},
        {"a Devanagari joiner after a virama", QStringLiteral("\u0915\u094D\u200D\u0937"),
         QStringLiteral("\u0915\u094D\u200D\u0937")},
        {"a joiner between two scripts", QStringLiteral("\u0645\u200Ca"), QStringLiteral("\u0645<U+200C>a")},
        {"a joiner at either end", QStringLiteral("\u200D\u0645\u200C"), QStringLiteral("<U+200D>\u0645<U+200C>")},
    };
    // Joiners and selectors are judged by their neighbours: a zero-width joiner stays inside an
    // emoji sequence and after a virama, a non-joiner between two Arabic-script letters, a
    // variation selector or tag where an emoji takes it. They are marked at either end, between
    // scripts, after a letter, after a completed family, and after an emoji that takes no
    // selector.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both sides go through toStdString so a failure prints the texts as UTF-8.
        EXPECT_EQ(VisibleMarks(c.Text).toStdString(), c.Shown.toStdString());
    }
}

// Twins: names that differ only by a character that draws nothing, or by letters that spell a
// mark, never read the same.
TEST(VisibleMarks, TwinsNeverReadTheSame)
{
    // Each name differs from another only by an invisible character, a spelled-out mark or a lone
    // "<". Marking keeps them apart: "a<U+003C>U+200B>.txt" becomes "a<U+003C>U+003C>U+200B>.txt",
    // not the spelled-out name's "a<U+003C>U+200B>.txt", and "a<U+003C>.txt" becomes
    // "a<U+003C>U+003C>.txt" while "a<.txt", whose "<" starts no mark, stays.
    const QStringList twins = {
        QStringLiteral("a.txt"),
        QStringLiteral("a\u200B.txt"),
        QStringLiteral("a<U+200B>.txt"),
        QStringLiteral("a<U+003C>U+200B>.txt"),
        QStringLiteral("a\u034F.txt"),
        QStringLiteral("a\uFE0F.txt"),
        QStringLiteral("a\U000E0001.txt"),
        Units({u'a', 0xD800, u'.', u't', u'x', u't'}),
        Units({u'a', 0xDC00, u'.', u't', u'x', u't'}),
        QStringLiteral("a\uFFFD.txt"),
        QStringLiteral("a .txt"),
        QStringLiteral("a\u00A0.txt"),
        QStringLiteral("a\u200B\u200B.txt"),
        QStringLiteral("a<U+003C>.txt"),
        QStringLiteral("a<.txt"),
    };
    QStringList shown;
    for (const QString &t : twins)
        shown << VisibleMarks(t);
    // Each pair is compared once, i before j: the 15 names give 105 checks, and a failure names
    // both indexes.
    for (int i = 0; i < twins.size(); ++i)
        for (int j = i + 1; j < twins.size(); ++j)
            EXPECT_NE(shown[i].toStdString(), shown[j].toStdString()) << i << " and " << j;
}

// VisibleMarksInLines keeps what running text needs, carriage return, line feed, tab and the
// no-break and thin spaces, yet still marks a vertical tab, the line separator, NUL and direction
// controls. PlainMenuText marks all of these as VisibleMarks does and also doubles each "&", so
// the menu shows the text rather than taking a letter as a shortcut.
TEST(VisibleMarks, InLinesAndAsMenuText)
{
    // The second case's literal ends with NUL; the expected "<U+0000>" shows it is kept as a
    // character of the text.
    const struct {
        const char *Name;
        QString Text, InLines, Menu;
    } cases[] = {
        {"lines and tabs kept in lines, marked in a menu", QStringLiteral("From: Ann\r\nSubject:\tHoliday pic \u202Egnp.exe\nend\r"),
         QStringLiteral("From: Ann\r\nSubject:\tHoliday pic <U+202E>gnp.exe\nend\r"),
         QStringLiteral("From: Ann<U+000D><U+000A>Subject:<U+0009>Holiday pic <U+202E>gnp.exe<U+000A>end<U+000D>")},
        {"other controls marked in lines too", QStringLiteral("a\x0B" "b\u2028c\x00"), QStringLiteral("a<U+000B>b<U+2028>c<U+0000>"),
         QStringLiteral("a<U+000B>b<U+2028>c<U+0000>")},
        {"an ampersand", QStringLiteral("R&D"), QStringLiteral("R&D"), QStringLiteral("R&&D")},
        {"ampersands and a mark", QStringLiteral("&&a\u202E&"), QStringLiteral("&&a<U+202E>&"), QStringLiteral("&&&&a<U+202E>&&")},
        {"nothing to change", QStringLiteral("plain.txt"), QStringLiteral("plain.txt"), QStringLiteral("plain.txt")},
        {"spaces of running text kept in lines", QStringLiteral("10\u00A0km\u2009!"), QStringLiteral("10\u00A0km\u2009!"),
         QStringLiteral("10<U+00A0>km<U+2009>!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(VisibleMarksInLines(c.Text).toStdString(), c.InLines.toStdString());
        // Ampersands are doubled one by one beside the marks: the three of the fourth case become
        // six.
        EXPECT_EQ(PlainMenuText(c.Text).toStdString(), c.Menu.toStdString());
    }
}

}  // namespace
