// The lost-partition search as the main window's command opens it, on the disk fixture with
// its partition table wiped.
#include "tests/disktools/DiskToolsWindow.h"

#include "disktools/uFindPartitions.h"
#include "engine/e_uVMware.h"
#include "tests/support/SleuthKit.h"

#include <QProgressBar>

#include <QCheckBox>
#include <QComboBox>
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

    // Mounts a copy of a fixture whose sector 0 (virtual sector 0 of a VMware image) is zeros;
    // its drive number or -1.
    int MountWiped(const QString &fixture)
    {
        const QString copy = out.filePath(QStringLiteral("wiped-") + fixture);
        if (!QFile::copy(plendor::test::fixturePath(fixture), copy))
            return -1;
        Int64 offset = 0;
        if (fixture.endsWith(QLatin1String(".vmdk"))) {
            TVMwareInfo info;
            if (VMware::OpenImage(copy, info) <= 0 || info.Files.empty())
                return -1;
            offset = -1;
            for (const TVMwareGrain &g : info.Files[0].Grains)
                if (g.VirtualSector == 0 && g.FileSector >= 0)
                    offset = g.FileSector * 512;
            if (offset < 0)
                return -1;
        }
        QFile f(copy);
        if (!f.open(QIODevice::ReadWrite) || !f.seek(offset) || f.write(QByteArray(512, '\0')) != 512)
            return -1;
        f.close();
        w->RunCommand(QStringLiteral("dsk_file ") + copy);
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.List[size_t(i)].Drive == copy)
                return i;
        return -1;
    }

    // Runs a search from the dialog's options as they stand; the found rows' first sectors
    // and systems.
    static std::vector<std::pair<Int64, QString>> Search(TfFindPartitions *d)
    {
        d->btnFind->click();  // returns when the search ended
        std::vector<std::pair<Int64, QString>> rows;
        for (int i = 0; i < d->lvPartitions->topLevelItemCount(); ++i) {
            const int n = d->lvPartitions->topLevelItem(i)->data(0, Qt::UserRole).toInt();
            rows.emplace_back(Drives.List[size_t(n)].FirstSector, Drives.GetSystemNameBySystem(n, true));
        }
        return rows;
    }

    // Mounts an image as the window's command does; its drive number or -1.
    int MountImage(const QString &path)
    {
        w->RunCommand(QStringLiteral("dsk_file ") + path);
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.List[size_t(i)].Drive == path)
                return i;
        return -1;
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

// A VMware disk is searched through its grain runs, which the search fills before it reads:
// an entry whose runs were dropped still finds both partitions.
TEST_F(FindPartitions, AVMwareDiskGetsItsGrainRunsBeforeTheSearch)
{
    if (!plendor::test::haveFixture(QStringLiteral("disk.vmdk")))
        GTEST_SKIP() << "fixture disk.vmdk missing";
    const int vmdk = MountWiped(QStringLiteral("disk.vmdk"));
    ASSERT_GE(vmdk, 0);
    ASSERT_TRUE(Drives.IsVMware(vmdk));
    for (TVMwareInfo &v : Drives.VMwares)
        if (v.Drive == Drives.List[size_t(vmdk)].Drive) {
            for (TVMwareFile &f : v.Files)
                f.Grains.clear();
            v.Frozen.reset();
        }
    std::vector<std::pair<Int64, QString>> rows;
    WhenShown<TfFindPartitions>([&](TfFindPartitions *d) {
        rows = Search(d);
        d->btnClose->click();
    });
    w->ShowFindPartitionsForm(vmdk);
    // disk.mmls: FAT32 at 2048, NTFS at 75776.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, 2048);
    EXPECT_EQ(rows[1].first, 75776);
}

// A pick while the search still runs stops it and returns the picked drive.
TEST_F(FindPartitions, APickDuringTheSearchStopsItAndReturnsThatDrive)
{
    int picked = -1;
    bool searchingAtPick = false;
    Drives.OnFound = nullptr;
    WhenShown<TfFindPartitions>([&](TfFindPartitions *d) {
        d->cbFAT12->setChecked(true);
        d->cbFAT16->setChecked(true);
        // The first row is picked as soon as it names its drive, from inside the running search
        // as a click arriving through the search's event pump would be.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(d->lvPartitions, &QTreeWidget::itemChanged, d,
                                       [&, d, connection](QTreeWidgetItem *item) {
                                           if (!item->data(0, Qt::UserRole).isValid())
                                               return;
                                           QObject::disconnect(*connection);
                                           searchingAtPick = d->Frame() == frSearch && Drives.CanSearch;
                                           picked = item->data(0, Qt::UserRole).toInt();
                                           d->lvPartitions->setCurrentItem(item);
                                           emit d->lvPartitions->itemActivated(item, 0);
                                       });
        d->btnFind->click();
        if (d->isVisible())
            d->btnClose->click();
    });
    const int returned = w->ShowFindPartitionsForm(image);
    EXPECT_TRUE(searchingAtPick);
    ASSERT_GE(picked, 0);
    EXPECT_EQ(returned, picked);
    EXPECT_EQ(Drives.List[size_t(picked)].FirstSector, 2048);
    EXPECT_FALSE(Drives.CanSearch);
}

// A disk that left the drive list while the options showed is not searched in silence: Find
// says so and offers the disks there are, and the next Find searches the one chosen then.
TEST_F(FindPartitions, FindOnADiskThatWentSaysSoAndOffersTheOthers)
{
    const int other = MountWiped(QStringLiteral("disk.img"));  // a second copy, after the first
    ASSERT_GE(other, 0);
    const QString gone = Drives.List[size_t(image)].Caption, stays = Drives.List[size_t(other)].Caption;
    QStringList offered;
    TFindPartitionFrame afterGone = frResults;
    std::vector<std::pair<Int64, QString>> rows;
    WhenShown<TfFindPartitions>([&](TfFindPartitions *d) {
        EXPECT_EQ(d->cbDrives->currentText(), gone);
        Drives.Delete(image);
        messages.clear();
        d->btnFind->click();
        afterGone = d->Frame();
        for (int i = 0; i < d->cbDrives->count(); ++i)
            offered << d->cbDrives->itemText(i);
        d->cbDrives->setCurrentIndex(d->cbDrives->findText(stays));
        rows = Search(d);
        d->btnClose->click();
    });
    w->ShowFindPartitionsForm(image);
    EXPECT_EQ(afterGone, frOptions);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(gone)) << messages.front().toStdString();
    EXPECT_FALSE(offered.contains(gone));
    EXPECT_TRUE(offered.contains(stays));
    // disk.mmls: FAT32 at 2048, NTFS at 75776.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, 2048);
    EXPECT_EQ(rows[1].first, 75776);
}

// FAT32 and NTFS keep the user's choice from one showing to the next; FAT12 and FAT16 follow
// the disk's size (up to 2 GiB) at every showing.
TEST_F(FindPartitions, FirstShowingKeepsTheUsersChoiceAndSmallSystemsFollowTheSize)
{
    TDriveInfo &d = Drives.List[size_t(image)];
    const Int64 sectors = d.SectorsCount;
    struct Case {
        const char *name;
        Int64 sectors;
        bool fat32, ntfs;  // set by the user before closing
        bool small;        // FAT12 and FAT16 at the next showing
    };
    const Case cases[] = {
        {"small disk, NTFS off", sectors, true, false, true},
        {"8 GiB disk, FAT32 off", Int64(8) << 21, false, true, false},
        {"2 GiB exactly", Int64(2) << 21, true, true, true},
    };
    bool fat32 = true, ntfs = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d.SectorsCount = c.sectors;
        bool shown[4] = {};
        WhenShown<TfFindPartitions>([&](TfFindPartitions *f) {
            shown[0] = f->cbFAT12->isChecked();
            shown[1] = f->cbFAT16->isChecked();
            shown[2] = f->cbFAT32->isChecked();
            shown[3] = f->cbNTFS->isChecked();
            f->cbFAT12->setChecked(!c.small);
            f->cbFAT16->setChecked(!c.small);
            f->cbFAT32->setChecked(c.fat32);
            f->cbNTFS->setChecked(c.ntfs);
            f->btnClose->click();
        });
        w->ShowFindPartitionsForm(image);
        EXPECT_EQ(shown[0], c.small);
        EXPECT_EQ(shown[1], c.small);
        EXPECT_EQ(shown[2], fat32);
        EXPECT_EQ(shown[3], ntfs);
        fat32 = c.fat32;
        ntfs = c.ntfs;
    }
    d.SectorsCount = sectors;
}

// A disk without a partition table whose first volume keeps the second's boot sector as a
// file (make_lost_partitions.sh): the rows name each volume where it lies, the copy none.
TEST_F(FindPartitions, ACopyKeptAsAFileListsNoRowAndTheVolumeItsOwn)
{
    using namespace plendor::test;
    const plendor::test::TToolRun made = RunTool(
        QStringLiteral("bash"), {sourcePath(QStringLiteral("tests/fixtures/make_lost_partitions.sh")),
                                 QStringLiteral("fat32-gap"), out.filePath(QStringLiteral("lost"))});
    if (!made.Ok && made.Err.contains("not installed"))
        GTEST_SKIP() << made.Err.toStdString();
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    const int disk = MountImage(out.filePath(QStringLiteral("lost/disk.img")));
    ASSERT_GE(disk, 0);
    std::vector<std::pair<Int64, QString>> rows;
    WhenShown<TfFindPartitions>([&](TfFindPartitions *d) {
        rows = Search(d);
        d->btnClose->click();
    });
    w->ShowFindPartitionsForm(disk);
    // layout.txt: P1 at 2048, P2 at 104448, both FAT32.
    EXPECT_EQ(rows, (std::vector<std::pair<Int64, QString>>{{2048, QStringLiteral("FAT32")},
                                                            {104448, QStringLiteral("FAT32")}}));
}

// A boot sector kept as a file whose volume is gone waits, as any find in doubt, until the
// pass ends; Stop ends the pass, and the row comes all the same.
TEST_F(FindPartitions, StopListsThePartitionsTheSearchHeldBack)
{
    const auto put = [](QFile &f, Int64 sector, const QByteArray &bytes) {
        return f.seek(sector * 512) && f.write(bytes) == bytes.size();
    };
    const QString path = out.filePath(QStringLiteral("kept.img"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Int64(409600) * 512));
        // The holder: disk.img's FAT32 volume's boot sector at 2048 with its FAT after it.
        QFile d(plendor::test::fixturePath(QStringLiteral("disk.img")));
        ASSERT_TRUE(d.open(QIODevice::ReadOnly) && d.seek(Int64(2048) * 512));
        const QByteArray head = d.read(Int64(64) * 512);
        ASSERT_TRUE(put(f, 2048, head));
        // Another FAT32 volume's boot sector kept at 3000, its volume gone.
        QByteArray kept = head.left(512);
        kept[67] = char(0x5A);  // its own serial number
        ASSERT_TRUE(put(f, 3000, kept));
    }
    const int disk = MountImage(path);
    ASSERT_GE(disk, 0);
    std::vector<std::pair<Int64, QString>> rows;
    bool stopped = false;
    WhenShown<TfFindPartitions>([&](TfFindPartitions *d) {
        // Stop once the full pass has read past the kept sector (1 MiB a read).
        QObject::connect(d->pgMain, &QProgressBar::valueChanged, d, [&, d](int value) {
            if (stopped || d->Frame() != frSearch || value * Int64(409600) / 1000 < 4096)
                return;
            stopped = true;
            d->btnFind->click();  // Stop Search
        });
        rows = Search(d);
        d->btnClose->click();
    });
    w->ShowFindPartitionsForm(disk);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(rows, (std::vector<std::pair<Int64, QString>>{{2048, QStringLiteral("FAT32")},
                                                            {3000, QStringLiteral("FAT32")}}));
}

}  // namespace
