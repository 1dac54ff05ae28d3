// The file list's thumbnail run against a preview that answers later and out of order, as
// the real one does: items are asked in list order with never more than two jobs out, the
// progress never runs ahead of the jobs that ended, answers after a stop are dropped, quick
// restarts never overlap, a new folder stops the run and hides the panel, an interruption
// by the preview restarts the run without a stop, and a listing of folders reports nothing.
#include "core/uSettings.h"
#include "tests/support/Wait.h"
#include "tests/ui/FileListFixture.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <set>

namespace {

using plendor::test::WaitFor;

QByteArray MakeJpeg(QRgb Color)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// A preview that makes thumbnails later, each job taking its own time so that answers come
// out of order, and that records what the list asked of it and when.
class TFakePreview {
public:
    explicit TFakePreview(TfrFileList &List) : FList(List)
    {
        TFileListThumbnails *run = List.Thumbnails();
        run->OnGetThumbnail = [this](int n, bool &AbortedByPreview) { return GetThumbnail(n, AbortedByPreview); };
        run->OnThumbnailAbort = [this] {
            ++Aborts;
            // Whatever is being made now is made for nothing: it ends, later, without a thumbnail.
            for (int n : Outstanding)
                Stopped.insert(n);
        };
        run->OnThumbnailStart = [this] { ++PanelShown; };
        run->OnThumbnailStop = [this] { ++Stops; };
        run->OnThumbnailProgress = [this](double p) {
            Progress.push_back(p);
            const int files = FList.ThumbnailFilesCount;
            if (files > 0 && p > double(Finished) / files + 1e-9)
                ProgressAhead = true;
        };
    }

    bool GetThumbnail(int n, bool &AbortedByPreview)
    {
        if (InterruptNext) {
            InterruptNext = false;
            AbortedByPreview = true;
            ++Interruptions;
            return false;
        }
        const TFileInfo &f = Files.List[size_t(n)].FileInfo;
        if (f.blnFolder || f.Thumbnail().Received)
            return false;
        for (int old : Stopped)
            if (std::count(Outstanding.begin(), Outstanding.end(), old))
                Overlap = true;  // a job of a stopped run is still being made
        Asked.push_back(n);
        Outstanding.push_back(n);
        MaxOutstanding = std::max(MaxOutstanding, int(Outstanding.size()));
        if (HoldFirstPair && Asked.size() <= 2) {
            Held.push_back(n);
            return true;
        }
        // The first of each pair takes longest, so the second answers first.
        const int delay = Asked.size() % 2 == 1 ? SlowMs : QuickMs;
        QTimer::singleShot(delay, [this, n] { Finish(n); });
        return true;
    }

    // Ends the held jobs, the second first.
    void ReleaseHeld()
    {
        std::vector<int> held;
        held.swap(Held);
        for (auto n = held.rbegin(); n != held.rend(); ++n)
            Finish(*n);
    }

    void Finish(int n)
    {
        Outstanding.erase(std::find(Outstanding.begin(), Outstanding.end(), n));
        const bool stopped = Stopped.erase(n) > 0;
        if (!stopped) {
            TThumbnail &t = Files.List[size_t(n)].FileInfo.EditThumbnail();
            t.Image = MakeJpeg(qRgb(30, 160, 60));
            t.Received = true;
            ++Finished;
        }
        FList.Thumbnails()->ThumbnailFinished(n, !stopped);
    }

    TfrFileList &FList;
    std::vector<int> Asked;
    std::vector<int> Outstanding;
    std::set<int> Stopped;
    std::vector<double> Progress;
    int SlowMs = 40, QuickMs = 5;
    bool HoldFirstPair = false;  // set: the first two jobs end only at ReleaseHeld
    std::vector<int> Held;
    int MaxOutstanding = 0;
    int Finished = 0;
    int Aborts = 0, Stops = 0, PanelShown = 0, Interruptions = 0;
    bool InterruptNext = false;
    bool ProgressAhead = false;
    bool Overlap = false;
};

class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fx.AddRoot(0);
        static const char *const names[] = {"a.jpg", "b.jpg", "c.png", "d.jpg", "e.gif", "f.jpg", "g.jpg", "h.jpg"};
        files = fx.AddChildren(0, pcDriveRoot,
                               {{"Photos", true, false, 0, 0, 0}, {names[0], false, false, 10, 0, 0},
                                {names[1], false, false, 20, 0, 0}, {names[2], false, false, 30, 0, 0},
                                {names[3], false, false, 40, 0, 0}, {"Music", true, false, 0, 0, 0},
                                {names[4], false, false, 50, 0, 0}, {names[5], false, false, 60, 0, 0},
                                {names[6], false, false, 70, 0, 0}, {names[7], false, false, 80, 0, 0}});
        // A second folder: two folders only.
        photos = files[0];
        folderOnly = fx.AddChildren(0, Files.List[size_t(photos)].FileInfo.FirstCluster,
                                    {{"2019", true, false, 0, 0, 0}, {"2020", true, false, 0, 0, 0}});
        CurrentViewCategory = vcFiles;
        FileList_ViewStyle = lvsThumbnails;
        FileList_SortIndex = 0;
        FileList_SortRevers = 1;
        list.resize(700, 500);
        list.show();
        list.ChangeViewCategory(vcFiles);
    }

    // The files of the list in row order.
    std::vector<int> FilesInRowOrder() const
    {
        std::vector<int> out;
        for (int r = 0; r < list.Model()->rowCount(); ++r) {
            const int n = list.Model()->FileNumberAt(r);
            if (n >= 0 && !Files.List[size_t(n)].FileInfo.blnFolder)
                out.push_back(n);
        }
        return out;
    }

    bool RunEnded() const
    {
        return !list.Thumbnails()->IsThumbnailsCreating && !list.Thumbnails()->tmrThumbnails->isActive()
               && list.Thumbnails()->JobsInFlight() == 0;
    }

    TListFixture fx;
    int root = -1, photos = -1;
    std::vector<int> files, folderOnly;
    TfrFileList list;
};

TEST_F(Thumbnails, ItemsAreAskedInRowOrderTwoAtATimeAndProgressFollowsFinishedJobs)
{
    TFakePreview preview(list);
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_TRUE(WaitUntil([&] { return preview.Finished == 8 && RunEnded(); }));

    EXPECT_EQ(preview.Asked, FilesInRowOrder());
    EXPECT_EQ(preview.MaxOutstanding, 2);
    EXPECT_FALSE(preview.ProgressAhead);
    // Progress starts at 0, only grows, and ends complete.
    ASSERT_FALSE(preview.Progress.empty());
    EXPECT_EQ(preview.Progress.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(preview.Progress.begin(), preview.Progress.end()));
    EXPECT_EQ(std::adjacent_find(preview.Progress.begin(), preview.Progress.end()), preview.Progress.end());
    EXPECT_DOUBLE_EQ(preview.Progress.back(), 1.0);
    EXPECT_EQ(preview.Stops, 1 + 1);  // the listing stops the run before it, the run its own end
    for (int n : FilesInRowOrder())
        EXPECT_FALSE(Files.List[size_t(n)].FileInfo.Thumbnail().Image.isEmpty()) << n;

    // A second run finds every thumbnail made: nothing is asked, nothing is out.
    preview.Asked.clear();
    list.StartThumbnails(true);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
    EXPECT_TRUE(preview.Asked.empty());
}

TEST_F(Thumbnails, PanelShowsOnlyForRunsLongerThanHalfASecond)
{
    TFakePreview preview(list);
    // A quick run: every thumbnail is there already.
    for (int n : files)
        Files.List[size_t(n)].FileInfo.EditThumbnail().Received = true;
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded() && !list.Thumbnails()->tmrShowThumbnailsProgress->isActive(); }));
    EXPECT_EQ(preview.PanelShown, 0);

    // A long one: the preview answers one job and then takes its time.
    for (int n : files)
        Files.List[size_t(n)].FileInfo.EditThumbnail() = TThumbnail{};
    TFileListThumbnails *run = list.Thumbnails();
    std::vector<int> held;
    run->OnGetThumbnail = [&](int n, bool &) {
        if (Files.List[size_t(n)].FileInfo.blnFolder)
            return false;
        held.push_back(n);
        return true;
    };
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_TRUE(WaitUntil([&] { return preview.PanelShown == 1; }));
    EXPECT_TRUE(run->IsThumbnailsCreating);
    EXPECT_EQ(held.size(), 2u);
    list.AbortThumbnails();
    for (int n : held)
        run->ThumbnailFinished(n, false);
    EXPECT_TRUE(RunEnded());
}

TEST_F(Thumbnails, AnswersAfterAStopAreDroppedAndStartNothing)
{
    TFakePreview preview(list);
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_TRUE(WaitUntil([&] { return preview.Outstanding.size() == 2; }));
    const std::vector<int> askedBefore = preview.Asked;
    const size_t progressBefore = preview.Progress.size();
    const int stopsBefore = preview.Stops;

    list.AbortThumbnails();
    EXPECT_EQ(preview.Aborts, 1 + 1);  // the listing's and this one
    EXPECT_GT(preview.Stops, stopsBefore);
    ASSERT_TRUE(WaitUntil([&] { return preview.Outstanding.empty(); }));
    EXPECT_FALSE(list.Thumbnails()->IsThumbnailsCreating);
    EXPECT_EQ(preview.Asked, askedBefore);
    EXPECT_EQ(preview.Progress.size(), progressBefore);

    // An answer for a file the run never waited for changes nothing.
    list.Thumbnails()->ThumbnailFinished(files[3], true);
    EXPECT_EQ(preview.Progress.size(), progressBefore);
    EXPECT_EQ(list.Thumbnails()->JobsInFlight(), 0);
}

TEST_F(Thumbnails, QuickRestartsNeverOverlap)
{
    TFakePreview preview(list);
    // The first two jobs are out until the test ends them: the run is still going when the
    // restart comes, and its jobs are still out a tick of the restart timer later.
    preview.HoldFirstPair = true;
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_TRUE(WaitFor("the run to ask its first two jobs", [&] { return preview.Held.size() == 2; }));
    const int abortsBefore = preview.Aborts;
    // Three requests in quick succession while the run has jobs out: the run is stopped once,
    // one new run follows, and it asks nothing while a job of the old one is still being made.
    list.StartThumbnails(false);
    list.StartThumbnails(false);
    list.StartThumbnails(false);
    ASSERT_TRUE(WaitFor("the restart to stop the run", [&] { return preview.Aborts > abortsBefore; }));
    EXPECT_EQ(preview.Aborts, abortsBefore + 1);
    int ticks = 0;
    const QMetaObject::Connection tick =
        QObject::connect(list.Thumbnails()->tmrThumbnails, &QTimer::timeout, [&] { ++ticks; });
    ASSERT_TRUE(WaitFor("a tick of the restart timer while the stopped run's jobs are out", [&] { return ticks > 0; }));
    QObject::disconnect(tick);
    EXPECT_EQ(preview.Asked.size(), 2u) << "the new run asked while the old one's jobs were out";
    EXPECT_TRUE(list.Thumbnails()->tmrThumbnails->isActive()) << "no new run is waiting";

    preview.ReleaseHeld();
    ASSERT_TRUE(WaitFor("every thumbnail made and the run ended", [&] { return preview.Finished == 8 && RunEnded(); }));
    EXPECT_FALSE(preview.Overlap);
    EXPECT_LE(preview.MaxOutstanding, 2);
    EXPECT_EQ(preview.Aborts, abortsBefore + 1);
    EXPECT_EQ(abortsBefore, 1);  // the listing's
}

TEST_F(Thumbnails, ListingAnotherFolderStopsTheRunAndHidesThePanel)
{
    TFakePreview preview(list);
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_TRUE(WaitUntil([&] { return preview.Outstanding.size() == 2; }));
    const int stops = preview.Stops;
    const int aborts = preview.Aborts;

    list.AddFilesToList(photos, -1, false, true, true);
    // Stopped and the panel hidden before the new listing is in.
    EXPECT_EQ(preview.Aborts, aborts + 1);
    EXPECT_GT(preview.Stops, stops);
    EXPECT_EQ(list.Model()->rowCount(), 2);
    // The new listing starts its own run with progress from 0.
    EXPECT_EQ(preview.Progress.back(), 0.0);
    EXPECT_TRUE(list.Thumbnails()->CanThumbnailsShowProgress);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
    EXPECT_FALSE(preview.Overlap);
}

TEST_F(Thumbnails, InterruptionByThePreviewRestartsFromTheTopWithoutAStop)
{
    TFakePreview preview(list);
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_TRUE(WaitUntil([&] { return preview.Finished >= 3; }));
    const int stops = preview.Stops;
    preview.InterruptNext = true;
    ASSERT_TRUE(WaitUntil([&] { return preview.Interruptions == 1; }));
    QElapsedTimer sinceInterruption;
    sinceInterruption.start();
    const size_t asked = preview.Asked.size();
    EXPECT_FALSE(list.Thumbnails()->IsThumbnailsCreating);
    EXPECT_TRUE(list.Thumbnails()->tmrThumbnails->isActive());
    // What is left of the pause when the test saw the interruption (a busy machine sees it late).
    const int left = list.Thumbnails()->tmrThumbnails->remainingTime();

    // 300 ms later the run starts again from the first item: the ones made are turned down,
    // the next missing one is asked. Not before the pause ends (a coarse timer may end 5 %
    // early).
    ASSERT_TRUE(WaitUntil([&] { return preview.Asked.size() > asked; }));
    EXPECT_GE(sinceInterruption.elapsed(), left - 300 / 20 - 1);
    ASSERT_TRUE(WaitUntil([&] { return preview.Finished == 8 && RunEnded(); }));
    EXPECT_EQ(preview.Stops, stops + 1);  // only the restarted run's own end
    std::vector<int> distinct = preview.Asked;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
}

TEST_F(Thumbnails, ListingOfFoldersOnlyReportsNoProgress)
{
    TFakePreview preview(list);
    list.AddFilesToList(photos, -1, false, true, true);
    EXPECT_EQ(list.ThumbnailFilesCount, 0);
    ASSERT_TRUE(WaitUntil([&] { return preview.Stops >= 2 && RunEnded(); }));
    EXPECT_EQ(preview.Progress, std::vector<double>{0.0});
    EXPECT_TRUE(preview.Asked.empty());
    EXPECT_EQ(preview.PanelShown, 0);
}

TEST_F(Thumbnails, WithoutAPreviewNoRunStarts)
{
    list.AddFilesToList(root, -1, false, true, true);
    TFileListThumbnails *run = list.Thumbnails();
    EXPECT_TRUE(run->tmrThumbnails->isActive());
    ASSERT_TRUE(WaitUntil([&] { return !run->tmrThumbnails->isActive(); }));
    EXPECT_FALSE(run->IsThumbnailsCreating);
    EXPECT_EQ(run->JobsInFlight(), 0);
}

TEST_F(Thumbnails, LeavingTheThumbnailsStyleStopsTheRunAndStartsNoOther)
{
    TFakePreview preview(list);
    list.AddFilesToList(root, -1, false, true, true);
    ASSERT_TRUE(WaitUntil([&] { return preview.Outstanding.size() == 2; }));
    list.ChangeViewStyle(lvsDetails);
    ASSERT_TRUE(WaitUntil([&] { return preview.Outstanding.empty(); }));
    EXPECT_FALSE(list.Thumbnails()->IsThumbnailsCreating);
    EXPECT_FALSE(list.Thumbnails()->tmrThumbnails->isActive());
    const size_t asked = preview.Asked.size();

    // Back to thumbnails: a run starts and finishes what is missing.
    list.ChangeViewStyle(lvsThumbnails);
    ASSERT_TRUE(WaitUntil([&] { return preview.Finished == 8 && RunEnded(); }));
    EXPECT_GT(preview.Asked.size(), asked);
}

}  // namespace
