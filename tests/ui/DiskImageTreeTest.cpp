// A whole-disk image in the folder tree: handed over to the window, it shows under Mounted
// Partitions with the partitions of its table below it. Opening it shows them without asking
// for a deep scan, which Reopen still runs over the whole disk; paths lead through the image
// to its partitions' folders; unmounting the image takes its partitions out of the tree.
#include "MainWindowFixture.h"
#include "tests/ui/DeepScanAnswer.h"
#include "ui/uDeepAnalyseMessage.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <map>
#include <set>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::WaitUntil;

class DiskImageTree : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        if (!haveFixture(QStringLiteral("disk.img")))
            GTEST_SKIP() << "fixture disk.img missing";
        OpenWindow();
    }
    void TearDown() override { CloseWindow(); }

    int DriveOf(const QPersistentModelIndex &i) const
    {
        return Files.List[size_t(Node(i)->Data)].FileInfo.aDriveNumber;
    }
};

TEST_F(DiskImageTree, ImageOpensOnItsPartitionsAndReopenScansTheWholeDisk)
{
    const QPersistentModelIndex image = MountByCommand(fixturePath(QStringLiteral("disk.img")));
    ASSERT_TRUE(image.isValid());
    const int disk = DriveOf(image);
    EXPECT_EQ(Node(image)->Parent(), Folders.GetRootGroupNode(ncMountedPartitions));
    EXPECT_EQ(Folders.GetRootGroupNode(ncFoundPartitions), nullptr);
    const std::vector<QPersistentModelIndex> parts = DriveRootsBelow(image);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_FALSE(Folders.NodeCanBeAnalysed(Node(image)));
    // The selected group lists the partitions beside the image.
    EXPECT_EQ(w->SelectedNode(), Node(image)->Parent());
    std::set<int> listed;
    const TFileListModel *rows = static_cast<TfrFileList *>(w->frFileList)->Model();
    for (int r = 0; r < rows->rowCount(); ++r)
        listed.insert(Files.List[size_t(rows->data(rows->index(r, 0), TFileListModel::FileNumberRole).toInt())]
                          .FileInfo.aDriveNumber);
    EXPECT_TRUE(listed.count(disk) && listed.count(DriveOf(parts[0])) && listed.count(DriveOf(parts[1])));

    ASSERT_TRUE(Expand(image));
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'\n').toStdString();
    EXPECT_TRUE(w->tvFolders->isExpanded(image));
    // Opening the image reads none of its partitions: each still opens into its analysis.
    for (const QPersistentModelIndex &p : parts)
        EXPECT_TRUE(Folders.NodeCanBeAnalysed(Node(p))) << Node(p)->Text.toStdString();

    // Reopen on the image asks for the deep scan of the whole disk; Cancel changes nothing.
    w->tvFolders->setCurrentIndex(image);
    w->CheckActionsEnabled();
    EXPECT_TRUE(w->acttvFoldersReopen->isVisible());
    {
        DeepScanAnswer::TScoped cancel([](TfDeepAnalyseMessage &d) { d.btnCancel->click(); });
        w->acttvFoldersReopen->trigger();
        EXPECT_EQ(DeepScanAnswer::Shown(), 1);
        EXPECT_TRUE(questions.isEmpty()) << questions.join(u'\n').toStdString();
        EXPECT_EQ(Drives.List[size_t(disk)].DeepAnalysed, aiNone);
    }
    w->acttvFoldersReopen->trigger();
    ASSERT_TRUE(WaitUntil([] { return !blnAnalysing; }));
    EXPECT_EQ(Drives.List[size_t(disk)].DeepAnalysed, aiFull);
    // The scan's folder joins the partitions under the image.
    bool scanFolder = false;
    for (int i = 0; i < Node(image)->Count(); ++i) {
        const int n = Node(image)->Item(i)->Data;
        scanFolder = scanFolder || (!Files.IsWrongNumber(n) && Files.List[size_t(n)].FileInfo.FirstCluster == pcDeepScanRoot);
    }
    EXPECT_TRUE(scanFolder);
    EXPECT_EQ(DriveRootsBelow(image), parts);

    // Clearing the image's own results (an analysis file that takes the image over does)
    // leaves its partitions where they are.
    Files.Clear(disk, false);
    EXPECT_EQ(DriveRootsBelow(image), parts);
    ExpectConsistentTree();
}

// "<image>\<partition>\<folder>": the address of a partition's folder, the way a typed path
// finds it (analysing the partition on the way) and the location of a file in it.
TEST_F(DiskImageTree, PathsLeadThroughTheImageToThePartitionsFolders)
{
    const QPersistentModelIndex image = MountByCommand(fixturePath(QStringLiteral("disk.img")));
    ASSERT_TRUE(image.isValid());
    const std::vector<QPersistentModelIndex> parts = DriveRootsBelow(image);
    ASSERT_EQ(parts.size(), 2u);
    const QString fat = GetNodePath(Node(parts[0])), ntfs = GetNodePath(Node(parts[1]));
    EXPECT_EQ(fat, Node(image)->Text + u'\\' + Node(parts[0])->Text);

    TTreeNode *documents = FindNodeByPath(fat + QStringLiteral("\\Documents"));
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(GetNodePath(documents), fat + QStringLiteral("\\Documents"));
    const TFileInfo &folder = Files.List[size_t(documents->Data)].FileInfo;
    const TFile *inside = nullptr;
    for (const TFile &f : Files.List)
        if (!f.FileInfo.blnFolder && f.FileInfo.aDriveNumber == folder.aDriveNumber && f.ParentCluster == folder.FirstCluster)
            inside = &f;
    ASSERT_NE(inside, nullptr);
    w->tvFolders->setCurrentIndex(QModelIndex());  // found by its parents, not by the selection
    EXPECT_EQ(GetFileLocation(*inside), fat + QStringLiteral("\\Documents"));

    questions.clear();
    GoToPath(ntfs + QStringLiteral("\\Pictures"));
    EXPECT_TRUE(questions.isEmpty()) << questions.join(u'\n').toStdString();
    ASSERT_NE(w->SelectedNode(), nullptr);
    EXPECT_EQ(w->SelectedNode()->Text, QStringLiteral("Pictures"));
    EXPECT_EQ(w->cbPath->currentText(), ntfs + QStringLiteral("\\Pictures"));
    EXPECT_EQ(FindNodeByPath(Node(parts[1])->Text + QStringLiteral("\\Pictures")), w->SelectedNode())
        << "a partition's own caption finds it too";
}

TEST_F(DiskImageTree, UnmountingTheImageTakesItsPartitionsOutOfTheTree)
{
    const int before = Drives.Count();
    const QPersistentModelIndex image = MountByCommand(fixturePath(QStringLiteral("disk.img")));
    ASSERT_TRUE(image.isValid());
    const std::vector<QPersistentModelIndex> parts = DriveRootsBelow(image);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_TRUE(Expand(image));
    ASSERT_TRUE(Expand(parts[0]));
    ASSERT_GT(Node(parts[0])->Count(), 1);
    w->tvFolders->setCurrentIndex(Index(Node(parts[0])->Item(0)));

    Drives.UnmountImages({DriveOf(image)});
    ASSERT_TRUE(WaitUntil([&] { return Drives.Count() == before; }));
    EXPECT_FALSE(image.isValid());
    EXPECT_EQ(Folders.GetRootGroupNode(ncMountedPartitions), nullptr);
    for (const TFile &f : Files.List)
        EXPECT_LT(f.FileInfo.aDriveNumber, before) << f.FileInfo.strName.toStdString();
    ExpectConsistentTree();
}

// Two images of one layout hold partitions of one caption ("Partition 1 (...)"). The tree
// tells them apart by the image each lies under; in the list's tiles each names its image.
TEST_F(DiskImageTree, TilesOfTwoImagesOfOneLayoutNameTheirImages)
{
    QStringList images;
    for (const char *name : {"first.img", "second.img"}) {
        const QString copy = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("disk.img")), copy));
        images << copy;
        ASSERT_TRUE(MountByCommand(copy).isValid());
    }
    w->SelectNode(Folders.GetRootGroupNode(ncMountedPartitions));
    w->actViewTile->trigger();
    auto *list = static_cast<TfrFileList *>(w->frFileList);
    QAbstractItemView *view = list->CurrentView();
    ASSERT_NE(view, nullptr);
    view->clearSelection();
    view->setCurrentIndex({});
    const TFileListModel *rows = list->Model();
    // The rows of the first partition of each image: same caption, each naming its image.
    std::map<QString, QModelIndex> firstPartitions;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const QModelIndex i = rows->index(r, 0);
        const int d = Files.List[size_t(rows->data(i, TFileListModel::FileNumberRole).toInt())].FileInfo.aDriveNumber;
        if (Drives.IsPhysical(d) || Drives.List[size_t(d)].FirstSector != 2048)
            continue;
        firstPartitions[QFileInfo(Drives.List[size_t(d)].Drive).fileName()] = i;
    }
    ASSERT_EQ(firstPartitions.size(), 2u);
    const QModelIndex a = firstPartitions.at(QStringLiteral("first.img")), b = firstPartitions.at(QStringLiteral("second.img"));
    EXPECT_EQ(a.data().toString(), b.data().toString());
    EXPECT_EQ(a.data(TFileListModel::TileLine1Role).toString(), QStringLiteral("first.img"));
    EXPECT_EQ(b.data(TFileListModel::TileLine1Role).toString(), QStringLiteral("second.img"));
    // The tiles as drawn differ.
    const auto tile = [view](const QModelIndex &i) {
        view->scrollTo(i);
        return view->viewport()->grab(view->visualRect(i)).toImage();
    };
    const QImage tileA = tile(a), tileB = tile(b);
    ASSERT_FALSE(tileA.isNull());
    EXPECT_EQ(tileA.size(), tileB.size());
    EXPECT_NE(tileA, tileB) << "the two tiles look the same";
}

}  // namespace
