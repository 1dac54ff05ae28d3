/*
 * Sorts the file list's rows. For found files, one key record is built per row up front, a
 * permutation of row positions is stable-sorted on those keys, and the rows are then copied out in
 * that order. For drives, CompareDriveItems asks the drive list on every comparison: first the
 * kind rank, then the chosen column, then the letter or caption. Rows whose entry is gone get
 * blank keys (files) or compare as equal (drives).
 */
#include "ui/uFileListSort.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "ui/uFileListTexts.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <algorithm>
#include <numeric>
#include <optional>

namespace {

// Only the fields the current sort index needs are filled; Caption is left empty for the name
// sort, because Text then already holds the name.
struct TFileKey {
    bool IsFile = false;
    std::optional<QCollatorSortKey> Text;  // name, type or prognosis
    Int64 Number = 0;                       // size
    double Date = 0;                        // modified or created
    std::optional<QCollatorSortKey> Caption;
};

template <class T> int cmp3(const T &a, const T &b)
{
    // A three-way comparison that needs only operator<.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareKeys(const TFileKey &a, const TFileKey &b, int SortIndex)
{
    // false (folder) sorts before true (file). The direction multiplies the whole result, so a
    // reversed sort puts files first.
    if (int c = cmp3(a.IsFile, b.IsFile))
        return c;
    switch (SortIndex) {
    case 2:
        if (int c = cmp3(a.Number, b.Number))
            return c;
        break;
    case 4:
    case 5:
        if (int c = cmp3(a.Date, b.Date))
            return c;
        break;
    default:
        if (int c = a.Text->compare(*b.Text))
            return c;
        break;
    }
    // For the name sort Caption was never set, so returning here also avoids dereferencing the
    // empty optional; other sorts break ties by name.
    if (SortIndex == 0)
        return 0;
    return a.Caption->compare(*b.Caption);
}

QCollator makeCollator()
{
    QCollator c;
    // Case-sensitive, unlike the case-insensitive collator used for drives.
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
}

}  // namespace

void SortShownFiles(TShownItems &Items, int SortIndex, int SortRevers, bool AllFilesDeleted)
{
    if (Items.size() < 2)
        return;
    // An unknown sort index falls back to the name sort.
    if (SortIndex < 0 || SortIndex > 5)
        SortIndex = 0;
    const QCollator collator = makeCollator();
    // Types and prognoses repeat across a folder: one collation key per distinct text.
    QHash<QString, QCollatorSortKey> textKeys;
    // Caches one collation key per distinct text; 1,000 files with 3 distinct types compute only 3
    // keys.
    auto keyOf = [&](const QString &text) {
        auto it = textKeys.constFind(text);
        if (it == textKeys.cend())
            it = textKeys.insert(text, collator.sortKey(text));
        return *it;
    };
    std::vector<TFileKey> keys(Items.size());
    for (size_t i = 0; i < Items.size(); ++i) {
        const int n = Items[i].FileNumber;
        TFileKey &k = keys[i];
        if (Files.IsWrongNumber(n)) {
            // A gone entry sorts like a folder with an empty name, size 0 and date 0.
            k.Text = k.Caption = collator.sortKey(QString());
            continue;
        }
        const TFileInfo &f = Files.List[size_t(n)].FileInfo;
        k.IsFile = !f.blnFolder;
        QString caption = f.strName.isEmpty() ? QStringLiteral(" ") : f.strName;
        switch (SortIndex) {
        case 0: k.Text = collator.sortKey(caption); break;
        case 1: k.Text = keyOf(FileSubItem(n, 0, AllFilesDeleted)); break;
        case 2: k.Number = f.aSize; break;
        case 3: k.Text = keyOf(FileSubItem(n, 2, AllFilesDeleted)); break;
        case 4: k.Date = f.TimeStamp.dtModified; break;
        case 5: k.Date = f.TimeStamp.dtCreated; break;
        }
        if (SortIndex != 0)
            k.Caption = collator.sortKey(caption);
    }
    // The positions are sorted instead of the rows, so keys[i] stays paired with Items[i] during
    // the sort.
    std::vector<size_t> order(Items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Any negative SortRevers reverses the order; zero or a positive value sorts ascending.
    const int dir = SortRevers < 0 ? -1 : 1;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return compareKeys(keys[a], keys[b], SortIndex) * dir < 0;
    });
    TShownItems sorted;
    sorted.reserve(Items.size());
    for (size_t i : order)
        sorted.push_back(Items[i]);
    Items.swap(sorted);
}

namespace {

int driveRank(int d)
{
    if (Drives.IsVolume(d))
        return (Drives.IsRemovable(d) || Drives.IsFloppy(d)) ? 4 : 5;
    if (Drives.IsFound(d))
        return 2;
    if (Drives.IsMounted(d))
        return 1;
    return 3;
}

int compareText(const QString &a, const QString &b)
{
    // Built once on first use and shared by every later call.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

int sign(Int64 v)
{
    // The Int64 difference is reduced to its sign, so a large size difference is never cut down to
    // int.
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int driveOf(int FileNumber)
{
    // Only root-folder entries with a valid drive count as drive rows.
    if (Files.IsWrongNumber(FileNumber) || !Files.IsRootDir(FileNumber))
        return -1;
    const int d = Files.List[size_t(FileNumber)].FileInfo.aDriveNumber;
    return Drives.IsWrongNumber(d) ? -1 : d;
}

}  // namespace

int CompareDriveItems(int FileNumber1, int FileNumber2, int SortIndex, int SortRevers)
{
    const int d1 = driveOf(FileNumber1), d2 = driveOf(FileNumber2);
    // A row that is not a drive compares as equal to every row.
    if (d1 < 0 || d2 < 0)
        return 0;
    // rank(d2) - rank(d1) puts the higher rank first: a volume (5) against a mounted image (1)
    // gives 1 - 5 = -4, so the volume comes first.
    int result = driveRank(d2) - driveRank(d1);
    if (result == 0) {
        // Columns: 1 type, 2 size, 3 free size, 4 file system. Index 0 and any other index go
        // straight to the tie-break.
        switch (SortIndex) {
        case 1: result = compareText(Drives.GetDriveTypeCaption(d1), Drives.GetDriveTypeCaption(d2)); break;
        case 2: result = sign(Drives.GetSize(d1, false) - Drives.GetSize(d2, false)); break;
        case 3: result = sign(Drives.GetFreeSize(d1, false) - Drives.GetFreeSize(d2, false)); break;
        case 4:
            result = compareText(Drives.GetSystemNameBySystem(d1, true), Drives.GetSystemNameBySystem(d2, true));
            break;
        default: break;
        }
    }
    if (result == 0) {
        const TDriveInfo &i1 = Drives.List[size_t(d1)];
        const TDriveInfo &i2 = Drives.List[size_t(d2)];
        // Equal ranks mean d2 is a volume too. Lettered volumes come before unlettered ones, and
        // volumes with no letter compare by caption.
        if (Drives.IsVolume(d1)) {
            const bool l1 = !i1.DriveLetter.isEmpty(), l2 = !i2.DriveLetter.isEmpty();
            if (l1 || l2)
                result = (l1 && l2) ? compareText(i1.DriveLetter, i2.DriveLetter) : (l1 ? -1 : 1);
            else
                result = compareText(i1.Caption, i2.Caption);
        } else {
            result = compareText(i1.Caption, i2.Caption);
        }
    }
    // The negation also reverses the kind ranks.
    return SortRevers < 0 ? -result : result;
}

void SortShownDrives(TShownItems &Items, int SortIndex, int SortRevers)
{
    std::stable_sort(Items.begin(), Items.end(), [&](const TShownItem &a, const TShownItem &b) {
        return CompareDriveItems(a.FileNumber, b.FileNumber, SortIndex, SortRevers) < 0;
    });
}
