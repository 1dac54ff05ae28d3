// The drive map in the running window over a fake machine: it follows disks plugged in and
// out, a drive chosen on the map is chosen in the list and comes back from the list without
// being sent round again, a drive chosen in the list is marked on the map, the close button
// hides the map and the legend's setting survives a restart.
#include "tests/ui/DriveMapWindow.h"

#include "ui/uDiskManager.h"
#include "ui/uDiskManagerDrive.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>
#include <map>

namespace {

using plendor::test::WaitUntil;

class DiskManagerWindowTest : public DriveMapWindow {
protected:
    // The drive of the list's selected item; -1 when none.
    int ListDrive() const
    {
        const int n = List()->GetSelected();
        return n < 0 || Files.IsWrongNumber(n) ? -1 : Files.List[size_t(n)].FileInfo.aDriveNumber;
    }

    static int ColumnOf(const TfrDiskManagerDrive *Band, int aDriveNumber)
    {
        for (size_t c = 0; c < Band->Lines[0].Cells.size(); ++c)
            if (Band->Lines[0].Cells[c].aDriveNumber == aDriveNumber)
                return int(c);
        return -1;
    }
};

TEST_F(DiskManagerWindowTest, ChoiceGoesToTheListAndComesBackOnce)
{
    Open();
    ASSERT_TRUE(PlugDisk());
    ASSERT_TRUE(WaitUntil([&] { return Map()->isVisible() && Map()->PhysicalDrives.size() == 1; }));
    TfrDiskManagerDrive *band = Map()->PhysicalDrives[0];
    const int fat = Partition(dsFAT32), ntfs = Partition(dsNTFS);
    ASSERT_GE(fat, 0);
    ASSERT_GE(ntfs, 0);
    ASSERT_TRUE(WaitUntil([&] { return band->width() > 300; }));
    const int fatColumn = ColumnOf(band, fat);
    ASSERT_GT(fatColumn, 0);

    std::vector<int> told;
    const auto pass = Map()->OnDriveNumberChanged;
    Map()->OnDriveNumberChanged = [&](int n) {
        told.push_back(n);
        pass(n);
    };
    // Map -> list: a click on the FAT partition's cell.
    const QPoint at = band->CellRect(0, fatColumn).center();
    QMouseEvent click(QEvent::MouseButtonPress, at, band->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(band, &click);
    EXPECT_EQ(ListDrive(), fat);
    // List -> map, once the list's selection settled: still the same cell, nobody told again.
    ASSERT_TRUE(WaitUntil([&] { return List()->FSelectedFileIndex == List()->GetSelected(); }));
    WaitUntil([] { return false; }, 400);
    EXPECT_EQ(Map()->FSelectedDrive, fat);
    EXPECT_EQ(band->FSelectedVolume, fat);
    EXPECT_EQ(told, std::vector<int>{fat});

    // Chosen in the list: marked on the map, the list not told back.
    List()->SelectDrive(ntfs);
    ASSERT_TRUE(WaitUntil([&] { return Map()->FSelectedDrive == ntfs; }));
    EXPECT_EQ(band->FSelectedVolume, ntfs);
    EXPECT_EQ(told.size(), 1u);

    // A right click chooses the cell under the mouse and shows the window's own actions.
    const QPoint onFat = band->CellRect(0, fatColumn).center();
    QMouseEvent right(QEvent::MouseButtonPress, onFat, band->mapToGlobal(onFat), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(band, &right);
    EXPECT_EQ(ListDrive(), fat);
    ASSERT_NE(Map()->pmMain, nullptr);
    EXPECT_TRUE(Map()->pmMain->isVisible());
    EXPECT_TRUE(Map()->pmMain->actions().contains(w->actOpen));
    EXPECT_TRUE(Map()->pmMain->actions().contains(w->actProperties));
    Map()->pmMain->hide();

    // The disk leaves: so does its band.
    UnplugDisk();
    ASSERT_TRUE(WaitUntil([&] { return Map()->PhysicalDrives.empty(); }));
}

TEST_F(DiskManagerWindowTest, CloseButtonAndLegendSetting)
{
    DiskManager_Legend = false;
    Open();
    ASSERT_TRUE(PlugDisk());
    ASSERT_TRUE(WaitUntil([&] { return Map()->isVisible(); }));
    EXPECT_FALSE(Map()->blnLegend);
    EXPECT_FALSE(Map()->pnLegend->isVisible());
    Map()->actLegend->trigger();
    EXPECT_TRUE(Map()->pnLegend->isVisible());
    // The map is never taller than its bands need.
    EXPECT_LE(Map()->height(), Map()->GetMaxHeight());

    Map()->sbtnClose->click();
    EXPECT_FALSE(w->blnDiskManager);
    EXPECT_FALSE(w->actDiskManager->isChecked());
    EXPECT_FALSE(Map()->isVisible());

    w->FCanAskOnClose = false;
    ASSERT_TRUE(w->close());
    EXPECT_TRUE(DiskManager_Legend);
    EXPECT_FALSE(DiskManager_IsOn);
}

}  // namespace

namespace {

// The map names a disk as the tree counts it, from 1, and shows every mounted image, also one
// without a partition table, whose volume then fills its band.
TEST_F(DiskManagerWindowTest, DisksAndImagesAreNamedFromOneAndEveryImageShows)
{
    Open();
    ASSERT_TRUE(PlugDisk());
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    ASSERT_TRUE(WaitUntil([&] { return Map()->PhysicalDrives.size() == 2; }));
    std::map<int, QString> titles;
    for (const TfrDiskManagerDrive *band : Map()->PhysicalDrives)
        titles[band->FPhysicalDriveNumber] = band->FPhysicalDriveName;
    ASSERT_EQ(titles.count(image), 1u);
    EXPECT_EQ(titles[image], FormatText(DiskManager[3], {QStringLiteral("1")}));
    int disk = 0;
    for (const TfrDiskManagerDrive *band : Map()->PhysicalDrives)
        if (band->FPhysicalDriveNumber != image)
            EXPECT_EQ(band->FPhysicalDriveName, FormatText(DiskManager[2], {QString::number(++disk)}));
    const TfrDiskManagerDrive *imageBand = nullptr;
    for (const TfrDiskManagerDrive *band : Map()->PhysicalDrives)
        if (band->FPhysicalDriveNumber == image)
            imageBand = band;
    ASSERT_NE(imageBand, nullptr);
    // The image, then its one volume: the image itself.
    ASSERT_EQ(imageBand->Lines.size(), 1u);
    ASSERT_EQ(imageBand->Lines[0].Cells.size(), 2u);
    EXPECT_EQ(imageBand->Lines[0].Cells[1].aDriveNumber, image);
}

}  // namespace
