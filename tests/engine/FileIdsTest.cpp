// Found files named by id rather than by file number: whoever keeps entries of one drive
// while another drive's results are cleared (analysed again, or the drive removed) still
// finds, names and recovers the same files, and the cleared drive's ids name nothing.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

struct Held {
    TFileId id = 0;
    QString name;
    QString sha;  // the fixture script's record of the file's bytes
};

// The live files of one analysed drive that the fixture's record says are intact, held by id.
std::vector<Held> holdLiveFiles(int drive, const QString &fixture)
{
    std::vector<Held> held;
    const TFoundPaths paths(drive);
    const std::vector<FixtureEntry> rows = ReadFixtureRecord(fixture);
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber != drive || f.FileInfo.blnFolder || f.FileInfo.blnDeleted
            || f.FileInfo.FirstCluster < 0)
            continue;
        const QString path = paths.PathOf(int(i));
        for (const FixtureEntry &r : rows)
            if (r.recoverable && !r.deleted && !r.folder && r.size == f.FileInfo.aSize
                && r.path.compare(path, Qt::CaseInsensitive) == 0) {
                held.push_back({f.Id, f.FileInfo.strName, r.sha});
                break;
            }
    }
    return held;
}

bool mountAndAnalyse(const QString &image)
{
    if (!Drives.Mount(fixturePath(image)))
        return false;
    const int drive = Drives.Count() - 1;
    Drives.GetInfo(drive, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(drive);
    blnAnalysing = false;
    return Drives.List[size_t(drive)].Analysed == aiFull;
}

TEST(FoundFileIds, EntriesOfOneDriveOutliveTheClearingOfAnother)
{
    const struct {
        const char *clearing;
        std::function<void()> clearA;
        int driveBAfter;
    } cases[] = {
        {"drive A analysed again", [] {
             blnAnalysing = true;
             AnalyseDrive(0);
             blnAnalysing = false;
         }, 1},
        {"drive A removed", [] { Drives.Delete(0); }, 0},
    };
    if (!haveFixture(QStringLiteral("fat16.img")) || !haveFixture(QStringLiteral("fat12.img")))
        GTEST_SKIP() << "fixtures not built";
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clearing);
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
        InstallEngine();
        // A comes first in the list, so clearing it moves every file number of B.
        ASSERT_TRUE(mountAndAnalyse(QStringLiteral("fat16.img")));
        ASSERT_TRUE(mountAndAnalyse(QStringLiteral("fat12.img")));
        const std::vector<Held> a = holdLiveFiles(0, QStringLiteral("fat16"));
        const std::vector<Held> b = holdLiveFiles(1, QStringLiteral("fat12"));
        ASSERT_GT(a.size(), 10u);
        ASSERT_GT(b.size(), 10u);
        const int firstOfB = Files.IndexOfId(b.front().id);

        c.clearA();

        ASSERT_NE(Files.IndexOfId(b.front().id), firstOfB) << "the clearing moved no entry of B";
        for (const Held &h : a)
            EXPECT_EQ(Files.IndexOfId(h.id), -1) << "an id of A still names " << h.name.toStdString();
        blnRecovering = true;
        int k = 0;
        for (const Held &h : b) {
            const int n = Files.IndexOfId(h.id);
            ASSERT_GE(n, 0) << h.name.toStdString() << " was lost";
            const TFile &f = Files.List[size_t(n)];
            EXPECT_EQ(f.Id, h.id);
            EXPECT_EQ(f.FileInfo.strName, h.name);
            EXPECT_EQ(f.FileInfo.aDriveNumber, c.driveBAfter);
            const QString target = out.filePath(QStringLiteral("b%1").arg(k++));
            const TFileSaveResult saved = SaveFileToDisk(f, target);
            EXPECT_TRUE(saved.ok()) << saved.Message.toStdString();
            EXPECT_EQ(sha256(readWholeFile(target)), h.sha) << h.name.toStdString();
        }
        blnRecovering = false;
    }
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
}

// Ids follow the list's only two changes, appending and erasing, and never come back.
TEST(FoundFileIds, AnIdNamesItsEntryUntilItLeavesAndIsNeverGivenAgain)
{
    Files.List.clear();
    Drives.List.clear();
    Drives.List.resize(1);
    auto add = [](const QString &name) {
        TFileInfo f;
        TFiles::ClearInfo(f, 0);
        f.blnFolder = false;
        f.FirstCluster = 100;
        f.strName = name;
        return Files.Add(f, pcDriveRoot, false);
    };
    std::vector<TFileId> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(Files.List[size_t(add(QString::number(i)))].Id);
    TFile root;
    root.FileInfo.strName = QStringLiteral("root");
    const int rootNumber = Files.AddUnindexed(std::move(root));
    ASSERT_GE(rootNumber, 0);
    const TFileId rootId = Files.List[size_t(rootNumber)].Id;
    EXPECT_GT(rootId, ids.back()) << "the tree's own entries take ids from the same count";

    Files.DeleteRange(2, 1);  // entries "1" and "2"
    const struct {
        int entry;
        int number;  // -1: gone
    } expected[] = {{0, 0}, {1, -1}, {2, -1}, {3, 1}, {4, 2}, {5, 3}};
    for (const auto &e : expected) {
        EXPECT_EQ(Files.IndexOfId(ids[size_t(e.entry)]), e.number) << "entry " << e.entry;
        if (e.number >= 0)
            EXPECT_EQ(Files.List[size_t(e.number)].FileInfo.strName, QString::number(e.entry));
    }
    EXPECT_EQ(Files.IndexOfId(rootId), 4);
    EXPECT_EQ(Files.IndexOfId(0), -1);

    // An emptied list filled again gives new ids: an id kept from before names nothing.
    Files.List.clear();
    Drives.List.clear();
    Drives.List.resize(1);
    for (int i = 0; i < 6; ++i)
        add(QString::number(i));
    for (TFileId id : ids)
        EXPECT_EQ(Files.IndexOfId(id), -1);
    EXPECT_GT(Files.List.front().Id, rootId);
    Files.List.clear();
    Drives.List.clear();
}

}  // namespace
