#include "_shared_units/units/uPlainText.h"

QString PlainToolTip(const QString &Text)
{
    if (Text.isEmpty())
        return QString();
    QString s = Text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    // "pre" keeps the lines and spaces of the text and wraps nothing, as a plain tip does.
    return QStringLiteral("<qt><p style=\"white-space:pre\">") + s.toHtmlEscaped() + QStringLiteral("</p></qt>");
}
