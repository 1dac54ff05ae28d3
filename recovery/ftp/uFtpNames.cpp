/*
 * Parses the options page's server text into host and port and checks single remote names before
 * they reach a command. It also joins, splits and resolves absolute "/"-separated remote paths.
 * Each function works only on strings, with no server access.
 */
#include "recovery/ftp/uFtpNames.h"

#include <QStringList>

namespace {
// Control means C0 (below 0x20), DEL (0x7F) and the C1 range 0x80 to 0x9F.
bool hasControl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return true;
    return false;
}
}  // namespace

THostPort ParseHostPort(const QString &Text, int DefaultPort)
{
    THostPort r;
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        r.Error = QStringLiteral("The server name is empty.");
        return r;
    }
    QString host = t, port;
    // Bracketed form: "[::1]:2121" gives host "::1" and port "2121"; anything after "]" other than
    // ":port" is refused.
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0) {
            r.Error = QStringLiteral("The address %1 lacks its closing bracket.").arg(t);
            return r;
        }
        host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) {
                r.Error = QStringLiteral("Only a port may follow the address %1.").arg(host);
                return r;
            }
            port = rest.mid(1);
            if (port.isEmpty()) {
                r.Error = QStringLiteral("The port after %1 is empty.").arg(host);
                return r;
            }
        }
    } else if (t.count(QLatin1Char(':')) == 1) {
        // One colon separates host and port; more than one is a bare IPv6 address.
        host = t.section(QLatin1Char(':'), 0, 0);
        port = t.section(QLatin1Char(':'), 1);
        if (port.isEmpty()) {
            r.Error = QStringLiteral("The port after %1 is empty.").arg(host);
            return r;
        }
    }
    host = host.trimmed();
    // The host from the bracketed form is checked here too; "@" is refused as well as blanks, "/"
    // and control characters.
    if (host.isEmpty() || hasControl(host) || host.contains(QLatin1Char(' ')) || host.contains(QLatin1Char('/'))
        || host.contains(QLatin1Char('@'))) {
        r.Error = QStringLiteral("The server name %1 is not valid.").arg(t);
        return r;
    }
    int p = DefaultPort;
    if (!port.isEmpty()) {
        bool ok = false;
        p = port.trimmed().toInt(&ok, 10);
        // A port with blanks around it, such as " 21" from "host: 21", fails the comparison with
        // its trimmed form and is refused.
        if (!ok || port.trimmed() != port) {
            r.Error = QStringLiteral("The port %1 is not a number.").arg(port);
            return r;
        }
    }
    // With DefaultPort 0 and no port given, p stays 0 and the message asks for one; an explicit
    // "0" gets the range message instead.
    if (p < 1 || p > 65535) {
        r.Error = port.isEmpty() ? QStringLiteral("Give the port after the server name (host:port).")
                                 : QStringLiteral("The port %1 lies outside 1 to 65535.").arg(port);
        return r;
    }
    r.Ok = true;
    r.Host = host;
    r.Port = p;
    return r;
}

QString CheckRemoteName(const QString &Name)
{
    if (Name.isEmpty())
        return QStringLiteral("an empty name");
    if (hasControl(Name))
        return QStringLiteral("the name holds control characters");
    if (Name.contains(QLatin1Char('/')))
        return QStringLiteral("the name holds \"/\"");
    if (Name == QLatin1String(".") || Name == QLatin1String(".."))
        return QStringLiteral("the name \"%1\" stands for a folder itself").arg(Name);
    // The limit counts UTF-8 bytes, not characters: 100 characters of three bytes each (300 bytes)
    // are refused.
    if (Name.toUtf8().size() > 255)
        return QStringLiteral("the name is longer than 255 bytes in UTF-8");
    return {};
}

QString RemoteJoin(const QString &Folder, const QString &Name)
{
    // An empty folder counts as the root, so ("", "a") and ("/", "a") both give "/a". Name is
    // joined unchecked.
    if (Folder.isEmpty() || Folder == QLatin1String("/"))
        return QLatin1Char('/') + Name;
    return Folder + QLatin1Char('/') + Name;
}

QString RemoteParent(const QString &Path)
{
    const qsizetype at = Path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a"; "/a" (slash at 0) and "a" (no slash, -1) both give "/".
    return at <= 0 ? QStringLiteral("/") : Path.left(at);
}

QString RemoteLastSegment(const QString &Path)
{
    QString p = Path;
    // One trailing "/" is dropped: "/a/b/" gives "b", and "/" gives an empty string.
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString RemoteResolve(const QString &Base, const QString &Typed)
{
    const QString t = Typed.trimmed();
    QStringList parts;
    // A relative path starts from Base's segments. With Base "/home/u", "../x" removes "u" and
    // adds "x", giving "/home/x"; ".." at the root is ignored, and an empty Typed gives Base
    // rebuilt.
    if (!t.startsWith(QLatin1Char('/')))
        parts = Base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &s : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (s == QLatin1String("."))
            continue;
        if (s == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << s;
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}
