// The found-file list and the per-drive parent index it keeps: numbering, renumbering
// after deletions, clearing a drive, lost-and-found folders and the texts.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoldersLink.h"

#include <gtest/gtest.h>

namespace {

using Index = std::vector<std::pair<Int64, std::vector<Int64>>>;

// Copies a drive's parent index into plain pairs of cluster number and file numbers, so a test can
// compare the whole index in one EXPECT_EQ, including its order and any element left with no
// files.
Index indexOf(int drive)
{
    Index out;
    for (const TParentClusterInfo &e : Drives.List[drive].ParentClusters)
        out.push_back({e.Number, e.Files});
    return out;
}

class FilesTest : public ::testing::Test {
protected:
    // Three drives make drive numbers 0 to 2 valid, so a test can use a third drive and one past
    // the list. Both found counts go back to zero because Files.Add adds to them.
    void SetUp() override
    {
        Drives.List.clear();
        Drives.List.resize(3);
        Files.List.clear();
        Files.FoundCount = 0;
        FoldersLink().FoundCount = 0;
    }
    void TearDown() override
    {
        Files.List.clear();
        Drives.List.clear();
    }

    // Adds an entry and returns its number.
    int add(int drive, Int64 parent, Int64 firstCluster, const QString &name, bool folder = false, bool deleted = false,
            bool count = true)
    {
        TFileInfo f;
        TFiles::ClearInfo(f, drive);
        f.blnFolder = folder;
        f.blnDeleted = deleted;
        f.FirstCluster = firstCluster;
        f.strName = name;
        // With count false the entry is still added but is left out of Files.FoundCount, as the
        // counting test below shows.
        return Files.Add(f, parent, count);
    }
};

TEST_F(FilesTest, ParentIndexStaysSortedAndKeepsEmptyElements)
{
    // Numbers are added out of order, 100 before 50, and the index comes back sorted by number.
    // The codes pcNTFSSystemData and pcDriveRoot sort first, as -9 and -8. Files under one number
    // keep the order they were added in, 7 then 9.
    Drives.AddParentCluster(0, 100, 7);
    Drives.AddParentCluster(0, 50, 3);
    Drives.AddParentCluster(0, 100, 9);
    Drives.AddParentCluster(0, pcNTFSSystemData, 1);
    Drives.AddParentCluster(0, pcDriveRoot, 0);
    EXPECT_EQ(indexOf(0), (Index{{-9, {1}}, {-8, {0}}, {50, {3}}, {100, {7, 9}}}));

    Drives.DeleteParentCluster(0, 100, 7);
    EXPECT_EQ(Drives.GetParentClusters(0, 100), (std::vector<Int64>{9}));
    // Taking away the last file of 100 leaves the element {100, {}} in place.
    // GetFoundPosParentClusters then lists only the numbers that still hold files.
    Drives.DeleteParentCluster(0, 100, 9);
    EXPECT_EQ(indexOf(0).back(), (Index::value_type{100, {}}));
    EXPECT_EQ(Drives.GetFoundPosParentClusters(0), (std::vector<Int64>{-9, -8, 50}));

    // An invalid drive is left alone.
    Drives.AddParentCluster(7, 1, 1);
    // Drive 7 lies past the three drives, so the add does nothing and the look-up gives an empty
    // list.
    EXPECT_TRUE(Drives.GetParentClusters(7, 1).empty());
}

TEST_F(FilesTest, RenumberingLowersOnlyNumbersAfterTheRun)
{
    Drives.AddParentCluster(0, 100, 9);
    Drives.AddParentCluster(0, 100, 12);
    Drives.AddParentCluster(1, 5, 13);
    Drives.SetRecycleBinFileNumber(1, 12);
    Drives.SetRecycleBinFileNumber(1, 4);
    // A run of two numbers starting at 10 is gone. Numbers past it drop by two on every drive, 12
    // to 10 and 13 to 11, while 9 and 4, which lie below the run, stay as they are.
    Drives.MoveParentClusters(10, 2);
    Drives.MoveRecycleBinFileNumbers(10, 2);
    EXPECT_EQ(Drives.GetParentClusters(0, 100), (std::vector<Int64>{9, 10}));
    EXPECT_EQ(Drives.GetParentClusters(1, 5), (std::vector<Int64>{11}));
    EXPECT_TRUE(Drives.IsRecycleBinFileNumber(1, 10));
    EXPECT_TRUE(Drives.IsRecycleBinFileNumber(1, 4));
    EXPECT_FALSE(Drives.IsRecycleBinFileNumber(1, 12));
    EXPECT_FALSE(Drives.IsRecycleBinFileNumber(9, 4));
}

// A folder tree that records what the list tells it.
struct RecordingLink : TFoldersLink {
    // Records the numbers the list passes on instead of renumbering a tree. Each test sets the
    // link back to nullptr before this local leaves scope.
    std::vector<std::pair<Int64, int>> moves;
    std::vector<int> deep;
    void MoveFileNumbers(Int64 first, int count) override { moves.push_back({first, count}); }
    void AddDeep(int index) override { deep.push_back(index); }
};

TEST_F(FilesTest, DeletingARunRenumbersEveryHolder)
{
    RecordingLink link;
    SetFoldersLink(&link);
    // Numbers run root 0, dir 1, a 2, b 3, c 4, bin 5; the root is added uncounted.
    const int root = add(0, pcNoParent, pcDriveRoot, QStringLiteral("root"), true, false, false);
    const int dir = add(0, pcDriveRoot, 10, QStringLiteral("dir"), true);
    const int a = add(0, 10, 20, QStringLiteral("a"));
    add(0, 10, 21, QStringLiteral("b"));
    const int c = add(0, 10, 22, QStringLiteral("c"));
    const int bin = add(0, pcDriveRoot, 30, QStringLiteral("RECYCLER"), true);
    Drives.SetRecycleBinFileNumber(0, bin);

    // The count comes first, then the first number: two entries from 2. Afterwards c moves from 4
    // to 2 and the bin from 5 to 3 in the parent index, the bin list and the tree, while dir and
    // root, below the run, keep their numbers.
    Files.DeleteRange(2, a);  // a and b
    SetFoldersLink(nullptr);

    ASSERT_EQ(Files.List.size(), 4u);
    EXPECT_EQ(Files.List[2].FileInfo.strName, QStringLiteral("c"));
    EXPECT_EQ(Drives.GetParentClusters(0, 10), (std::vector<Int64>{c - 2}));
    EXPECT_EQ(Drives.GetParentClusters(0, pcDriveRoot), (std::vector<Int64>{dir, bin - 2}));
    EXPECT_EQ(Drives.GetParentClusters(0, pcNoParent), (std::vector<Int64>{root}));
    EXPECT_TRUE(Drives.IsRecycleBinFileNumber(0, bin - 2));
    EXPECT_EQ(link.moves, (std::vector<std::pair<Int64, int>>{{a, 2}}));
    // Runs past the end are refused whole.
    Files.DeleteRange(5, 1);
    EXPECT_EQ(Files.List.size(), 4u);
}

// Cluster 0 and pcUnknownFirstCluster both count, which makes Files.FoundCount 2. The tree keeps a
// count of its own, 1 here. The entry with aDeepAnalyse set and first cluster pcDeepScanRoot is
// passed to the tree's AddDeep by its number, even though it was added uncounted.
TEST_F(FilesTest, CountsOnlyRealEntriesAndTellsTheTreeOfDeepFolders)
{
    RecordingLink link;
    SetFoldersLink(&link);
    add(0, pcNoParent, pcDriveRoot, QStringLiteral("root"), true);            // code: not counted
    add(0, pcDriveRoot, 0, QStringLiteral("zero"), true);                     // cluster 0 counts
    add(0, pcDriveRoot, pcUnknownFirstCluster, QStringLiteral("unknown"));    // -16 counts
    add(0, pcDriveRoot, 5, QStringLiteral("uncounted"), false, false, false);
    TFileInfo deepRoot;
    TFiles::ClearInfo(deepRoot, 0);
    deepRoot.aDeepAnalyse = true;
    deepRoot.FirstCluster = pcDeepScanRoot;
    const int deepIndex = Files.Add(deepRoot, pcDriveRoot, false);
    SetFoldersLink(nullptr);
    EXPECT_EQ(Files.FoundCount, 2);
    EXPECT_EQ(link.FoundCount, 1);
    EXPECT_EQ(link.deep, (std::vector<int>{deepIndex}));
}

TEST_F(FilesTest, ClearKeepsTopLevelEntriesUnlessTheDriveGoes)
{
    add(0, pcNoParent, pcDriveRoot, QStringLiteral("root0"), true);
    add(1, pcNoParent, pcDriveRoot, QStringLiteral("root1"), true);
    add(1, pcDriveRoot, 10, QStringLiteral("x"), true);
    add(0, pcDriveRoot, 11, QStringLiteral("y"));
    add(1, 10, 12, QStringLiteral("z"));
    add(2, pcDriveRoot, 13, QStringLiteral("w"));
    // Analysed is set so the test can see Clear put it back to aiNone.
    Drives.List[1].Analysed = aiFull;

    // Clearing without removing the drive drops x and z but keeps root1, whose parent is
    // pcNoParent. y moves from 3 to 2, and drive 0's root index follows it.
    Files.Clear(1, false);
    ASSERT_EQ(Files.List.size(), 4u);
    EXPECT_EQ(Files.List[1].FileInfo.strName, QStringLiteral("root1"));
    EXPECT_EQ(Drives.List[1].Analysed, aiNone);
    EXPECT_EQ(Drives.GetParentClusters(0, pcDriveRoot), (std::vector<Int64>{2}));

    // Removing the drive drops root1 as well, and the entries of higher drives move down one drive
    // number.
    Files.Clear(1, true);
    ASSERT_EQ(Files.List.size(), 3u);
    EXPECT_EQ(Files.List[2].FileInfo.strName, QStringLiteral("w"));
    EXPECT_EQ(Files.List[2].FileInfo.aDriveNumber, 1);  // drive 2 became drive 1
}

TEST_F(FilesTest, OrphansGetOneLostAndFoundFolderPerMissingParent)
{
    // Parents 77 and 55 are never added as folders, so the analysis gives each of them one lost
    // folder; 77 gets only one although two orphans name it. The new folders follow the last
    // entry, 4: lost and found at 5, then the lost folders in cluster order, 55 at 6 before 77 at
    // 7, though 77 was met first. Both are indexed under pcLostAndFound.
    Files.DoBeforeAnalyse(0);
    add(0, pcDriveRoot, 10, QStringLiteral("known"), true);
    add(0, 10, 40, QStringLiteral("child"));
    add(0, 77, 41, QStringLiteral("orphan1"));
    add(0, 55, 42, QStringLiteral("orphan2"));
    add(0, 77, 43, QStringLiteral("orphan3"));
    Files.DoAfterAnalyse(0);

    ASSERT_EQ(Files.List.size(), 8u);
    const TFile &lf = Files.List[5];
    EXPECT_EQ(lf.ParentCluster, pcDriveRoot);
    EXPECT_EQ(lf.FileInfo.FirstCluster, pcLostAndFound);
    EXPECT_TRUE(lf.FileInfo.blnDeleted);
    EXPECT_EQ(lf.FileInfo.strName, SpecialFolderName(QStringLiteral("Lost and found")));
    EXPECT_EQ(Files.List[6].FileInfo.FirstCluster, 55);
    EXPECT_EQ(Files.List[6].FileInfo.strName, QStringLiteral("Lost folder 55"));
    EXPECT_EQ(Files.List[7].FileInfo.FirstCluster, 77);
    EXPECT_EQ(Drives.GetParentClusters(0, pcLostAndFound), (std::vector<Int64>{6, 7}));
    // After the analysis the drive's list of first clusters is left empty.
    EXPECT_TRUE(Drives.List[0].FileFirstClusters.empty());
    // A path starts at the drive letter, C for drive 0, and names each folder down to the entry. A
    // path whose last name is missing gives -1.
    EXPECT_EQ(FindFileByPath(0, QStringLiteral("C:\\known\\child")), 1);
    EXPECT_EQ(FindFileByPath(0, QStringLiteral("C:\\known\\nothing")), -1);

    // Every parent known: no lost-and-found folder.
    Files.List.clear();
    // Drive 1's index is emptied as well as the list, so the second analysis starts from nothing.
    Drives.List[1].ParentClusters.clear();
    Files.DoBeforeAnalyse(1);
    add(1, pcDriveRoot, 10, QStringLiteral("d"), true);
    add(1, 10, 11, QStringLiteral("f"));
    Files.DoAfterAnalyse(1);
    EXPECT_EQ(Files.List.size(), 2u);
}

TEST_F(FilesTest, RecycleBinsAreFoldersInTheRoot)
{
    struct Case {
        QString name;
        bool folder;
        Int64 parent;
        bool bin;
    } cases[] = {
        {QStringLiteral("$Recycle.Bin"), true, pcDriveRoot, true},
        {QStringLiteral("RECYCLER"), true, pcDriveRoot, true},
        {QStringLiteral("?ECYCLER"), true, pcDriveRoot, true},
        {QStringLiteral("RECYCLER"), false, pcDriveRoot, false},
        {QStringLiteral("RECYCLER"), true, 12, false},
        {QStringLiteral("Recycled"), true, pcDriveRoot, false},
    };
    // Entries pile up in one list, each with first cluster 5. Only a folder directly under
    // pcDriveRoot counts as a bin: one named $Recycle.Bin or RECYCLER, or RECYCLER with '?' in
    // place of its first letter. Recycled does not count.
    for (const Case &c : cases) {
        const int n = add(0, c.parent, 5, c.name, c.folder);
        EXPECT_EQ(Files.IsRecycleBin(n), c.bin) << c.name.toStdString();
    }
}

TEST(FilesTexts, NamesSizesAndTypes)
{
    // RightName gives 0 for a name it accepts and a non-zero value for one holding a character it
    // rejects.
    EXPECT_EQ(TFiles::RightName(QStringLiteral("a<b:c")), 4);  // the colon is tested first
    EXPECT_EQ(TFiles::RightName(QStringLiteral("plain.txt")), 0);
    EXPECT_EQ(TFiles::RightName(QStringLiteral("x|y/z")), 4);

    Files.List.clear();
    TFileInfo f;
    TFiles::ClearInfo(f, 0);
    f.blnFolder = false;
    f.aSize = 2000;
    // Entries are pushed straight into the list, bypassing Add and the parent index. 2000 bytes
    // give 2 KB, not 1, so the size is not cut down to whole KiB. A folder, or a number past the
    // end, gives an empty text.
    Files.List.push_back({pcDriveRoot, f});
    f.blnFolder = true;
    Files.List.push_back({pcDriveRoot, f});
    EXPECT_EQ(Files.GetSizeInKB(0), QStringLiteral("2 KB"));
    EXPECT_EQ(Files.GetSizeInKB(1), QString());
    EXPECT_EQ(Files.GetSizeInKB(2), QString());
    Files.List.clear();

    // The type comes from the part after the last dot. Nothing after it, or no dot at all, gives
    // File. For qqzzxy the result is the extension in capitals followed by File.
    EXPECT_EQ(Files.GetType(QStringLiteral("name.")), QStringLiteral("File"));
    EXPECT_EQ(Files.GetType(QStringLiteral("noext")), QStringLiteral("File"));
    EXPECT_EQ(Files.GetType(QStringLiteral("a.qqzzxy")), QStringLiteral("QQZZXY File"));

    TFile withAttributes;
    // Set attributes are joined by a comma and a space, Hidden before Archive.
    withAttributes.FileInfo.Atributes.blnHidden = true;
    withAttributes.FileInfo.Atributes.blnArchive = true;
    EXPECT_EQ(TFiles::GetProperties(withAttributes), QStringLiteral("Hidden, Archive"));
}

// The type cache answers as the first look-up did, per extension as written,
// and rows put into the cache by hand are found, the first of an extension winning.
TEST(FilesTexts, TypeCacheGivesTheFirstAnswerAgain)
{
    // The cache is emptied first, so these two look-ups are the ones it keeps. The rows added by
    // hand carry the leading dot.
    Files.FileTypes.clear();
    const QString upper = Files.GetType(QStringLiteral("a.QQZZXZ"));
    const QString lower = Files.GetType(QStringLiteral("b.qqzzxz"));
    Files.FileTypes.push_back({QStringLiteral(".handmade"), QStringLiteral("Hand-made")});
    Files.FileTypes.push_back({QStringLiteral(".handmade"), QStringLiteral("Second")});
    const struct {
        const char *Name;
        QString Type;
    } cases[] = {
        {"c.QQZZXZ", upper},
        {"dir.x/d.qqzzxz", lower},
        {"e.handmade", QStringLiteral("Hand-made")},
        {"noext", QStringLiteral("File")},
        {"noext", QStringLiteral("File")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Files.GetType(QString::fromUtf8(c.Name)), c.Type) << c.Name;
    Files.FileTypes.clear();
    // With the cache emptied, the hand-made row is gone and the type is built from the extension
    // again. The last clear leaves no rows for later tests.
    EXPECT_EQ(Files.GetType(QStringLiteral("e.handmade")), QStringLiteral("HANDMADE File"));
    Files.FileTypes.clear();
}

}  // namespace
