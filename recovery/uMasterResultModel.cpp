/*
 * Presents TMasterResults as a six-column table through FOrder, which maps each view row to a
 * results row. Every read goes through ResultRow, so sorting only reorders FOrder, while check
 * states live in the results' rows. Grow appends entries for new rows in found order, Rebuild
 * resets and sorts everything, and Sort reorders in place while carrying persistent indexes along.
 * Check edits from the view (setData) and from commands both emit CheckedChanged for the page.
 */
#include "recovery/uMasterResultModel.h"

#include "_shared_units/units/uDates.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uFiles.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <numeric>


TMasterResultModel::TMasterResultModel(TMasterResults &Results, QObject *parent)
    : QAbstractTableModel(parent), FResults(Results)
{
}

void TMasterResultModel::Reset()
{
    beginResetModel();
    FOrder.clear();
    endResetModel();
}

void TMasterResultModel::Grow()
{
    const size_t have = FOrder.size(), now = FResults.ShownFiles.size();
    if (now <= have)
        return;
    beginInsertRows({}, int(have), int(now - 1));
    FOrder.resize(now);
    // Example: with 5 rows listed and 8 found, view rows 5, 6 and 7 are appended and point at
    // results rows 5, 6 and 7.
    std::iota(FOrder.begin() + qsizetype(have), FOrder.end(), int(have));
    endInsertRows();
}

void TMasterResultModel::Rebuild()
{
    beginResetModel();
    // The index is first made to point at every results row in order, then sorted with the stored
    // column and direction.
    FOrder.resize(FResults.ShownFiles.size());
    std::iota(FOrder.begin(), FOrder.end(), 0);
    SortResultRows(FResults, FOrder, FSortColumn, FAscending);
    endResetModel();
}

void TMasterResultModel::Sort(int Column, bool Ascending)
{
    FSortColumn = Column;
    FAscending = Ascending;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the current row and the selection, are remembered by results row
    // before sorting. They then follow their file to its new position instead of staying at the
    // same view row.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        rowsBefore.push_back(ResultRow(i.row()));
    SortResultRows(FResults, FOrder, Column, Ascending);
    if (!before.isEmpty()) {
        // place inverts FOrder, so place[results row] gives the view row. A results row missing
        // from FOrder stays -1, and its index becomes invalid.
        std::vector<int> place(FResults.ShownFiles.size(), -1);
        for (size_t r = 0; r < FOrder.size(); ++r)
            place[size_t(FOrder[r])] = int(r);
        QModelIndexList after;
        for (qsizetype k = 0; k < before.size(); ++k) {
            const int r = rowsBefore[size_t(k)];
            after << (r >= 0 && place[size_t(r)] >= 0 ? index(place[size_t(r)], before[k].column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TMasterResultModel::ResultRow(int Row) const
{
    return Row < 0 || size_t(Row) >= FOrder.size() ? -1 : FOrder[size_t(Row)];
}

void TMasterResultModel::SetChecked(int Row, bool Checked)
{
    const int r = ResultRow(Row);
    // Setting a box to the state it already has emits nothing.
    if (r < 0 || FResults.ShownFiles[size_t(r)].Checked == Checked)
        return;
    FResults.ShownFiles[size_t(r)].Checked = Checked;
    emit dataChanged(index(Row, 0), index(Row, 0), {Qt::CheckStateRole});
    emit CheckedChanged();
}

void TMasterResultModel::CheckAll(TCheckAll How)
{
    // Without rows there is no last index to name in dataChanged.
    if (FOrder.empty())
        return;
    for (const int r : FOrder) {
        bool &c = FResults.ShownFiles[size_t(r)].Checked;
        c = How == caCheck ? true : How == caUncheck ? false : !c;
    }
    // One dataChanged covers the whole first column instead of one signal per row.
    emit dataChanged(index(0, 0), index(int(FOrder.size()) - 1, 0), {Qt::CheckStateRole});
    emit CheckedChanged();
}

int TMasterResultModel::CheckedCount() const
{
    int n = 0;
    for (const int r : FOrder)
        n += FResults.ShownFiles[size_t(r)].Checked ? 1 : 0;
    return n;
}

Int64 TMasterResultModel::CheckedSize() const
{
    Int64 total = 0;
    for (size_t row = 0; row < FOrder.size(); ++row) {
        const int r = FOrder[row];
        if (!FResults.ShownFiles[size_t(r)].Checked)
            continue;
        // Sizes come from the engine entry, found again by id if renumbered; rows whose entry is
        // gone add nothing.
        const int n = FResults.FileNumberOf(size_t(r));
        if (n >= 0)
            total += Files.List[size_t(n)].FileInfo.aSize;
    }
    return total;
}

int TMasterResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FOrder.size());
}

int TMasterResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant TMasterResultModel::data(const QModelIndex &index, int role) const
{
    const int r = ResultRow(index.row());
    if (r < 0)
        return {};
    const TShownFile &s = FResults.ShownFiles[size_t(r)];
    if (role == Qt::CheckStateRole)
        return index.column() == 0 ? QVariant(s.Checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    const int n = FResults.FileNumberOf(size_t(r));
    // Rows whose engine entry has left show blank cells until FilesCleared drops them.
    if (n < 0)
        return {};
    const TFileInfo &f = Files.List[size_t(n)].FileInfo;
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (c) {
        case 0: return VisibleMarks(f.strName);
        case 1: return VisibleMarks(Files.GetType(f.strName));
        // Rounded to whole kilobytes, as the file list says it: an 860-byte file is "1 KB".
        case 2: return Files.GetSizeInKB(n);
        case 3: return f.blnDeleted ? TextOr(e_Files[1], "Deleted") : TextOr(e_Files[0], "The file exists");
        case 4: return FormatFileDateTime(QStringLiteral("ddddd t"), f.TimeStamp.dtModified);
        case 5: return FormatFileDateTime(QStringLiteral("ddddd t"), f.TimeStamp.dtCreated);
        default: return {};
        }
    case Qt::DecorationRole:
        if (c != 0)
            return {};
        return FileIcons().Icon(FileIcons().GetFileIconIndex(f.strName, s.Deleted, false, false, false));
    case Qt::ForegroundRole:
        // Columns other than the name are drawn in the palette's disabled text colour.
        if (c != 0)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        // With the colour setting on, compressed files are blue and encrypted ones green.
        // Compressed is tested first, so a file with both shows blue.
        if (Main_EncryptedInColor && f.Atributes.blnCompressed)
            return QColor(0x00, 0x00, 0xFF);
        if (Main_EncryptedInColor && f.Atributes.blnEncrypted)
            return QColor(0x00, 0x80, 0x00);
        return {};
    case Qt::TextAlignmentRole:
        return c == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default: return {};
    }
}

bool TMasterResultModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the first column's check state can be edited, and only on a row that exists.
    if (role != Qt::CheckStateRole || index.column() != 0 || ResultRow(index.row()) < 0)
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TMasterResultModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TMasterResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const kEnglish[] = {"Name", "Type", "Size", "Status", "Modified", "Created"};
    return section >= 0 && section < 6 ? TextOr(MasterResult[2 + section], kEnglish[section]) : QVariant();
}
