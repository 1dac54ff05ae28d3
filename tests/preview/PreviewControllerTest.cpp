// The preview's controller over found files held in the engine's list and sources in memory:
// which frame a key reaches, the preload limits, the 10 ms burst rule, a slow preload
// stopped by a newer request, the 400 ms rule, and thumbnail and details jobs.
#include "core/uLanguage.h"
#include "engine/e_uFiles.h"
#include "preview/host/uPreload.h"
#include "preview/host/uPreviewController.h"
#include "preview/uPreviewLink.h"
#include "tests/preview/PreviewTestSources.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

using previewtest::BytesSource;
using previewtest::PatternSource;

namespace {

// Sizes below are written in MiB through this.
constexpr qint64 MiB = 1 << 20;

// Frames that record what they are asked and prepare the bytes they get as they are.
class RecordingFrames : public TPreviewFrameSet {
public:
    // One shown frame: its table, the file index and the byte count that Prepare handed over.
    struct Shown {
        TPreviewTable Table;
        int FileIndex;
        qsizetype Bytes;
    };
    // Every PreviewRecipe call in order, including ones that got no recipe.
    std::vector<std::pair<TPreviewTable, QString>> Asked;
    std::vector<Shown> ShownFrames;
    std::vector<std::pair<int, QString>> Icons;
    int Hidden = 0;
    QElapsedTimer SinceRequest;  // started by a test; HiddenAfterMs is read off it
    qint64 HiddenAfterMs = -1;
    // False gives an empty recipe, so the frame cannot show the file.
    bool CanShow = true;
    int PrepareDelayMs = 0;

    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override
    {
        Asked.emplace_back(Table, Key);
        if (!CanShow)
            return {};
        TPreviewRecipe r;
        // The delay is copied when the recipe is made, so changing PrepareDelayMs later leaves
        // recipes already handed out alone.
        const int delay = PrepareDelayMs;
        r.Prepare = [delay](const TPreviewInput &In, const plendor::CancelToken &) -> TPrepared {
            if (delay)
                QThread::msleep(delay);
            // The prepared value is the input's size, which ShowPrepared casts back to qsizetype.
            return std::make_shared<qsizetype>(In.Data.size());
        };
        return r;
    }
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable, const QString &) override
    {
        TThumbnailRecipe r;
        // A thumbnail asks for the first 4096 bytes only; Make keeps the first 16 as Latin-1 text
        // and fails on empty input.
        r.Preload = 4096;
        r.Make = [](const TPreviewInput &In, const plendor::CancelToken &) {
            TThumbnailContent c;
            c.Text = QString::fromLatin1(In.Data.left(16));
            c.Ok = !c.Text.isEmpty();
            return c;
        };
        return r;
    }
    TDetailsRecipe DetailsRecipe(TPreviewTable, const QString &) override
    {
        TDetailsRecipe r;
        r.Make = [](const TPreviewInput &In, const plendor::CancelToken &) {
            // One row naming the input's size, so a test can check how many bytes the details job
            // got.
            return TDetails{{false, QStringLiteral("bytes"), QString::number(In.Data.size())}};
        };
        return r;
    }
    bool ShowPrepared(TPreviewTable Table, const TPreviewInput &In, const TPrepared &P) override
    {
        ShownFrames.push_back({Table, In.FileIndex, *std::static_pointer_cast<qsizetype>(P)});
        return true;
    }
    bool ShowIcon(int FileIndex, const QString &Note) override
    {
        Icons.emplace_back(FileIndex, Note);
        return true;
    }
    void HideAll() override
    {
        // The time is taken only once a test has started SinceRequest.
        ++Hidden;
        if (SinceRequest.isValid())
            HiddenAfterMs = SinceRequest.elapsed();
    }
    void ClearAll() override {}
};

class PreviewControllerTest : public ::testing::Test {
protected:
    // The file list and the link are shared, so both are reset; unknown indexes open no reader,
    // and the controller is built only after the link is set, with callbacks that record.
    void SetUp() override
    {
        Files.Clear(-1, true);
        PreviewLink.ResetToDefaults();
        PreviewLink.OnOpenReader = [this](int n) -> std::shared_ptr<plendor::FoundFileSource> {
            const auto it = Sources.find(n);
            return it == Sources.end() ? nullptr : it->second;
        };
        Controller = std::make_unique<TPreviewController>(Frames);
        Controller->OnStatusChanged = [this](int s) { Statuses.push_back(s); };
        Controller->OnPreviewStart = [this](int n) { Starts.push_back(n); };
        Controller->OnPreviewFinish = [this](int n) { Finishes.push_back(n); };
        Controller->OnThumbnailFinished = [this](int n, bool r, bool byPreview) {
            Thumbnails.push_back({n, r, byPreview});
        };
    }
    void TearDown() override
    {
        // The controller goes first, while the link and list it uses still hold the test's state.
        Controller.reset();
        PreviewLink.ResetToDefaults();
        Files.Clear(-1, true);
    }

    // The listed size comes from the source (0 without one); the index Files.Add returns keys the
    // source for OnOpenReader.
    int AddFile(const QString &Name, std::shared_ptr<plendor::FoundFileSource> Source)
    {
        TFileInfo f;
        f.strName = Name;
        f.blnFolder = false;
        f.aSize = Source ? Source->Size() : 0;
        const int n = Files.Add(f, 0, false);
        Sources[n] = std::move(Source);
        return n;
    }
    int AddFile(const QString &Name, qint64 Size)
    {
        return AddFile(Name, std::make_shared<PatternSource>(Size));
    }

    // Runs the event loop until the previews have finished (or the bound ends a hang).
    ::testing::AssertionResult WaitFinished(size_t Count = 1)
    {
        // WaitFor names what it waits for, so a hang fails with that text.
        return plendor::test::WaitFor(std::to_string(Count) + " finished preview(s)",
                                      [&] { return Finishes.size() >= Count; });
    }
    ::testing::AssertionResult WaitThumbnails(size_t Count)
    {
        return plendor::test::WaitFor(std::to_string(Count) + " thumbnail answer(s)",
                                      [&] { return Thumbnails.size() >= Count; });
    }

    struct Thumb {
        int File;
        bool Result;
        bool ByPreview;
    };
    RecordingFrames Frames;
    std::unique_ptr<TPreviewController> Controller;
    std::map<int, std::shared_ptr<plendor::FoundFileSource>> Sources;
    std::vector<int> Statuses, Starts, Finishes;
    std::vector<Thumb> Thumbnails;
};

TEST_F(PreviewControllerTest, KeysReachTheirFrames)
{
    const struct {
        const char *Name;
        TPreviewTable Table;
        TPreviewType Type;
    } cases[] = {
        {"report.PDF", TPreviewTable::PDF, ptPDF},
        {"notes.shtml", TPreviewTable::Html, ptHtml},
        {"INBOX", TPreviewTable::Mail, ptMail},
        {"photo.CR2", TPreviewTable::RAW, ptImage},
        {"letter.rtf", TPreviewTable::Text, ptText},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so WaitFinished waits for this case's preview and Asked holds
        // only its one request.
        Finishes.clear();
        Frames.Asked.clear();
        const int n = AddFile(QString::fromLatin1(c.Name), 100);
        Controller->PreviewFile(n, false);
        ASSERT_TRUE(WaitFinished()) << c.Name;
        ASSERT_EQ(Frames.Asked.size(), 1u) << c.Name;
        EXPECT_EQ(Frames.Asked[0].first, c.Table) << c.Name;
        EXPECT_EQ(Controller->PreviewType(), c.Type) << c.Name;
    }
    // A key no table holds asks no frame: the icon shows the file.
    Finishes.clear();
    Frames.Asked.clear();
    const int unknown = AddFile(QStringLiteral("data.xyz"), 100);
    Controller->PreviewFile(unknown, false);
    ASSERT_TRUE(WaitFinished());
    EXPECT_TRUE(Frames.Asked.empty());
    EXPECT_EQ(Controller->PreviewType(), ptClear);
    ASSERT_FALSE(Frames.Icons.empty());
    EXPECT_EQ(Frames.Icons.back().first, unknown);
}

TEST(PreloadTest, LimitsCountTheBytesAsked)
{
    plendor::CancelToken token;
    const struct {
        qint64 Size, Request, Limit;
        TPreloadStatus Status;
        qint64 Bytes;
    } cases[] = {
        {9 * MiB, 0, 8 * MiB, TPreloadStatus::TooLarge, 0},  // a 9 MiB text: too large, nothing read
        {9 * MiB, 4096, 8 * MiB, TPreloadStatus::Done, 4096},  // yet its thumbnail's prefix is read
        {600 * MiB, 0, 0, TPreloadStatus::Done, 600 * MiB},    // video: no limit
        {0, 0, 8 * MiB, TPreloadStatus::Empty, 0},             // an empty file fails
        {100, 4096, 8 * MiB, TPreloadStatus::Done, 100},       // never past the file
    };
    for (const auto &c : cases) {
        PatternSource source(c.Size);
        const TPreloadResult r = Preload(source, c.Request, c.Limit, token);
        EXPECT_EQ(r.Status, c.Status) << c.Size << " " << c.Request;
        EXPECT_EQ(r.Data.size(), c.Bytes) << c.Size << " " << c.Request;
        // Contents are compared only up to 1 MiB, which keeps the expected bytes small.
        if (c.Bytes > 0 && c.Bytes <= MiB)
            EXPECT_EQ(r.Data, source.Expected(0, size_t(c.Bytes)));
    }
}

TEST(PreloadTest, ReadErrorKeepsWhatWasRead)
{
    plendor::CancelToken token;
    PatternSource source(1 * MiB);
    // Reading stops at 300 KiB; the preload still ends Done with those bytes and a message.
    source.ErrorAt = 300 * 1024;
    const TPreloadResult r = Preload(source, 0, 0, token);
    EXPECT_EQ(r.Status, TPreloadStatus::Done);
    EXPECT_EQ(r.Data.size(), 300 * 1024);  // the good bytes before the damage
    EXPECT_FALSE(r.Message.isEmpty());
}

TEST_F(PreviewControllerTest, OverLimitFileShowsTheTooLargeIcon)
{
    const int n = AddFile(QStringLiteral("big.txt"), 9 * MiB);
    Controller->PreviewFile(n, false);
    ASSERT_TRUE(WaitFinished());
    EXPECT_TRUE(Frames.ShownFrames.empty());
    EXPECT_TRUE(Controller->IsTooLarge());
    ASSERT_EQ(Frames.Icons.size(), 1u);
    // A 9 MiB text is over the limit: nothing is read, no frame is shown and the icon carries the
    // too-large note.
    EXPECT_EQ(Frames.Icons[0].second, Preview[4]);
    EXPECT_EQ(std::static_pointer_cast<PatternSource>(Sources[n])->Reads.load(), 0);
}

TEST_F(PreviewControllerTest, BurstWithinTenMillisecondsPreviewsTheLast)
{
    const int a = AddFile(QStringLiteral("a.txt"), 10), b = AddFile(QStringLiteral("b.txt"), 20),
              c = AddFile(QStringLiteral("c.txt"), 30);
    Controller->PreviewFile(a, false);
    Controller->PreviewFile(b, false);
    Controller->PreviewFile(c, false);
    ASSERT_TRUE(WaitFinished());
    // The extra 50 ms give a late preview of a or b time to arrive before the count.
    QTest::qWait(50);
    ASSERT_EQ(Frames.ShownFrames.size(), 1u);
    EXPECT_EQ(Frames.ShownFrames[0].FileIndex, c);
    EXPECT_EQ(Frames.ShownFrames[0].Bytes, 30);
    EXPECT_EQ(Starts, std::vector<int>{c});
}

TEST_F(PreviewControllerTest, NewRequestStopsSlowPreloadWithinOneBlock)
{
    auto slow = std::make_shared<PatternSource>(4 * MiB);
    // 4 MiB in 32 reads makes 128 KiB per block; after the new request at most one more block may
    // be read.
    slow->DelayMs = 40;  // 32 blocks: over a second when read to the end
    const int first = AddFile(QStringLiteral("slow.txt"), slow);
    const int second = AddFile(QStringLiteral("next.txt"), 64);
    Controller->PreviewFile(first, false);
    ASSERT_TRUE(plendor::test::WaitFor("two blocks of the slow file read", [&] { return slow->Reads.load() >= 2; }));
    const int readsAtRequest = slow->Reads.load();
    Controller->PreviewFile(second, false);
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_LE(slow->Reads.load(), readsAtRequest + 1);
    ASSERT_EQ(Frames.ShownFrames.size(), 1u);
    EXPECT_EQ(Frames.ShownFrames[0].FileIndex, second);
}

TEST_F(PreviewControllerTest, OldContentStaysForFourHundredMilliseconds)
{
    // Quick: no "taking long" status and the frames are never hidden before the new content.
    const int quick = AddFile(QStringLiteral("quick.txt"), 64);
    Controller->PreviewFile(quick, false);
    ASSERT_TRUE(WaitFinished());
    // A quick preview reports only status 1 and never hides the old frames.
    EXPECT_EQ(Statuses, std::vector<int>{1});
    EXPECT_EQ(Frames.Hidden, 0);

    // Slow: after 400 ms the old content goes and the status says so. A loaded machine may
    // hide it later, never sooner (a coarse timer may fire 5 % early).
    Statuses.clear();
    Frames.PrepareDelayMs = 1500;
    const int slow = AddFile(QStringLiteral("slow.txt"), 64);
    Frames.SinceRequest.start();
    Controller->PreviewFile(slow, false);
    ASSERT_TRUE(WaitFinished(2));
    EXPECT_EQ(Statuses, (std::vector<int>{0, 1}));
    EXPECT_EQ(Frames.Hidden, 1);
    // 380 is 400 ms less the 5 % a coarse timer may fire early.
    EXPECT_GE(Frames.HiddenAfterMs, 380);
}

TEST_F(PreviewControllerTest, WrongNumberShowsIconWithoutStart)
{
    // No file has this index: the preview finishes without starting and reports status 1.
    Controller->PreviewFile(12345, false);
    ASSERT_TRUE(WaitFinished());
    EXPECT_TRUE(Starts.empty());
    EXPECT_EQ(Statuses, std::vector<int>{1});
}

TEST_F(PreviewControllerTest, ThumbnailsAreRefusedWhileAPreviewIsPrepared)
{
    Frames.PrepareDelayMs = 1500;
    const int shown = AddFile(QStringLiteral("shown.txt"), 64);
    const int listed = AddFile(QStringLiteral("listed.txt"), 64);
    Controller->PreviewFile(shown, false);
    // IsPrepearing is true while Prepare sleeps its 1500 ms.
    ASSERT_TRUE(plendor::test::WaitFor("the preview being prepared", [&] { return Controller->IsPrepearing(); }));
    bool byPreview = false;
    // Refused while preparing; byPreview says the preview was the reason, and the thumbnail stays
    // unreceived.
    EXPECT_FALSE(Controller->GetThumbnail(listed, byPreview));
    EXPECT_TRUE(byPreview);
    EXPECT_FALSE(Files.List[size_t(listed)].FileInfo.Thumbnail().Received);
    ASSERT_TRUE(WaitFinished());
    // Once it is shown the thumbnail is made: the first 16 characters of the text.
    EXPECT_TRUE(Controller->GetThumbnail(listed, byPreview));
    EXPECT_FALSE(byPreview);
    ASSERT_TRUE(WaitThumbnails(1));
    EXPECT_TRUE(Thumbnails[0].Result);
    const TThumbnail &t = Files.List[size_t(listed)].FileInfo.Thumbnail();
    EXPECT_TRUE(t.Received);
    EXPECT_FALSE(t.Broken);
    // The 64-byte source gives Make its first 16 bytes, so the text has 16 characters.
    EXPECT_EQ(t.Text.size(), 16);
}

TEST_F(PreviewControllerTest, StartingPreviewAbortsThumbnailByPreview)
{
    auto slow = std::make_shared<PatternSource>(64);
    // Each read sleeps 2 s, so the thumbnail job is still reading when the preview starts.
    slow->DelayMs = 2000;  // still reading when the preview starts, however busy the machine
    const int listed = AddFile(QStringLiteral("listed.txt"), slow);
    const int shown = AddFile(QStringLiteral("shown.txt"), 64);
    bool byPreview = false;
    ASSERT_TRUE(Controller->GetThumbnail(listed, byPreview));
    ASSERT_TRUE(plendor::test::WaitFor("the thumbnail's read", [&] { return slow->Reads.load() >= 1; }));
    Controller->PreviewFile(shown, false);
    ASSERT_TRUE(WaitThumbnails(1));
    EXPECT_FALSE(Thumbnails[0].Result);
    EXPECT_TRUE(Thumbnails[0].ByPreview);
    // Aborted: the flags stay as they were, so the run asks again later.
    EXPECT_FALSE(Files.List[size_t(listed)].FileInfo.Thumbnail().Received);
}

TEST_F(PreviewControllerTest, KindWithoutThumbnailEndsReceivedAndBroken)
{
    const int n = AddFile(QStringLiteral("setup.bin"), 64);
    bool byPreview = false;
    // The .bin file's thumbnail job is accepted but ends failed, marking the file received and
    // broken.
    ASSERT_TRUE(Controller->GetThumbnail(n, byPreview));
    ASSERT_TRUE(WaitThumbnails(1));
    EXPECT_FALSE(Thumbnails[0].Result);
    const TThumbnail &t = Files.List[size_t(n)].FileInfo.Thumbnail();
    EXPECT_TRUE(t.Received);
    EXPECT_TRUE(t.Broken);
    // Received: never asked again.
    EXPECT_FALSE(Controller->GetThumbnail(n, byPreview));
}

TEST_F(PreviewControllerTest, DetailsAnswerByIdAndLeaveThumbnailsAlone)
{
    std::vector<std::pair<TFileId, TDetails>> answers;
    Controller->OnDetailsReady = [&](TFileId Id, const TDetails &d) { answers.emplace_back(Id, d); };
    auto waitAnswers = [&](size_t n) {
        return plendor::test::WaitFor(std::to_string(n) + " details answer(s)", [&] { return answers.size() >= n; });
    };
    auto slow = std::make_shared<PatternSource>(64);
    slow->DelayMs = 200;
    const int listed = AddFile(QStringLiteral("listed.txt"), slow);
    const int asked = AddFile(QStringLiteral("asked.txt"), 1000);
    const int zip = AddFile(QStringLiteral("archive.zip"), 1000);
    bool byPreview = false;
    ASSERT_TRUE(Controller->GetThumbnail(listed, byPreview));
    // An archive's details come back empty, answered under the given id.
    Controller->GetDetails(zip, Files.List[size_t(zip)].Id);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(answers[0].first, Files.List[size_t(zip)].Id);
    EXPECT_TRUE(answers[0].second.empty());
    Controller->GetDetails(asked, Files.List[size_t(asked)].Id);
    ASSERT_TRUE(waitAnswers(2));
    EXPECT_EQ(answers[1].first, Files.List[size_t(asked)].Id);
    ASSERT_EQ(answers[1].second.size(), 1u);
    // The details job read all 1000 bytes, while the slow thumbnail of listed went on.
    EXPECT_EQ(answers[1].second[0].Value, QStringLiteral("1000"));
    ASSERT_TRUE(WaitThumbnails(1));
    EXPECT_TRUE(Thumbnails[0].Result);  // the details never stopped it
}

TEST_F(PreviewControllerTest, ANewDetailsRequestCancelsTheOneRunning)
{
    std::vector<TFileId> answered;
    Controller->OnDetailsReady = [&](TFileId Id, const TDetails &) { answered.push_back(Id); };
    // Until an answer came, then until every job has ended and posted what it would.
    auto waitAnswered = [&] {
        auto got = plendor::test::WaitFor("a details answer", [&] { return !answered.empty(); });
        Controller->WaitForWorkers();
        QTest::qWait(20);
        return got;
    };
    // 4 MiB read in 32 blocks of 40 ms: over a second when read to the end.
    auto slow = std::make_shared<PatternSource>(4 * MiB);
    slow->DelayMs = 40;
    const int first = AddFile(QStringLiteral("first.txt"), slow);
    const int second = AddFile(QStringLiteral("second.txt"), 64);
    const TFileId firstId = Files.List[size_t(first)].Id, secondId = Files.List[size_t(second)].Id;

    // The same file asked again while it is read: one read, one answer.
    Controller->GetDetails(second, secondId);
    // Asking again for the file being read gives one read and one answer.
    Controller->GetDetails(second, secondId);
    ASSERT_TRUE(waitAnswered());
    EXPECT_EQ(answered, std::vector<TFileId>{secondId});

    // Another file: the running request stops within a block and never answers.
    answered.clear();
    Controller->GetDetails(first, firstId);
    ASSERT_TRUE(plendor::test::WaitFor("two blocks of the first file read", [&] { return slow->Reads.load() >= 2; }));
    const int readsAtRequest = slow->Reads.load();
    Controller->GetDetails(second, secondId);
    ASSERT_TRUE(waitAnswered());
    // The first file's job stops within one more block and never answers; only the second file
    // answers.
    EXPECT_LE(slow->Reads.load(), readsAtRequest + 1);
    EXPECT_EQ(answered, std::vector<TFileId>{secondId});
}

}  // namespace
