// Small text helpers and the web addresses.
#include "core/uLanguage.h"
#include "_shared_units/units/uText.h"
#include "_shared_units/units/uWebAddresses.h"

#include <gtest/gtest.h>

namespace {

// Without case sensitivity only ASCII letters fold: "abc" finds "ABC", while "ä" does not find
// "Ä". An empty list finds nothing.
TEST(Text, IsTextInArrayFoldsAsciiLettersOnly)
{
    const struct {
        QString s;
        QStringList items;
        bool caseSensitive;
        bool found;
    } cases[] = {
        {"abc", {"x", "ABC"}, false, true},
        {"abc", {"x", "ABC"}, true, false},
        {"abc", {"x", "abc"}, true, true},
        {QString::fromUtf8("ä"), {QString::fromUtf8("Ä")}, false, false},
        {"", {}, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsTextInArray(c.s, c.items, c.caseSensitive), c.found) << c.s.toStdString();
}

// Removal repeats until no occurrence is left, so occurrences joined by an earlier removal go too:
// "aabb" minus "ab" leaves "ab", then nothing. "aaa" minus "aa" leaves "a", where no match
// remains. An empty substring changes nothing.
TEST(Text, DeleteAllSubStrRemovesJoinedOccurrences)
{
    const struct {
        const char *s, *sub, *result;
    } cases[] = {
        {"aabb", "ab", ""},
        {"xaabby", "ab", "xy"},
        {"aaa", "aa", "a"},
        {"abcabc", "b", "acac"},
        {"abc", "", "abc"},
        {"", "a", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeleteAllSubStr(c.s, c.sub), QString::fromLatin1(c.result)) << c.s << " - " << c.sub;
}

// FitTextToWidth cuts s in place to the longest start that fits maxWidth and returns whether it
// changed. At 40 pixels four characters fit, "abcd"; with the ellipsis the three dots take 30 of
// them, leaving "a...". At 30 with the ellipsis, and at 0 or 5 without, the result is empty.
TEST(Text, FitTextToWidth)
{
    // Ten pixels per character keeps the arithmetic readable.
    const auto width = [](const QString &t) { return int(t.size()) * 10; };
    const struct {
        const char *s;
        int maxWidth;
        bool ellipsis;
        bool changed;
        const char *result;
    } cases[] = {
        {"abcdef", 60, false, false, "abcdef"},
        {"abcdef", 40, false, true, "abcd"},
        {"abcdef", 40, true, true, "a..."},
        {"abcdef", 30, true, true, ""},  // not even the dots fit
        {"abcdef", 0, false, true, ""},
        {"abcdef", 5, false, true, ""},
    };
    for (const auto &c : cases) {
        QString s = QString::fromLatin1(c.s);
        EXPECT_EQ(FitTextToWidth(s, c.maxWidth, width, c.ellipsis), c.changed) << c.maxWidth;
        EXPECT_EQ(s, QString::fromLatin1(c.result)) << c.maxWidth;
    }
}

// Reasons are written to stand inside a sentence ("its chain ends ..."): where a status or a
// tip sets one apart, it begins with a capital, and no full stop is doubled.
TEST(Text, SentencesBeginWithACapital)
{
    // Empty parts are left out and ". " joins the rest; the first letter is raised even beyond
    // ASCII, as "état" to "État", while a part starting with a digit or a quote mark stays as it
    // is.
    const struct {
        const char *What;
        QStringList Sentences;
        const char *Joined;
    } cases[] = {
        {"a reason after a status", {"The file exists", "its chain ends at a free entry of the FAT"},
         "The file exists. Its chain ends at a free entry of the FAT"},
        {"empty ones left out", {"", "Deleted", "", "written, but not whole"}, "Deleted. Written, but not whole"},
        {"a sentence with its own full stop", {"Deleted, prognosis: poor.", "its record was written only in part"},
         "Deleted, prognosis: poor. Its record was written only in part"},
        {"a start that is no letter", {"Deleted", "0x1F is past the end", "«quoted»"},
         "Deleted. 0x1F is past the end. «quoted»"},
        {"letters beyond ASCII", {"état", "ärger"}, "État. Ärger"},
        {"nothing", {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JoinSentences(c.Sentences).toStdString(), c.Joined) << c.What;
    EXPECT_EQ(SentenceStart(QStringLiteral("its chain")).toStdString(), "Its chain");
    EXPECT_EQ(SentenceStart(QString()), QString());
}

// sCurrentLanguage is global state read by every call here, so it is saved and put back at the
// end. Names must match exactly, as "deutsch" falls back to the root; Dutch and English use the
// root site, and Spanish has its own site but the root support page.
TEST(WebAddresses, FollowTheInterfaceLanguage)
{
    const QString root = QLatin1StringView(SiteRootURL);
    const struct {
        const char *language;
        QString site, support;
    } cases[] = {
        {"Arabic", root + "/ae/", root + "/ae/support.php"},
        {"Chinese", root + "/cn/", root + "/cn/support.php"},
        {"Deutsch", root + "/de/", root + "/de/support.php"},
        {"Dutch", root, root + "/support.php"},
        {"French", root + "/fr/", root + "/fr/support.php"},
        {"Italian", root + "/it/", root + "/it/support.php"},
        {"Japanese", root + "/jp/", root + "/jp/support.php"},
        {"Russian", root + "/ru/", root + "/ru/support.php"},
        {"Spanish", root + "/es/", root + "/support.php"},
        {"Ukrainian", root + "/ua/", root + "/ua/support.php"},
        {"English", root, root + "/support.php"},
        {"deutsch", root, root + "/support.php"},  // names compare exactly
    };
    const QString saved = sCurrentLanguage;
    for (const auto &c : cases) {
        sCurrentLanguage = QString::fromLatin1(c.language);
        EXPECT_EQ(GetSiteURL(), c.site) << c.language;
        EXPECT_EQ(GetSiteLink(), c.site) << c.language;
        EXPECT_EQ(GetSupportPageURL(), c.support) << c.language;
        EXPECT_EQ(GetSiteDomain(), "www.plendor.com") << c.language;
        // c.language is a C string, so it is compared through std::string to match by content
        // rather than by pointer; only Russian and Ukrainian count.
        EXPECT_EQ(IsRuOrUaLanguage(), c.language == std::string("Russian") || c.language == std::string("Ukrainian"));
    }
    // The support mail must differ between Italian and English.
    sCurrentLanguage = "Italian";
    const QString italian = GetSupportMail();
    sCurrentLanguage = "English";
    EXPECT_NE(GetSupportMail(), italian);
    sCurrentLanguage = saved;
}

}  // namespace
