#pragma once
// The rows of one folder level of a browsed archive, made on demand as the view paints them:
// with a folder shown, row 0 is ".." and the entries follow; columns name (with its icon),
// type and size. Types, icons and size texts are made once per entry, when first painted.
#include "preview/frames/uArchiveEntries.h"

#include <QAbstractTableModel>

class TArchiveModel : public QAbstractTableModel {
public:
    explicit TArchiveModel(QObject *parent = nullptr);

    // A new archive: its entries, its top level shown.
    void SetEntries(TArchiveEntries Entries);
    // Shows the folder level of entry Dir (-1: the top level).
    void ShowFolder(int Dir);
    int ShownDir() const { return FShownDir; }
    bool HasDotDot() const { return FShownDir >= 0; }
    // The entry of a row; -1 for the ".." row or a row outside.
    int EntryOfRow(int Row) const;
    const TArchiveEntries &Entries() const { return FEntries; }
    const std::vector<int> &ShownItems() const { return FShown; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TLook {
        bool Made = false;
        int IconIndex = -1;
        QString strType;
        QString SizeInKb;
    };
    const TLook &LookOf(int Entry) const;

    TArchiveEntries FEntries;
    std::vector<int> FShown;
    int FShownDir = -1;
    mutable std::vector<TLook> FLooks;
};

// The size column's text: whole kilobytes, halves to even, with the unit ("12 KB").
QString ArchiveSizeInKb(qint64 Size);
