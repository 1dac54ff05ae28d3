#include "preview/frames/uDocumentText.h"

#include <algorithm>

QString CleanDocumentText(const QStringList &Lines)
{
    // Walked from the end: a blank line goes when the line after it (already kept) is blank
    // too, or when it trails the text. Kept lines are gathered backwards and turned round
    // once, so a document of many blank lines costs no more than its length.
    QStringList kept;
    kept.reserve(Lines.size());
    bool blankSeen = true;
    for (qsizetype i = Lines.size() - 1; i >= 0; --i) {
        const QString &line = Lines[i];
        if (line.startsWith(QLatin1String("Pictures/")) && line.size() >= 4 && line[line.size() - 4] == QLatin1Char('.'))
            continue;
        if (!line.trimmed().isEmpty()) {
            blankSeen = false;
        } else if (blankSeen) {
            continue;
        } else {
            blankSeen = true;
        }
        kept.push_back(line);
    }
    std::reverse(kept.begin(), kept.end());
    if (!kept.isEmpty() && kept.first().trimmed().isEmpty())
        kept.removeFirst();
    const QString cleaned = kept.join(QLatin1Char('\n'));
    return cleaned.trimmed().isEmpty() ? Lines.join(QLatin1Char('\n')) : cleaned;
}

QString DocumentThumbnailText(const QStringList &Lines, int CharsCount)
{
    const QString text = CleanDocumentText(Lines);
    if (text.trimmed().isEmpty())
        return {};
    return text.left(CharsCount).trimmed();
}

QString DocumentAppName(const QString &Key)
{
    if (Key == QLatin1String("wpd"))
        return QStringLiteral("WordPerfect Document");
    if (Key == QLatin1String("wri"))
        return QStringLiteral("Windows Write Document");
    if (Key == QLatin1String("pdb"))
        return QStringLiteral("Palm Document");
    if (Key == QLatin1String("odp"))
        return QStringLiteral("OpenOffice Presentation");
    if (Key == QLatin1String("ods"))
        return QStringLiteral("OpenOffice Spreadsheet");
    if (Key == QLatin1String("odt"))
        return QStringLiteral("OpenOffice Document");
    return {};
}
