// The breadth-first search through the found files: its order, its starting folder, its stop,
// and that folders from a damaged disk (a loop, two folders of one first cluster, codes that
// name no folder) neither repeat nor hang it. A generated folder graph shows each rule; the
// FAT fixtures show the walk over what a real analysis found.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFileSearch.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSet>
#include <map>

namespace {

class FileSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Drives.List.clear();
        Drives.List.resize(2);
        Files.List.clear();
    }
    void TearDown() override
    {
        Files.List.clear();
        Drives.List.clear();
    }

    int Add(int Drive, Int64 Parent, Int64 FirstCluster, const char *Name, bool Folder)
    {
        TFileInfo f;
        TFiles::ClearInfo(f, Drive);
        f.blnFolder = Folder;
        f.FirstCluster = FirstCluster;
        f.strName = QString::fromLatin1(Name);
        const int n = Files.Add(f, Parent, false);
        numbers[Name] = n;
        return n;
    }

    // Drive 0:  root: A(10) f1.txt B(20) f2.txt P(-1) U(-16) L(lost and found)
    //           A: a1.txt C(30)      B: b1.txt D(10, A's cluster again)
    //           C: c1.txt E(20: B again, a loop)
    //           U's code holds u.txt; L holds L40(40), which holds lf.txt
    // Drive 1:  root: g.txt
    void MakeGraph()
    {
        Add(0, pcNoParent, pcDriveRoot, "R0", true);
        Add(1, pcNoParent, pcDriveRoot, "R1", true);
        Add(0, pcDriveRoot, 10, "A", true);
        Add(0, pcDriveRoot, 101, "f1.txt", false);
        Add(0, pcDriveRoot, 20, "B", true);
        Add(0, pcDriveRoot, 102, "f2.txt", false);
        Add(0, pcDriveRoot, pcNoParent, "P", true);
        Add(0, pcDriveRoot, pcUnknownFirstCluster, "U", true);
        Add(0, pcDriveRoot, pcLostAndFound, "L", true);
        Add(0, pcUnknownFirstCluster, 103, "u.txt", false);
        Add(0, 10, 104, "a1.txt", false);
        Add(0, 10, 30, "C", true);
        Add(0, 20, 105, "b1.txt", false);
        Add(0, 20, 10, "D", true);
        Add(0, 30, 106, "c1.txt", false);
        Add(0, 30, 20, "E", true);
        Add(0, pcLostAndFound, 40, "L40", true);
        Add(0, 40, 107, "lf.txt", false);
        Add(1, pcDriveRoot, 108, "g.txt", false);
    }

    // The names the search tests, in order, from the scope of FileNumber.
    QStringList Walk(int FileNumber, std::function<bool()> KeepGoing = {}, QStringList *Found = nullptr)
    {
        QStringList tested;
        TFileSearch search;
        search.Accept = [&](int n) {
            tested << Files.List[size_t(n)].FileInfo.strName;
            return Files.List[size_t(n)].FileInfo.strName.endsWith(QLatin1String(".txt"));
        };
        search.OnFound = [&](int n) {
            if (Found)
                *Found << Files.List[size_t(n)].FileInfo.strName;
        };
        search.KeepGoing = std::move(KeepGoing);
        search.QueueScope(FileNumber);
        lastRan = search.Run();
        return tested;
    }

    static QStringList Names(const char *Spaced) { return QString::fromLatin1(Spaced).split(u' '); }

    std::map<std::string, int> numbers;
    bool lastRan = false;
};

}  // namespace

TEST_F(FileSearchTest, EveryDriveBreadthFirstEachFolderOnce)
{
    MakeGraph();
    QStringList found;
    EXPECT_EQ(Walk(-1, {}, &found), Names("A f1.txt B f2.txt P U L g.txt a1.txt C b1.txt D L40 c1.txt E lf.txt"));
    EXPECT_TRUE(lastRan);
    EXPECT_EQ(found, Names("f1.txt f2.txt g.txt a1.txt b1.txt c1.txt lf.txt"));
}

TEST_F(FileSearchTest, ScopeOfTheSelectedFolder)
{
    MakeGraph();
    const struct {
        const char *Scope;
        const char *Tested;
    } cases[] = {
        // Below C, round the loop back to C, each folder once.
        {"C", "c1.txt E b1.txt D a1.txt C"},
        {"L", "L40 lf.txt"},
        // The root of one drive.
        {"R1", "g.txt"},
        // A placeholder of the tree starts at every drive's root.
        {"P", "A f1.txt B f2.txt P U L g.txt a1.txt C b1.txt D L40 c1.txt E lf.txt"},
        // A file has no entries below it.
        {"f1.txt", ""},
    };
    for (const auto &c : cases) {
        const QStringList expected = *c.Tested ? Names(c.Tested) : QStringList();
        EXPECT_EQ(Walk(numbers[c.Scope]), expected) << c.Scope;
    }
}

TEST_F(FileSearchTest, StoppedSearchKeepsWhatItFound)
{
    MakeGraph();
    int left = 9;
    QStringList found;
    const QStringList tested = Walk(-1, [&] { return --left > 0; }, &found);
    EXPECT_FALSE(lastRan);
    EXPECT_EQ(tested, Names("A f1.txt B f2.txt P U L g.txt a1.txt"));
    EXPECT_EQ(found, Names("f1.txt f2.txt g.txt a1.txt"));
}

namespace {

// What a search from the volume's root tests on a FAT fixture: each entry's path.
QStringList WalkImage(const QString &Image, bool &Ran)
{
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    InstallFATReader();
    QStringList tested;
    if (!Drives.Mount(Image) || Drives.Count() < 1)
        return tested;
    Drives.GetInfo(0, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(0);
    blnAnalysing = false;
    const TFoundPaths paths(0);
    TFileSearch search;
    search.Accept = [&](int n) {
        tested << paths.PathOf(n);
        return false;
    };
    search.QueueDriveRoot(0);
    Ran = search.Run();
    return tested;
}

}  // namespace

TEST(FileSearchImage, FatVolumeLevelByLevel)
{
    if (!plendor::test::haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture missing";
    bool ran = false;
    const QStringList tested = WalkImage(plendor::test::fixturePath(QStringLiteral("fat16.img")), ran);
    EXPECT_TRUE(ran);
    // Every entry the analysis found under the root, once, and no entry before one that is
    // less deep: all of a folder's entries come before those of its sub-folders.
    EXPECT_EQ(tested.size(), 341);
    EXPECT_EQ(QSet<QString>(tested.begin(), tested.end()).size(), tested.size());
    for (int i = 1; i < tested.size(); ++i)
        ASSERT_LE(tested[i - 1].count(u'/'), tested[i].count(u'/')) << tested[i - 1].toStdString() << " then "
                                                                     << tested[i].toStdString();
    EXPECT_TRUE(tested.contains(QStringLiteral("Old Projects/Archive/notes 2019.txt")));
    Files.List.clear();
    Drives.List.clear();
}

TEST(FileSearchImage, FolderHoldingItselfAndItsParentEnds)
{
    // Documents/Reports/2023 holds an entry made a folder of its own cluster and one made a
    // folder of its parent's.
    if (!plendor::test::haveFixture(QStringLiteral("fat16-selfparent.img")))
        GTEST_SKIP() << "fixture missing";
    bool ran = false;
    const QStringList tested = WalkImage(plendor::test::fixturePath(QStringLiteral("fat16-selfparent.img")), ran);
    EXPECT_TRUE(ran);
    EXPECT_EQ(tested.size(), 341);
    EXPECT_EQ(tested.count(QStringLiteral("Documents/Reports/2023/q4.csv")), 1);
    Files.List.clear();
    Drives.List.clear();
}
