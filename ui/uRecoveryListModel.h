#pragma once
// The recovery list's model: one row per entry the user marked for recovery, in display
// order. A row keeps the entry's id and image only; the id is looked up in the found-file
// list whenever the row is shown or acted on, so a renumbering of the list (a drive's
// results cleared, a drive removed) never makes a row name another file. A row whose entry
// has gone shows nothing and is dropped by Prune.
#include "ui/uFileListModel.h"

#include <QAbstractTableModel>
#include <unordered_set>
#include <vector>

using TRecoveryEntries = std::vector<TFoundFileEntry>;

class TRecoveryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TRoles {
        FileNumberRole = Qt::UserRole + 1,  // the row's current file number, -1 when gone
        TypeRole,                           // sub-item 0: the type word
        SizeRole,                           // sub-item 1: the size in KB (empty for a folder)
    };

    explicit TRecoveryListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const TRecoveryEntries &Items() const { return FItems; }
    // The current file number of a row's entry; -1 for a row out of range or an entry gone.
    int FileNumberAt(int Row) const;
    bool Contains(TFileId Id) const { return FIds.count(Id) > 0; }

    // Appends entries whose id is not listed yet and still names an entry, in their order;
    // returns how many were appended.
    int Append(const TRecoveryEntries &Entries);
    // The same rows in a new order (selections follow their rows).
    void Reorder(TRecoveryEntries Entries);
    // Removes rows (any order, repeats allowed).
    void RemoveRows(std::vector<int> Rows);
    void Clear();
    // Removes the rows whose entry has gone; returns how many.
    int Prune();
    // Column captions changed (language switch).
    void RefreshTexts();

private:
    TRecoveryEntries FItems;
    std::unordered_set<TFileId> FIds;  // the ids listed, so an entry is listed at most once
};
