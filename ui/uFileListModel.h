#pragma once
// The file list's model: a table over ShownItems, one row per shown entry. A row keeps only
// the file number and the image; the view asks for texts, which come from the found-file
// list (found files) or the drive list (drives). A row whose entry has gone shows blank.
//
// The owner tells the model before the found-file list renumbers or forgets entries
// (DropAll), so a row never shows another file's texts or hands out its number.
#include "engine/e_uFileInfo.h"
#include "ui/uFileListTypes.h"

#include <QAbstractTableModel>
#include <vector>

class QMimeData;

// A found entry as another list of this program takes it over from the file list: its id
// (which outlives any renumbering) and the image the file list showed for it.
struct TFoundFileEntry {
    TFileId Id = 0;
    int ImageIndex = -1;
};

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TRoles {
        FileNumberRole = Qt::UserRole + 1,
        DeletedRole,     // the row shows the deleted image
        TileLine1Role,   // sub-item 5
        TileLine2Role,   // sub-item 6
        GroupRole,       // drives: group id 1..5
    };

    explicit TFileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows dragged out of the list travel as FoundFilesMimeType: the rows' entries (ids and
    // images) and the process they belong to, since ids name entries of this process only.
    static const QString FoundFilesMimeType;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // The entries of the rows of these indexes, each row once, in row order; rows whose entry
    // has gone are left out.
    std::vector<TFoundFileEntry> EntriesOfRows(const QModelIndexList &Indexes) const;
    // The entries a drag of this process's file list carries; empty for anything else (another
    // program's drag, another copy of this one, damaged data).
    static std::vector<TFoundFileEntry> DraggedEntries(const QMimeData *Data);

    const TShownItems &Items() const { return FItems; }
    int FileNumberAt(int Row) const;
    bool IsDrivesMode() const { return FDrives; }
    bool AllFilesDeleted = false;

    // Replaces everything (a fill); Drives: rows are drives' root-folder entries.
    void SetItems(TShownItems Items, bool Drives);
    void Clear();
    // Appends rows at the end.
    void Append(const TShownItems &Items);
    // The same rows in a new order; selections and other persistent indexes follow their rows.
    void Reorder(TShownItems Items);
    // Header texts and the texts of every row changed (language switch, new column count).
    void SetDrivesColumns(bool Drives);
    void RefreshTexts();

    // Group of a drive row (1 fixed volumes, 2 removable, 3 others, 4 found, 5 mounted).
    static int DriveGroup(int aDriveNumber);

private:
    QString Text(int Row, int Column) const;
    TShownItems FItems;
    bool FDrives = false;        // rows are drives
    bool FDrivesColumns = false;  // five columns
};
