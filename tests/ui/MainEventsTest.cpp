// The engine events as the main window handles them: deep-scan results routed to the shown
// folder, removal of drives held back while one of them is analysed, and the drives view's
// order.
#include "engine/e_uGeneral.h"
#include "tests/ui/FileListFixture.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uFileListSort.h"
#include "ui/uMainEvents.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

namespace {

TEST(MainEvents, DeepScanResultsGoToTheShownFolderOnly)
{
    TListFixture fx;
    fx.AddRoot(0);
    // The carve helper below names these two folders as parents by the same ids, pcDeepScanRoot
    // and pcCarvedTypeBase - 3, and both are flagged as deep-analysis entries like the carved
    // files.
    const int deepRoot = fx.Add(0, pcDriveRoot, pcDeepScanRoot, {"deep", true, false, 0, 0, 0});
    const int jpegFolder = fx.Add(0, pcDeepScanRoot, pcCarvedTypeBase - 3, {"JPEG", true, false, 0, 0, 0});
    Files.List[size_t(deepRoot)].FileInfo.aDeepAnalyse = true;
    Files.List[size_t(jpegFolder)].FileInfo.aDeepAnalyse = true;

    TfrFileList list;
    CurrentViewCategory = vcFiles;
    TMainEvents events;
    events.Host.FileList = &list;
    int selectedEntry = deepRoot;
    // The host reports the selection through this lambda, so changing selectedEntry later switches
    // the shown folder without touching any tree.
    events.Host.GetSelectedNode = [&](int &entry, int &drive, Int64 &firstCluster) {
        entry = selectedEntry;
        drive = 0;
        firstCluster = Files.List[size_t(entry)].FileInfo.FirstCluster;
        return true;
    };
    int refreshes = 0;
    events.Host.actRefresh = [&] { ++refreshes; };
    std::vector<int> wizardSaw;
    // Every added file reaches this hook whether or not the list shows it, so the three carves
    // below are expected as three calls.
    MasterHooks.OnFileAdded = [&](int n) { wizardSaw.push_back(n); };
    // Wire connects the events to the host callbacks and hooks set above; Unwire and clearing
    // MasterHooks at the end keep them out of later tests.
    events.Wire();

    // Adds a non-folder deep-analysis file under the given parent id through Files.Add, which
    // raises the events under test, and returns the new file number.
    auto carve = [&](Int64 parent, const char *name) {
        const TFileSpec s{name, false, false, 10, 0, 0};
        TFileInfo f;
        TFiles::ClearInfo(f, 0);
        f.blnFolder = false;
        f.aDeepAnalyse = true;
        f.strName = QString::fromLatin1(s.Name);
        return Files.Add(f, parent, true);
    };
    const int a = carve(pcDeepScanRoot, "a.jpg");
    carve(pcCarvedTypeBase - 3, "b.jpg");  // not the shown folder: nothing
    // Added files wait in the list until flushed, so only after this is a.jpg, under the shown
    // deep root, expected as the single row.
    list.FlushPendingFiles();
    ASSERT_EQ(list.Model()->rowCount(), 1);
    EXPECT_EQ(list.Model()->FileNumberAt(0), a);
    // An add straight into the shown folder arms no deferred refresh.
    EXPECT_FALSE(events.tmrContentAnalyseRefresh->isActive());
    // A shown carved-type folder gets its new files with a later refresh.
    selectedEntry = jpegFolder;
    // With the carved-type folder shown, the add starts the refresh timer instead of listing the
    // file, and actRefresh has not run yet.
    carve(pcCarvedTypeBase - 3, "c.jpg");
    EXPECT_TRUE(events.tmrContentAnalyseRefresh->isActive());
    EXPECT_EQ(refreshes, 0);
    // A short interval and restart make the refresh fire within the wait.
    events.tmrContentAnalyseRefresh->setInterval(10);
    events.tmrContentAnalyseRefresh->start();
    ASSERT_TRUE(WaitUntil([&] { return refreshes > 0; }));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(wizardSaw.size(), 3u);
    events.Unwire();
    MasterHooks = {};
}

TEST(MainEvents, ADriveIsRemovedOnlyAfterItsAnalysisReturned)
{
    TListFixture fx;
    TMainEvents events;
    std::vector<std::pair<int, bool>> statusCalls;
    events.Host.ChangeAnalysingStatus = [&](int d, bool s) {
        statusCalls.push_back({d, s});
        blnAnalysing = s;
    };
    // Stands for the analysis still unwinding after its status was switched off.
    bool analysisOnStack = true;
    events.Host.IsWorkRunning = [&] { return analysisOnStack; };
    Drives.Current = 1;
    blnAnalysing = true;
    int deleted = 0;
    // Drive 1 is current and analysed, so the delete is deferred: the analysis is stopped through
    // ChangeAnalysingStatus(1, false) and the callback waits.
    events.DeleteDrivesWhenIdle({1}, [&] { ++deleted; });
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(statusCalls, (std::vector<std::pair<int, bool>>{{1, false}}));
    // After 120 ms nothing is deleted, because IsWorkRunning still returns true.
    QTest::qWait(120);
    EXPECT_EQ(deleted, 0);  // stopped, but still unwinding
    analysisOnStack = false;
    EXPECT_TRUE(WaitUntil([&] { return deleted > 0; }));
    EXPECT_EQ(deleted, 1);
    // Another drive while nothing runs goes at once.
    events.DeleteDrivesWhenIdle({0}, [&] { ++deleted; });
    // The callback runs before the call returns, taking deleted from 1 to 2.
    EXPECT_EQ(deleted, 2);
    // Resets the global so later tests do not see an analysis running.
    blnAnalysing = false;
}

// One drive to build: caption, dk kind constant and letter, empty for none.
struct DriveSpec {
    const char *Caption;
    int Kind;
    const char *Letter;
};

TEST(MainEvents, DrivesViewOrdersByKindThenLetter)
{
    TListFixture fx;
    const DriveSpec specs[] = {
        {"Disk 0", dkFixedDisk, ""},        {"Image", dkPartitionImage, ""}, {"Found", dkFoundOnFixed, ""},
        {"USB", dkRemovableVolume, "E"},    {"Data", dkFixedVolume, "D"},    {"NoLetter", dkFixedVolume, ""},
        {"System", dkFixedVolume, "C"},
    };
    // Drive numbers are indexes into Drives.List, so the list starts empty and each root takes the
    // index just pushed.
    Drives.List.clear();
    std::vector<int> roots;
    for (const DriveSpec &s : specs) {
        TDriveInfo d;
        d.Caption = QString::fromLatin1(s.Caption);
        d.DriveType = s.Kind;
        d.DriveLetter = QString::fromLatin1(s.Letter);
        Drives.List.push_back(d);
        roots.push_back(fx.AddRoot(int(Drives.List.size()) - 1));
    }
    struct Case {
        int Revers;
        const char *Expected;
    };
    // With Revers 1, fixed volumes come first by letter, C then D then the one without a letter,
    // then removable, fixed disk, found and image; -1 gives exactly the reverse order.
    for (const Case &c : {Case{1, "System|Data|NoLetter|USB|Disk 0|Found|Image"},
                          Case{-1, "Image|Found|Disk 0|USB|NoLetter|Data|System"}}) {
        TShownItems items;
        for (int r : roots)
            items.push_back({r, 0});
        SortShownDrives(items, 0, c.Revers);
        QStringList names;
        for (const TShownItem &i : items)
            names << Drives.List[size_t(Files.List[size_t(i.FileNumber)].FileInfo.aDriveNumber)].Caption;
        EXPECT_EQ(names.join(u'|').toStdString(), c.Expected);
    }
}

}  // namespace
