/*
 * Converts between text typed in a unit and exact byte counts, and keeps a start and size inside a
 * drive. Products of value and unit are worked out in 128 bits, so a 19-digit number in TB cannot
 * overflow before it is saturated to INT64_MAX.
 */
#include "disktools/uDiskRange.h"

#include "_shared_units/units/uFormatSettings.h"
#include "_shared_units/units/uNumbers.h"

#include <algorithm>
#include <climits>

namespace {

using Wide = __int128;

// Only the upper bound is needed, since values here come from digit strings times positive
// multipliers.
std::int64_t Saturate(Wide v)
{
    return v > Wide(INT64_MAX) ? INT64_MAX : std::int64_t(v);
}

// An empty string passes; the callers check for emptiness on their own.
bool AllDigits(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

std::int64_t UnitMultiplier(TSizeUnit Unit)
{
    switch (Unit) {
    case suSectors: return 512;
    case suBytes: return 1;
    case suKB: return std::int64_t(1) << 10;
    case suMB: return std::int64_t(1) << 20;
    case suGB: return std::int64_t(1) << 30;
    case suTB: return std::int64_t(1) << 40;
    }
    // Reached only for a value outside the enum.
    return 1;
}

bool IsWholeUnit(TSizeUnit Unit)
{
    return Unit == suSectors || Unit == suBytes;
}

bool ParseUnitText(const QString &Text, TSizeUnit Unit, std::int64_t &Bytes)
{
    const TFormatSettings &fs = FormatSettings();
    QString s = Text.trimmed();
    // The thousands separator is not removed when it equals the decimal one, because that would
    // erase the decimal point.
    if (!fs.ThousandSeparator.isEmpty() && fs.ThousandSeparator != fs.DecimalSeparator)
        s.remove(fs.ThousandSeparator);
    // A no-break space is what many locales group with, and what a user pasting from
    // elsewhere may bring along.
    s.remove(QChar(0x00A0));
    s.remove(QChar(0x202F));
    QString whole = s, fraction;
    // Only the first decimal separator splits the text: in "1.5.2" the fraction is "5.2", which
    // fails the digit test.
    const qsizetype dot = fs.DecimalSeparator.isEmpty() ? -1 : s.indexOf(fs.DecimalSeparator);
    if (dot >= 0) {
        whole = s.left(dot);
        fraction = s.mid(dot + fs.DecimalSeparator.size());
    }
    // A minus sign fails the digit test, so negative numbers are rejected; a lone separator is
    // rejected as empty.
    if ((whole.isEmpty() && fraction.isEmpty()) || !AllDigits(whole) || !AllDigits(fraction))
        return false;

    const Wide mult = UnitMultiplier(Unit);
    // Beyond 19 digits the value passes 64 bits in any unit.
    whole.remove(0, std::max<qsizetype>(0, std::find_if(whole.begin(), whole.end(), [](QChar c) { return c != u'0'; }) - whole.begin()));
    // 19 digits stay below 2^64 for toULongLong, and times 2^40 still fit in 128 bits.
    if (whole.size() > 19) {
        Bytes = INT64_MAX;
        return true;
    }
    // "1.5" in KB gives 1 × 1,024 = 1,024 here, and then 5 × 1,024 / 10 = 512 below, so 1,536
    // bytes.
    Wide value = whole.isEmpty() ? 0 : Wide(whole.toULongLong()) * mult;
    // In whole units the fraction is ignored: "10.7" sectors are 5,120 bytes.
    if (!IsWholeUnit(Unit)) {
        // Digits past the 18th are below a byte even in TB: they cannot change the result.
        fraction.truncate(18);
        Wide scale = 1;
        for (qsizetype i = 0; i < fraction.size(); ++i)
            scale *= 10;
        if (!fraction.isEmpty())
            value += Wide(fraction.toULongLong()) * mult / scale;
    }
    Bytes = Saturate(value);
    return true;
}

QString FormatUnitText(std::int64_t Bytes, TSizeUnit Unit)
{
    const std::int64_t mult = UnitMultiplier(Unit);
    if (IsWholeUnit(Unit))
        return FormatNumber(Bytes / mult);
    // Hundredths of the unit, halves to the even neighbour.
    const Wide scaled = Wide(Bytes) * 100;
    Wide hundredths = scaled / mult;
    const Wide rest = scaled % mult;
    if (rest * 2 > mult || (rest * 2 == mult && hundredths % 2 != 0))
        ++hundredths;
    QString text = FormatNumber(std::int64_t(hundredths / 100));
    const int decimals = int(hundredths % 100);
    if (decimals != 0) {
        QString digits = QStringLiteral("%1").arg(decimals, 2, 10, QLatin1Char('0'));
        // decimals is not zero, so at most one trailing zero can be dropped.
        if (digits.endsWith(u'0'))
            digits.chop(1);
        text += FormatSettings().DecimalSeparator + digits;
    }
    return text;
}

void TDiskRange::SetDiskSize(std::int64_t Bytes)
{
    FDiskSize = std::max<std::int64_t>(0, Bytes);
    FStart = 0;
    FSize = FDiskSize;
}

bool TDiskRange::SetStartText(const QString &Text)
{
    std::int64_t start = 0;
    const bool ok = ParseUnitText(Text, FUnit, start);
    // With a disk of 1,000 bytes and a size of 800, typing start 500 cuts the size to 500.
    FStart = std::min(ok ? start : 0, FDiskSize);
    FSize = std::min(FSize, FDiskSize - FStart);
    return ok;
}

bool TDiskRange::SetSizeText(const QString &Text)
{
    std::int64_t size = 0;
    const bool ok = ParseUnitText(Text, FUnit, size);
    FSize = std::min(ok ? size : 0, FDiskSize);
    // With a disk of 1,000 bytes and start 500, typing size 800 moves the start back to 200.
    FStart = std::min(FStart, FDiskSize - FSize);
    return ok;
}

void TDiskRange::SetRange(std::int64_t StartBytes, std::int64_t SizeBytes)
{
    FStart = std::clamp<std::int64_t>(StartBytes, 0, FDiskSize);
    FSize = std::clamp<std::int64_t>(SizeBytes, 0, FDiskSize - FStart);
}

std::int64_t TDiskRange::FirstSector() const
{
    // The start and the size are each truncated on their own: start 100 and size 1,000 give sector
    // 0 and a count of 1.
    return FFullData ? 0 : FStart / 512;
}

std::int64_t TDiskRange::SectorsCount() const
{
    return FFullData ? FDiskSize / 512 : FSize / 512;
}
