/*
 * Turns the decoding helper's archive listing into a flat entry table and presents it one folder
 * at a time. BuildFileTable runs first and yields full paths. LinkParents needs those full paths
 * to find each entry's folder before it cuts names to their last part, so it runs once, after
 * building. SortedChildren then lists one folder's children in display order, and
 * ArchiveSelectionInfo totals a selection of them. PackedExtensionOf supplies the extension given
 * to unnamed entries.
 */
#include "preview/frames/uArchiveEntries.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

TArchiveEntries BuildFileTable(const std::vector<plendor::decode::Row> &Rows, const QString &PackedExtension)
{
    TArchiveEntries out;
    out.reserve(Rows.size());
    int unnamed = 1;
    for (const plendor::decode::Row &row : Rows) {
        TArchiveEntry e;
        e.strName = QString::fromStdString(row.Caption);
        if (e.strName.trimmed().isEmpty()) {
            // Only unnamed entries advance the counter: captions "", "x", "" with extension "txt"
            // give "File 1.txt", "x" and "File 2.txt".
            e.strName = QStringLiteral("File %1").arg(unnamed++);
            if (!PackedExtension.isEmpty())
                e.strName += QLatin1Char('.') + PackedExtension;
        }
        e.IsFolder = row.IsGroup;
        if (!e.IsFolder && !row.Value.empty()) {
            bool ok = false;
            const qint64 size = QString::fromStdString(row.Value).toLongLong(&ok);
            // A size text that is not a whole number, such as "12x", or that is negative becomes
            // -1. A file with no size text keeps the default -1, and a folder gets 0.
            e.iSize = ok && size >= 0 ? size : -1;
        } else if (e.IsFolder) {
            e.iSize = 0;
        }
        out.push_back(std::move(e));
    }
    return out;
}

void LinkParents(TArchiveEntries &Entries)
{
    // The last folder entry of each path wins, as a search from the end would find it.
    QHash<QString, int> folders;
    folders.reserve(qsizetype(Entries.size()));
    // insert overwrites an existing key, so a folder path listed twice maps to its later index.
    for (std::size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].IsFolder)
            folders.insert(Entries[i].strName, int(i));
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        TArchiveEntry &e = Entries[i];
        const qsizetype slash = e.strName.lastIndexOf(QLatin1Char('/'));
        // Names without a slash, or whose only slash is the first character, stay at the top
        // level.
        if (slash <= 0)
            continue;
        // A folder's path is shorter than its entries', so no entry becomes its own ancestor.
        const auto it = folders.constFind(e.strName.left(slash));
        if (it != folders.constEnd() && *it != int(i))
            e.ParentIndex = *it;
    }
    // Cutting waits for this separate pass, because the lookup above compares full paths, which a
    // name already cut would no longer match.
    for (TArchiveEntry &e : Entries) {
        const qsizetype slash = e.strName.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            e.strName = e.strName.mid(slash + 1);
    }
}

std::vector<int> SortedChildren(const TArchiveEntries &Entries, int Dir)
{
    std::vector<int> shown;
    // Entries are collected from the last one back, so that the stable sort keeps later entries
    // ahead of earlier equals.
    for (std::size_t i = Entries.size(); i-- > 0;)
        if (Entries[i].ParentIndex == Dir)
            shown.push_back(int(i));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Folded first: in the C locale the collator compares code points and ignores the case
    // setting, which would put B.txt before a.txt.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(shown.size());
    // Keys are made once per entry rather than inside each comparison.
    for (int i : shown)
        keys.push_back(collator.sortKey(Entries[std::size_t(i)].strName.toCaseFolded()));
    std::vector<std::size_t> order(shown.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // Stable over the reversed archive order: of equal names the later entry comes first.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const TArchiveEntry &ea = Entries[std::size_t(shown[a])];
        const TArchiveEntry &eb = Entries[std::size_t(shown[b])];
        if (ea.IsFolder != eb.IsFolder)
            return ea.IsFolder;
        return keys[a].compare(keys[b]) < 0;
    });
    std::vector<int> out;
    out.reserve(order.size());
    for (std::size_t k : order)
        out.push_back(shown[k]);
    return out;
}

QString PackedExtensionOf(const QString &ArchiveName)
{
    QString name = ArchiveName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QString ext = name.mid(dot + 1).toLower();
    if (ext == QLatin1String("tgz") || ext == QLatin1String("taz") || ext == QLatin1String("tbz") ||
        ext == QLatin1String("tbz2") || ext == QLatin1String("tpz"))
        return QStringLiteral("tar");
    name.truncate(dot);
    const qsizetype inner = name.lastIndexOf(QLatin1Char('.'));
    // For "notes.txt.gz" the rest "notes.txt" gives "txt". "a.gz" has no inner dot and "a..gz" has
    // nothing after it, so both give empty. The inner extension keeps its case.
    if (inner < 0 || inner + 1 == name.size())
        return {};
    return name.mid(inner + 1);
}

TArchiveInfo ArchiveSelectionInfo(const TArchiveEntries &Entries, const std::vector<int> &Shown, bool DotDot,
                                  const std::vector<int> &SelectedRows)
{
    const int offset = DotDot ? 1 : 0;
    TArchiveInfo info;
    const auto add = [&](int shownPos) {
        // Positions outside Shown, such as -1 for the ".." row, are not counted.
        if (shownPos < 0 || std::size_t(shownPos) >= Shown.size())
            return false;
        const TArchiveEntry &e = Entries[std::size_t(Shown[std::size_t(shownPos)])];
        if (!e.IsFolder) {
            info.HasFiles = true;
            if (e.iSize > 0)
                info.Size += e.iSize;
        }
        return true;
    };
    // Each listed row counts, so a row given twice counts twice.
    for (int row : SelectedRows)
        if (add(row - offset))
            ++info.Count;
    // When nothing was counted, for example when only ".." is selected, every shown entry is
    // counted instead, and Count becomes the number shown.
    if (info.Count > 0)
        return info;
    info = TArchiveInfo{};
    for (std::size_t k = 0; k < Shown.size(); ++k)
        add(int(k));
    info.Count = int(Shown.size());
    return info;
}
