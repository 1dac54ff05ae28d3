/*
 * Provides string helpers: ASCII-only case folding for lookups in a list, repeated removal of a
 * substring, cutting text to a width given by a caller's measure, and sentence capitalising and
 * joining.
 */
#include "_shared_units/units/uText.h"

namespace {

// Folds only a-z to A-Z by subtracting 32; every other character, accented letters included, stays
// as it is.
QString asciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return r;
}

}  // namespace

bool IsTextInArray(const QString &S, const QStringList &Items, bool CaseSensitive)
{
    if (CaseSensitive)
        return Items.contains(S);
    const QString key = asciiUpper(S);
    for (const QString &item : Items)
        if (asciiUpper(item) == key)
            return true;
    return false;
}

QString DeleteAllSubStr(const QString &S, const QString &Sub)
{
    if (S.isEmpty() || Sub.isEmpty())
        return S;
    // Trace for "aabb" less "ab": a match at 1 leaves "ab", the next search starts at max(0,
    // 1-2+1) = 0 and finds it, leaving "", and the search then ends.
    QString r = S;
    // Searching again from the start finds nothing before p - |Sub| + 1: the text
    // there was free of Sub already and only a piece overlapping p can be new.
    for (qsizetype p = r.indexOf(Sub); p >= 0; p = r.indexOf(Sub, qMax<qsizetype>(0, p - Sub.size() + 1)))
        r.remove(p, Sub.size());
    return r;
}

bool FitTextToWidth(QString &S, int MaxWidth, const std::function<int(const QString &)> &TextWidth,
                    bool Ellipsis)
{
    const QString dots = QStringLiteral("...");
    // TextWidth is called once for every character removed, so the cost grows with how much has to
    // be cut.
    if (MaxWidth <= 0 || (Ellipsis && TextWidth(dots) >= MaxWidth)) {
        S.clear();
        return true;
    }
    if (TextWidth(S) <= MaxWidth)
        return false;
    // Chops one unit at a time. If S runs empty without fitting, the result is "..." with Ellipsis
    // (which the check above guarantees fits), or empty without it.
    while (!S.isEmpty()) {
        // Never leave half of a surrogate pair behind.
        S.chop(S.size() >= 2 && S.back().isLowSurrogate() && S[S.size() - 2].isHighSurrogate() ? 2 : 1);
        if (TextWidth(Ellipsis ? S + dots : S) <= MaxWidth)
            break;
    }
    if (Ellipsis)
        S += dots;
    return true;
}

QString SentenceStart(const QString &S)
{
    // Only a lower-case first character changes; digits, capitals and empty text come back
    // untouched.
    if (S.isEmpty() || !S.front().isLower())
        return S;
    QString s = S;
    s.front() = s.front().toUpper();
    return s;
}

QString JoinSentences(const QStringList &Sentences)
{
    QString s;
    for (const QString &sentence : Sentences) {
        if (sentence.isEmpty())
            continue;
        // "done" then "next" gives "done. Next", and "done." then "next" gives "done. Next" as
        // well; the last sentence never gets a full stop added.
        if (!s.isEmpty())
            s += s.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ");
        s += SentenceStart(sentence);
    }
    return s;
}
