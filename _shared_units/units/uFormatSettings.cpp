/*
 * Holds one process-wide TFormatSettings in a function-local static, filled from the system locale
 * on first access, and converts Qt date and time formats into the program's pattern letters.
 * FormatSettingsFromLocale gathers separators, month and day names and the four formats, passing
 * each format through PatternFromQtFormat. FormatSettings and SetFormatSettings read and replace
 * the same slot. The date and time separators are set to "/" and ":" rather than taken from the
 * locale, the same characters the patterns use for them.
 */
#include "_shared_units/units/uFormatSettings.h"


namespace {

TFormatSettings &settingsSlot()
{
    // Initialised once, thread-safely, on first use.
    static TFormatSettings slot = FormatSettingsFromLocale(QLocale::system());
    return slot;
}

// Letters that the program's patterns read as fields; any of them that the Qt format
// means as text must be quoted.
bool isPatternLetter(QChar c)
{
    // Any Unicode letter counts, not only ASCII, so every letter that reaches the default case is
    // quoted.
    return c.isLetter();
}

}  // namespace

QString PatternFromQtFormat(const QString &QtFormat)
{
    QString out;
    const qsizetype n = QtFormat.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = QtFormat[i];
        if (c == u'\'') {
            // Qt: '' is a quote, 'text' is literal text.
            qsizetype j = i + 1;
            QString lit;
            while (j < n) {
                if (QtFormat[j] == u'\'') {
                    if (j + 1 < n && QtFormat[j + 1] == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += QtFormat[j++];
            }
            // A bare "''" is a literal quote and is written as a quote inside double quotes.
            if (i + 1 < n && QtFormat[i + 1] == u'\'' && lit.isEmpty()) {
                out += QStringLiteral("\"'\"");
                i += 2;
                continue;
            }
            // Quoted text is wrapped in double quotes; i = j + 1 skips the closing quote, and an
            // unclosed quote takes the rest of the format as text.
            if (!lit.isEmpty())
                out += u'"' + lit + u'"';
            i = j + 1;
            continue;
        }
        // A run of one letter is handled as one field: "yyyy" has run 4.
        qsizetype run = 1;
        while (i + run < n && QtFormat[i + run] == c)
            ++run;
        const QString rep = QString(run, c);
        switch (c.unicode()) {
        case 'd':
        case 'y':
        case 's':
        case 'z':
            out += rep;
            break;
        // Qt's month letters become "m": "MM" gives "mm", "MMM" gives "mmm".
        case 'M':
            out += QString(run, u'm');
            break;
        case 'h':
        case 'H':
            // 12-hour and 24-hour letters both become "h", at most two: "HH" gives "hh".
            out += QString(qMin<qsizetype>(run, 2), u'h');
            break;
        case 'm':
            // Qt's minute letter becomes "n": "mm" gives "nn".
            out += QString(qMin<qsizetype>(run, 2), u'n');
            break;
        case 'A':
        case 'a':
            // Example: "h:mm AP" gives "h:nn ampm", with the P taken into the run.
            out += QStringLiteral("ampm");
            // "AP" / "ap": the P belongs to the marker.
            if (i + run < n && (QtFormat[i + run] == u'P' || QtFormat[i + run] == u'p'))
                ++run;
            break;
        case 't':
            // Time zone: not shown; drop a blank left before it.
            while (out.endsWith(u' '))
                out.chop(1);
            break;
        default:
            if (isPatternLetter(c))
                out += u'"' + rep + u'"';
            else
                out += rep;
        }
        i += run;
    }
    // Also drops blanks left at either end once the fields are removed.
    return out.trimmed();
}

TFormatSettings FormatSettingsFromLocale(const QLocale &Locale)
{
    TFormatSettings s;
    s.ThousandSeparator = Locale.groupSeparator();
    s.DecimalSeparator = Locale.decimalPoint();
    s.DateSeparator = QStringLiteral("/");
    s.TimeSeparator = QStringLiteral(":");
    s.ShortDateFormat = PatternFromQtFormat(Locale.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = PatternFromQtFormat(Locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = PatternFromQtFormat(Locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = PatternFromQtFormat(Locale.timeFormat(QLocale::LongFormat));
    s.TimeAMString = Locale.amText();
    s.TimePMString = Locale.pmText();
    // Qt numbers months 1 to 12; the arrays hold them at 0 to 11.
    for (int m = 0; m < 12; ++m) {
        s.ShortMonthNames[m] = Locale.monthName(m + 1, QLocale::ShortFormat);
        s.LongMonthNames[m] = Locale.monthName(m + 1, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Index 0 takes Qt's 7, so [0] is Sunday, and 1 to 6 map straight through.
        const int qtDay = d == 0 ? 7 : d;  // Qt: 1 Monday .. 7 Sunday
        s.ShortDayNames[d] = Locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = Locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

const TFormatSettings &FormatSettings()
{
    return settingsSlot();
}

void SetFormatSettings(const TFormatSettings &Settings)
{
    // Copies over the slot every later FormatSettings call returns.
    settingsSlot() = Settings;
}
