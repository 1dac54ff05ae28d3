#pragma once
// The results list of the full wizard as a Qt model: one row per listed file, in the order
// of a sorted index over TMasterResults' rows, with a check box in the first column. Rows
// are appended while an analysis runs (Grow, in the order found) and put in order when it
// ends (Sort). Texts are made when a row is painted, from the engine's entry.
#include "recovery/uMasterResults.h"

#include <QAbstractTableModel>
#include <vector>

class TMasterResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TMasterResultModel(TMasterResults &Results, QObject *parent = nullptr);

    // Empties the list (the results' rows are emptied by their owner).
    void Reset();
    // Shows the rows the results gained since the last call, after the others.
    void Grow();
    // Rebuilds the list from the results' rows (after rows left) and sorts it.
    void Rebuild();
    void Sort(int Column, bool Ascending);
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FAscending; }

    // The results' row shown at a list row; -1 outside.
    int ResultRow(int Row) const;
    const std::vector<int> &Order() const { return FOrder; }
    void SetChecked(int Row, bool Checked);
    // Every row checked, unchecked or inverted, with one change notification.
    enum TCheckAll { caCheck, caUncheck, caInvert };
    void CheckAll(TCheckAll How);
    int CheckedCount() const;
    Int64 CheckedSize() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A check box changed through the view or a command.
    void CheckedChanged();

private:
    TMasterResults &FResults;
    std::vector<int> FOrder;
    int FSortColumn = 0;
    bool FAscending = true;
};
