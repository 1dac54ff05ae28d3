/*
 * Converts between TDateTime numbers, calendar fields and QDateTime, and formats values by
 * pattern. decode is the one path from a number to fields: it rounds to the millisecond, splits
 * off the day and maps it through the Julian day of day zero. TFormatter walks a pattern once,
 * turning letter runs into numbers or names from FormatSettings() and recursing into the settings'
 * own formats for c, t, ddddd and dddddd. FormatDateTime joins the two, and FormatFileDateTime
 * adds the no-date rules on top.
 */
#include "_shared_units/units/uDates.h"

#include "_shared_units/units/uArith.h"
#include "_shared_units/units/uFormatSettings.h"

#include <cmath>

namespace {

// Milliseconds per day; decode and EncodeDateTime both scale by it.
constexpr std::int64_t kMSecsPerDay = 86400000;
// TDateTime 0 is 30 December 1899.
const qint64 kDayZeroJulian = QDate(1899, 12, 30).toJulianDay();
// 1 January of year 1 and the day after 31 December 9999.
constexpr double kMinDateTime = -693593.0;
// Exclusive: decode rejects values at or above it, so no year past 9999 is ever formatted.
constexpr double kMaxDateTime = 2958466.0;

// Fields of one decoded value. TimeMSecs is the whole time of day in milliseconds, which "c" tests
// to decide whether to add a time.
struct TDecoded {
    QDate Date;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int TimeMSecs = 0;
};

bool decode(TDateTime Value, TDecoded &out)
{
    // A value that is not finite or lies out of range gives false, which FormatDateTime turns into
    // an empty string.
    if (!std::isfinite(Value) || Value < kMinDateTime || Value >= kMaxDateTime)
        return false;
    // Rounded to the millisecond first, so 23:59:59.9996 becomes the next day.
    const std::int64_t total = RoundHalfEven(static_cast<long double>(Value) * kMSecsPerDay);
    // Division truncates toward zero, so a negative value keeps a negative remainder: -1.25 gives
    // day -1 and -21600000 ms, made positive below as 06:00, which matches EncodeDateTime.
    const std::int64_t day = total / kMSecsPerDay;
    std::int64_t ms = total % kMSecsPerDay;
    if (ms < 0)
        ms = -ms;
    out.Date = QDate::fromJulianDay(kDayZeroJulian + day);
    if (!out.Date.isValid())
        return false;
    out.TimeMSecs = static_cast<int>(ms);
    // For example, 45296789 ms is 12 h, 34 min, 56 s and 789 ms.
    out.Hour = static_cast<int>(ms / 3600000);
    out.Minute = static_cast<int>(ms / 60000 % 60);
    out.Second = static_cast<int>(ms / 1000 % 60);
    out.MSec = static_cast<int>(ms % 1000);
    return true;
}

// Pads with zeros to width without cutting: number(7, 2) is "07", and number(305, 4) is "0305".
QString number(int v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

// Case-insensitive prefix test at position i, so "am/pm", "AM/PM" and "Am/Pm" all match.
bool startsWithNoCase(const QString &f, qsizetype i, QLatin1StringView what)
{
    return QStringView(f).mid(i).startsWith(what, Qt::CaseInsensitive);
}

// Appends the text of one pattern to out_; formats nested inside it append to the same string.
class TFormatter
{
public:
    TFormatter(const TDecoded &d, const TFormatSettings &s) : d_(d), s_(s) {}

    void append(const QString &f, int level)
    {
        // Holds the last letter token, so an m run right after an h run reads as minutes.
        // Separators such as ':' are not letters and leave it alone, so "hh:mm" gives minutes
        // while "hh dd mm" gives the month.
        QChar lastToken = u' ';
        const qsizetype n = f.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar starter = f[i];
            QChar token = starter.toUpper();
            if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            // count is how many characters this token consumes; getCount extends it over repeats
            // of the exact starter character, case included, so "Mm" is two runs of one.
            qsizetype count = 1;
            auto getCount = [&] {
                while (i + count < n && f[i + count] == starter)
                    ++count;
            };
            switch (token.unicode()) {
            case 'Y':
                getCount();
                // A lone y or yy gives the last two digits (year 305 gives "05"); three or more
                // give four digits.
                out_ += count <= 2 ? number(d_.Date.year() % 100, 2) : number(d_.Date.year(), 4);
                break;
            case 'M':
                getCount();
                switch (count) {
                case 1: out_ += QString::number(d_.Date.month()); break;
                case 2: out_ += number(d_.Date.month(), 2); break;
                case 3: out_ += s_.ShortMonthNames[d_.Date.month() - 1]; break;
                default: out_ += s_.LongMonthNames[d_.Date.month() - 1];
                }
                break;
            case 'D':
                getCount();
                switch (count) {
                case 1: out_ += QString::number(d_.Date.day()); break;
                case 2: out_ += number(d_.Date.day(), 2); break;
                // Qt numbers weekdays from Monday 1 to Sunday 7, so % 7 puts Sunday at index 0 of
                // the name lists.
                case 3: out_ += s_.ShortDayNames[d_.Date.dayOfWeek() % 7]; break;
                case 4: out_ += s_.LongDayNames[d_.Date.dayOfWeek() % 7]; break;
                case 5: nested(s_.ShortDateFormat, level); break;
                default: nested(s_.LongDateFormat, level);
                }
                break;
            case 'H': {
                getCount();
                int h = d_.Hour;
                // Looks ahead from the end of this run for an am/pm marker; with one, 0 and 12
                // both show as 12 and 13 shows as 1.
                if (twelveHourClock(f, i + count)) {
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                out_ += count == 1 ? QString::number(h) : number(h, 2);
                break;
            }
            case 'N':
                getCount();
                out_ += count == 1 ? QString::number(d_.Minute) : number(d_.Minute, 2);
                break;
            case 'S':
                getCount();
                out_ += count == 1 ? QString::number(d_.Second) : number(d_.Second, 2);
                break;
            case 'Z':
                getCount();
                // A lone z or zz gives the milliseconds unpadded; zzz or longer gives three digits
                // (5 becomes "005").
                out_ += count <= 2 ? QString::number(d_.MSec) : number(d_.MSec, 3);
                break;
            case 'T':
                getCount();
                nested(count == 1 ? s_.ShortTimeFormat : s_.LongTimeFormat, level);
                break;
            case 'C':
                getCount();
                nested(s_.ShortDateFormat, level);
                // A time of exactly midnight is left out, so a value with no time of day prints
                // only the short date.
                if (d_.TimeMSecs != 0) {
                    out_ += u' ';
                    nested(s_.LongTimeFormat, level);
                }
                break;
            case 'A': {
                const bool pm = d_.Hour >= 12;
                // "am/pm" and "a/p" copy the matching half of the pattern itself, keeping its
                // case: at 14:00, "am/pm" gives "pm" and "A/P" gives "P". "ampm" uses the strings
                // from the settings, and any other a is copied as it stands.
                if (startsWithNoCase(f, i, QLatin1StringView("AM/PM"))) {
                    out_ += f.mid(pm ? i + 3 : i, 2);
                    count = 5;
                } else if (startsWithNoCase(f, i, QLatin1StringView("A/P"))) {
                    out_ += f.mid(pm ? i + 2 : i, 1);
                    count = 3;
                } else if (startsWithNoCase(f, i, QLatin1StringView("AMPM"))) {
                    out_ += pm ? s_.TimePMString : s_.TimeAMString;
                    count = 4;
                } else {
                    out_ += starter;
                }
                break;
            }
            case '/':
                out_ += s_.DateSeparator;
                break;
            case ':':
                out_ += s_.TimeSeparator;
                break;
            case '\'':
            case '"': {
                qsizetype j = i + 1;
                while (j < n && f[j] != starter)
                    out_ += f[j++];
                // Consumes up to and including the closing quote, or to the end of the pattern
                // when no closing quote follows; the quote marks themselves are not copied.
                count = (j < n ? j + 1 : j) - i;
                break;
            }
            default:
                out_ += starter;
            }
            i += count;
        }
    }

    QString result() const { return out_; }

private:
    // Formats inside formats (a short date format holding "c") stop after two levels.
    void nested(const QString &f, int level)
    {
        // Top-level patterns run at level 0. A "c" there opens the short date at level 1, a "c"
        // inside that opens level 2, and anything asked for at level 2 is dropped.
        if (level < 2)
            append(f, level + 1);
    }

    // An hour is on the 12-hour clock when the next "a" after it, before any further
    // "h" and outside quotes, starts am/pm, a/p or ampm.
    static bool twelveHourClock(const QString &f, qsizetype from)
    {
        // quoted tracks literal text, so an a or h inside quotes neither starts nor ends the
        // search.
        bool quoted = false;
        for (qsizetype p = from; p < f.size(); ++p) {
            const QChar c = f[p];
            if (c == u'\'' || c == u'"') {
                quoted = !quoted;
            } else if (!quoted && (c == u'a' || c == u'A')) {
                return startsWithNoCase(f, p, QLatin1StringView("AM/PM")) ||
                       startsWithNoCase(f, p, QLatin1StringView("A/P")) ||
                       startsWithNoCase(f, p, QLatin1StringView("AMPM"));
            } else if (!quoted && (c == u'h' || c == u'H')) {
                // Another hour run ends the search, because any marker after it belongs to that
                // hour.
                return false;
            }
        }
        return false;
    }

    const TDecoded &d_;
    const TFormatSettings &s_;
    QString out_;
};

}  // namespace

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MSec)
{
    const QDate date(Year, Month, Day);
    // QDate accepts years before 1 and after 9999, so the year range is checked here as well; any
    // failure gives 0, the no-date value.
    if (!date.isValid() || Year < 1 || Year > 9999 || Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 ||
        Second < 0 || Second > 59 || MSec < 0 || MSec > 999)
        return 0;
    // Whole days from day zero; the day after day zero gives 1.
    const double days = static_cast<double>(date.toJulianDay() - kDayZeroJulian);
    // Fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
    const double time = (((Hour * 60.0 + Minute) * 60.0 + Second) * 1000.0 + MSec) / kMSecsPerDay;
    // Before day 0 the time of day still counts forward from midnight: -1.25 is
    // 29 December 1899 at 06:00.
    return days >= 0 ? days + time : days - time;
}

TDateTime DateTimeFromQDateTime(const QDateTime &Value)
{
    if (!Value.isValid())
        return 0;
    // Converted to local time first, because TDateTime holds local wall-clock fields; a UTC value
    // is shifted into the machine's zone.
    const QDateTime local = Value.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

QDateTime QDateTimeFromDateTime(TDateTime Value)
{
    TDecoded d;
    // 0 is the no-date value, so it never becomes day zero at midnight.
    if (Value == 0 || !decode(Value, d))
        return {};
    return QDateTime(d.Date, QTime(d.Hour, d.Minute, d.Second, d.MSec));
}

QString FormatDateTime(const QString &FormatText, TDateTime DateTime)
{
    TDecoded d;
    if (!decode(DateTime, d))
        return {};
    TFormatter f(d, FormatSettings());
    // An empty pattern means the short date and time, as "c".
    f.append(FormatText.isEmpty() ? QStringLiteral("c") : FormatText, 0);
    return f.result();
}

QString FormatFileDateTime(const QString &FormatText, TDateTime DateTime)
{
    if (DateTime == 0)
        return {};
    // A fixed pattern compares only the calendar day, whatever the time of day; the commas are
    // plain text in a pattern.
    if (FormatDateTime(QStringLiteral("d,m,yyyy"), DateTime) == QLatin1StringView("1,1,1980"))
        return {};
    // Trimmed so that a pattern with spaces at its ends leaves no blanks around the text.
    return FormatDateTime(FormatText, DateTime).trimmed();
}
