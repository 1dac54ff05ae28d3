/*
 * Turns the options-page values into a connection and keeps accepted server keys in one setting
 * string of "host:port=pin" entries joined by ";". OpenTrusted opens once. Only for an untrusted
 * TLS server does it probe the key and ask the user; on Yes it stores the pin and opens a second
 * time.
 */
#include "recovery/ftp/uFtpSession.h"

#include "_shared_units/units/uMessages.h"
#include "core/uSettings.h"
#include "recovery/ftp/uFtpNames.h"

#include <QStringList>

bool MakeFtpConnection(const TFtpFormValues &v, TFtpConnection &c, QString &Error)
{
    // The server's port defaults to 21, while the proxy gets DefaultPort 0, which makes its port
    // compulsory.
    const THostPort server = ParseHostPort(v.ServerName, 21);
    if (!server.Ok) {
        Error = server.Error;
        return false;
    }
    // Reset first, so proxy fields from an earlier value of c do not survive when UseProxy is
    // false.
    c = {};
    c.Host = server.Host;
    c.Port = server.Port;
    c.UserName = v.UserName;
    c.Password = v.Password;
    c.PassiveMode = v.PassiveMode;
    c.Security = v.Plain ? TFtpSecurity::Plain : TFtpSecurity::Tls;
    c.PinnedKey = FtpPinFor(c.Host, c.Port);
    c.UseProxy = v.UseProxy;
    if (v.UseProxy) {
        const THostPort proxy = ParseHostPort(v.ProxyServerName, 0);
        if (!proxy.Ok) {
            Error = QStringLiteral("Proxy: %1").arg(proxy.Error);
            return false;
        }
        c.ProxyHost = proxy.Host;
        c.ProxyPort = proxy.Port;
        // Only ProxyType 1 selects HTTP CONNECT; every other value selects SOCKS5.
        c.ProxyType = v.ProxyType == 1 ? TFtpProxyType::HttpConnect : TFtpProxyType::Socks5;
        c.ProxyUserName = v.ProxyUserName;
        c.ProxyPassword = v.ProxyPassword;
    }
    return true;
}

namespace {
// The host is lowercased, so "Host" and "host" with the same port share one pin.
QString pinKey(const QString &Host, int Port) { return Host.toLower() + QLatin1Char(':') + QString::number(Port); }
}  // namespace

QString FtpPinFor(const QString &Host, int Port)
{
    // The key ends in "=", so looking up "host:21" never matches an entry for "host:2121".
    const QString key = pinKey(Host, Port) + QLatin1Char('=');
    for (const QString &entry : Master_FTP_PinnedKeys.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (entry.startsWith(key))
            return entry.mid(key.size());
    return {};
}

void SetFtpPin(const QString &Host, int Port, const QString &Pin)
{
    const QString key = pinKey(Host, Port) + QLatin1Char('=');
    QStringList kept;
    for (const QString &entry : Master_FTP_PinnedKeys.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!entry.startsWith(key))
            kept << entry;
    // An empty Pin only removes the entry; otherwise the new entry replaces any old one and is
    // appended at the end.
    if (!Pin.isEmpty())
        kept << key + Pin;
    Master_FTP_PinnedKeys = kept.join(QLatin1Char(';'));
}

TFtpResult OpenTrusted(TFtpClient &Client)
{
    TFtpResult r = Client.Open();
    // Every result other than Untrusted on a TLS connection is returned as it is.
    if (r.Status != TFtpStatus::Untrusted || Client.Connection().Security != TFtpSecurity::Tls)
        return r;
    const TFtpServerKey key = Client.ProbeServerKey();
    // When the key cannot be fetched, the first result is returned unchanged.
    if (!key.Result.ok())
        return r;
    const TFtpConnection c = Client.Connection();
    // A stored pin means a key was accepted earlier, so the question warns that the key now
    // differs.
    const bool changed = !c.PinnedKey.isEmpty();
    const QString text =
        (changed ? QStringLiteral("The server %1 now presents another key than the one you accepted before. This can "
                                  "mean that someone stands between you and the server.\n\n")
                 : QStringLiteral("No certificate authority known to this system vouches for the server %1.\n\n"))
            .arg(c.Host)
        + QStringLiteral("Certificate: %1\nSHA-256 fingerprint:\n%2\n\nCompare the fingerprint with the one the "
                         "server's administrator gives you. Trust this server's key for this and later connections?")
              .arg(key.Subject, key.Fingerprint);
    // No is the default button; any answer other than Yes returns the first result.
    if (AskUser({text, {}, TMsgIcon::Warning, mbYes | mbNo, mbNo}) != mbYes)
        return r;
    // The pin is saved before the second Open, so it stays stored even if that login fails.
    SetFtpPin(c.Host, c.Port, key.Pin);
    TFtpConnection pinned = c;
    pinned.PinnedKey = key.Pin;
    Client.SetConnection(pinned);
    return Client.Open();
}
