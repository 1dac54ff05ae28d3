#include "disktools/uDiskChoice.h"

#include "_shared_units/units/uPlainText.h"
#include "engine/e_uDrives.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// Each item keeps the disk's Drive string beside its number: the number moves when a drive
// before it leaves the list (the partitions a search found, an image unmounted).
constexpr int kDriveStringRole = Qt::UserRole + 1;

}  // namespace

int PhysicalDiskOf(int aDriveNumber, bool &OnVolume)
{
    OnVolume = false;
    if (Drives.IsWrongNumber(aDriveNumber) || Drives.IsPhysical(aDriveNumber))
        return aDriveNumber;
    const QString drive = Drives.List[aDriveNumber].Drive;
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.IsPhysical(i) && Drives.List[i].Drive == drive) {
            OnVolume = true;
            return i;
        }
    return aDriveNumber;
}

void FillPhysicalDrives(QComboBox *Box, int aDriveNumber)
{
    const QSignalBlocker block(Box);
    Box->clear();
    int selected = 0;
    for (int i = 0; i < Drives.Count(); ++i) {
        if (!Drives.IsPhysical(i))
            continue;
        if (i == aDriveNumber)
            selected = Box->count();
        Box->addItem(VisibleMarks(Drives.List[i].Caption), i);
        Box->setItemData(Box->count() - 1, Drives.List[i].Drive, kDriveStringRole);
    }
    Box->setCurrentIndex(Box->count() > 0 ? selected : -1);
}

int SelectedDrive(const QComboBox *Box)
{
    if (Box->currentIndex() < 0)
        return -1;
    const QString drive = Box->currentData(kDriveStringRole).toString();
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.IsPhysical(i) && Drives.List[i].Drive == drive)
            return i;
    return -1;
}
