/*
 * Builds the site, support page and support mail addresses from the root address and a table keyed
 * by the current interface language's name. A language without a row falls back to the root site
 * and the general support page.
 */
#include "_shared_units/units/uWebAddresses.h"

#include "core/uLanguage.h"

namespace {

// One row per interface language, matched by its exact name, holding the path pieces for its site
// and its support page.
struct TLanguageSite {
    const char *Language;
    const char *Site;     // appended to the root
    const char *Support;  // appended to the root
};

// Languages without a row use the root site and "/support.php".
constexpr TLanguageSite kSites[] = {
    {"Arabic", "/ae/", "/ae/support.php"},   {"Chinese", "/cn/", "/cn/support.php"},
    {"Deutsch", "/de/", "/de/support.php"},  {"Dutch", "", "/support.php"},
    {"French", "/fr/", "/fr/support.php"},   {"Italian", "/it/", "/it/support.php"},
    {"Japanese", "/jp/", "/jp/support.php"}, {"Russian", "/ru/", "/ru/support.php"},
    {"Spanish", "/es/", "/support.php"},     {"Ukrainian", "/ua/", "/ua/support.php"},
};

// Linear, case-sensitive search by name; returns nullptr when the language has no row.
const TLanguageSite *currentSite()
{
    for (const TLanguageSite &s : kSites)
        if (sCurrentLanguage == QLatin1StringView(s.Language))
            return &s;
    return nullptr;
}

QString withScheme(const QString &url)
{
    return url.startsWith(QLatin1StringView("http")) ? url : QStringLiteral("http://") + url;
}

QString hostOf(QString url)
{
    if (url.startsWith(QLatin1StringView("http://")))
        url.remove(0, 7);
    if (url.startsWith(QLatin1StringView("https://")))
        url.remove(0, 8);
    if (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

}  // namespace

bool IsRuOrUaLanguage()
{
    return sCurrentLanguage == QLatin1StringView("Russian") || sCurrentLanguage == QLatin1StringView("Ukrainian");
}

QString GetSiteURL()
{
    const TLanguageSite *s = currentSite();
    return QLatin1StringView(SiteRootURL) + QLatin1StringView(s ? s->Site : "");
}

QString GetSiteDomain()
{
    const QString host = hostOf(GetSiteURL());
    // A localized site still carries its path (the root plus "/de/" leaves ".../de"), so in that
    // case the domain is taken from the root alone.
    if (host.contains(u'/') || host.contains(u'\\'))
        return hostOf(QLatin1StringView(SiteRootURL));
    return host;
}

QString GetSiteLink()
{
    return withScheme(GetSiteURL());
}

QString GetSupportPageURL()
{
    const TLanguageSite *s = currentSite();
    return withScheme(QLatin1StringView(SiteRootURL) + QLatin1StringView(s ? s->Support : "/support.php"));
}

QString GetSupportMail()
{
    // The Italian interface gets its own mailbox; every other language shares the general one.
    return sCurrentLanguage == QLatin1StringView("Italian") ? QStringLiteral("supporto@plendor.com")
                                                            : QStringLiteral("support@plendor.com");
}
