/*
 * Checks how language texts are loaded, resolved and applied, and how a language is chosen on
 * first run and matched to names and captions. Each text section holds numbered entries. Entries
 * come from a language's common file and main file in the language folder, and anything the
 * language lacks is filled with the English text. The LanguageTest fixture points the folder at
 * test data before every test. Afterwards it clears the folder and empties every section listed by
 * CommonLanguageSections and MainLanguageSections, because those section objects are shared by all
 * tests. FirstRunTest redirects user-scope QSettings storage into a temporary folder, so stored
 * first-run values come only from the test.
 */
#include "core/uIniFile.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using plendor::test::sourcePath;

namespace {

// Fixture languages: English with "<Section> <i>" texts and the special entries of e_Message,
// a partial "Testish", a right-to-left "Arabic", and "Halfish" with a common file only.
class LanguageTest : public ::testing::Test {
protected:
    // The folder must be set before any SetLanguage call, because every test in this fixture reads
    // the fixture files.
    void SetUp() override { SetLanguageFolder(sourcePath(QStringLiteral("tests/core/data/Language"))); }
    void TearDown() override
    {
        // Without this reset, texts loaded by one test would still show in the next one through
        // the shared section objects.
        SetLanguageFolder({});
        for (TLanguageTexts *t : CommonLanguageSections()) t->Clear();
        for (TLanguageTexts *t : MainLanguageSections()) t->Clear();
    }
};

// With English loaded, each e_Message fixture entry exercises one form of value. A reference
// resolves only one level deep and only to a section of the same file. A malformed reference stays
// literal, <br> becomes LF CR, and a reference to a missing key or section reads as empty.
TEST_F(LanguageTest, EntryForms)
{
    SetLanguage(QStringLiteral("English"));
    // what labels each case in the failure trace, so a failing index can be told from its purpose.
    struct TCase {
        int index;
        QString expected;
        const char *what;
    };
    const TCase cases[] = {
        {0, QStringLiteral("Cancel"), "reference to a key of the same file"},
        {1, QStringLiteral("@e_Controls[]"), "reference without a number stays"},
        {2, QStringLiteral("@e_Controls[x]"), "reference with a non-number stays"},
        {3, QString(), "a main-file section is not looked up from the common file"},
        {4, QStringLiteral("@e_Controls[1]"), "only one level is resolved"},
        {5, QStringLiteral("First\n\rsecond\n\rthird"), "<br> in any case becomes LF CR"},
        {6, QStringLiteral("padded text"), "blanks and control characters trimmed"},
        {7, QString(), "reference to a missing key"},
        {8, QString(), "reference to a missing section"},
        {9, QStringLiteral("First\n\rsecond\n\rthird"), "referenced value gets its line breaks too"},
        {10, QStringLiteral("Ünïcödé ✓"), "UTF-8 text"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(e_Message[c.index], c.expected);
    }
    // Entries that keep their generated fixture text follow the "<Section> <i>" pattern. Here that
    // is the last index of e_General, whose size is 21, and one entry of another section.
    EXPECT_EQ(e_General[20], QStringLiteral("e_General 20"));
    EXPECT_EQ(MasterResult[15], QStringLiteral("MasterResult 15"));
}

// Reading outside 0..size-1 on either side gives an empty string instead of failing, and
// Menu.value does the same for a far index.
TEST_F(LanguageTest, IndexOutsideTheArrayReadsEmpty)
{
    SetLanguage(QStringLiteral("English"));
    EXPECT_EQ(e_General.size(), 21);
    EXPECT_TRUE(e_General[21].isEmpty());
    EXPECT_TRUE(e_General[-1].isEmpty());
    EXPECT_TRUE(Menu.value(100000).isEmpty());
}

// ReadLanguageSection stores only keys below the section's size. For example, with a size of 3,
// keys 0..3 are written as a..d, key 3 ("d") is dropped, and the size stays 3.
TEST_F(LanguageTest, KeysBeyondTheCountAreIgnored)
{
    // One key more than the section holds.
    const qsizetype count = s_FileExists.size();
    QByteArray bytes = "[s_FileExists]\n";
    // i runs to count inclusive, so the file holds exactly one key more than the section, and key
    // 1 gets the letter 'b'.
    for (qsizetype i = 0; i <= count; ++i)
        bytes += QByteArray::number(i) + "=" + char('a' + i) + "\n";
    const TIniFile file = TIniFile::FromBytes(bytes);
    ReadLanguageSection(file, s_FileExists, 5, QStringLiteral("s_FileExists"));
    EXPECT_EQ(s_FileExists.size(), count);
    EXPECT_EQ(s_FileExists[1], QStringLiteral("b"));
    EXPECT_TRUE(s_FileExists[count].isEmpty());
}

// Testish supplies only some keys. An entry that is missing, not valid UTF-8 or a broken reference
// falls back to its English text, and so does every entry of a section Testish lacks. SetLanguage
// updates both sCurrentLanguage and Main_Language.
TEST_F(LanguageTest, MissingEntriesFallBackToEnglish)
{
    SetLanguage(QStringLiteral("Testish"));
    EXPECT_EQ(sCurrentLanguage, QStringLiteral("Testish"));
    EXPECT_EQ(Main_Language, QStringLiteral("Testish"));
    EXPECT_EQ(e_General[0], QStringLiteral("tbytes"));
    EXPECT_EQ(e_General[1], QStringLiteral("e_General 1"));  // key missing
    EXPECT_EQ(e_General[2], QStringLiteral("tMB"));
    EXPECT_EQ(e_General[3], QStringLiteral("e_General 3"));  // not UTF-8
    EXPECT_EQ(e_General[4], QStringLiteral("e_General 4"));  // broken reference
    EXPECT_EQ(e_Controls[0], QStringLiteral("tOK"));
    EXPECT_EQ(e_Controls[1], QStringLiteral("Cancel"));
    EXPECT_EQ(Menu[0], QStringLiteral("tFile"));
    EXPECT_EQ(Menu[1], QStringLiteral("Menu 1"));
    EXPECT_EQ(HexViewer[77], QStringLiteral("HexViewer 77"));  // section missing

    // Back to English: the other language's texts are gone.
    SetLanguage(QStringLiteral("English"));
    // The English fixture values show again, so loading a language replaces every entry rather
    // than keeping those of the previous language.
    EXPECT_EQ(e_General[0], QStringLiteral("e_General 0"));
    EXPECT_EQ(Menu[0], QStringLiteral("Menu 0"));
}

// A language with no files of its own still shows English and still runs the change hooks once.
// Halfish loads its common file over English and leaves main-file sections in English.
TEST_F(LanguageTest, LanguageWithoutFilesShowsEnglishAndStillApplies)
{
    int applied = 0;
    // The hook counts how often a language is actually applied.
    const int hook = AddChangeLanguageHook([&] { ++applied; });
    SetLanguage(QStringLiteral("Croatian"));
    EXPECT_EQ(e_Controls[1], QStringLiteral("Cancel"));
    EXPECT_EQ(Main[0], QStringLiteral("Main 0"));
    EXPECT_EQ(applied, 1);

    SetLanguage(QStringLiteral("Halfish"));  // common file only
    EXPECT_EQ(e_Controls[0], QStringLiteral("hOK"));
    EXPECT_EQ(Main[0], QStringLiteral("Main 0"));
    EXPECT_EQ(applied, 2);
    RemoveChangeLanguageHook(hook);
}

// When even the English files are missing, SetLanguage applies nothing, the hooks stay unrun and
// LoadCommonLanguageFile reports false.
TEST_F(LanguageTest, WithoutAnyFilesNothingIsApplied)
{
    SetLanguageFolder(QStringLiteral("/nonexistent/plendor/Language"));
    int applied = 0;
    const int hook = AddChangeLanguageHook([&] { ++applied; });
    SetLanguage(QStringLiteral("English"));
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(LoadCommonLanguageFile(QStringLiteral("English")));
    RemoveChangeLanguageHook(hook);
}

// Arabic fills only some entries, and the rest come from English. IsRightToLeftLanguage matches
// the name ignoring case but not trailing blanks, and rejects the empty name.
TEST_F(LanguageTest, RightToLeftLanguage)
{
    SetLanguage(QStringLiteral("Arabic"));
    EXPECT_EQ(e_Controls[0], QStringLiteral("موافق"));
    EXPECT_EQ(e_Controls[1], QStringLiteral("إلغاء"));
    EXPECT_EQ(Main[0], QStringLiteral("توسيع"));
    EXPECT_EQ(Main[1], QStringLiteral("Main 1"));

    const std::pair<const char *, bool> names[] = {
        {"Arabic", true}, {"arabic", true}, {"ARABIC", true}, {"Arabic ", false}, {"English", false}, {"", false}};
    for (const auto &[name, rtl] : names)
        EXPECT_EQ(IsRightToLeftLanguage(QString::fromUtf8(name)), rtl) << name;
}

// ApplyLanguage runs LanguageHookEngine hooks first, then default hooks in the order they were
// added, then LanguageHookLast hooks. A hook removed during the run by an earlier hook is skipped,
// and a hook that throws does not stop the ones after it.
TEST_F(LanguageTest, HooksRunInOrderAndRemovedHooksDoNot)
{
    std::vector<QString> calls;
    int formB = 0;
    const int formA = AddChangeLanguageHook([&] {
        calls.push_back(QStringLiteral("formA"));
        RemoveChangeLanguageHook(formB);  // a form destroyed while the texts change
    });
    formB = AddChangeLanguageHook([&] { calls.push_back(QStringLiteral("formB")); });
    const int engine = AddChangeLanguageHook([&] { calls.push_back(QStringLiteral("engine")); }, LanguageHookEngine);
    const int failing = AddChangeLanguageHook([] { throw std::runtime_error("broken form"); });
    const int last = AddChangeLanguageHook([&] { calls.push_back(QStringLiteral("last")); }, LanguageHookLast);
    ApplyLanguage();
    EXPECT_EQ(calls, (std::vector<QString>{"engine", "formA", "last"}));
    // formB was already removed inside formA, so only the other four hooks are removed here.
    for (int h : {formA, engine, failing, last})
        RemoveChangeLanguageHook(h);
}

// Using the shipped resources, both English files load and no entry of any section is left empty.
// A few known texts are checked, and e_Message[1] must contain LF CR.
TEST_F(LanguageTest, ShippedEnglishIsComplete)
{
    SetLanguageFolder(sourcePath(QStringLiteral("resources/Language")));
    EXPECT_TRUE(LoadCommonLanguageFile(QStringLiteral("English")));
    EXPECT_TRUE(LoadMainLanguageFile(QStringLiteral("English")));
    for (const auto *sections : {&CommonLanguageSections(), &MainLanguageSections()})
        for (const TLanguageTexts *t : *sections)
            for (qsizetype i = 0; i < t->size(); ++i)
                EXPECT_FALSE((*t)[i].isEmpty()) << t->Section().toStdString() << "[" << i << "]";
    EXPECT_EQ(e_Controls[0], QStringLiteral("OK"));
    EXPECT_EQ(e_General[0], QStringLiteral("bytes"));
    EXPECT_EQ(s_Properties[2], QStringLiteral("Type:"));
    EXPECT_EQ(s_PreviewMain[34], QStringLiteral("The document is password protected"));
    EXPECT_TRUE(e_Message[1].contains(QStringLiteral("\n\r")));

    // The two files hold exactly the keys 0 .. count-1 of every section.
    for (const auto &[file, sections] :
         {std::pair{CommonLanguageFileName(QStringLiteral("English")), &CommonLanguageSections()},
          std::pair{MainLanguageFileName(QStringLiteral("English")), &MainLanguageSections()}}) {
        TIniFile ini;
        ASSERT_EQ(TIniFile::Load(file, ini), TIniFile::TLoadResult::Loaded) << file.toStdString();
        for (const TLanguageTexts *t : *sections) {
            const QByteArray s = t->Section().toUtf8();
            // Key size-1 must exist and key size must not, so each section's size in code matches
            // the highest key in its file. For example, a size of 21 needs key 20 and no key 21.
            EXPECT_TRUE(ini.Value(s, QByteArray::number(t->size() - 1)).has_value()) << s.constData();
            EXPECT_FALSE(ini.Value(s, QByteArray::number(t->size())).has_value()) << s.constData();
        }
        // A section written into the other file is never read: its texts would not show.
        const auto *other = sections == &CommonLanguageSections() ? &MainLanguageSections() : &CommonLanguageSections();
        for (const TLanguageTexts *t : *other)
            EXPECT_FALSE(ini.HasSection(t->Section().toUtf8())) << t->Section().toStdString() << " in " << file.toStdString();
    }
}

// Both native and INI user-scope paths point at the temporary folder, so Put and
// GetFirstRunLanguage work on this test's values only.
class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    // Put writes one key under the Settings group of the same organization and application store
    // that each case clears first.
    void Put(const char *key, const QVariant &value)
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvath"), QStringLiteral("Plendor 4.1"));
        s.setValue(QStringLiteral("Settings/") + QLatin1String(key), value);
    }
    QTemporaryDir dir;
};

// GetFirstRunLanguage answers only when FirstRun is missing, 1 or non-numeric, and then maps the
// stored Language identifier to a name. Answering sets FirstRun to 0, so a second call returns
// false. FirstRun 0 or 2 gives no answer at all.
TEST_F(FirstRunTest, RegistryLanguageOnceOnly)
{
    struct TCase {
        QVariant firstRun;  // invalid: missing
        const char *language;
        bool answered;
        const char *name;
    };
    const TCase cases[] = {
        {QVariant(), "1049", true, "Russian"},
        {QVariant(1), "3082", true, "English"},
        {QVariant(1), "2052", true, "Chinese"},
        {QVariant(1), "33280", true, "Breton"},
        {QVariant(QStringLiteral("junk")), "1031", true, "Deutsch"},
        {QVariant(0), "1049", false, ""},
        {QVariant(2), "1049", false, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.language);
        // Clearing the whole store gives every case a fresh FirstRun, because an answering case
        // leaves FirstRun at 0 behind it.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvath"), QStringLiteral("Plendor 4.1")).clear();
        if (c.firstRun.isValid())
            Put("FirstRun", c.firstRun);
        Put("Language", QString::fromLatin1(c.language));
        QString name;
        EXPECT_EQ(GetFirstRunLanguage(name), c.answered);
        if (c.answered) {
            EXPECT_EQ(name, QString::fromLatin1(c.name));
            QString again;
            EXPECT_FALSE(GetFirstRunLanguage(again));  // FirstRun is 0 now
        }
    }
}

// With no stored language, the locale decides, but only a language that has a main file can be
// chosen. LanguageNameByLocale tells variants apart by territory or script and gives English for a
// locale such as Swahili.
TEST_F(FirstRunTest, WithoutRegistryLanguageTheLocaleDecides)
{
    // The shipped folder is needed here because the choice depends on which main language files
    // exist.
    SetLanguageFolder(sourcePath(QStringLiteral("resources/Language")));
    QString name;
    ASSERT_TRUE(GetFirstRunLanguage(name));
    // Only a language the program has texts for is chosen from the locale.
    EXPECT_TRUE(QFileInfo::exists(MainLanguageFileName(name))) << name.toStdString();
    // The locale mapping below is then checked with no language folder set.
    SetLanguageFolder({});

    const std::pair<QLocale, const char *> locales[] = {
        {QLocale(QLocale::German, QLocale::Germany), "Deutsch"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "TradChinese"},
        {QLocale(QLocale::Chinese, QLocale::China), "Chinese"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "PortugueseBR"},
        {QLocale(QLocale::Portuguese, QLocale::Portugal), "Portuguese"},
        {QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia), "SerbianLatin"},
        {QLocale(QLocale::Swahili), "English"},
    };
    for (const auto &[locale, expected] : locales)
        EXPECT_EQ(LanguageNameByLocale(locale), QString::fromLatin1(expected)) << expected;
}

// LanguageNameByLCID maps the listed identifiers to names and gives English for 0 and several
// others. FillLanguageCaptions yields 11 captions. Lookups by name or caption ignore case, and an
// unknown name or caption is passed through unchanged.
TEST(LanguageNames, IdentifiersAndCaptions)
{
    const std::pair<int, const char *> ids[] = {{1025, "Arabic"}, {1028, "TradChinese"}, {1047, "English"},
                                                {1056, "English"}, {3082, "English"}, {4103, "Luxembourgish"},
                                                {1150, "English"}, {0, "English"}};
    for (const auto &[id, name] : ids)
        EXPECT_EQ(LanguageNameByLCID(id), QString::fromLatin1(name)) << id;

    FillLanguageCaptions();
    ASSERT_EQ(LanguageCaptions.size(), 11u);
    QString caption;
    // -7 is a marker: it survives when GetLanguageCaption finds no match, showing that the image
    // index is written only on a hit.
    int image = -7;
    GetLanguageCaption(QStringLiteral("russian"), caption, image);
    EXPECT_EQ(caption, QStringLiteral("Русский"));
    EXPECT_EQ(image, 8);
    image = -7;
    GetLanguageCaption(QStringLiteral("Klingon"), caption, image);
    EXPECT_EQ(caption, QStringLiteral("Klingon"));
    EXPECT_EQ(image, -7);
    QString name;
    GetLanguageByCaption(QStringLiteral("FRANÇAIS"), name);
    EXPECT_EQ(name, QStringLiteral("French"));
    GetLanguageByCaption(QStringLiteral("Klingon"), name);
    EXPECT_EQ(name, QStringLiteral("Klingon"));
}

}  // namespace
