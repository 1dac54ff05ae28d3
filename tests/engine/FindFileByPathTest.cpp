// The entry at a backslash path on a drive: the first element names the drive, names compare
// exactly before they compare without letter case, a live entry wins over a deleted one of
// the same name; and the system folders take the first cluster of the folder at their path
// once their drive has been analysed.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoldersLink.h"

#include <gtest/gtest.h>

namespace {

class FindFileByPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Drives.List.clear();
        Drives.List.resize(2);
        Drives.List[0].DriveLetter = QStringLiteral("/dev/sdb1");
        Files.List.clear();
    }
    void TearDown() override
    {
        SetFoldersLink(nullptr);
        Files.List.clear();
        Drives.List.clear();
    }

    int add(int drive, Int64 parent, Int64 firstCluster, const char *name, bool folder, bool deleted = false)
    {
        TFileInfo f;
        TFiles::ClearInfo(f, drive);
        f.blnFolder = folder;
        f.blnDeleted = deleted;
        f.FirstCluster = firstCluster;
        f.strName = QString::fromUtf8(name);
        return Files.Add(f, parent, false);
    }
};

TEST_F(FindFileByPathTest, PathsFromTheDrivesRoot)
{
    // A deleted "Docs" listed before the live one, as a FAT directory keeps them.
    add(0, pcDriveRoot, 10, "Docs", true, true);
    const int docs = add(0, pcDriveRoot, 11, "Docs", true);
    const int lower = add(0, 11, 20, "a.txt", false);
    const int upper = add(0, 11, 21, "A.TXT", false);
    const int report = add(0, 11, 22, "Report.doc", false);
    add(0, 10, 23, "kept.txt", false, true);
    const int shortName = add(0, pcDriveRoot, 12, "MUSIC", true);
    add(1, pcDriveRoot, 11, "Other", true);  // another drive's folder with the same cluster
    const struct {
        int Drive;
        const char *Path;
        int Expected;
    } cases[] = {
        {0, "", -1},
        {0, "anything", -1},  // the drive alone names no entry
        {0, "anything\\", -1},
        {0, "C:\\Docs", docs},  // the live folder, not the deleted one before it
        {0, "C:\\Docs\\", docs},
        {0, "/dev/sdb1\\Docs\\a.txt", lower},  // the drive element is not compared
        {0, "C:\\Docs\\A.TXT", upper},         // exact names first
        {0, "C:\\Docs\\report.DOC", report},   // then without letter case
        {0, "C:\\docs", docs},
        {0, "C:\\Music", shortName},  // a mount may show a short name in another case
        {0, "C:\\Docs\\\\a.txt", -1},
        {0, "C:\\Docs\\kept.txt", -1},  // lies in the deleted folder only
        {0, "C:\\Docs\\a.txt\\x", -1},
        {0, "C:\\Other", -1},
        {1, "D:\\Other", int(Files.List.size()) - 1},
        {2, "E:\\Docs", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindFileByPath(c.Drive, QString::fromUtf8(c.Path)), c.Expected) << c.Path;
}

// The folder tree's link that names one system folder on drive 0.
class TOneSystemFolder : public TFoldersLink {
public:
    int Entry = -1;
    QString Path;
    std::vector<TSystemFolderOnDrive> SystemFoldersOnDrive(int aDriveNumber) const override
    {
        if (aDriveNumber != 0)
            return {};
        return {TSystemFolderOnDrive{Entry, Path}};
    }
};

TEST_F(FindFileByPathTest, SystemFolderTakesTheFirstClusterOfItsFolderAfterTheAnalysis)
{
    TOneSystemFolder link;
    link.Entry = add(-1, pcNoParent, pcMyDocuments, "My Documents", true);
    link.Path = QStringLiteral("home\\me\\Documents");
    SetFoldersLink(&link);
    Files.DoBeforeAnalyse(0);
    add(0, pcDriveRoot, 30, "home", true);
    add(0, 30, 31, "me", true);
    add(0, 31, 32, "Documents", true, true);  // deleted, and a live one after it
    add(0, 31, 33, "Documents", true);
    Files.DoAfterAnalyse(0);
    EXPECT_EQ(Files.List[size_t(link.Entry)].FileInfo.FirstCluster, 33);
}

}  // namespace
