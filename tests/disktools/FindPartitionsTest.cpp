// The lost-partition search as the main window's command opens it, on the disk fixture with
// its partition table wiped.
#include "tests/disktools/DiskToolsWindow.h"

#include "disktools/uFindPartitions.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class FindPartitions : public DiskToolsWindow {
protected:
    void SetUp() override
    {
        DiskToolsWindow::SetUp();
        if (IsSkipped())
            return;
        wiped = out.filePath(QStringLiteral("wiped.img"));
        ASSERT_TRUE(QFile::copy(plendor::test::fixturePath(QStringLiteral("disk.img")), wiped));
        QFile f(wiped);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(QByteArray(512, '\0')), 512);
        f.close();
        w->RunCommand(QStringLiteral("dsk_file ") + wiped);
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.List[size_t(i)].Drive == wiped)
                image = i;
        ASSERT_GE(image, 0);
        w->SelectNode(Folders.GetDriveRootNode(image));
        Drives.Current = image;
        // The engine asks before it reads the whole disk sector by sector.
        Answer = [](const TMsgRequest &r) { return (r.Buttons & mbYes) ? mbYes : mbOK; };
    }

    QTemporaryDir out;
    QString wiped;
    int image = -1;
};

TEST_F(FindPartitions, ListsEachPartitionOnceAndThePickIsShown)
{
    std::vector<std::pair<Int64, QString>> rows;
    int picked = -1;
    WhenShown<TfFindPartitions>([&](TfFindPartitions *d) {
        d->cbFAT12->setChecked(true);
        d->cbFAT16->setChecked(true);
        d->btnFind->click();  // returns when the search ended
        EXPECT_EQ(d->Frame(), frResults);
        for (int i = 0; i < d->lvPartitions->topLevelItemCount(); ++i) {
            const int n = d->lvPartitions->topLevelItem(i)->data(0, Qt::UserRole).toInt();
            rows.emplace_back(Drives.List[size_t(n)].FirstSector, Drives.GetSystemNameBySystem(n, true));
        }
        ASSERT_GT(d->lvPartitions->topLevelItemCount(), 0);
        d->lvPartitions->setCurrentItem(d->lvPartitions->topLevelItem(0));
        picked = d->lvPartitions->topLevelItem(0)->data(0, Qt::UserRole).toInt();
        emit d->lvPartitions->itemActivated(d->lvPartitions->topLevelItem(0), 0);
    });
    w->actFindPartitions->trigger();
    // disk.mmls: FAT32 at 2048, NTFS at 75776.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, 2048);
    EXPECT_EQ(rows[1].first, 75776);
    ASSERT_GE(picked, 0);
    EXPECT_TRUE(Drives.IsFound(picked));
    EXPECT_FALSE(Drives.CanSearch);
}

// Close during the search asks; Cancel keeps it running, and Stop ends it keeping the rows.
TEST_F(FindPartitions, CloseAsksAndStopKeepsTheRows)
{
    int asked = 0;
    bool stillSearching = false;
    int rowsAfterStop = -1;
    TFindPartitionFrame afterStop = frOptions;
    WhenShown<TfFindPartitions>([&](TfFindPartitions *d) {
        QTimer::singleShot(0, d, [&, d] {
            Answer = [&](const TMsgRequest &r) {
                if (r.Text == e_Message[4]) {
                    ++asked;
                    return mbCancel;
                }
                return (r.Buttons & mbYes) ? mbYes : mbOK;
            };
            d->btnClose->click();
            stillSearching = d->Frame() == frSearch && d->isVisible();
            d->btnFind->click();  // Stop Search
            afterStop = d->Frame();
            rowsAfterStop = d->lvPartitions->topLevelItemCount();
        });
        d->btnFind->click();
        EXPECT_EQ(d->Frame(), frResults);
        EXPECT_EQ(d->lvPartitions->topLevelItemCount(), rowsAfterStop);
        d->btnFind->click();  // Back
        EXPECT_EQ(d->Frame(), frOptions);
        d->btnClose->click();
    });
    EXPECT_EQ(w->ShowFindPartitionsForm(image), -1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stillSearching);
    EXPECT_EQ(afterStop, frResults);
}

}  // namespace
