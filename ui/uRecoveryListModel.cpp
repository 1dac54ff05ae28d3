/*
 * Holds the recovery list as stored ids and image indexes, and resolves each row to a current file
 * number through Files.IndexOfId on every read. FIds mirrors FItems, so Append can refuse an id
 * already listed. Reorder, RemoveRows and Clear keep the two in step. Changes reach the views
 * through Qt's insert, remove, layout or reset notifications. Which one is used depends on whether
 * rows keep their identity and on how scattered a removal is.
 */
#include "ui/uRecoveryListModel.h"

#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "ui/uFileListTexts.h"
#include "_shared_units/units/uPlainText.h"

#include <QHash>
#include <algorithm>

namespace {

// Above this many separate runs a removal rebuilds the rows at once instead of run by run.
constexpr size_t kMaxRemovedRuns = 32;

QString ColumnCaption(int Column)
{
    static const char *const defaults[] = {"Name", "Type", "Size"};
    // The caption is read from the RecoveryList text table at index 18 plus the column. An empty
    // text falls back to the built-in default. Column must be 0 to 2, which headerData checks
    // before calling.
    const QString text = RecoveryList[18 + Column];
    return text.isEmpty() ? QString::fromLatin1(defaults[Column]) : text;
}

}  // namespace

TRecoveryListModel::TRecoveryListModel(QObject *parent) : QAbstractTableModel(parent) {}

int TRecoveryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FItems.size());
}

int TRecoveryListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

int TRecoveryListModel::FileNumberAt(int Row) const
{
    if (Row < 0 || Row >= int(FItems.size()))
        return -1;
    return Files.IndexOfId(FItems[size_t(Row)].Id);
}

QVariant TRecoveryListModel::data(const QModelIndex &index, int role) const
{
    // Only valid top-level indexes pass, matching the flat three-column table.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int n = FileNumberAt(index.row());
    if (role == FileNumberRole)
        return n;
    // Alignment is answered even for a gone row, so the size column stays right-aligned in every
    // row.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((index.column() == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    // For a gone entry every other role is empty, so its row shows blank until Prune removes it.
    if (n < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Column 1 maps to sub-item 0 (type) and column 2 to sub-item 1 (size).
        return VisibleMarks(index.column() == 0 ? FileCaption(n) : FileSubItem(n, index.column() - 1, false));
    case Qt::DecorationRole:
        // The image index comes from the stored entry; it is not looked up again.
        return index.column() == 0 ? QVariant(FileIcons().Icon(FItems[size_t(index.row())].ImageIndex)) : QVariant();
    case TypeRole:
        return VisibleMarks(FileSubItem(n, 0, false));
    case SizeRole:
        return FileSubItem(n, 1, false);
    default:
        return {};
    }
}

QVariant TRecoveryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 3)
        return {};
    if (role == Qt::DisplayRole)
        return ColumnCaption(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((section == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags TRecoveryListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int TRecoveryListModel::Append(const TRecoveryEntries &Entries)
{
    TRecoveryEntries added;
    // FIds is updated inside the loop, so a repeat within Entries is skipped as well. For example,
    // [A, B, A] with A already listed appends only B. An id that no longer resolves is skipped
    // too.
    for (const TFoundFileEntry &e : Entries)
        if (!FIds.count(e.Id) && Files.IndexOfId(e.Id) >= 0) {
            FIds.insert(e.Id);
            added.push_back(e);
        }
    if (added.empty())
        return 0;
    const int first = int(FItems.size());
    // All new rows arrive as one block at the end, announced by a single insert notification.
    beginInsertRows({}, first, first + int(added.size()) - 1);
    FItems.insert(FItems.end(), added.begin(), added.end());
    endInsertRows();
    return int(added.size());
}

void TRecoveryListModel::Reorder(TRecoveryEntries Entries)
{
    // Different sizes mean rows cannot be matched one to one. The model is reset, and FIds is
    // rebuilt from the new list.
    if (Entries.size() != FItems.size()) {
        beginResetModel();
        FItems = std::move(Entries);
        FIds.clear();
        for (const TFoundFileEntry &e : FItems)
            FIds.insert(e.Id);
        endResetModel();
        return;
    }
    // With the same size, each persistent index (selection, current row) is moved to the row that
    // now holds its id. An id missing from the new order gets an invalid index.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        // An id is listed once, so it names its row in the new order.
        QHash<TFileId, int> newRow;
        newRow.reserve(qsizetype(Entries.size()));
        for (size_t i = 0; i < Entries.size(); ++i)
            newRow.insert(Entries[i].Id, int(i));
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &i : before) {
            const int row = newRow.value(FItems[size_t(i.row())].Id, -1);
            after.append(row < 0 ? QModelIndex() : createIndex(row, i.column()));
        }
        changePersistentIndexList(before, after);
    }
    FItems = std::move(Entries);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TRecoveryListModel::RemoveRows(std::vector<int> Rows)
{
    // Out-of-range rows are dropped, then the rest are sorted and de-duplicated so each row is
    // removed once. For example, {5, 2, 5, 9} on 6 rows becomes {2, 5}.
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [&](int r) { return r < 0 || r >= int(FItems.size()); }),
               Rows.end());
    if (Rows.empty())
        return;
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    for (int r : Rows)
        FIds.erase(FItems[size_t(r)].Id);
    // Contiguous runs, last first, so the earlier rows keep their places while later ones go.
    std::vector<std::pair<int, int>> runs;  // first, last
    // Sorted rows group into runs. For example, {1, 2, 3, 7, 8} gives (1,3) and (7,8). 7–8 is
    // removed first, so 1–3 still name the same entries.
    for (int r : Rows) {
        if (!runs.empty() && runs.back().second + 1 == r)
            runs.back().second = r;
        else
            runs.push_back({r, r});
    }
    // Up to 32 runs get one remove notification each, which keeps the views' selections on other
    // rows. Beyond that, a reset is used, and a reset clears those selections.
    if (runs.size() <= kMaxRemovedRuns) {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows({}, it->first, it->second);
            FItems.erase(FItems.begin() + it->first, FItems.begin() + it->second + 1);
            endRemoveRows();
        }
        return;
    }
    // Many scattered rows: one pass keeps the others, rather than moving the tail once per run.
    beginResetModel();
    TRecoveryEntries kept;
    kept.reserve(FItems.size() - Rows.size());
    size_t next = 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        // Rows is sorted, so a single cursor walks it alongside i.
        if (next < Rows.size() && Rows[next] == int(i)) {
            ++next;
            continue;
        }
        kept.push_back(FItems[i]);
    }
    FItems.swap(kept);
    endResetModel();
}

void TRecoveryListModel::Clear()
{
    if (FItems.empty())
        return;
    beginResetModel();
    FItems.clear();
    FIds.clear();
    endResetModel();
}

// Collects every row whose id no longer resolves and removes them in one RemoveRows call. The
// count returned equals the rows removed, since all are in range and distinct.
int TRecoveryListModel::Prune()
{
    std::vector<int> gone;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (Files.IndexOfId(FItems[i].Id) < 0)
            gone.push_back(int(i));
    RemoveRows(gone);
    return int(gone.size());
}

void TRecoveryListModel::RefreshTexts()
{
    // Every cell is announced as changed too, so the views ask again for all texts.
    emit headerDataChanged(Qt::Horizontal, 0, 2);
    if (!FItems.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 2));
}
