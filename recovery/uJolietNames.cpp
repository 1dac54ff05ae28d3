#include "recovery/uJolietNames.h"

#include <limits>

namespace {

// A character that a Joliet name cannot hold: a control character, one of * / : ; ? \ or
// a half of a surrogate pair without its other half (whole pairs are skipped by callers).
bool leftOut(QChar c)
{
    return c.unicode() < 0x20 || c.isSurrogate() || QStringView(u"*/:;?\\").contains(c);
}

// The extension kept by a shortened name, with its dot; none when it is too long to be one.
QString extensionOf(const QString &Name, bool IsFile)
{
    if (!IsFile)
        return {};
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == Name.size() - 1 || Name.size() - dot > 17)
        return {};
    return Name.mid(dot);
}

// The first Count UTF-16 units of Text, never half of a surrogate pair, without blanks and
// dots at the end (Windows drops them from a name).
QString cut(const QString &Text, qsizetype Count)
{
    if (Count <= 0)
        return {};
    if (Count < Text.size() && Text[Count].isLowSurrogate())
        --Count;
    QString s = Text.left(Count);
    while (!s.isEmpty() && (s.back() == QLatin1Char(' ') || s.back() == QLatin1Char('.')))
        s.chop(1);
    return s;
}

// Name with each character Joliet leaves out as "_".
QString withoutLeftOut(const QString &Name)
{
    QString s = Name;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (leftOut(s[i]))
            s[i] = QLatin1Char('_');
    }
    return s;
}

}  // namespace

QString JolietNameProblem(const QString &Name, bool IsFile)
{
    const qsizetype dot = IsFile ? Name.lastIndexOf(QLatin1Char('.')) : -1;
    const qsizetype counted = dot >= 0 && dot < Name.size() - 1 ? Name.size() - 1 : Name.size();
    const bool tooLong = counted > kJolietNameLimit;
    const bool leftOutChars = withoutLeftOut(Name) != Name;
    if (tooLong && leftOutChars)
        return QStringLiteral("a Joliet name holds at most %1 characters, no control characters and none of * / : ; ? \\")
            .arg(kJolietNameLimit);
    if (tooLong)
        return QStringLiteral("a Joliet name holds at most %1 characters").arg(kJolietNameLimit);
    if (leftOutChars)
        return QStringLiteral("a Joliet name holds no control characters and none of * / : ; ? \\");
    return {};
}

QString JolietKey(const QString &Name)
{
    return withoutLeftOut(Name).toCaseFolded();
}

QString JolietName(const QString &Name, bool IsFile, const std::function<bool(const QString &Key)> &Taken,
                   QHash<QString, qint64> *Numbers)
{
    const QString ext = withoutLeftOut(extensionOf(Name, IsFile));
    const QString stem = withoutLeftOut(Name.left(Name.size() - ext.size()));
    const QString extKey = JolietKey(ext);
    for (qint64 n = 1; n <= std::numeric_limits<int>::max();) {
        const QString mark = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        // The form: the stem as far as it fits beside a number of this many digits.
        const QString form = cut(stem, kJolietNameLimit - mark.size() - ext.size());
        qint64 *next = nullptr;
        if (Numbers) {
            next = &(*Numbers)[JolietKey(form) + QLatin1Char('/') + extKey];
            if (*next > n) {
                n = *next;
                continue;
            }
        }
        QString candidate = form + mark + ext;
        if (candidate.isEmpty())
            candidate = QStringLiteral("_");
        if (!Taken || !Taken(JolietKey(candidate))) {
            if (next)
                *next = n;
            return candidate;
        }
        ++n;
        if (next)
            *next = n;
    }
    return {};
}
