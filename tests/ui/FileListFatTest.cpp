// The file list over a real analysis: the FAT16 fixture image is mounted and analysed by the
// engine, and every folder of it is listed in every view style. The rows must be exactly the
// entries the engine recorded under that folder, with their names, sizes and deleted
// images, and they must agree with the script's own record of what it wrote.
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QMap>
#include <QSet>

#include <map>

using namespace plendor::test;

namespace {

using Written = plendor::test::FixtureEntry;

std::vector<Written> readWritten(const QString &name)
{
    return plendor::test::ReadFixtureRecord(name);
}

// Names compared without regard to case (a short name's case comes from flags the script's
// tools and we read differently), and a deleted short name without its first letter, which
// the deletion overwrote ("?MALL06.BIN" for "small06.bin").
QString nameKey(const QString &name, bool deleted)
{
    QString k = name.toLower();
    if (deleted && !k.isEmpty())
        k[0] = QLatin1Char('?');
    return k;
}

struct Row {
    QString Name;
    QString SizeText;
    bool Deleted = false;
    bool Folder = false;
    Int64 Size = 0;
};

class FileListOverFat : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveFixture(QStringLiteral("fat16.img")))
            GTEST_SKIP() << "fixture fat16.img missing";
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
        InstallFATReader();
        ASSERT_TRUE(Drives.Mount(fixturePath(QStringLiteral("fat16.img"))));
        ASSERT_EQ(Drives.Count(), 1);
        Drives.GetInfo(0, true, true, false);
        Drives.Current = 0;
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
        ASSERT_EQ(Drives.List[0].Analysed, aiFull);
        // The volume's own entry, as the folder tree records it for the drive's root node.
        TFile volume;
        TFiles::ClearInfo(volume.FileInfo, 0);
        volume.ParentCluster = pcNoParent;
        volume.FileInfo.blnFolder = true;
        volume.FileInfo.FirstCluster = pcDriveRoot;
        volume.FileInfo.strName = Drives.List[0].Caption;
        Files.List.push_back(volume);
        root = int(Files.List.size() - 1);
        ASSERT_TRUE(Files.IsRootDir(root));
        CurrentViewCategory = vcFiles;
        FileList_ViewStyle = lvsDetails;
        FileList_SortIndex = 0;
        FileList_SortRevers = 1;
        list.resize(800, 600);
        list.ChangeViewCategory(vcFiles);
        list.show();
    }

    void TearDown() override
    {
        list.Clear();
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
    }

    // What the engine recorded under a folder entry: every entry of the drive whose parent
    // is the folder's first cluster.
    static std::map<int, Row> engineChildren(int folder)
    {
        std::map<int, Row> out;
        const TFileInfo &f = Files.List[size_t(folder)].FileInfo;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &c = Files.List[i];
            if (int(i) == folder || c.FileInfo.aDriveNumber != f.aDriveNumber || c.ParentCluster != f.FirstCluster)
                continue;
            out[int(i)] = {c.FileInfo.strName, QString(), c.FileInfo.blnDeleted, c.FileInfo.blnFolder, c.FileInfo.aSize};
        }
        return out;
    }

    // What the list shows, by file number, after checking that the view lays out every row.
    std::map<int, Row> shownRows()
    {
        std::map<int, Row> out;
        const TFileListModel *m = list.Model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const int n = m->FileNumberAt(r);
            EXPECT_TRUE(list.CurrentView()->visualRect(m->index(r, 0)).isValid()) << "row " << r;
            EXPECT_EQ(out.count(n), 0u) << "shown twice: " << n;
            out[n] = {m->index(r, 0).data().toString(), m->index(r, 2).data().toString(),
                      m->index(r, 0).data(TFileListModel::DeletedRole).toBool(),
                      !Files.IsWrongNumber(n) && Files.List[size_t(n)].FileInfo.blnFolder, 0};
        }
        return out;
    }

    int root = -1;
    TfrFileList list;
};

TEST_F(FileListOverFat, EveryFolderShowsExactlyTheEngineEntriesInEveryViewStyle)
{
    QAbstractItemModelTester tester(list.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::vector<Written> written = readWritten(QStringLiteral("fat16"));
    ASSERT_FALSE(written.empty());

    // Every folder the engine found, with its path and whether it or a folder above is deleted.
    struct Folder {
        int Number;
        QString Path;
        bool AllDeleted;
    };
    std::vector<Folder> folders{{root, QString(), false}};
    for (size_t at = 0; at < folders.size(); ++at) {
        const Folder parent = folders[at];
        for (const auto &[n, c] : engineChildren(parent.Number))
            if (c.Folder)
                folders.push_back({n, parent.Path.isEmpty() ? c.Name : parent.Path + QLatin1Char('/') + c.Name,
                                   parent.AllDeleted || c.Deleted});
        ASSERT_LT(folders.size(), 1000u) << "the folders loop";
    }
    ASSERT_GE(folders.size(), 10u);

    int deletedRowsSeen = 0;
    for (const Folder &folder : folders) {
        SCOPED_TRACE(folder.Path.isEmpty() ? std::string("(volume root)") : folder.Path.toStdString());
        const std::map<int, Row> expected = engineChildren(folder.Number);
        // The script's record of this folder's entries, by name key.
        QMap<QString, const Written *> record;
        for (const Written &w : written) {
            const qsizetype slash = w.path.lastIndexOf(QLatin1Char('/'));
            const QString parentPath = slash < 0 ? QString() : w.path.left(slash);
            if (parentPath.compare(folder.Path, Qt::CaseInsensitive) == 0)
                record.insert(nameKey(w.path.mid(slash + 1), w.deleted), &w);
        }
        for (int style = lvsLargeIcons; style <= lvsThumbnails; ++style) {
            SCOPED_TRACE("view style " + std::to_string(style));
            list.Clear();
            list.ChangeViewStyle(style);
            list.AddFilesToList(folder.Number, -1, folder.AllDeleted, true, true);
            const std::map<int, Row> shown = shownRows();

            // Exactly the engine's entries, nothing else, none twice.
            std::vector<int> shownNumbers, expectedNumbers;
            for (const auto &[n, r] : shown)
                shownNumbers.push_back(n);
            for (const auto &[n, r] : expected)
                expectedNumbers.push_back(n);
            EXPECT_EQ(shownNumbers, expectedNumbers);

            for (const auto &[n, r] : shown) {
                if (!expected.count(n))
                    continue;
                const Row &e = expected.at(n);
                EXPECT_EQ(r.Name, e.Name);
                EXPECT_EQ(r.SizeText, Files.GetSizeInKB(n)) << r.Name.toStdString();
                // In a deleted folder every entry shows deleted, whatever its own flag.
                EXPECT_EQ(r.Deleted, e.Deleted || folder.AllDeleted) << r.Name.toStdString();
                deletedRowsSeen += r.Deleted ? 1 : 0;
                // And the script wrote it so: same size, same state.
                const Written *w = record.value(nameKey(r.Name, r.Deleted), nullptr);
                ASSERT_NE(w, nullptr) << "shown but never written: " << r.Name.toStdString();
                EXPECT_EQ(w->folder, r.Folder) << r.Name.toStdString();
                EXPECT_EQ(w->deleted, r.Deleted) << r.Name.toStdString();
                if (!r.Folder) {
                    EXPECT_EQ(w->size, e.Size) << r.Name.toStdString();
                }
            }
            // Everything written here is shown, except deleted entries whose directory entry
            // was overwritten afterwards (nothing is left to find).
            QSet<QString> shownKeys;
            for (const auto &[n, r] : shown)
                shownKeys.insert(nameKey(r.Name, r.Deleted));
            for (auto it = record.cbegin(); it != record.cend(); ++it)
                if (!it.value()->note.contains(QLatin1String("entry overwritten"))) {
                    EXPECT_TRUE(shownKeys.contains(it.key())) << "written but not shown: " << it.value()->path.toStdString();
                }
        }
    }
    EXPECT_GT(deletedRowsSeen, 0) << "the fixture's deleted entries never showed";
}

}  // namespace
