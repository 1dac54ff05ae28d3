#include "_shared_units/units/uPlainText.h"

#include <QStringView>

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

namespace {

// A character that draws nothing, moves the text around it, or breaks the line.
bool Hides(char32_t u)
{
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return true;
    if (u < 0xAD)
        return false;
    switch (u) {
    case 0x00AD:  // soft hyphen
    case 0x061C:  // Arabic letter mark
    case 0x180E:  // Mongolian vowel separator
    case 0xFEFF:  // zero-width no-break space
        return true;
    default:
        break;
    }
    return (u >= 0x200B && u <= 0x200F) || (u >= 0x2028 && u <= 0x202E) || (u >= 0x2060 && u <= 0x206F);
}

// Scripts whose letters a zero-width joiner or non-joiner visibly shapes.
bool JoiningScript(QChar::Script s)
{
    switch (s) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Mandaic:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
        return true;
    default:
        return false;
    }
}

// The code point that starts at Units[i], or the one that ends just before it.
char32_t At(QStringView Units, qsizetype i)
{
    const QChar c = Units[i];
    if (c.isHighSurrogate() && i + 1 < Units.size() && Units[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, Units[i + 1]);
    return c.unicode();
}
char32_t Before(QStringView Units, qsizetype &i)
{
    --i;
    if (i > 0 && Units[i].isLowSurrogate() && Units[i - 1].isHighSurrogate())
        --i;
    return At(Units, i);
}

// A joiner at Units[i] that shows: between two pictographs (with their variation selectors
// and skin tones), or between two letters of one joining script.
bool Joins(QStringView Units, qsizetype i)
{
    if (i == 0 || i + 1 >= Units.size())
        return false;
    const char32_t next = At(Units, i + 1);
    qsizetype j = i;
    char32_t prev = Before(Units, j);
    const bool zwj = Units[i] == u'\u200D';
    if (zwj && QChar::category(next) == QChar::Symbol_Other) {
        while (j > 0 && (prev == 0xFE0F || QChar::category(prev) == QChar::Symbol_Modifier))
            prev = Before(Units, j);
        return QChar::category(prev) == QChar::Symbol_Other;
    }
    while (j > 0 && QChar::script(prev) == QChar::Script_Inherited)
        prev = Before(Units, j);
    return JoiningScript(QChar::script(next)) && QChar::script(prev) == QChar::script(next);
}

bool Marked(QStringView Units, qsizetype i, char32_t u)
{
    return Hides(u) && !((u == 0x200C || u == 0x200D) && Joins(Units, i));
}

}  // namespace

QString VisibleMarks(const QString &Text)
{
    const QStringView units(Text);
    qsizetype first = 0;
    while (first < units.size() && !Marked(units, first, units[first].unicode()))
        ++first;
    if (first == units.size())
        return Text;  // the common case: nothing to mark, no copy
    QString s = Text.left(first);
    s.reserve(Text.size() + 16);
    for (qsizetype i = first; i < units.size(); ++i) {
        const char16_t u = units[i].unicode();
        if (Marked(units, i, u))
            s += QStringLiteral("<U+%1>").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper();
        else
            s += QChar(u);
    }
    return s;
}
