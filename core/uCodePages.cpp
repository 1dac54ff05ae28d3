/*
 * Maps Windows code-page numbers to ICU names, font character sets to code pages, and
 * language-file names to ANSI code pages, each through a constant table searched from the start.
 * The interface code page is state shared across threads. SetInterfaceCodePageLanguage works out a
 * number and a name for a language and stores both under one mutex, and the two readers take that
 * same mutex. Until a language is set, the name reads as "windows-1252" and the number as 1252.
 */
#include "core/uCodePages.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct TCodePageName {
    int CodePage;
    const char *Name;
};

// The code pages Windows programs write text in. ICU knows each under these names.
constexpr TCodePageName kCodePages[] = {
    {437, "IBM437"},          {850, "IBM850"},          {852, "IBM852"},
    {866, "IBM866"},          {874, "windows-874"},     {932, "Shift_JIS"},
    {936, "GBK"},             {949, "windows-949"},     {950, "Big5"},
    {1250, "windows-1250"},   {1251, "windows-1251"},   {1252, "windows-1252"},
    {1253, "windows-1253"},   {1254, "windows-1254"},   {1255, "windows-1255"},
    {1256, "windows-1256"},   {1257, "windows-1257"},   {1258, "windows-1258"},
    {10000, "macintosh"},     {20866, "KOI8-R"},        {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},    {28592, "ISO-8859-2"},    {28595, "ISO-8859-5"},
    {65001, "UTF-8"},
};

struct TCharsetCodePage {
    int Charset;
    int CodePage;
};

// GDI character sets; ANSI_CHARSET (0) is Western.
constexpr TCharsetCodePage kCharsets[] = {
    {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {134, 936},  {136, 950},
    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
    {204, 1251}, {222, 874},  {238, 1250}, {255, 437},
};

struct TLanguageCodePage {
    const char *Language;
    int CodePage;
};

// The ANSI code page of the system a language's users ran, by the language files' names.
constexpr TLanguageCodePage kLanguages[] = {
    {"Albanian", 1250},   {"Arabic", 1256},     {"Belarusian", 1251}, {"Bulgarian", 1251},
    {"Chinese", 936},     {"Croatian", 1250},   {"Czech", 1250},      {"Estonian", 1257},
    {"Farsi", 1256},      {"Greek", 1253},      {"Hebrew", 1255},     {"Hungarian", 1250},
    {"Japanese", 932},    {"Korean", 949},      {"Latvian", 1257},    {"Lithuanian", 1257},
    {"Macedonian", 1251}, {"Mongolian", 1251},  {"Polish", 1250},     {"Romanian", 1250},
    {"Russian", 1251},    {"Serbian", 1251},    {"SerbianLatin", 1250}, {"Slovak", 1250},
    {"Slovenian", 1250},  {"Thai", 874},        {"TradChinese", 950}, {"Turkish", 1254},
    {"Ukrainian", 1251},
};

// Guards both globals below together, so a reader never gets the name from one language and the
// number from another.
QMutex gInterfaceLock;
QByteArray gInterfaceCodePage;
int gInterfaceCodePageNumber = 1252;

}  // namespace

QByteArray CodePageName(int codePage)
{
    // The first matching row wins: 1251 gives "windows-1251", while 1200 matches no row and gives
    // an empty array.
    for (const TCodePageName &c : kCodePages)
        if (c.CodePage == codePage)
            return QByteArray(c.Name);
    return {};
}

int CodePageOfCharset(int charset)
{
    for (const TCharsetCodePage &c : kCharsets)
        if (c.Charset == charset)
            return c.CodePage;
    // A charset missing from the table, such as 1, gives 0.
    return 0;
}

int LanguageCodePage(const QString &language)
{
    for (const TLanguageCodePage &l : kLanguages)
        if (language.compare(QLatin1String(l.Language), Qt::CaseInsensitive) == 0)
            return l.CodePage;
    return 1252;
}

QByteArray InterfaceCodePageName()
{
    QMutexLocker lock(&gInterfaceLock);
    // An empty stored name means no language has been set yet, and it reads as "windows-1252".
    return gInterfaceCodePage.isEmpty() ? QByteArray("windows-1252") : gInterfaceCodePage;
}

int InterfaceCodePage()
{
    QMutexLocker lock(&gInterfaceLock);
    return gInterfaceCodePageNumber;
}

void SetInterfaceCodePageLanguage(const QString &language)
{
    // Both lookups run before the lock is taken, so the lock covers only the two stores.
    const int number = LanguageCodePage(language);
    const QByteArray name = CodePageName(number);
    QMutexLocker lock(&gInterfaceLock);
    gInterfaceCodePage = name;
    // An empty name keeps the number at 1252, so the two readers still agree with each other.
    gInterfaceCodePageNumber = name.isEmpty() ? 1252 : number;
}
