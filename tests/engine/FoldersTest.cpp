// The folder tree over a hand-made found-file list: lazy one-level-ahead filling, icons,
// the order of siblings, clearing and renumbering, and loops in damaged parent links.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Files.List.clear();
        Drives.List.clear();
        Folders.List.clear();
        tree = std::make_unique<TFolderTree>();
        tester = std::make_unique<QAbstractItemModelTester>(tree.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        Folders.AssignTreeView(tree.get());
        TDriveInfo d;
        d.DriveType = dkFixedVolume;
        d.Caption = QStringLiteral("vol");
        Drives.List.push_back(d);
        group = Folders.AddMyComputer();
        root = Folders.AddParent(QStringLiteral("vol"), 0, pcDriveRoot, tiDrive, group);
    }

    void TearDown() override
    {
        Folders.AssignTreeView(nullptr);
        tester.reset();
        tree.reset();
        Folders.List.clear();
        Files.List.clear();
        Drives.List.clear();
    }

    int AddEntry(const QString &name, Int64 firstCluster, Int64 parent, bool folder = true, bool deleted = false)
    {
        TFileInfo info;
        TFiles::ClearInfo(info, 0);
        info.strName = name;
        info.FirstCluster = firstCluster;
        info.blnFolder = folder;
        info.blnDeleted = deleted;
        return Files.Add(info, parent, false);
    }

    static TTreeNode *Child(TTreeNode *n, const QString &text)
    {
        for (int i = 0; i < n->Count(); ++i)
            if (n->Item(i)->Text == text)
                return n->Item(i);
        return nullptr;
    }

    std::unique_ptr<TFolderTree> tree;
    std::unique_ptr<QAbstractItemModelTester> tester;
    TTreeNode *group = nullptr;
    TTreeNode *root = nullptr;
};

TEST_F(FoldersTest, DriveRootIsFilledOneLevelAheadAfterAnalysis)
{
    EXPECT_TRUE(Folders.NodeCanBeAnalysed(root));
    const int a = AddEntry(QStringLiteral("Alpha"), 10, pcDriveRoot);
    AddEntry(QStringLiteral("Beta"), 11, 10);
    AddEntry(QStringLiteral("gamma"), 12, 11);
    AddEntry(QStringLiteral("file.txt"), 20, 10, false);
    AddEntry(QStringLiteral("Empty"), 13, pcDriveRoot);
    Folders.FillDriveNodes(root);

    EXPECT_FALSE(Folders.NodeCanBeAnalysed(root));
    TTreeNode *alpha = Child(root, QStringLiteral("Alpha"));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Data, a);
    // One level ahead: Alpha already holds Beta; Beta still waits with its placeholder.
    ASSERT_EQ(alpha->Count(), 1);
    TTreeNode *beta = alpha->Item(0);
    EXPECT_EQ(beta->Text, QStringLiteral("Beta"));
    EXPECT_TRUE(Folders.NodeCanBeAnalysed(beta));
    // A folder without sub-folders shows no expand button; files never become nodes.
    EXPECT_EQ(Child(root, QStringLiteral("Empty"))->Count(), 0);
    // Expanding Alpha reads Beta's children.
    Folders.FillNodes(alpha, true);
    ASSERT_EQ(beta->Count(), 1);
    EXPECT_EQ(beta->Item(0)->Text, QStringLiteral("gamma"));
    // The deep-scan root came with the analysis, empty and still expandable.
    TTreeNode *deep = nullptr;
    for (int i = 0; i < root->Count(); ++i)
        if (Files.List[size_t(root->Item(i)->Data)].FileInfo.FirstCluster == pcDeepScanRoot)
            deep = root->Item(i);
    ASSERT_NE(deep, nullptr);
    EXPECT_TRUE(Folders.NodeCanBeAnalysed(deep));
}

TEST_F(FoldersTest, IconsForDeletedAndRecycleBinFolders)
{
    AddEntry(QStringLiteral("Gone"), 10, pcDriveRoot, true, true);
    AddEntry(QStringLiteral("Inside"), 11, 10);  // not deleted itself: inherits the picture
    const int bin = AddEntry(QStringLiteral("RECYCLER"), 12, pcDriveRoot);
    AddEntry(QStringLiteral("S-1-5"), 13, 12);
    Drives.SetRecycleBinFileNumber(0, bin);
    Folders.FillDriveNodes(root);

    TTreeNode *gone = Child(root, QStringLiteral("Gone"));
    TTreeNode *binNode = Child(root, QStringLiteral("RECYCLER"));
    ASSERT_TRUE(gone && binNode);
    EXPECT_EQ(gone->ImageIndex, tiDeletedFolder);
    EXPECT_EQ(Child(gone, QStringLiteral("Inside"))->ImageIndex, tiDeletedFolder);
    EXPECT_EQ(binNode->ImageIndex, tiRecycleBin);
    EXPECT_EQ(Child(binNode, QStringLiteral("S-1-5"))->ImageIndex, tiFolder);
}

TEST_F(FoldersTest, ParentLinksThatLoopDoNotNestForever)
{
    // "Self" names its own first cluster as its parent; "Back" under it points at the
    // folder above: both would make the tree endless.
    AddEntry(QStringLiteral("Top"), 10, pcDriveRoot);
    AddEntry(QStringLiteral("Self"), 11, 11);
    AddEntry(QStringLiteral("Link"), 11, 10);
    Folders.FillDriveNodes(root);
    TTreeNode *top = Child(root, QStringLiteral("Top"));
    ASSERT_NE(top, nullptr);
    TTreeNode *link = Child(top, QStringLiteral("Link"));
    ASSERT_NE(link, nullptr);
    for (int depth = 0; depth < 5 && link; ++depth) {
        Folders.FillNodes(link, false);
        TTreeNode *next = nullptr;
        for (int i = 0; i < link->Count(); ++i)
            if (link->Item(i)->Data >= 0)
                next = link->Item(i);
        // Whatever is shown below, no node repeats an entry of the chain above it.
        if (next) {
            for (TTreeNode *p = link; p; p = p->Parent())
                EXPECT_NE(p->Data, next->Data);
        }
        link = next;
    }
}

TEST_F(FoldersTest, SiblingOrder)
{
    // Lost-and-found numbers far apart: a 32-bit difference would put them out of order.
    const int lf = AddEntry(QStringLiteral("$ lost"), pcLostAndFound, pcDriveRoot, true, true);
    struct Case { Int64 cluster; QString name; };
    const Case cases[] = {{0xF0000000LL, QStringLiteral("x")}, {1, QStringLiteral("z")},
                          {0x80000001LL, QStringLiteral("y")}, {2, QStringLiteral("a")}};
    for (const Case &c : cases)
        AddEntry(c.name, c.cluster, pcLostAndFound, true, true);
    AddEntry(QStringLiteral("beta"), 30, pcDriveRoot);
    AddEntry(QStringLiteral("Alpha"), 31, pcDriveRoot);
    Folders.FillDriveNodes(root);

    TTreeNode *lost = nullptr;
    for (int i = 0; i < root->Count(); ++i)
        if (root->Item(i)->Data == lf)
            lost = root->Item(i);
    ASSERT_NE(lost, nullptr);
    QStringList order;
    for (int i = 0; i < lost->Count(); ++i)
        order << lost->Item(i)->Text;
    EXPECT_EQ(order, (QStringList{"z", "a", "y", "x"}));
    // Case-insensitive captions elsewhere.
    EXPECT_LT(Child(root, QStringLiteral("Alpha"))->Index(), Child(root, QStringLiteral("beta"))->Index());
}

TEST_F(FoldersTest, GroupNodesAndSeparators)
{
    TTreeNode *found = Folders.AddFoundPartitions();
    EXPECT_EQ(Folders.AddFoundPartitions(), found);
    const int top = tree->TopCount();
    Folders.DeleteRootGroupNode(ncMyComputer);  // still holds the drive: stays
    EXPECT_EQ(tree->TopCount(), top);
    Folders.DeleteRootGroupNode(ncFoundPartitions);  // empty: goes with its separator
    EXPECT_EQ(tree->TopCount(), top - 2);
    EXPECT_EQ(Folders.GetRootGroupNode(ncFoundPartitions), nullptr);
}

TEST_F(FoldersTest, ClearingAndRenumbering)
{
    // A second drive whose folders come after the first drive's in the found-file list.
    TDriveInfo d2;
    d2.DriveType = dkFixedVolume;
    Drives.List.push_back(d2);
    TTreeNode *root2 = Folders.AddParent(QStringLiteral("vol2"), 1, pcDriveRoot, tiDrive, group);
    AddEntry(QStringLiteral("A"), 10, pcDriveRoot);
    AddEntry(QStringLiteral("B"), 11, 10);
    TFileInfo info;
    TFiles::ClearInfo(info, 1);
    info.strName = QStringLiteral("Other");
    info.FirstCluster = 40;
    const int other = Files.Add(info, pcDriveRoot, false);
    Folders.FillDriveNodes(root);
    Folders.FillDriveNodes(root2);
    TTreeNode *otherNode = Child(root2, QStringLiteral("Other"));
    ASSERT_NE(otherNode, nullptr);
    ASSERT_EQ(otherNode->Data, other);

    std::vector<int> deletedFolders;
    Folders.OnBeforeDeleted = [&](int n) { deletedFolders.push_back(n); };
    Files.Clear(0, false);
    Folders.OnBeforeDeleted = nullptr;

    // The root stays, emptied; the other drive's node follows its entry's new number.
    EXPECT_EQ(Folders.GetDriveRootNode(0), root);
    EXPECT_EQ(root->Count(), 0);
    EXPECT_FALSE(deletedFolders.empty());
    EXPECT_EQ(Files.List[size_t(otherNode->Data)].FileInfo.strName, QStringLiteral("Other"));
    for (const TFolder &f : Folders.List) {
        ASSERT_FALSE(Files.IsWrongNumber(f.Id));
        if (f.TN) {
            EXPECT_EQ(f.TN->Data, f.Id);
        }
    }

    // The drive leaves: its root node goes too.
    Files.Clear(0, true);
    EXPECT_EQ(Child(group, QStringLiteral("vol")), nullptr);
    EXPECT_NE(Child(group, QStringLiteral("vol2")), nullptr);
}

}  // namespace
