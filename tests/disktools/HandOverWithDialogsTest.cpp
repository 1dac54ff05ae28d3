// Images handed over by second copies of the program while the disk tools' dialogs open and
// close: a search for lost partitions that the user closes while it runs, and the hex viewer.
// An image waits until work that lets events through has returned, also when its window has
// gone before it.
// Every image handed over gets its drive, its node in the tree, its item in the list and its
// band on the drive map, whatever was open when it came.
#include "tests/ui/WindowOnFakeMachine.h"

#include "app/uCommandChannel.h"
#include "app/uDiskToolsLink.h"
#include "app/uMainWindowLink.h"
#include "disktools/uFindPartitions.h"
#include "disktools/uHexViewer.h"
#include "tests/support/Wait.h"
#include "ui/uDiskManager.h"
#include "ui/uDiskManagerDrive.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

class HandOverWithDialogs : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        channelPath = dir.filePath(QStringLiteral("channel"));
        channel = std::make_unique<TCommandChannel>();
        ASSERT_EQ(channel->Open(channelPath), TChannelOpen::coListening);
        CommandMailslot = channel.get();
        InstallMainWindowHooks();
        Open();
        InstallDiskTools(w.get());
        // The engine asks before it reads a whole disk sector by sector; closing asks to stop.
        Answer = [](const TMsgRequest &r) { return (r.Buttons & mbYes) ? mbYes : mbOK; };
    }
    void TearDown() override
    {
        RemoveDiskTools();
        WindowOnFakeMachine::TearDown();
        CommandMailslot = nullptr;
        channel.reset();
    }

    // A copy of the FAT16 volume under a name of its own (each hand-over mounts a new image).
    QString Image(int Number)
    {
        const QString path = dir.filePath(QStringLiteral("handed-%1.img").arg(Number));
        QFile::copy(plendor::test::fixturePath(QStringLiteral("fat16.img")), path);
        return path;
    }

    void HandOver(const QString &Path)
    {
        EXPECT_EQ(SendCommand(channelPath, QStringLiteral("dsk_file ") + Path), TSendResult::srSent);
    }

    static int DriveOf(const QString &Path)
    {
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.List[size_t(i)].Drive == Path)
                return i;
        return -1;
    }

    bool OnDriveMap(int Drive) const
    {
        for (TfrDiskManagerDrive *band : static_cast<TfrDiskManager *>(w->frDiskManager)->PhysicalDrives)
            for (const TLine &line : band->Lines)
                for (const TCell &cell : line.Cells)
                    if (cell.aDriveNumber == Drive)
                        return true;
        return false;
    }

    bool InMyComputerList(int Drive)
    {
        w->SelectNode(Folders.GetRootGroupNode(ncMountedPartitions));
        for (int row = 0; row < List()->Model()->rowCount(); ++row) {
            const int entry = List()->Model()->FileNumberAt(row);
            if (!Files.IsWrongNumber(entry) && Files.IsRootDir(entry)
                && Files.List[size_t(entry)].FileInfo.aDriveNumber == Drive)
                return true;
        }
        return false;
    }

    QTemporaryDir dir;
    QString channelPath;
    std::unique_ptr<TCommandChannel> channel;
};

}  // namespace

TEST_F(HandOverWithDialogs, EveryImageMountsWhileSearchesAndTheHexViewerOpenAndClose)
{
    // The disk the search runs on: a FAT16 volume at sector 2048 of a disk without a partition
    // table, which only a search finds.
    const QString wiped = dir.filePath(QStringLiteral("wiped.img"));
    {
        QFile volume(plendor::test::fixturePath(QStringLiteral("fat16.img")));
        ASSERT_TRUE(volume.open(QIODevice::ReadOnly));
        QFile f(wiped);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(QByteArray(2048 * 512, '\0')), 2048 * 512);
        ASSERT_EQ(f.write(volume.readAll()), volume.size());
    }
    w->RunCommand(QStringLiteral("dsk_file ") + wiped);
    ASSERT_GE(DriveOf(wiped), 0);

    constexpr int kRounds = 12;
    QStringList handed, mountedInsideTheSearch;
    for (int round = 0; round < kRounds; ++round) {
        // A search the user closes while it runs; an image comes while the dialog is open.
        const QString duringSearch = Image(2 * round);
        handed << duringSearch;
        w->SelectNode(Folders.GetDriveRootNode(DriveOf(wiped)));
        bool searched = false;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&, poll] {
            auto *d = qobject_cast<TfFindPartitions *>(QApplication::activeModalWidget());
            if (!d) {
                QTimer::singleShot(10, *poll);
                return;
            }
            const int mode = round % 3;
            if (mode == 0)
                QTimer::singleShot(0, d, [&, d] {
                    // Inside the search: the image arrives, then the user closes the dialog and
                    // agrees to stop. The search's loop is still on the stack when the dialog
                    // hides; the image waits until it has returned.
                    HandOver(duringSearch);
                    plendor::test::WaitFor("the image handed over during the search to wait in the channel",
                                           [] { return CommandMailslot->PendingCount() > 0; });
                    d->btnClose->click();
                    // The window looks at the channel every 100 ms and runs what it took 100 ms
                    // later: a second and a half gives it turns enough.
                    (void)plendor::test::WaitFor("the image to be mounted while the stopped search still runs",
                                                 [&] { return DriveOf(duringSearch) >= 0; }, 1500);
                    if (DriveOf(duringSearch) >= 0)
                        mountedInsideTheSearch << duringSearch;
                });
            else
                QTimer::singleShot(0, d, [&] { HandOver(duringSearch); });
            searched = true;
            d->cbFAT12->setChecked(true);
            d->cbFAT16->setChecked(true);
            d->btnFind->click();  // returns when the search ended
            if (d->isVisible() && mode == 1 && d->lvPartitions->topLevelItemCount() > 0) {
                d->lvPartitions->setCurrentItem(d->lvPartitions->topLevelItem(0));
                emit d->lvPartitions->itemActivated(d->lvPartitions->topLevelItem(0), 0);
            }
            if (d->isVisible())
                d->btnClose->click();
        };
        QTimer::singleShot(0, *poll);
        w->actFindPartitions->trigger();
        EXPECT_TRUE(searched);
        EXPECT_TRUE(mountedInsideTheSearch.isEmpty())
            << "mounted while the search was still running: " << mountedInsideTheSearch.join(u' ').toStdString();
        mountedInsideTheSearch.clear();

        // The hex viewer opened on the disk and closed; an image comes while it is open.
        const QString duringHex = Image(2 * round + 1);
        handed << duringHex;
        w->SelectNode(Folders.GetDriveRootNode(DriveOf(wiped)));
        auto hexPoll = std::make_shared<std::function<void()>>();
        *hexPoll = [&, hexPoll] {
            auto *v = qobject_cast<TfHexViewer *>(QApplication::activeModalWidget());
            if (!v) {
                QTimer::singleShot(10, *hexPoll);
                return;
            }
            HandOver(duringHex);
            QTimer::singleShot(50, v, [v] { v->close(); });
        };
        QTimer::singleShot(0, *hexPoll);
        w->acttvFoldersHexViewer->trigger();

        ASSERT_TRUE(plendor::test::WaitFor("the images handed over so far to be mounted", [&] {
            return CommandMailslot->PendingCount() == 0 && DriveOf(duringSearch) >= 0 && DriveOf(duringHex) >= 0;
        }));
        for (const QString &path : handed) {
            const int drive = DriveOf(path);
            ASSERT_GE(drive, 0) << path.toStdString();
            EXPECT_NE(Folders.GetDriveRootNode(drive), nullptr) << "no node in the tree: " << path.toStdString();
            EXPECT_TRUE(InMyComputerList(drive)) << "no item in the list: " << path.toStdString();
            EXPECT_TRUE(OnDriveMap(drive)) << "no band on the drive map: " << path.toStdString();
        }
    }
}

