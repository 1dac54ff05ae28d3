// File masks: what they match, which are not valid, and that no mask makes a long name slow.
#include "_shared_units/units/uFileMask.h"

#include <gtest/gtest.h>

TEST(FileMask, MatchesWholeNames)
{
    const struct {
        const char *Mask;
        const char *Name;
        bool Matches;
    } cases[] = {
        {"*", "", true},
        {"*", "anything.txt", true},
        {"", "", true},
        {"", "a", false},
        {"*.txt", "notes.txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"*.txt", ".txt", true},
        {"*.*", "README", false},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXXbYYcZ", false},
        {"a*b*c", "aXXbYYc", true},
        {"**a**", "bab", true},
        {"?", "", false},
        {"?", "x", true},
        {"??", "x", false},
        {"note????.txt", "note0001.txt", true},
        {"note????.txt", "note001.txt", false},
        // Letters A to Z in either case; other letters only as they are.
        {"*.JPG", "a.jpg", true},
        {"ABC", "abc", true},
        {"[a-c]x", "Bx", true},
        {"[A-C]x", "bx", true},
        {"ä", "Ä", false},
        {"ä", "ä", true},
        // Sets.
        {"[abc]", "b", true},
        {"[abc]", "d", false},
        {"[a-cx-z]", "y", true},
        {"[a-cx-z]", "m", false},
        {"[!a-c]*", "apple", false},
        {"[!a-c]*", "melon", true},
        {"[ab-]", "-", true},
        {"[0-9][0-9]", "42", true},
        {"[0-9][0-9]", "4a", false},
        {"[äöü]x", "öx", true},
        {"]", "]", true},
        {"!", "!", true},
        // "?" and a set stand for one character, also outside the basic plane.
        {"?.png", "\xF0\x9F\x98\x80.png", true},
        {"??.png", "\xF0\x9F\x98\x80.png", false},
        {"[\xF0\x9F\x98\x80]", "\xF0\x9F\x98\x80", true},
    };
    for (const auto &c : cases) {
        const TFileMask mask(QString::fromUtf8(c.Mask));
        EXPECT_TRUE(mask.IsValid()) << c.Mask;
        EXPECT_EQ(mask.Matches(QString::fromUtf8(c.Name)), c.Matches) << c.Mask << " / " << c.Name;
    }
}

TEST(FileMask, BrokenMasksMatchNothing)
{
    for (const char *broken : {"[abc", "[", "[]", "[!]", "*[a-", "[-a]", "[z-a]", "a[b"}) {
        const TFileMask mask(QString::fromUtf8(broken));
        EXPECT_FALSE(mask.IsValid()) << broken;
        EXPECT_FALSE(mask.Matches(QString::fromUtf8(broken))) << broken;
        EXPECT_FALSE(mask.Matches(QString())) << broken;
    }
}

TEST(FileMask, ManyStarsOverALongNameEndAtOnce)
{
    // Trying one way and going back would take about n^k steps for k stars; a name of this
    // length would then never finish.
    const QString name = QString(20000, u'a');
    QString mask;
    for (int i = 0; i < 40; ++i)
        mask += QStringLiteral("*a");
    EXPECT_TRUE(TFileMask(mask).Matches(name));
    EXPECT_FALSE(TFileMask(mask + QStringLiteral("*b")).Matches(name));
    EXPECT_FALSE(TFileMask(mask + QStringLiteral("?????b")).Matches(name));
    // More places than one machine word holds.
    QString wide;
    for (int i = 0; i < 300; ++i)
        wide += QStringLiteral("*a");
    EXPECT_TRUE(TFileMask(wide).Matches(name));
    EXPECT_FALSE(TFileMask(wide + u'b').Matches(name));
}
