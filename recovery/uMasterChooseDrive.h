#pragma once
// The full wizard's drive page: every drive of the drive list under the header of its group,
// from which the user picks the drive to analyse, with Mount Image and Find Partition to add
// one on the spot. The list is filled again whenever the drive list changes.
#include "recovery/uMasterHooks.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QStandardItemModel;
class QTreeView;

// The page's order of two drives (<0: D1 first). By kind first: mounted images, found
// partitions, other disks, removable volumes, fixed volumes. Two volumes: one with a mount
// point before one without, then by mount point, then by device node; two other drives by
// caption; all without regard to case. 0 for a drive number that is not valid.
int CompareMasterDrives(int D1, int D2);
// The drive selected when the page opens: in a drives view with exactly one selected drive,
// that one; in a drives view otherwise the first fixed volume of the drive list (the current
// drive when there is none); in every other view the current drive.
int MasterDefaultDrive(const TMasterDriveView &View);

class TfrmMasterChooseDrive : public QWidget {
public:
    explicit TfrmMasterChooseDrive(QWidget *parent = nullptr);
    void PrepareInfo();
    bool GetIsSelected() const;
    // The selected drive; 0 when none is selected.
    int GetDriveNumber() const;
    void SetDriveNumber(int Value);
    void OnDriveAdded(int Number);
    void OnDriveDeleted(int Number);

    // Told when the selection changes and when a drive is double-clicked.
    std::function<void()> OnSelectionChanged;
    std::function<void()> OnDoubleClick;

    QTreeView *lvMain = nullptr;
    QStandardItemModel *Model = nullptr;
    QPushButton *btnMountImage = nullptr, *btnFindPartition = nullptr;

    static constexpr int DriveRole = Qt::UserRole + 1;  // drive number; -1 on a header row

private:
    void Fill();
    void btnMountImageClick();
    void btnFindPartitionClick();
};
