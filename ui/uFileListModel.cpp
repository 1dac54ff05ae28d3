/*
 * A table model over a vector of shown items, where each row holds only a file number and an image
 * index, and every text, icon, alignment and group is worked out on request from the global Files
 * and Drives lists through the text helpers. SetItems, Clear and SetDrivesColumns reset the model.
 * Append adds rows at the end, and Reorder moves rows while persistent indexes follow them by file
 * number. For drags, mimeData writes a process id, a count and one id and image pair per row.
 * DraggedEntries reads that same layout back and gives nothing for any other process or for short
 * data.
 */
#include "ui/uFileListModel.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "ui/uDriveGroups.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uFolderTreeIcons.h"
#include "ui/uFileListTexts.h"
#include "_shared_units/units/uPlainText.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

TFileListModel::TFileListModel(QObject *parent) : QAbstractTableModel(parent) {}

int TFileListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and no item has children.
    return parent.isValid() ? 0 : int(FItems.size());
}

int TFileListModel::columnCount(const QModelIndex &parent) const
{
    // The column count follows FDrivesColumns, not FDrives, so it changes only through
    // SetDrivesColumns.
    return parent.isValid() ? 0 : (FDrivesColumns ? 5 : 6);
}

int TFileListModel::FileNumberAt(int Row) const
{
    if (Row < 0 || Row >= int(FItems.size()))
        return -1;
    const int n = FItems[size_t(Row)].FileNumber;
    // A row out of range, or a row whose entry Files no longer accepts, gives -1, and every role
    // then answers blank or 0 for it.
    return Files.IsWrongNumber(n) ? -1 : n;
}

int TFileListModel::DriveGroup(int d)
{
    return DriveGroupOf(d);
}

QString TFileListModel::Text(int Row, int Column) const
{
    const int n = FileNumberAt(Row);
    if (n < 0)
        return {};
    // Column 0 is the caption and column c is sub-item c - 1, so column 3 of the file list shows
    // sub-item 2.
    if (FDrives)
        return Column == 0 ? DriveCaption(n) : DriveSubItem(n, Column - 1);
    return Column == 0 ? FileCaption(n) : FileSubItem(n, Column - 1, AllFilesDeleted);
}

QVariant TFileListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, indexes of another model, rows or columns beyond the current
    // counts, and any index with a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const int n = FileNumberAt(row);
    switch (role) {
    case Qt::DisplayRole:
        return VisibleMarks(Text(row, index.column()));
    case Qt::DecorationRole:
        if (index.column() != 0 || n < 0)
            return {};
        if (FDrives)
            return FolderTreeIcon(Drives.List[size_t(Files.List[size_t(n)].FileInfo.aDriveNumber)].DriveIcon);
        return FileIcons().Icon(FItems[size_t(row)].ImageIndex);
    case Qt::TextAlignmentRole:
        // Column 2, and column 3 in the drives' columns, are right-aligned; headerData applies the
        // same rule, so headers and cells line up.
        if (index.column() == 2 || (FDrivesColumns && index.column() == 3))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case FileNumberRole:
        return n;
    case DeletedRole:
        return !FDrives && FileIcons().IsDeletedIcon(FItems[size_t(row)].ImageIndex);
    case TileLine1Role:
        // Tile lines are sub-items 5 and 6; only the first line passes through VisibleMarks.
        return n < 0 ? QString() : VisibleMarks(FDrives ? DriveSubItem(n, 5) : FileSubItem(n, 5, AllFilesDeleted));
    case TileLine2Role:
        return n < 0 ? QString() : (FDrives ? DriveSubItem(n, 6) : FileSubItem(n, 6, AllFilesDeleted));
    case GroupRole:
        // Found files and rows whose entry has gone report group 0.
        return (FDrives && n >= 0) ? DriveGroup(Files.List[size_t(n)].FileInfo.aDriveNumber) : 0;
    default:
        return {};
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections beyond the current column count answer nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return FileListColumnCaption(section, FDrivesColumns);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((section == 2 || (FDrivesColumns && section == 3) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

void TFileListModel::SetItems(TShownItems Items, bool Drives)
{
    // Always a full reset, so persistent indexes and selections of the old rows are dropped.
    beginResetModel();
    FItems = std::move(Items);
    FDrives = Drives;
    endResetModel();
}

void TFileListModel::Clear()
{
    // Already empty and in file mode: no reset signal is sent.
    if (FItems.empty() && !FDrives)
        return;
    beginResetModel();
    FItems.clear();
    FDrives = false;
    endResetModel();
}

void TFileListModel::Append(const TShownItems &Items)
{
    if (Items.empty())
        return;
    const int first = int(FItems.size());
    // Existing rows keep their numbers; with 10 rows and 3 new items, rows 10..12 are announced.
    beginInsertRows({}, first, first + int(Items.size()) - 1);
    FItems.insert(FItems.end(), Items.begin(), Items.end());
    endInsertRows();
}

void TFileListModel::Reorder(TShownItems Items)
{
    // A different row count cannot be a pure reorder, so it becomes a fill and persistent indexes
    // are lost.
    if (Items.size() != FItems.size()) {
        SetItems(std::move(Items), FDrives);
        return;
    }
    // The hint tells views that only the row order changes, not the columns.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        // A file number is shown at most once, so it names its row in the new order.
        QHash<int, int> newRow;
        newRow.reserve(qsizetype(Items.size()));
        for (size_t i = 0; i < Items.size(); ++i)
            newRow.insert(Items[i].FileNumber, int(i));
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &i : before) {
            // FItems still holds the old order here, so the old row gives the file number. With
            // old order [7, 3, 9] and new order [9, 7, 3], an index on row 1 (file 3) moves to row
            // 2. A file missing from the new order gets an invalid index.
            const int row = newRow.value(FItems[size_t(i.row())].FileNumber, -1);
            after.append(row < 0 ? QModelIndex() : createIndex(row, i.column()));
        }
        changePersistentIndexList(before, after);
    }
    // The swap must follow changePersistentIndexList, because the mapping above reads the old
    // rows.
    FItems = std::move(Items);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFileListModel::SetDrivesColumns(bool Drives)
{
    if (Drives == FDrivesColumns)
        return;
    // The column count changes: start from nothing so views never see rows of the old shape.
    beginResetModel();
    FDrivesColumns = Drives;
    // Old rows are dropped together with the column change; the caller must fill the model again.
    FItems.clear();
    FDrives = false;
    endResetModel();
}

void TFileListModel::RefreshTexts()
{
    // Every header and every cell is reported changed. On empty rows the cell signal is skipped,
    // since index(-1, ...) would be invalid.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (!FItems.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---- dragging rows out ------------------------------------------------------------------

const QString TFileListModel::FoundFilesMimeType = QStringLiteral("application/x-plendor-found-files");

QStringList TFileListModel::mimeTypes() const
{
    // Only this program's own format is offered for drags.
    return {FoundFilesMimeType};
}

std::vector<TFoundFileEntry> TFileListModel::EntriesOfRows(const QModelIndexList &Indexes) const
{
    // The report view hands over one index per column: each row counts once.
    std::vector<int> rows;
    rows.reserve(size_t(Indexes.size()));
    // Invalid indexes and indexes of other models are ignored.
    for (const QModelIndex &i : Indexes)
        if (i.isValid() && i.model() == this)
            rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    // Sorting and then removing duplicates leaves each row once, in row order; six column indexes
    // of rows 4 and 2 become {2, 4}.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<TFoundFileEntry> entries;
    entries.reserve(rows.size());
    for (int r : rows) {
        const int n = FileNumberAt(r);
        if (n >= 0)
            entries.push_back({Files.List[size_t(n)].Id, FItems[size_t(r)].ImageIndex});
    }
    return entries;
}

QMimeData *TFileListModel::mimeData(const QModelIndexList &indexes) const
{
    const std::vector<TFoundFileEntry> entries = EntriesOfRows(indexes);
    // With no surviving entry no drag data is made, and the drag has nothing to carry.
    if (entries.empty())
        return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Layout: qint64 process id and quint32 count (12 bytes), then 12 bytes per entry (qint64 id,
    // qint32 image); DraggedEntries reads exactly this.
    out << qint64(QCoreApplication::applicationPid()) << quint32(entries.size());
    for (const TFoundFileEntry &e : entries)
        out << qint64(e.Id) << qint32(e.ImageIndex);
    auto *data = new QMimeData;
    data->setData(FoundFilesMimeType, bytes);
    return data;
}

std::vector<TFoundFileEntry> TFileListModel::DraggedEntries(const QMimeData *Data)
{
    if (!Data || !Data->hasFormat(FoundFilesMimeType))
        return {};
    const QByteArray bytes = Data->data(FoundFilesMimeType);
    QDataStream in(bytes);
    qint64 pid = 0;
    quint32 count = 0;
    in >> pid >> count;
    constexpr qsizetype kEntryBytes = 8 + 4;
    // The count is checked against the bytes present before reserve, so a damaged count cannot
    // force a large allocation; 36 bytes allow at most (36 - 12) / 12 = 2 entries. Data shorter
    // than the header leaves the stream status not Ok.
    if (in.status() != QDataStream::Ok || pid != QCoreApplication::applicationPid()
        || qsizetype(count) > (bytes.size() - 12) / kEntryBytes)
        return {};
    std::vector<TFoundFileEntry> entries;
    entries.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        qint64 id = 0;
        qint32 image = -1;
        in >> id >> image;
        // A truncated entry discards the whole list rather than returning part of it.
        if (in.status() != QDataStream::Ok)
            return {};
        entries.push_back({TFileId(id), image});
    }
    return entries;
}
