#include "recovery/uJolietNames.h"

namespace {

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

}  // namespace

bool FitsJoliet(const QString &Name, bool IsFile)
{
    const qsizetype dot = IsFile ? Name.lastIndexOf(QLatin1Char('.')) : -1;
    const qsizetype counted = dot >= 0 && dot < Name.size() - 1 ? Name.size() - 1 : Name.size();
    return counted <= kJolietNameLimit;
}

QString JolietKey(const QString &Name)
{
    QString s = Name;
    for (QChar &c : s)
        if (c.unicode() < 0x20 || QStringView(u"*/:;?\\").contains(c))
            c = QLatin1Char('_');
    return s.toCaseFolded();
}

QString ShortJolietName(const QString &Name, bool IsFile, const std::function<bool(const QString &Key)> &Taken)
{
    const QString ext = extensionOf(Name, IsFile);
    const QString stem = Name.left(Name.size() - ext.size());
    for (int n = 1;; ++n) {
        const QString mark = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        QString candidate = cut(stem, kJolietNameLimit - mark.size() - ext.size()) + mark + ext;
        if (candidate.isEmpty())
            candidate = QStringLiteral("_");
        if (!Taken || !Taken(JolietKey(candidate)))
            return candidate;
    }
}
