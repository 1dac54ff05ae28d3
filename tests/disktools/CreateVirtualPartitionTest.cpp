// The virtual-partition dialog as the main window's command opens it: the disk and range it
// proposes, the drive it adds, and what it refuses.
#include "tests/disktools/DiskToolsWindow.h"

#include "engine/e_uFoundPaths.h"
#include "disktools/uCreateVirtualPartition.h"
#include "disktools/uDiskSize.h"
#include "ui/uMainEvents.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QSet>

namespace {

class CreateVirtualPartition : public DiskToolsWindow {
protected:
    // Selects the drive's root node in the tree, as a click does.
    void SelectDrive(int Drive)
    {
        TTreeNode *root = Folders.GetDriveRootNode(Drive);
        ASSERT_NE(root, nullptr);
        w->SelectNode(root);
    }
};

// Live entries of The Sleuth Kit's listing, compared without case (fls keeps a short name's
// case as stored).
QSet<QString> LivePathsOfFls(const QString &name)
{
    QSet<QString> out;
    const QString text = QString::fromUtf8(
        plendor::test::readWholeFile(plendor::test::sourcePath(QStringLiteral("tests/fixtures/%1.fls").arg(name))));
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        const QString head = line.left(tab), path = line.mid(tab + 1);
        if (tab < 0 || head.contains(u'*') || head.startsWith(u'v') || head.startsWith(u'V') ||
            path.startsWith(u'$') || path.endsWith(QLatin1String("(Volume Label Entry)")))
            continue;
        out.insert(path.toLower());
    }
    return out;
}

TEST_F(CreateVirtualPartition, OnAPartitionProposesItsDiskAndRangeAndAddsTheDrive)
{
    ASSERT_TRUE(PlugDisk());
    const int fat32 = Partition(dsFAT32);
    ASSERT_GE(fat32, 0);
    const Int64 first = Drives.List[size_t(fat32)].FirstSector, count = Drives.List[size_t(fat32)].SectorsCount;
    ASSERT_EQ(first, 2048);  // disk.mmls
    SelectDrive(fat32);
    const int before = Drives.Count();
    int shownDisk = -1;
    bool partial = false;
    Int64 shownFirst = -1, shownCount = -1;
    WhenShown<TfCreateVirtualPartition>([&](TfCreateVirtualPartition *d) {
        shownDisk = d->cbDrives->currentData().toInt();
        partial = d->frDiskSize->rbPartialContent->isChecked();
        shownFirst = d->frDiskSize->FirstSector();
        shownCount = d->frDiskSize->SectorsCount();
        d->btnCreate->click();
    });
    w->actCreateVirtualPartition->trigger();
    ASSERT_TRUE(Drives.IsPhysical(shownDisk));
    EXPECT_EQ(Drives.List[size_t(shownDisk)].Drive, Drives.List[size_t(fat32)].Drive);
    EXPECT_TRUE(partial);
    EXPECT_EQ(shownFirst, first);
    EXPECT_EQ(shownCount, count);

    ASSERT_EQ(Drives.Count(), before + 1);
    const int v = Drives.Count() - 1;
    EXPECT_TRUE(Drives.IsVirtual(v));
    EXPECT_EQ(Drives.List[size_t(v)].FirstSector, first);
    EXPECT_EQ(Drives.List[size_t(v)].SectorsCount, count);
    // The new drive is in the tree, and it analyses as the partition did.
    TTreeNode *root = Folders.GetDriveRootNode(v);
    ASSERT_NE(root, nullptr);
    w->Analyse(root->Data, false, false, false, root);
    ASSERT_TRUE(plendor::test::WaitUntil([] { return !blnAnalysing; }));
    const TFoundPaths paths(v);
    QSet<QString> found;
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (Files.List[i].FileInfo.aDriveNumber == v && !Files.List[i].FileInfo.blnDeleted)
            found.insert(paths.PathOf(int(i)).toLower());
    const QSet<QString> listed = LivePathsOfFls(QStringLiteral("disk.p1"));
    ASSERT_FALSE(listed.isEmpty());
    for (const QString &p : listed)
        EXPECT_TRUE(found.contains(p)) << "missing " << p.toStdString();
}

TEST_F(CreateVirtualPartition, OnADiskStartsWithTheWholeDisk)
{
    ASSERT_TRUE(PlugDisk());
    int disk = -1;
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.IsPhysical(i))
            disk = i;
    ASSERT_GE(disk, 0);
    fCreateVirtualPartition->Prepare(disk);
    EXPECT_EQ(fCreateVirtualPartition->frDiskSize->FirstSector(), 0);
    EXPECT_EQ(fCreateVirtualPartition->frDiskSize->SectorsCount(), Drives.GetSize(disk, false) / 512);
    EXPECT_TRUE(fCreateVirtualPartition->btnCreate->isEnabled());
}

// An empty range cannot be created, and a disk that went while the dialog was open is
// reported while the dialog stays open with Create off.
TEST_F(CreateVirtualPartition, EmptyRangeAndRefusalAreNotCreated)
{
    ASSERT_TRUE(PlugDisk());
    const int fat32 = Partition(dsFAT32);
    SelectDrive(fat32);
    const int before = Drives.Count();
    bool emptyRefused = false, stayedOpen = false, createOff = false;
    WhenShown<TfCreateVirtualPartition>([&](TfCreateVirtualPartition *d) {
        d->frDiskSize->edSize->setText(QStringLiteral("0"));
        emit d->frDiskSize->edSize->textEdited(QStringLiteral("0"));
        emptyRefused = !d->btnCreate->isEnabled();
        d->frDiskSize->edSize->setText(QStringLiteral("10"));
        emit d->frDiskSize->edSize->textEdited(QStringLiteral("10"));
        // The disk leaves while the dialog is open: nothing may be made on whatever drive
        // now has its number.
        UnplugDisk();
        plendor::test::WaitUntil([&] { return Drives.Count() < before; });
        d->btnCreate->click();
        stayedOpen = d->isVisible();
        createOff = !d->btnCreate->isEnabled();
        d->reject();
    });
    EXPECT_EQ(w->ShowCreateVirtualPartitionForm(fat32), -1);
    EXPECT_TRUE(emptyRefused);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(createOff);
    EXPECT_LT(Drives.Count(), before);
    for (int i = 0; i < Drives.Count(); ++i)
        EXPECT_FALSE(Drives.IsVirtual(i));
    EXPECT_FALSE(messages.isEmpty());
}

}  // namespace
