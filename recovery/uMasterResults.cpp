/*
 * Keeps the wizard's found files as ShownFiles rows. Each row holds an engine id, a cached engine
 * number, a deleted mark and a check state, and FListed maps each id to its row so no id is listed
 * twice. Rows come in from the engine's file-added events or from a batched walk of the whole
 * engine list, both through the filter; MarkFilesInDeletedFolders later marks or adds files under
 * deleted folders. Engine numbers can shift, so lookups go back through the id in FileNumberOf,
 * and DropGone removes rows whose id is gone. SortResultRows orders a model's index over these
 * rows by one column, with the name as tie-breaker.
 */
#include "recovery/uMasterResults.h"

#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

// Entries looked at between two progress reports of the collecting walk: the report pumps
// events, which costs far more than looking at one entry.
constexpr size_t kCollectBatch = 4096;

const TFile *EntryAt(int FileNumber)
{
    // An out-of-range number gives null rather than indexing the list.
    return Files.IsWrongNumber(FileNumber) ? nullptr : &Files.List[size_t(FileNumber)];
}

}  // namespace

void TMasterResults::Clear()
{
    ShownFiles.clear();
    FListed.clear();
}

void TMasterResults::Index(size_t Row)
{
    // FListed holds row positions, so it must be rebuilt whenever rows move, as DropGone does.
    FListed[ShownFiles[Row].Id] = Row;
}

bool TMasterResults::AddFileToList(int FileNumber)
{
    // Only what the kind of analysis the page runs finds on its drive.
    const TFile *f = EntryAt(FileNumber);
    return f && f->FileInfo.aDriveNumber == DriveNumber && f->FileInfo.aDeepAnalyse == DeepAnalyse
           && AddFileToList(FileNumber, f->FileInfo.blnDeleted);
}

bool TMasterResults::AddFileToList(int FileNumber, bool Deleted)
{
    const TFile *f = EntryAt(FileNumber);
    // Entries outside the engine list, folders, and ids already listed are refused.
    if (!f || f->FileInfo.blnFolder || FListed.count(f->Id))
        return false;
    // The deleted mark is passed separately so MarkFilesInDeletedFolders can list an existing file
    // as deleted.
    if (!Filter.IsFileMatched(f->FileInfo, Deleted))
        return false;
    ShownFiles.push_back({f->Id, FileNumber, Deleted, true});
    Index(ShownFiles.size() - 1);
    return true;
}

void TMasterResults::CollectResults(const std::function<bool(double)> &Progress)
{
    size_t i = 0;
    while (i < Files.List.size()) {
        // Example: with 10000 entries the walk reports at 4096, 8192 and 10000, pumping events
        // each time.
        const size_t end = std::min(Files.List.size(), i + kCollectBatch);
        for (; i < end; ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            if (f.aDeepAnalyse == DeepAnalyse && f.aDriveNumber == DriveNumber)
                AddFileToList(int(i), f.blnDeleted);
        }
        if (!Progress)
            continue;
        // The id of the last entry looked at is kept so the walk can find its place again if the
        // list changes during the report.
        const TFileId last = Files.List[i - 1].Id;
        // A false return stops the walk at once, without the final report of 1.0.
        if (!Progress(double(i) / double(Files.List.size())))
            return;
        // The report let events through: when the list was renumbered meanwhile the walk
        // goes on after the last entry it looked at (ids ascend with the number).
        if (i > Files.List.size() || Files.List[i - 1].Id != last) {
            DropGone();
            // upper_bound by id finds the first entry after the last one looked at. Example: last
            // id 500, with the list now holding ids 498 and 501 next to each other, continues at
            // 501.
            i = size_t(std::upper_bound(Files.List.begin(), Files.List.end(), last,
                                        [](TFileId id, const TFile &e) { return id < e.Id; })
                       - Files.List.begin());
        }
    }
    if (Progress)
        Progress(1.0);
}

void TMasterResults::MarkFilesInDeletedFolders()
{
    if (Drives.IsWrongNumber(DriveNumber))
        return;
    // When the whole drive counts as deleted, every folder on it seeds the spread.
    const bool driveDeleted = Drives.IsDeleted(DriveNumber);
    // The drive's folders by the cluster their entries hang below, and the first clusters of
    // the folders that count as deleted, spread from the deleted ones down to their children.
    std::unordered_multimap<Int64, Int64> foldersByParent;
    std::unordered_set<Int64> deletedClusters;
    std::vector<Int64> pending;
    for (const TFile &e : Files.List) {
        const TFileInfo &f = e.FileInfo;
        if (!f.blnFolder || f.aDriveNumber != DriveNumber || f.aDeepAnalyse)
            continue;
        // Maps a parent's cluster to the child folder's first cluster, so the children of a
        // deleted folder can be found by its cluster.
        foldersByParent.emplace(e.ParentCluster, f.FirstCluster);
        if ((f.blnDeleted || driveDeleted) && deletedClusters.insert(f.FirstCluster).second)
            pending.push_back(f.FirstCluster);
    }
    // Each cluster enters once, so a folder chain that loops back ends.
    while (!pending.empty()) {
        const Int64 c = pending.back();
        pending.pop_back();
        const auto [from, to] = foldersByParent.equal_range(c);
        for (auto it = from; it != to; ++it)
            if (deletedClusters.insert(it->second).second)
                pending.push_back(it->second);
    }
    if (deletedClusters.empty())
        return;
    // Existing files below any deleted folder: a listed row is marked deleted, and an unlisted
    // file is offered to the filter as deleted.
    for (size_t n = 0; n < Files.List.size(); ++n) {
        const TFile &e = Files.List[n];
        const TFileInfo &f = e.FileInfo;
        if (f.blnFolder || f.blnDeleted || f.aDriveNumber != DriveNumber || f.aDeepAnalyse
            || !deletedClusters.count(e.ParentCluster))
            continue;
        const auto listed = FListed.find(e.Id);
        if (listed != FListed.end())
            ShownFiles[listed->second].Deleted = true;
        else
            AddFileToList(int(n), true);
    }
}

void TMasterResults::DropGone()
{
    std::vector<TShownFile> kept;
    kept.reserve(ShownFiles.size());
    for (size_t r = 0; r < ShownFiles.size(); ++r) {
        TShownFile s = ShownFiles[r];
        // FileNumberOf finds the entry again by id; a row whose id gives -1 is gone and is
        // dropped.
        s.FileNumber = FileNumberOf(r);
        if (s.FileNumber >= 0)
            kept.push_back(s);
    }
    ShownFiles.swap(kept);
    FListed.clear();
    for (size_t r = 0; r < ShownFiles.size(); ++r)
        Index(r);
}

int TMasterResults::FileNumberOf(size_t Row) const
{
    if (Row >= ShownFiles.size())
        return -1;
    const TShownFile &s = ShownFiles[Row];
    // While the cached number still holds the same id it is used as is. Otherwise the id is looked
    // up and the cache is updated, even through this const method.
    if (const TFile *f = EntryAt(s.FileNumber); f && f->Id == s.Id)
        return s.FileNumber;
    const int n = Files.IndexOfId(s.Id);
    const_cast<TShownFile &>(s).FileNumber = n;
    return n;
}

TSelectedFiles TMasterResults::GetSelectedFiles(const std::vector<int> &Order) const
{
    TSelectedFiles out;
    for (const int r : Order) {
        if (r < 0 || size_t(r) >= ShownFiles.size() || !ShownFiles[size_t(r)].Checked)
            continue;
        const int n = FileNumberOf(size_t(r));
        if (n >= 0)
            out.push_back({ShownFiles[size_t(r)].Id, Files.List[size_t(n)].FileInfo.blnDeleted});
    }
    return out;
}

// ---- sorting -------------------------------------------------------------------------------

namespace {

struct TRowKey {
    std::optional<QCollatorSortKey> Name;
    std::optional<QCollatorSortKey> Text;  // type or status
    Int64 Number = 0;
    double Date = 0;
};

}  // namespace

void SortResultRows(const TMasterResults &Results, std::vector<int> &Order, int Column, bool Ascending)
{
    // An out-of-range column sorts by name.
    if (Column < 0 || Column > 5)
        Column = 0;
    // Keys of case-folded texts: letter case never decides, also where the locale's collation
    // ignores the case setting (the C locale).
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Types and the two status texts repeat: one key per distinct text.
    QHash<QString, QCollatorSortKey> textKeys;
    // Types are cached per upper-cased extension, so GetType runs once per extension.
    QHash<QString, QString> typeOfExt;
    auto keyOf = [&](const QString &text) {
        auto it = textKeys.constFind(text);
        if (it == textKeys.cend())
            it = textKeys.insert(text, collator.sortKey(text.toCaseFolded()));
        return *it;
    };
    const size_t rows = Results.ShownFiles.size();
    std::vector<TRowKey> keys(rows);
    for (const int r : Order) {
        if (r < 0 || size_t(r) >= rows)
            continue;
        TRowKey &k = keys[size_t(r)];
        const int n = Results.FileNumberOf(size_t(r));
        if (n < 0) {
            // Rows whose entry is gone get empty keys, so the comparison still has values to read
            // and they sort as an empty name.
            k.Name = k.Text = keyOf(QString());
            continue;
        }
        const TFileInfo &f = Files.List[size_t(n)].FileInfo;
        k.Name = collator.sortKey(f.strName.toCaseFolded());
        switch (Column) {
        case 1: {
            const QString ext = FileExtensionOf(f.strName).toUpper();
            auto t = typeOfExt.constFind(ext);
            if (t == typeOfExt.cend())
                t = typeOfExt.insert(ext, Files.GetType(f.strName));
            k.Text = keyOf(*t);
            break;
        }
        case 2: k.Number = f.aSize; break;
        case 3: k.Text = keyOf(f.blnDeleted ? e_Files[1] : e_Files[0]); break;
        case 4: k.Date = f.TimeStamp.dtModified; break;
        case 5: k.Date = f.TimeStamp.dtCreated; break;
        default: break;
        }
    }
    auto compare = [&](int a, int b) {
        const TRowKey &x = keys[size_t(a)], &y = keys[size_t(b)];
        int c = 0;
        switch (Column) {
        case 1:
        // Text is set for every kept row when sorting by type or status, so both optionals hold
        // keys here.
        case 3: c = x.Text->compare(*y.Text); break;
        case 2: c = x.Number < y.Number ? -1 : x.Number > y.Number ? 1 : 0; break;
        case 4:
        case 5: c = x.Date < y.Date ? -1 : x.Date > y.Date ? 1 : 0; break;
        default: break;
        }
        // Rows equal in the sort column are ordered by case-folded name.
        if (c == 0)
            c = x.Name->compare(*y.Name);
        return Ascending ? c < 0 : c > 0;
    };
    // Out-of-range entries got no keys, so they are removed before sorting.
    std::erase_if(Order, [rows](int r) { return r < 0 || size_t(r) >= rows; });
    // A stable sort keeps the earlier order among rows equal in both column and name.
    std::stable_sort(Order.begin(), Order.end(), compare);
}
