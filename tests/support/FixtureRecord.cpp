/*
 * Reads the record a fixture script keeps of what it wrote into FixtureEntry values, one per line.
 * Empty lines, lines starting with "#" and lines with fewer than seven tab-separated columns are
 * skipped. A type column of "note", or any value other than f, d or damage, sets none of the
 * folder, damage or recoverable flags.
 */
#include "tests/support/FixtureRecord.h"

#include "tests/support/TestSupport.h"

#include <QStringList>

namespace plendor::test {

std::vector<FixtureEntry> ReadFixtureRecord(const QString &name)
{
    std::vector<FixtureEntry> out;
    const QString text = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.files.tsv").arg(name))));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 7)
            continue;
        FixtureEntry r;
        r.path = f[0];
        r.size = f[1].toLongLong();
        r.deleted = f[2] == QLatin1String("1");
        r.sha = f[3];
        r.folder = f[6] == QLatin1String("d");
        r.damage = f[6] == QLatin1String("damage");
        r.note = f.size() > 7 ? f[7] : QString();
        r.intact = f[5] == QLatin1String("1");
        // Only type "f" can be recoverable. A live file always is. A deleted one needs contiguous
        // (column 4) and intact (column 5) both "1": deleted with 1 and 1 gives true, while
        // deleted with 1 and 0 gives false.
        r.recoverable = f[6] == QLatin1String("f") && (!r.deleted || (f[4] == QLatin1String("1") && f[5] == QLatin1String("1")));
        out.push_back(r);
    }
    return out;
}

}  // namespace plendor::test
