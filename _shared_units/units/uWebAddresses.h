#pragma once
// Addresses of the product's web site, support page and support mailboxes in the
// current interface language (sCurrentLanguage). Opening one is OpenURL in the
// widgets layer.
#include <QString>

// The site's root address, without a trailing "/".
inline constexpr char SiteRootURL[] = "https://www.plendor.com";

// The interface language is "Russian" or "Ukrainian".
bool IsRuOrUaLanguage();

// The site's address in the interface language.
QString GetSiteURL();

// The site's host name ("www.plendor.com").
QString GetSiteDomain();

// GetSiteURL() with "http://" in front when it lacks a scheme.
QString GetSiteLink();

// The support page in the interface language.
QString GetSupportPageURL();

// The support mailbox: an Italian one for the Italian interface, else the general one.
QString GetSupportMail();
