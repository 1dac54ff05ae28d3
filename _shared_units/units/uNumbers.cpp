#include "_shared_units/units/uNumbers.h"

#include "_shared_units/units/uArith.h"
#include "_shared_units/units/uFormatSettings.h"
#include "core/uLanguage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <QByteArray>

namespace {

// Digits of an unsigned integer grouped by three with the thousands separator.
QString groupDigits(const QString &digits)
{
    const QString &sep = FormatSettings().ThousandSeparator;
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

// |Value| rounded to Precision significant digits and at most Decimals decimals, as
// plain digits with "." before the decimals (no exponent, however large the value).
// glibc's printf rounds the exact binary value, ties to even.
QByteArray roundedDigits(long double magnitude, int Precision, int Decimals)
{
    if (Precision < 1)
        Precision = 1;
    if (Precision > 36)
        Precision = 36;
    const QByteArray zeros(Decimals, '0');
    if (magnitude == 0)
        return Decimals > 0 ? "0." + zeros : QByteArray("0");
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*Le", Precision - 1, magnitude);
    const char *e = std::strchr(buf, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    if (exponent >= Precision) {
        // More whole digits than significant ones: the significant digits, then zeros.
        QByteArray digits;
        for (const char *p = buf; p != e; ++p)
            if (*p >= '0' && *p <= '9')
                digits += *p;
        digits += QByteArray(exponent + 1 - digits.size(), '0');
        return Decimals > 0 ? digits + "." + zeros : digits;
    }
    const int decimals = qMin(Precision - 1 - exponent, Decimals);
    QByteArray fixed(qMax(exponent, 0) + 80, '\0');
    const int len = std::snprintf(fixed.data(), size_t(fixed.size()), "%.*Lf", decimals, magnitude);
    fixed.truncate(qMax(len, 0));
    if (decimals < Decimals)
        fixed += (decimals == 0 ? QByteArray(".") : QByteArray()) + QByteArray(Decimals - decimals, '0');
    return fixed;
}

// The number format: thousands separators, Decimals decimals (ffNumber-like).
QString numberFormat(long double Value, int Precision, int Decimals)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (Decimals < 0)
        Decimals = 0;
    if (Decimals > 18)
        Decimals = 18;
    const QByteArray digits = roundedDigits(std::fabs(Value), Precision, Decimals);
    const qsizetype dot = digits.indexOf('.');
    QString out = groupDigits(QString::fromLatin1(dot < 0 ? digits : digits.left(dot)));
    if (dot >= 0)
        out += FormatSettings().DecimalSeparator + QString::fromLatin1(digits.mid(dot + 1));
    // No minus sign on a value that rounds to zero.
    bool zero = true;
    for (const char c : digits)
        zero = zero && (c == '0' || c == '.');
    if (Value < 0 && !zero)
        out.prepend(u'-');
    return out;
}

QString formatUnsigned(std::uint64_t Value)
{
    return groupDigits(QString::number(Value));
}

}  // namespace

QString FormatNumber(std::int64_t Value)
{
    // Exact for every 64-bit value: no detour through floating point.
    QString s = formatUnsigned(AbsU64(Value));
    if (Value < 0)
        s.prepend(u'-');
    return s;
}

QString FloatToShortStr(int Precision, int Digits, bool IntegerOnly, long double Value)
{
    if (IntegerOnly)
        return numberFormat(Value, Precision, 0);
    QString S = numberFormat(Value, Precision, Digits);
    const QString T = numberFormat(Value, Precision, 0);
    if (S == T)
        return S;
    for (int i = 0; i < Digits - 1; ++i) {
        if (!S.endsWith(u'0'))
            return S;
        S.chop(1);
    }
    if (S.endsWith(u'0'))
        S = T;
    return S;
}

namespace {
// The size units of the interface language (bytes, KB, MB, GB, TB); the English ones where no
// language is loaded (the command-line tools).
QString unitText(int i)
{
    static const char *const english[] = {"bytes", "KB", "MB", "GB", "TB"};
    const QString t = e_General[i];
    return t.isEmpty() ? QString::fromLatin1(english[i]) : t;
}
}  // namespace

QString FormatBytes(std::int64_t Size)
{
    return FormatNumber(Size) + u' ' + unitText(0);
}

QString FormatSize(bool WithBytes, std::int64_t Size)
{
    // |INT64_MIN| does not fit in a signed 64-bit value: work on the magnitude.
    const std::uint64_t size = AbsU64(Size);
    const long double v = static_cast<long double>(size);
    QString S;
    if (size < 1024) {
        S = QString::number(size) + u' ' + unitText(0);
    } else {
        QString number;
        QString unit;
        if (size < 1048576ull) {
            number = FloatToShortStr(15, 2, false, v / 1024);
            unit = unitText(1);
        } else if (size < (1ull << 30)) {
            number = FloatToShortStr(15, 2, false, v / 1048576);
            unit = unitText(2);
        } else if (v / 1024 < 1073741824.0L) {
            number = FloatToShortStr(15, 2, false, v / 1073741824.0L);
            unit = unitText(3);
        } else {
            number = FloatToShortStr(15, 2, false, v / 1024 / 1073741824.0L);
            unit = unitText(4);
        }
        S = number + u' ' + unit;
    }
    if (WithBytes && size != 0)
        S = S + QStringLiteral(" (") + formatUnsigned(size) + u' ' + unitText(0) + u')';
    return S;
}

bool TryHexToInt64(const QString &S, std::int64_t &Value)
{
    QString t = S.toUpper().trimmed();
    if (t.startsWith(QStringLiteral("0X")))
        t.remove(0, 2);
    std::uint64_t acc = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        unsigned d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            return false;
        acc = (acc << 4) | d;  // wraps past 64 bits, as the text asks for no more
    }
    Value = static_cast<std::int64_t>(acc);
    return true;
}

bool TryHexToInt64Checked(const QString &S, std::int64_t &Value)
{
    QString t = S.toUpper().trimmed();
    if (t.startsWith(QStringLiteral("0X")))
        t.remove(0, 2);
    if (t.size() > 16 || (t.size() == 16 && t[0] >= u'8'))
        return false;
    return TryHexToInt64(t, Value);
}
