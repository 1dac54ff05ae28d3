/*
 * Presents an archive's entry table as a three-column Qt table of one folder at a time: name, type
 * and size in kilobytes. A ".." row comes first when HasDotDot() is true. SetEntries replaces the
 * table and shows the top level, and ShowFolder switches to another folder. Both rebuild the shown
 * list through SortedChildren inside a model reset. The icon, type and size texts of an entry are
 * made on first request in LookOf and kept until the next SetEntries.
 */
#include "preview/frames/uArchiveModel.h"

#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "core/uLanguage.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"

#include <QLocale>

#include <cmath>

QString ArchiveSizeInKb(qint64 Size)
{
    // The size is rounded to the nearest kilobyte under the current rounding mode. 1536 bytes give
    // 2, and under the default mode 2560 bytes also give 2, since halves go to the even number.
    const qlonglong kb = qlonglong(std::nearbyint(double(Size) / 1024.0));
    return QLocale::system().toString(kb).trimmed() + QLatin1Char(' ') + e_GeneralText(1);
}

TArchiveModel::TArchiveModel(QObject *parent) : QAbstractTableModel(parent) {}

void TArchiveModel::SetEntries(TArchiveEntries Entries)
{
    beginResetModel();
    FEntries = std::move(Entries);
    // One unmade look per entry, so that LookOf can index by entry.
    FLooks.assign(FEntries.size(), TLook{});
    FShownDir = -1;
    FShown = SortedChildren(FEntries, -1);
    endResetModel();
}

void TArchiveModel::ShowFolder(int Dir)
{
    // An index outside the table falls back to the top level.
    if (Dir < -1 || Dir >= int(FEntries.size()))
        Dir = -1;
    beginResetModel();
    FShownDir = Dir;
    FShown = SortedChildren(FEntries, Dir);
    endResetModel();
}

int TArchiveModel::EntryOfRow(int Row) const
{
    // The result is -1 for the ".." row or for a row past the shown entries.
    const int k = Row - (HasDotDot() ? 1 : 0);
    return k >= 0 && std::size_t(k) < FShown.size() ? FShown[std::size_t(k)] : -1;
}

int TArchiveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FShown.size()) + (HasDotDot() ? 1 : 0);
}

int TArchiveModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

const TArchiveModel::TLook &TArchiveModel::LookOf(int Entry) const
{
    // Entry must be a valid index into FEntries, and data passes only indexes from EntryOfRow. A
    // file of unknown size keeps an empty size text.
    TLook &look = FLooks[std::size_t(Entry)];
    if (!look.Made) {
        const TArchiveEntry &e = FEntries[std::size_t(Entry)];
        look.Made = true;
        look.IconIndex = FileIcons().GetFileIconIndex(e.strName, false, e.IsFolder, false, false);
        look.strType = e.IsFolder ? e_General[6] : Files.GetType(e.strName);
        if (!e.IsFolder && e.iSize >= 0)
            look.SizeInKb = ArchiveSizeInKb(e.iSize);
    }
    return look;
}

QVariant TArchiveModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    const int entry = EntryOfRow(index.row());
    if (entry < 0) {
        // The ".." row: the folder image and no sub-items.
        if (column != 0)
            return {};
        if (role == Qt::DisplayRole)
            return QStringLiteral("..");
        if (role == Qt::DecorationRole)
            return FileIcons().Icon(FileIcons().StandardIconIndexes().Folder);
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString text = column == 0   ? FEntries[std::size_t(entry)].strName
                             : column == 1 ? LookOf(entry).strType
                                           : LookOf(entry).SizeInKb;
        // The entry's name (and its type, made from its extension) is the archive's text.
        return role == Qt::ToolTipRole ? PlainToolTip(VisibleMarks(text)) : VisibleMarks(text);
    }
    if (role == Qt::DecorationRole && column == 0)
        return FileIcons().Icon(LookOf(entry).IconIndex);
    return {};
}

QVariant TArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    // Index 4 of s_PreviewDetails is the file name caption that the details builder also uses.
    case 0: return s_PreviewDetails[4];
    case 1: return e_Files[12];
    case 2: return e_Files[13];
    default: return {};
    }
}
