// Language names: Windows language identifiers and locales to names, the first-run choice kept in
// the per-user registry substitute, and the list of known languages with their own captions.
#include "core/uLanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

// Filled by FillLanguageCaptions and searched by GetLanguageCaption and GetLanguageByCaption;
// while it is empty both lookups hand their input back.
TLanguageCaptions LanguageCaptions;

namespace {

// Pairs a whole identifier with the name the rest of the program uses, e.g. 1031 gives "Deutsch",
// the same string that FillLanguageCaptions lists.
struct TLcidName {
    int Identifier;
    const char *Name;
};

// Whole language identifiers (language and sub-language) as an installer writes them.
constexpr TLcidName kLcidNames[] = {
    {1025, "Arabic"},     {1026, "Bulgarian"},    {1027, "Catalan"},      {1028, "TradChinese"},
    {1029, "Czech"},      {1030, "Danish"},       {1031, "Deutsch"},      {1032, "Greek"},
    {1033, "English"},    {1034, "Spanish"},      {1035, "Finnish"},      {1036, "French"},
    {1037, "Hebrew"},     {1038, "Hungarian"},    {1039, "Icelandic"},    {1040, "Italian"},
    {1041, "Japanese"},   {1042, "Korean"},       {1043, "Dutch"},        {1044, "Norwegian"},
    {1045, "Polish"},     {1046, "PortugueseBR"}, {1048, "Romanian"},     {1049, "Russian"},
    {1050, "Croatian"},   {1051, "Slovak"},       {1052, "Albanian"},     {1053, "Swedish"},
    {1054, "Thai"},       {1055, "Turkish"},      {1057, "Indonesian"},   {1058, "Ukrainian"},
    {1059, "Belarusian"}, {1060, "Slovenian"},    {1061, "Estonian"},     {1062, "Latvian"},
    {1063, "Lithuanian"}, {1065, "Farsi"},        {1071, "Macedonian"},   {1086, "Malaysian"},
    {1104, "Mongolian"},  {2052, "Chinese"},      {2070, "Portuguese"},   {2074, "SerbianLatin"},
    {3098, "Serbian"},    {4103, "Luxembourgish"}, {33280, "Breton"},
};

// The identifier that stands for a locale's language (its territory or script where the table
// tells variants apart); 0 when the table has none.
int IdentifierOfLocale(const QLocale &locale)
{
    // Every identifier returned below has a row in kLcidNames, so a nonzero result always resolves
    // in LanguageNameByLCID; a new case needs a matching row or it falls back to the base
    // language.
    switch (locale.language()) {
    case QLocale::Arabic: return 1025;
    case QLocale::Bulgarian: return 1026;
    case QLocale::Catalan: return 1027;
    case QLocale::Chinese: {
        // Script or territory alone is enough: a locale in the traditional script counts anywhere,
        // and zh_HK counts by territory alone, both giving 1028 (TradChinese); zh_CN and zh_SG
        // give 2052 (Chinese).
        const bool traditional = locale.script() == QLocale::TraditionalChineseScript ||
                                 locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong ||
                                 locale.territory() == QLocale::Macao;
        return traditional ? 1028 : 2052;
    }
    case QLocale::Czech: return 1029;
    case QLocale::Danish: return 1030;
    case QLocale::German: return 1031;
    case QLocale::Greek: return 1032;
    case QLocale::English: return 1033;
    case QLocale::Spanish: return 1034;
    case QLocale::Finnish: return 1035;
    case QLocale::French: return 1036;
    case QLocale::Hebrew: return 1037;
    case QLocale::Hungarian: return 1038;
    case QLocale::Icelandic: return 1039;
    case QLocale::Italian: return 1040;
    case QLocale::Japanese: return 1041;
    case QLocale::Korean: return 1042;
    case QLocale::Dutch: return 1043;
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: return 1044;
    case QLocale::Polish: return 1045;
    // Only Brazil gets 1046 (PortugueseBR); pt_PT, pt_AO and every other territory get 2070
    // (Portuguese).
    case QLocale::Portuguese: return locale.territory() == QLocale::Brazil ? 1046 : 2070;
    case QLocale::Romanian: return 1048;
    case QLocale::Russian: return 1049;
    case QLocale::Croatian: return 1050;
    case QLocale::Slovak: return 1051;
    case QLocale::Albanian: return 1052;
    case QLocale::Swedish: return 1053;
    case QLocale::Thai: return 1054;
    case QLocale::Turkish: return 1055;
    case QLocale::Indonesian: return 1057;
    case QLocale::Ukrainian: return 1058;
    case QLocale::Belarusian: return 1059;
    case QLocale::Slovenian: return 1060;
    case QLocale::Estonian: return 1061;
    case QLocale::Latvian: return 1062;
    case QLocale::Lithuanian: return 1063;
    case QLocale::Persian: return 1065;
    case QLocale::Macedonian: return 1071;
    case QLocale::Malay: return 1086;
    case QLocale::Mongolian: return 1104;
    // Only the Latin script gives 2074 (SerbianLatin); any other script gives 3098.
    case QLocale::Serbian: return locale.script() == QLocale::LatinScript ? 2074 : 3098;
    case QLocale::Luxembourgish: return 4103;
    case QLocale::Breton: return 33280;
    // 0 is the "no row" answer that LanguageNameByLocale tests; languages absent here, e.g. Hindi,
    // land on it.
    default: return 0;
    }
}

}  // namespace

// Linear scan, first match wins; an identifier with no row, e.g. 1047, yields BaseLanguageName()
// rather than an empty string.
QString LanguageNameByLCID(int identifier)
{
    for (const TLcidName &row : kLcidNames)
        if (row.Identifier == identifier)
            return QString::fromLatin1(row.Name);
    return BaseLanguageName();
}

// Worked through: fr_CA maps to 1036 and then to "French"; hi_IN maps to 0 and goes straight to
// the base name without a scan.
QString LanguageNameByLocale(const QLocale &locale)
{
    const int identifier = IdentifierOfLocale(locale);
    return identifier ? LanguageNameByLCID(identifier) : BaseLanguageName();
}

// Sets name and returns true only when FirstRun reads as 1 (or is missing or not a number) and can
// be reset to 0; on every path that returns false, name is left as the caller had it.
bool GetFirstRunLanguage(QString &name)
{
    // The per-user key "Software\Korvath\Plendor 4.1\Settings".
    QSettings key(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvath"),
                  QStringLiteral("Plendor 4.1"));
    if (key.status() != QSettings::NoError)
        return false;
    key.beginGroup(QStringLiteral("Settings"));

    bool ok = false;
    // A missing or non-numeric FirstRun counts as 1, so a user for whom nothing was written still
    // gets the choice; " 0 " trims and parses to 0, and any value but 1 means the choice was made
    // already.
    int firstRun = key.value(QStringLiteral("FirstRun")).toString().trimmed().toInt(&ok);
    if (!ok)
        firstRun = 1;
    if (firstRun != 1)
        return false;

    // Written at once, so that the choice is made once per user.
    key.setValue(QStringLiteral("FirstRun"), 0);
    // Flushing and checking before the language is read means a flag that could not be stored
    // returns false, so the choice is never applied without being recorded as done.
    key.sync();
    if (key.status() != QSettings::NoError)
        return false;

    const QString value = key.value(QStringLiteral("Language")).toString().trimmed();
    // A numeric Language goes through the table without the file check below; a number with no
    // row, e.g. 9999, gives the base language name.
    const int identifier = value.toInt(&ok);
    if (!value.isEmpty() && ok) {
        name = LanguageNameByLCID(identifier);
    } else {
        // No installer's choice: the system's language, when the program has texts for it.
        name = LanguageNameByLocale(QLocale::system());
        // E.g. a Thai system locale gives "Thai"; if MainLanguageFileName("Thai") names no
        // existing file, the base language is used instead.
        if (!QFileInfo::exists(MainLanguageFileName(name)))
            name = BaseLanguageName();
    }
    // Skipped when no application object exists yet, as there is then no event loop to serve.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    return true;
}

// Appends without checking duplicates; since both lookups stop at the first match, a later
// duplicate row would never be found.
void AddLanguageCaption(const QString &name, int imageIndex, const QString &caption)
{
    LanguageCaptions.push_back({name, caption, imageIndex});
}

void FillLanguageCaptions()
{
    // Cleared first so that filling twice leaves one row per language, not two.
    LanguageCaptions.clear();
    AddLanguageCaption(QStringLiteral("Arabic"), 0, QStringLiteral("العربية"));
    AddLanguageCaption(QStringLiteral("Chinese"), 1, QStringLiteral("中文"));
    AddLanguageCaption(QStringLiteral("Deutsch"), 2, QStringLiteral("Deutsch"));
    AddLanguageCaption(QStringLiteral("Dutch"), 3, QStringLiteral("Nederlands"));
    AddLanguageCaption(QStringLiteral("English"), 4, QStringLiteral("English"));
    AddLanguageCaption(QStringLiteral("French"), 5, QStringLiteral("Français"));
    AddLanguageCaption(QStringLiteral("Italian"), 6, QStringLiteral("Italiano"));
    AddLanguageCaption(QStringLiteral("Japanese"), 7, QStringLiteral("日本語"));
    AddLanguageCaption(QStringLiteral("Russian"), 8, QStringLiteral("Русский"));
    AddLanguageCaption(QStringLiteral("Spanish"), 9, QStringLiteral("Español"));
    AddLanguageCaption(QStringLiteral("Ukrainian"), 10, QStringLiteral("Українська"));
}

void GetLanguageCaption(const QString &name, QString &caption, int &imageIndex)
{
    for (const TLanguageCaption &row : LanguageCaptions) {
        if (row.sLanguage.compare(name, Qt::CaseInsensitive) == 0) {
            caption = row.sCaption;
            imageIndex = row.ImageIndex;
            return;
        }
    }
    // On a miss the caption falls back to the name itself and imageIndex is not written, so the
    // caller's initial value stands, e.g. "Thai" gives caption "Thai".
    caption = name;
}

void GetLanguageByCaption(const QString &caption, QString &name)
{
    for (const TLanguageCaption &row : LanguageCaptions) {
        if (row.sCaption.compare(caption, Qt::CaseInsensitive) == 0) {
            name = row.sLanguage;
            return;
        }
    }
    // Mirrors GetLanguageCaption's fallback: an unlisted language's caption is its name, so "Thai"
    // maps back to "Thai".
    name = caption;
}
