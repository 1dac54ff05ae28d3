// Find Lost Partitions after images came and went: each search, started from the main
// window's own command on the image the user selected, searches that image, whatever the
// partitions found before (which a new search removes) and the images mounted and unmounted
// meanwhile have done to the drive numbers.
#include "tests/disktools/DiskToolsWindow.h"

#include "disktools/uFindPartitions.h"
#include "tests/support/SleuthKit.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using plendor::test::fixturePath;

// disk.img without its first 1984 sectors (its table and the empty space before the first
// partition): a disk with no table whose FAT32 partition starts at sector 64 and NTFS
// partition at 73792, both found by the quick pass, which then asks whether to go on.
constexpr Int64 kCut = 1984;
constexpr Int64 kFat32Start = 2048 - kCut, kNtfsStart = 75776 - kCut;

class FindPartitionsAfterMounts : public DiskToolsWindow {
protected:
    void SetUp() override
    {
        DiskToolsWindow::SetUp();
        if (IsSkipped())
            return;
        // "Search the whole disk sector by sector?" No; Unmount's question OK.
        Answer = [](const TMsgRequest &r) { return (r.Buttons & mbYes) ? mbNo : mbOK; };
    }

    // A disk image holding two lost partitions, under its own name.
    QString LostPartitionsImage(const QString &Name)
    {
        QFile source(fixturePath(QStringLiteral("disk.img")));
        if (!source.open(QIODevice::ReadOnly) || !source.seek(kCut * 512))
            return {};
        const QString path = out.filePath(Name);
        QFile target(path);
        if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) <= 0)
            return {};
        return path;
    }

    // Mounts the image by the command a second copy of the program hands over.
    void MountImage(const QString &Path) { w->RunCommand(QStringLiteral("dsk_file ") + Path); }

    static int DriveOfImage(const QString &Path)
    {
        for (int d = 0; d < Drives.Count(); ++d)
            if (Drives.IsPhysical(d) && Drives.List[size_t(d)].Drive == Path)
                return d;
        return -1;
    }

    // What one search showed: the disk the dialog offered, the page it ended on, and the disk
    // and first sector of each partition it listed ("second.img 64").
    struct TSearch {
        QString Offered;
        TFindPartitionFrame Frame = frOptions;
        QStringList Rows;
    };

    // Selects the image's node in the tree, opens Find Lost Partitions (Ctrl+P), presses Find
    // on the options the dialog offers and closes it once the search has ended.
    TSearch SearchFrom(const QString &Path, const char *Picture = nullptr)
    {
        TSearch s;
        const int image = DriveOfImage(Path);
        if (image < 0 || !Folders.GetDriveRootNode(image))
            return s;
        w->SelectNode(Folders.GetDriveRootNode(image));
        WhenShown<TfFindPartitions>([&](TfFindPartitions *d) {
            s.Offered = d->cbDrives->currentText();
            d->btnFind->click();  // returns when the search has ended
            s.Frame = d->Frame();
            for (int i = 0; i < d->lvPartitions->topLevelItemCount(); ++i) {
                const int n = d->lvPartitions->topLevelItem(i)->data(0, Qt::UserRole).toInt();
                if (!Drives.IsWrongNumber(n))
                    s.Rows << QStringLiteral("%1 %2")
                                  .arg(QFileInfo(Drives.List[size_t(n)].Drive).fileName())
                                  .arg(Drives.List[size_t(n)].FirstSector);
            }
            const QString folder = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
            if (Picture && !folder.isEmpty()) {
                w->grab().save(folder + QStringLiteral("/main-") + QLatin1String(Picture));
                d->grab().save(folder + QLatin1Char('/') + QLatin1String(Picture));
            }
            d->btnClose->click();
        });
        w->actFindPartitions->trigger();
        return s;
    }

    // The dialog offered the image, searched it and listed these partitions of it ("" for
    // none; by default both of a lost-partitions image).
    static void ExpectSearched(const TSearch &s, const QString &Path, QString Rows = QStringLiteral("both"))
    {
        EXPECT_EQ(s.Offered.toStdString(), Drives.List[size_t(DriveOfImage(Path))].Caption.toStdString());
        EXPECT_EQ(s.Frame, frResults) << "the search did not run";
        if (Rows == QLatin1String("both"))
            Rows = QStringLiteral("%1 %2, %1 %3").arg(QFileInfo(Path).fileName()).arg(kFat32Start).arg(kNtfsStart);
        EXPECT_EQ(s.Rows.join(QStringLiteral(", ")).toStdString(), Rows.toStdString());
    }

    // The found partitions in the drive list, by the image they lie on.
    static std::string FoundOn()
    {
        QStringList r;
        for (int d = 0; d < Drives.Count(); ++d)
            if (Drives.IsFound(d))
                r << QFileInfo(Drives.List[size_t(d)].Drive).fileName();
        return r.join(QStringLiteral(", ")).toStdString();
    }

    QTemporaryDir out;
};

TEST_F(FindPartitionsAfterMounts, EachSearchActsOnTheSelectedImage)
{
    const QString first = LostPartitionsImage(QStringLiteral("first.img"));
    const QString second = LostPartitionsImage(QStringLiteral("second.img"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());

    MountImage(first);
    ASSERT_GE(DriveOfImage(first), 0);
    messages.clear();
    {
        SCOPED_TRACE("the first image");
        ExpectSearched(SearchFrom(first), first);
    }
    EXPECT_FALSE(messages.filter(e_Message[5]).isEmpty()) << "the quick pass asked whether to search on";
    EXPECT_EQ(FoundOn(), "first.img, first.img");

    // The second image comes after the partitions found on the first, which its search
    // removes: it moves down the list while the dialog and the window show it.
    MountImage(second);
    ASSERT_GE(DriveOfImage(second), 0);
    {
        SCOPED_TRACE("the second image");
        ExpectSearched(SearchFrom(second, "find-partitions-second-image.png"), second);
    }
    EXPECT_EQ(FoundOn(), "second.img, second.img");
    // The window still shows the second image, under its new number.
    EXPECT_EQ(Drives.Current, DriveOfImage(second));
    ASSERT_NE(w->SelectedNode(), nullptr);
    EXPECT_EQ(w->SelectedNode(), Folders.GetDriveRootNode(DriveOfImage(second)));
    {
        SCOPED_TRACE("the second image again");
        ExpectSearched(SearchFrom(second), second);
    }

    // An empty disk image after the found partitions: its search removes them and finds
    // nothing, so no drive is added that would make the window show its node again. The next
    // search still starts on it.
    const QString empty = out.filePath(QStringLiteral("empty.img"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(Int64(16) << 20));
    }
    MountImage(empty);
    ASSERT_GE(DriveOfImage(empty), 0);
    {
        SCOPED_TRACE("an empty image");
        ExpectSearched(SearchFrom(empty), empty, QString());
    }
    EXPECT_EQ(FoundOn(), "");
    {
        SCOPED_TRACE("the empty image again");
        ExpectSearched(SearchFrom(empty), empty, QString());
    }

    // The first image leaves and comes back (after the second and its found partitions).
    w->SelectNode(Folders.GetDriveRootNode(DriveOfImage(first)));
    w->CheckActionsEnabled();
    ASSERT_TRUE(w->actUnmountImage->isEnabled());
    w->actUnmountImage->trigger();
    ASSERT_EQ(DriveOfImage(first), -1);
    {
        SCOPED_TRACE("the second image after the first was unmounted");
        ExpectSearched(SearchFrom(second), second);
    }
    MountImage(first);
    ASSERT_GE(DriveOfImage(first), 0);
    {
        SCOPED_TRACE("the first image mounted again");
        ExpectSearched(SearchFrom(first), first);
    }
    {
        SCOPED_TRACE("the second image once more");
        ExpectSearched(SearchFrom(second), second);
    }
}

// disk.img with its table gone and the first sector of each volume zeroed: Find Lost
// Partitions finds the FAT32 and the NTFS volume at their real starts through their backup
// boot sectors (not the FAT32 one 6 sectors late), and the found FAT32 volume lists its files.
TEST_F(FindPartitionsAfterMounts, VolumesWithoutTheirFirstSectorsAreFoundAtTheirStarts)
{
    const QString path = out.filePath(QStringLiteral("lost.img"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("disk.img")), path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (const auto &[at, bytes] : {std::pair{Int64(446), 64}, {Int64(2048) * 512, 512}, {Int64(75776) * 512, 512}})
            ASSERT_TRUE(f.seek(at) && f.write(QByteArray(bytes, '\0')) == bytes);
    }
    MountImage(path);
    ASSERT_GE(DriveOfImage(path), 0);
    ExpectSearched(SearchFrom(path, "find-partitions-backups.png"), path, QStringLiteral("lost.img 2048, lost.img 75776"));

    int fat = -1;
    for (int d = 0; d < Drives.Count(); ++d)
        if (Drives.IsFound(d) && Drives.List[size_t(d)].FirstSector == 2048)
            fat = d;
    ASSERT_GE(fat, 0);
    TTreeNode *root = Folders.GetDriveRootNode(fat);
    ASSERT_NE(root, nullptr);
    w->SelectNode(root);
    w->Analyse(root->Data, false, false, false, root);
    EXPECT_EQ(Drives.List[size_t(fat)].DriveSystem, dsFAT32);
    EXPECT_EQ(Drives.List[size_t(fat)].Analysed, aiFull);
    QStringList folders;
    for (int c = 0; c < root->Count(); ++c)
        folders << root->Item(c)->Text;
    // The folders fls lists at the partition's root (disk.p1.fls), and the deep-scan folder.
    EXPECT_TRUE(folders.contains(QStringLiteral("Documents")) && folders.contains(QStringLiteral("Pictures"))
                && folders.contains(QStringLiteral("Old Projects")))
        << folders.join(QStringLiteral(", ")).toStdString();
    if (const QString shots = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR"); !shots.isEmpty()) {
        w->SelectNode(root);
        w->tvFolders->expand(w->FolderModel->IndexOf(root));
        w->grab().save(shots + QStringLiteral("/found-fat32-through-backup.png"));
    }
}

// A card without a partition table whose boot sector was zeroed, brought as a VMware image:
// the search finds its FAT32 volume at sector 0 through the copy at sector 6.
TEST_F(FindPartitionsAfterMounts, CardWithoutATableIsFoundAtSectorZero)
{
    const QString card = out.filePath(QStringLiteral("card.img"));
    std::vector<plendor::test::TStickFile> record;
    const QString why = plendor::test::MakeStickImage(card, record);
    if (why.contains(QLatin1String("not installed")))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    {
        QFile f(card);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.write(QByteArray(512, '\0')) == 512);
    }
    const QString vmdk = out.filePath(QStringLiteral("card.vmdk"));
    {
        QFile f(vmdk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("# Extent description\nRW %1 FLAT \"card.img\" 0\n").arg(QFileInfo(card).size() / 512).toUtf8());
    }
    MountImage(vmdk);
    ASSERT_GE(DriveOfImage(vmdk), 0);
    ExpectSearched(SearchFrom(vmdk, "find-partitions-card.png"), vmdk, QStringLiteral("card.vmdk 0"));
}

}  // namespace
