// The folders the where-are-my-files dialog leads to, over a hand-made tree of three
// volumes: the current drive's lost-and-found or deep-analysis folder, and the first other
// drive's when the current one has none and was never analysed.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "ui/uMainDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class WhereNodes : public ::testing::Test {
protected:
    static constexpr int DriveCount = 3;

    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

    void Clear()
    {
        Folders.AssignTreeView(nullptr);
        tree.reset();
        Folders.List.clear();
        Files.List.clear();
        Drives.List.clear();
        Drives.Current = -1;
    }

    // Three volumes; those in Analysed had a normal analysis; those in WithFolder hold the
    // folder asked for (the deep-analysis folder read by a scan; a drive that had only a
    // scan counts as deep-analysed).
    void Build(int Current, const std::vector<int> &Analysed, const std::vector<int> &WithFolder, Int64 Folder)
    {
        Clear();
        tree = std::make_unique<TFolderTree>();
        Folders.AssignTreeView(tree.get());
        for (int d = 0; d < DriveCount; ++d) {
            TDriveInfo info;
            info.DriveType = dkFixedVolume;
            info.Caption = QStringLiteral("vol%1").arg(d);
            Drives.List.push_back(info);
        }
        TTreeNode *group = Folders.AddMyComputer();
        TTreeNode *roots[DriveCount];
        for (int d = 0; d < DriveCount; ++d)
            roots[d] = Folders.AddParent(QStringLiteral("vol%1").arg(d), d, pcDriveRoot, tiDrive, group);
        for (int d = 0; d < DriveCount; ++d) {
            const bool analysed = std::find(Analysed.begin(), Analysed.end(), d) != Analysed.end();
            const bool with = std::find(WithFolder.begin(), WithFolder.end(), d) != WithFolder.end();
            if (analysed)
                Drives.List[size_t(d)].Analysed = aiFull;
            else if (with)
                Drives.List[size_t(d)].DeepAnalysed = aiFull;
            if (!analysed && !with)
                continue;  // never opened: the root keeps its placeholder
            AddFolder(d, QStringLiteral("Documents"), 100);
            if (with)
                AddFolder(d, QStringLiteral("special"), Folder);
            // The analysis also gives the drive its deep-analysis folder, unread.
            Folders.FillDriveNodes(roots[d]);
            if (with && Folder == pcDeepScanRoot)
                for (int i = 0; i < roots[d]->Count(); ++i)
                    if (Files.IsDeepAnalyse(roots[d]->Item(i)->Data))
                        Folders.DeleteNil(roots[d]->Item(i));
        }
        Drives.Current = Current;
    }

    static void AddFolder(int Drive, const QString &Name, Int64 FirstCluster)
    {
        TFileInfo info;
        TFiles::ClearInfo(info, Drive);
        info.strName = Name;
        info.FirstCluster = FirstCluster;
        info.blnFolder = true;
        info.aDeepAnalyse = FirstCluster == pcDeepScanRoot;
        Files.Add(info, pcDriveRoot, false);
    }

    // The drive whose folder the node is; -1 for none.
    static int DriveOf(const TTreeNode *Node)
    {
        return Node ? Files.List[size_t(Node->Data)].FileInfo.aDriveNumber : -1;
    }

    std::unique_ptr<TFolderTree> tree;
};

struct TCase {
    const char *Name;
    int Current;
    std::vector<int> Analysed, WithFolder;
    int Found;  // the drive of the folder found, -1 for none
    bool Has;   // there is something to go to
};

TEST_F(WhereNodes, LostAndFoundOfTheCurrentDriveOrTheFirstOther)
{
    const TCase cases[] = {
        {"the current drive's own", 1, {0, 1, 2}, {0, 1, 2}, 1, true},
        {"current drive analysed without one: none", 0, {0, 1, 2}, {1, 2}, -1, false},
        {"current drive not analysed: the first other that has one", 2, {0, 1}, {1, 0}, 0, true},
        {"current drive not analysed: drives without one are passed", 0, {1, 2}, {2}, 2, true},
        {"no current drive: the first that has one", -1, {0, 1, 2}, {1, 2}, 1, true},
        {"nobody has one", -1, {0, 1, 2}, {}, -1, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Current, c.Analysed, c.WithFolder, pcLostAndFound);
        const TTreeNode *node = FindLostAndFoundNode();
        EXPECT_EQ(DriveOf(node), c.Found);
        if (node)
            EXPECT_TRUE(Files.IsLostAndFound(node->Data));
        EXPECT_EQ(HasLostAndFound(), c.Has);
    }
}

// Every analysed drive has a deep-analysis folder; those in WithFolder were read by a scan.
TEST_F(WhereNodes, DeepAnalysisOfTheCurrentDriveOrTheFirstOtherWithResults)
{
    const TCase cases[] = {
        {"the current drive's own", 1, {0, 1, 2}, {0, 1, 2}, 1, true},
        {"current drive analysed, never scanned: its own, without results", 0, {0, 1, 2}, {1, 2}, 0, false},
        {"current drive not analysed: the first other with results", 2, {0, 1}, {1, 0}, 0, true},
        {"current drive not analysed: unread folders are passed", 0, {1, 2}, {2}, 2, true},
        {"a whole disk scanned, nothing analysed", 1, {}, {2}, 2, true},
        {"no current drive: the first with results", -1, {0, 1, 2}, {1, 2}, 1, true},
        {"no results anywhere", -1, {0, 1, 2}, {}, -1, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Build(c.Current, c.Analysed, c.WithFolder, pcDeepScanRoot);
        const TTreeNode *node = FindDeepScanNode();
        EXPECT_EQ(DriveOf(node), c.Found);
        if (node)
            EXPECT_TRUE(Files.IsDeepAnalyse(node->Data));
        EXPECT_EQ(HasDeepScanResults(), c.Has);
    }
}

}  // namespace
