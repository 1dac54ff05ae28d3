#pragma once
// Small text helpers of the full wizard's pages: a language text with an English stand-in
// while the language file lacks it, and the "%s" fields of a text filled in one pass, so
// that a filled-in value holding "%s" stays as it is.
#include <QString>
#include <QStringList>

inline QString MasterText(const QString &Text, const char *English)
{
    return Text.isEmpty() ? QString::fromUtf8(English) : Text;
}

inline QString FormatS(QString Text, const QStringList &Values)
{
    qsizetype at = 0;
    for (const QString &v : Values) {
        at = Text.indexOf(QLatin1String("%s"), at);
        if (at < 0)
            break;
        Text.replace(at, 2, v);
        at += v.size();
    }
    return Text;
}
