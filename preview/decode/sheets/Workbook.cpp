/*
 * Helpers shared by the workbook readers: finding a row among a sheet's sorted sparse rows,
 * parsing A1-style cell references within Excel's grid, and turning a cached OOXML number into the
 * text its number format shows. The formatter tries a date first (by built-in id or by date and
 * time letters in the code), then a percentage, then fixed decimals. Otherwise it falls back to 15
 * significant digits. The helpers in the anonymous namespace read only the format code and
 * built-in id and keep no state.
 */
#include "preview/decode/sheets/Workbook.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace plendor::decode::sheets {

const SheetRow *Sheet::Row(int index) const
{
    // lower_bound relies on Rows ascending by Index; it finds the first row not below index, which
    // is the wanted row only if its Index matches.
    const auto it = std::lower_bound(Rows.begin(), Rows.end(), index,
                                     [](const SheetRow &r, int i) { return r.Index < i; });
    return it != Rows.end() && it->Index == index ? &*it : nullptr;
}

bool ParseCellRef(QStringView ref, int &col, int &row)
{
    qsizetype i = 0;
    long c = 0;
    // Only ASCII letters count, read as a base-26 number without a zero digit: "AB" gives 1*26+2 =
    // 28, which becomes column 27 after the -1 below.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Checked at each letter, so a long run of letters cannot overflow c.
        if (c > MaxSheetCols)
            return false;
        ++i;
    }
    // A reference needs both letters and something after them.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const long r = ref.mid(i).toLong(&ok);
    if (!ok || r < 1 || r > MaxSheetRows)
        return false;
    // Both results are 0-based; col and row are written only on success.
    col = int(c - 1);
    row = int(r - 1);
    return true;
}

namespace {

// A format shows a date when it has a date or time letter outside quotes, brackets and
// escapes ("[Red]0.00" is no date, "[h]:mm" is a duration and counts as time).
bool IsDateFormat(const QString &code, int id)
{
    // These built-in ids count as dates whatever the code says.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        // A quote toggles literal text, whose letters are ignored; a backslash, _ or * skips the
        // character after it.
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*'))
            ++i;
        else if (ch == QLatin1Char('['))
            ++bracket;
        else if (ch == QLatin1Char(']') && bracket)
            --bracket;
        else if (!bracket && QStringLiteral("dmyhsDMYHS").contains(ch))
            return true;
    }
    return false;
}

bool HasTime(const QString &code, int id)
{
    if (id >= 18 && id <= 22)
        return true;
    // Any h or s, in either case and anywhere in the code, marks a time part.
    return code.contains(QLatin1Char('h'), Qt::CaseInsensitive) || code.contains(QLatin1Char('s'), Qt::CaseInsensitive);
}

bool HasDate(const QString &code, int id)
{
    if (id >= 14 && id <= 17)
        return true;
    if (id == 22)
        return true;
    // Only d or y mark a date part; m is left out, since it also means minutes.
    for (QChar c : code)
        if (QStringLiteral("dyDY").contains(c))
            return true;
    return false;
}

// Decimal places after the point of the number part of a format ("0.00%" -> 2).
int Decimals(const QString &code)
{
    const qsizetype dot = code.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    // Counts the 0 and # characters directly after the first point: "#,##0.0#" gives 2.
    for (qsizetype i = dot + 1; i < code.size() && (code[i] == QLatin1Char('0') || code[i] == QLatin1Char('#')); ++i)
        ++n;
    return n;
}

}  // namespace

QString FormatXlsxNumber(double value, const QString &formatCode, int builtinId, bool date1904)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    // A date format also needs a non-negative serial below this bound; other values fall through
    // to the number paths.
    if (IsDateFormat(formatCode, builtinId) && value >= 0 && value < 2958466) {
        // Serial 60 is the 29 February 1900 that never was; days after it are one too many.
        const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 31);
        double days = std::floor(value);
        // With 1900 dates, serial 1 becomes 1 January 1900, and serial 61 becomes 60 days after 31
        // December 1899, which is 1 March 1900.
        if (!date1904 && days >= 60)
            days -= 1;
        const QDate date = base.addDays(qint64(days));
        // The day's fraction becomes milliseconds, capped below midnight so that rounding
        // 0.99999999999 (86399999.999 ms) cannot roll into the next day.
        const qint64 ms = std::llround((value - std::floor(value)) * 86400000.0);
        const QTime time = QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399999)));
        // A format with no time part always shows the date, so the date is never lost.
        const bool withDate = HasDate(formatCode, builtinId) || !HasTime(formatCode, builtinId);
        const bool withTime = HasTime(formatCode, builtinId);
        QString out;
        if (withDate)
            out = date.toString(QStringLiteral("yyyy-MM-dd"));
        if (withTime) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            // Seconds appear only when nonzero: 0.5 gives "12:00".
            out += time.toString(time.second() ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
        }
        return out;
    }
    if (builtinId == 9 || builtinId == 10 || formatCode.contains(QLatin1Char('%'))) {
        // Built-in 9 shows no decimals and 10 shows two; other codes take their own count: 0.125
        // under "0.0%" gives "12.5%".
        const int decimals = builtinId == 10 ? 2 : builtinId == 9 ? 0 : Decimals(formatCode);
        return QString::number(value * 100, 'f', decimals) + QLatin1Char('%');
    }
    // Fixed decimals unless the format is scientific (E+ or E-; a colour name such as [Red]
    // holds an e too).
    const bool scientific = formatCode.contains(QLatin1String("E+"), Qt::CaseInsensitive) ||
                            formatCode.contains(QLatin1String("E-"), Qt::CaseInsensitive);
    // Ids 2 and 4 take two decimals; a code with a point takes its own count: 3.14159 under "0.00"
    // gives "3.14".
    if (builtinId == 2 || builtinId == 4 || (formatCode.contains(QLatin1Char('.')) && !scientific))
        return QString::number(value, 'f', builtinId == 2 || builtinId == 4 ? 2 : Decimals(formatCode));
    // Everything else, including the general format and scientific codes, shows up to 15
    // significant digits.
    return QString::number(value, 'g', 15);
}

}  // namespace plendor::decode::sheets
