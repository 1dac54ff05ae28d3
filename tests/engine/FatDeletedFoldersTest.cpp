// Deleted FAT folders whose first cluster holds no directory of their own any more
// (tests/fixtures/make_fat16_reused.sh: mtools made "New Folder With Longer Name" in the
// cluster of the deleted "Old Folder"), or whose entry names a cluster no directory can
// start at. fls lists such a folder deleted and empty: so do we, and the folder says that its
// listing could not be read, rather than giving another folder's files as its own.
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace plendor::test;

namespace {

// The byte of Old Folder's deleted entry, from the script's note row.
qint64 oldFolderEntry()
{
    for (const FixtureEntry &r : ReadFixtureRecord(QStringLiteral("fat16-reused")))
        if (r.path == QLatin1String("Old Folder") && r.note.startsWith(QLatin1String("deleted entry at byte ")))
            return r.note.section(u' ', 4, 4).chopped(1).toLongLong();
    return -1;
}

// The analysis of Image as the window runs it: the found entries by path ("Old Folder *"
// for a deleted one).
std::map<QString, int> analyse(const QString &Image)
{
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    InstallFATReader();
    std::map<QString, int> byPath;
    if (!Drives.Mount(Image) || Drives.Count() < 1)
        return byPath;
    Drives.GetInfo(0, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(0);
    blnAnalysing = false;
    const TFoundPaths paths(0);
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (Files.List[i].ParentCluster != pcLostAndFound && Files.List[i].FileInfo.FirstCluster != pcLostAndFound)
            byPath[paths.PathOf(int(i)) + (Files.List[i].FileInfo.blnDeleted ? QStringLiteral(" *") : QString())] = int(i);
    return byPath;
}

int childCount(int Folder)
{
    const TFileInfo &f = Files.List[size_t(Folder)].FileInfo;
    const std::vector<Int64> *children = Drives.FindParentClusters(f.aDriveNumber, f.FirstCluster);
    return children ? int(children->size()) : 0;
}

TEST(FatDeletedFolders, AFolderWhoseClusterHoldsNoDirectoryOfItsOwnIsEmptyAndSaysItsListingIsGone)
{
    if (!haveFixture(QStringLiteral("fat16-reused.img")))
        GTEST_SKIP() << "fixture fat16-reused not built";
    const qint64 entry = oldFolderEntry();
    ASSERT_GT(entry, 0) << "the fixture's record names no entry of Old Folder";
    const struct {
        const char *What;
        int Cluster;  // written into Old Folder's entry; -1: as made (New Folder's cluster)
    } cases[] = {
        {"taken by a new folder", -1},
        {"cluster 0", 0},
        {"cluster 1", 1},
        {"past the volume", 0xFF00},
        {"the bad-cluster mark", 0xFFF7},
        {"an end-of-chain value", 0xFFFF},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString image = dir.filePath(QStringLiteral("reused.img"));
        QFile::remove(image);
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("fat16-reused.img")), image));
        if (c.Cluster >= 0) {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(entry + 26));
            const char bytes[2] = {char(c.Cluster & 0xFF), char(c.Cluster >> 8)};
            ASSERT_EQ(f.write(bytes, 2), 2);
        }
        const std::map<QString, int> found = analyse(image);
        ASSERT_EQ(Drives.List.size() > 0 ? Drives.List[0].Analysed : aiNone, aiFull);
        const auto old = found.find(QStringLiteral("Old Folder *"));
        ASSERT_NE(old, found.end()) << "the deleted folder is not listed";
        EXPECT_TRUE(Files.List[size_t(old->second)].FileInfo.blnFolder);
        EXPECT_EQ(childCount(old->second), 0) << "another folder's files listed as the deleted folder's";
        EXPECT_EQ(FolderDamageText(old->second).toStdString(), e_MessageText(29).toStdString());
        EXPECT_FALSE(e_MessageText(29).isEmpty());
        // The live folder keeps its photo and no note; nothing else is listed below the root.
        const auto live = found.find(QStringLiteral("New Folder With Longer Name"));
        ASSERT_NE(live, found.end());
        EXPECT_EQ(childCount(live->second), 1);
        EXPECT_TRUE(found.count(QStringLiteral("New Folder With Longer Name/Lake.jpg")));
        EXPECT_TRUE(FolderDamageText(live->second).isEmpty());
        EXPECT_EQ(found.size(), 5u);
        // A deleted folder of a whole image is no folder read in part.
        EXPECT_TRUE(PartListedFolders(0).empty());
    }
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
}

}  // namespace
