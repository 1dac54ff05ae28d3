// The results of the full wizard over a small found-file list: files in deleted folders
// (also deeper down, and not through a folder chain that loops) count as deleted, each file
// is listed once, rows keep naming their files when the engine renumbers, and the sorts
// break ties by name.
#include "recovery/uMasterResultModel.h"
#include "recovery/uMasterResults.h"

#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

class MasterResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        Files.List.clear();
        Drives.List.clear();
        for (int d = 0; d < 2; ++d) {
            TDriveInfo info;
            info.Caption = QStringLiteral("Drive %1").arg(d);
            info.DriveType = dkFixedVolume;
            Drives.List.push_back(info);
        }
        // Drive 1 first, so that clearing it renumbers every entry of drive 0.
        Add(1, "other.txt", false, false, 20, 0);
        Add(0, "Docs", true, false, pcDriveRoot, 10);
        Add(0, "Old", true, true, pcDriveRoot, 20);
        Add(0, "Inner", true, false, 20, 30);  // live folder inside the deleted one
        Add(0, "Loop1", true, false, 41, 40);  // two folders holding each other
        Add(0, "Loop2", true, false, 40, 41);
        Add(0, "a.txt", false, false, 10, 0, 300);
        Add(0, "B.txt", false, false, 30, 0, 100);
        Add(0, "c.txt", false, true, 10, 0, 100);
        Add(0, "d.txt", false, false, 20, 0, 200);
        Add(0, "e.txt", false, false, 40, 0, 100);
    }
    void TearDown() override
    {
        Files.List.clear();
        Drives.List.clear();
    }
    static void Add(int Drive, const char *Name, bool Folder, bool Deleted, Int64 Parent, Int64 First, Int64 Size = 0)
    {
        TFileInfo f;
        TFiles::ClearInfo(f, Drive);
        f.strName = QString::fromLatin1(Name);
        f.blnFolder = Folder;
        f.blnDeleted = Deleted;
        f.FirstCluster = First;
        f.aSize = Size;
        Files.Add(f, Parent, true);
    }
    // Each row as name, with "*" when it counts as deleted.
    static std::set<QString> Rows(const TMasterResults &r)
    {
        std::set<QString> out;
        for (size_t i = 0; i < r.ShownFiles.size(); ++i) {
            const int n = r.FileNumberOf(i);
            out.insert(n < 0 ? QStringLiteral("(gone)")
                             : Files.List[size_t(n)].FileInfo.strName + (r.ShownFiles[i].Deleted ? QStringLiteral("*") : QString()));
        }
        return out;
    }
    // The drive's entries as an analysis reports them, then the marking.
    static void Analyse(TMasterResults &r)
    {
        for (int n = 0; n < int(Files.List.size()); ++n)
            if (Files.List[size_t(n)].FileInfo.aDriveNumber == r.DriveNumber)
                r.AddFileToList(n);
        r.MarkFilesInDeletedFolders();
    }
};

TEST_F(MasterResults, FilesInDeletedFoldersCountAsDeletedAtAnyDepth)
{
    struct {
        bool DeletedOnly;
        std::set<QString> Rows;
    } const cases[] = {
        {false, {"a.txt", "B.txt*", "c.txt*", "d.txt*", "e.txt"}},
        // c.txt is deleted itself, B.txt and d.txt by their folders.
        {true, {"B.txt*", "c.txt*", "d.txt*"}},
    };
    for (const auto &c : cases) {
        TMasterResults r;
        r.DriveNumber = 0;
        TMasterFileOptions o;
        o.DeletedOnly = c.DeletedOnly;
        r.Filter = TMasterFilter({}, o);
        Analyse(r);
        EXPECT_EQ(Rows(r), c.Rows) << "deleted only " << c.DeletedOnly;
    }
}

TEST_F(MasterResults, AFileReportedTwiceIsListedOnceAndCollectingFindsTheSame)
{
    TMasterResults r;
    r.DriveNumber = 0;
    Analyse(r);
    const size_t rows = r.ShownFiles.size();
    for (int n = 0; n < int(Files.List.size()); ++n)
        EXPECT_FALSE(r.AddFileToList(n)) << n;
    r.MarkFilesInDeletedFolders();
    EXPECT_EQ(r.ShownFiles.size(), rows);

    TMasterResults collected;
    collected.DriveNumber = 0;
    int reports = 0;
    collected.CollectResults([&](double) {
        ++reports;
        return true;
    });
    collected.MarkFilesInDeletedFolders();
    EXPECT_EQ(Rows(collected), Rows(r));
    EXPECT_GE(reports, 1);
}

TEST_F(MasterResults, RowsFollowTheirFilesWhenTheListIsRenumbered)
{
    TMasterResults r;
    r.DriveNumber = 0;
    Analyse(r);
    const std::set<QString> before = Rows(r);
    std::vector<int> all(r.ShownFiles.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    TSelectedFiles selected = r.GetSelectedFiles(all);
    // Drive 1's entry goes: every number of drive 0 moves down by one.
    Files.DeleteRange(1, 0);
    EXPECT_EQ(Rows(r), before);
    EXPECT_EQ(r.GetSelectedFiles(all).size(), selected.size());
    for (size_t i = 0; i < selected.size(); ++i)
        EXPECT_EQ(r.GetSelectedFiles(all)[i].Id, selected[i].Id);
    // Drive 0's files go too (a new analysis cleared them): no row names another file.
    Files.DeleteRange(int(Files.List.size()), 0);
    Add(0, "new.txt", false, false, 10, 0);
    r.DropGone();
    EXPECT_TRUE(r.ShownFiles.empty());
    EXPECT_TRUE(r.GetSelectedFiles(all).empty());
    EXPECT_TRUE(r.AddFileToList(0));
}

TEST_F(MasterResults, SortsBreakTiesByNameAndTurnRoundWhole)
{
    TMasterResults r;
    r.DriveNumber = 0;
    Analyse(r);
    TMasterResultModel model(r);
    model.Rebuild();
    auto names = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row, 0).data().toString();
        return out.join(u',');
    };
    struct {
        int Column;
        bool Ascending;
        const char *Order;
    } const cases[] = {
        {0, true, "a.txt,B.txt,c.txt,d.txt,e.txt"},
        {0, false, "e.txt,d.txt,c.txt,B.txt,a.txt"},
        {2, true, "B.txt,c.txt,e.txt,d.txt,a.txt"},
        {2, false, "a.txt,d.txt,e.txt,c.txt,B.txt"},
    };
    for (const auto &c : cases) {
        model.Sort(c.Column, c.Ascending);
        EXPECT_EQ(names().toStdString(), c.Order) << c.Column << " " << c.Ascending;
    }
    model.CheckAll(TMasterResultModel::caUncheck);
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(model.CheckedCount(), 1);
    EXPECT_EQ(model.CheckedSize(), 300);  // a.txt, first by size descending
    model.CheckAll(TMasterResultModel::caInvert);
    EXPECT_EQ(model.CheckedCount(), 4);
}

// The size column rounds to whole kilobytes as the file list does (halves to even), where
// cutting down would show a small file as "0 KB".
TEST_F(MasterResults, SizeColumnRoundsToWholeKilobytes)
{
    const struct {
        const char *Name;
        Int64 Size;
        const char *Shown;
    } cases[] = {
        {"s0.txt", 0, "0 KB"},     {"s300.txt", 300, "0 KB"},   {"s860.txt", 860, "1 KB"},
        {"s1536.txt", 1536, "2 KB"}, {"s2560.txt", 2560, "2 KB"}, {"s3000.txt", 3000, "3 KB"},
    };
    for (const auto &c : cases)
        Add(1, c.Name, false, false, pcDriveRoot, 50, c.Size);
    TMasterResults r;
    r.DriveNumber = 1;
    Analyse(r);
    TMasterResultModel model(r);
    model.Rebuild();
    std::map<QString, QString> shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown[model.index(row, 0).data().toString()] = model.index(row, 2).data().toString();
    for (const auto &c : cases)
        EXPECT_EQ(shown[QString::fromLatin1(c.Name)].toStdString(), c.Shown) << c.Name;
}

}  // namespace
