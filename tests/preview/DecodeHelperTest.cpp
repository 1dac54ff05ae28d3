// The decoding helper as the program drives it: pictures come back as pixels that fit the
// box asked for; bytes pulled through READ arrive whole and with their errors; a helper that
// crashes, spins, sleeps, breaks the protocol or tries to get out of its confinement fails
// only the request it was running, and the next request is served.
#include "PreviewTestSources.h"

#include "preview/decode/helper/TestKinds.h"
#include "preview/decode/uDecodeHelper.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include <unistd.h>

using namespace plendor;
using namespace plendor::decode;
using previewtest::BytesSource;
using previewtest::PatternSource;

namespace {

// Options naming the released helper, whose path comes from the build; the tests that use it
// expect it to know only the real kinds, so a TestKind value sent to it fails as an unknown kind
// rather than misbehaving.
TDecodeHelper::TOptions Released()
{
    return {QStringLiteral(PLENDOR_DECODE_HELPER_PATH)};
}

// Options naming the helper built with the TestKind decoders (abort, loop, sleep, forged replies,
// forbidden calls, Sum, ring frames), which only the confinement and the protocol checks stand
// between and the program.
TDecodeHelper::TOptions WithTestKinds()
{
    return {QStringLiteral(PLENDOR_DECODE_TEST_HELPER_PATH)};
}

// Turns the callback of Request into a blocking call: the result is handed over through a promise
// and waited for up to 120 s, after which a failure is recorded and an empty result returned. The
// promise is held by a shared pointer so that the callback, which owns a copy of it, keeps it
// alive even if it fires after this function has given up and returned.
TDecodeResult Ask(TDecodeHelper &helper, quint64 session, const TDecodeRequest &request)
{
    auto promise = std::make_shared<std::promise<TDecodeResult>>();
    auto future = promise->get_future();
    helper.Request(session, request, [promise](TDecodeResult r) { promise->set_value(std::move(r)); });
    if (future.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "no result";
        return {};
    }
    return future.get();
}

// One request in a session of its own, closed afterwards.
TDecodeResult AskOnce(TDecodeHelper &helper, quint32 kind, std::shared_ptr<FoundFileSource> source, qint64 preload,
                      TDecodeRequest request)
{
    // The preload passed here is the limit for the kind: the picture tests pass 64 MiB, and a
    // limit of 100 bytes makes a 20 x 20 PNG fail; the Sum tests pass -1 and pull their bytes
    // through READ instead.
    const quint64 session = helper.Open(kind, std::move(source), preload);
    TDecodeResult r = Ask(helper, session, request);
    helper.Close(session);
    return r;
}

// The default box is 114 x 114, the size the scaling cases below work out against.
TDecodeRequest Thumbnail(int w = 114, int h = 114, double budget = ThumbnailBudgetSeconds)
{
    TDecodeRequest r;
    r.Op = DecodeOp::Thumbnail;
    r.Width = w;
    r.Height = h;
    r.BudgetSeconds = budget;
    return r;
}

// A request without a box: Arg carries the test kind's own parameter, the bytes per read for Sum
// and the index of the call to try for Forbidden.
TDecodeRequest Job(double budget, quint32 arg = 0)
{
    TDecodeRequest r;
    r.Op = DecodeOp::Thumbnail;
    r.Arg = arg;
    r.BudgetSeconds = budget;
    return r;
}

// A picture of one colour, w x h, in the given format.
QByteArray Picture(int w, int h, const char *format, QColor colour = QColor(200, 30, 60))
{
    // RGB32 has no alpha channel, so the decoded centre must come back fully opaque; the colour is
    // checked with a tolerance of 8 because JPEG is lossy.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

std::shared_ptr<FoundFileSource> PictureSource(int w = 60, int h = 40)
{
    return std::make_shared<BytesSource>(Picture(w, h, "png"));
}

// Gives the text the Sum kind is expected to answer with, the byte count and the weighted sum from
// seeds 0 and 0, so that a byte lost, doubled or moved changes it.
QString Summed(const QByteArray &bytes)
{
    const std::uint64_t sum =
        WeightedSum(0, 0, reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()));
    return QStringLiteral("%1 %2").arg(bytes.size()).arg(sum);
}

// Scaling keeps the aspect and fits the longer side: 4000 x 3000 into 114 scales by 114/4000,
// giving 114 x 85, and 3000 x 4000 gives 85 x 114 the other way round.
TEST(DecodeHelper, APictureComesBackScaledIntoTheBox)
{
    TDecodeHelper helper(Released());
    const struct {
        int W, H;
        const char *Format;
        int WantW, WantH;
    } cases[] = {
        {4000, 3000, "jpeg", 114, 85},  // wider than tall: the width decides
        {3000, 4000, "png", 85, 114},
        {50, 40, "bmp", 50, 40},        // fits: never enlarged
        {1000, 3, "png", 114, 1},       // never less than one pixel
    };
    // Each picture gets a session of its own, yet all are served by the same helper process, as
    // the count after the loop shows.
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 %3").arg(c.W).arg(c.H).arg(c.Format).toStdString());
        auto source = std::make_shared<BytesSource>(Picture(c.W, c.H, c.Format));
        const TDecodeResult r = AskOnce(helper, quint32(DecodeKind::Picture), source, 64 << 20, Thumbnail());
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(r.Image.size(), QSize(c.WantW, c.WantH));
        // The centre is sampled because it lies well away from the edges the scaler blends.
        const QColor centre = r.Image.pixelColor(r.Image.width() / 2, r.Image.height() / 2);
        EXPECT_NEAR(centre.red(), 200, 8);
        EXPECT_NEAR(centre.green(), 30, 8);
        EXPECT_NEAR(centre.blue(), 60, 8);
        EXPECT_EQ(centre.alpha(), 255);
    }
    // Successful requests never restart the helper, so a count above one means a process died or
    // was replaced along the way.
    EXPECT_EQ(helper.HelperStarts(), 1) << "one helper serves every request";
}

// Each failure here is the decoder's own, reported as Failed with a message; none of them is a
// crash, so the single helper survives them all.
TEST(DecodeHelper, BrokenOrOversizedPicturesFailWithAReason)
{
    TDecodeHelper helper(Released());
    QByteArray cut = Picture(200, 200, "png");
    cut.truncate(cut.size() / 2);
    const struct {
        const char *What;
        QByteArray Bytes;
        qint64 Limit;
    } cases[] = {
        {"not a picture", QByteArray(5000, 'x'), 64 << 20},
        {"a picture cut short", cut, 64 << 20},
        {"an empty file", QByteArray(), 64 << 20},
        {"larger than the kind's preload limit", Picture(20, 20, "png"), 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const TDecodeResult r =
            AskOnce(helper, quint32(DecodeKind::Picture), std::make_shared<BytesSource>(c.Bytes), c.Limit, Thumbnail());
        EXPECT_EQ(r.Status, TDecodeStatus::Failed);
        EXPECT_FALSE(r.Message.isEmpty());
    }
    EXPECT_EQ(helper.HelperStarts(), 1);
}

TEST(DecodeHelper, AHostileDecoderFailsOnlyItsOwnRequest)
{
    // Under AddressSanitizer the helper has no address-space limit, so the 8 GiB allocation would
    // not fail with ENOMEM and is skipped.
    const bool sanitized =
#if defined(__SANITIZE_ADDRESS__)
        true;
#else
        false;
#endif
    ::unlink(ProbePath(::getpid()).c_str());
    const struct {
        const char *What;
        TestKind Kind;
        double Budget;
        TDecodeStatus Status;
        int Code;
        bool HelperDies;
    } cases[] = {
        {"aborts", TestKind::Abort, 5, TDecodeStatus::Crashed, 0, true},
        {"spins for ever", TestKind::Loop, 1, TDecodeStatus::OverBudget, 0, true},
        {"sleeps for ever", TestKind::Sleep, 1, TDecodeStatus::OverBudget, 0, true},
        {"claims a 4 GiB message", TestKind::ForgedLength, 5, TDecodeStatus::Malformed, 0, true},
        {"allocates 8 GiB", TestKind::Allocate, 20, TDecodeStatus::Failed, ENOMEM, false},
        {"makes a socket", TestKind::Socket, 5, TDecodeStatus::Failed, EPERM, false},
        {"creates a file", TestKind::CreateFile, 5, TDecodeStatus::Failed, EPERM, false},
        {"runs a program", TestKind::Exec, 5, TDecodeStatus::Failed, EPERM, false},
    };
    TDecodeHelper helper(WithTestKinds());
    // A good request before the hostile ones starts the helper and shows it works, so each hostile
    // case begins from a running helper.
    ASSERT_TRUE(AskOnce(helper, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail()).ok());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Kind == TestKind::Allocate && sanitized)
            continue;  // a sanitized helper has no address-space limit
        // Cases that kill the helper (crash, over budget, malformed reply) must cost exactly one
        // restart, seen on the next request; refused calls and a failed allocation must cost none.
        const int startsBefore = helper.HelperStarts();
        const TDecodeResult bad = AskOnce(helper, quint32(c.Kind), PictureSource(), 64 << 20, Job(c.Budget));
        EXPECT_EQ(bad.Status, c.Status) << bad.Message.toStdString();
        EXPECT_EQ(bad.Code, c.Code) << bad.Message.toStdString();
        EXPECT_FALSE(bad.Message.isEmpty());

        const TDecodeResult next = AskOnce(helper, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail());
        EXPECT_TRUE(next.ok()) << next.Message.toStdString();
        EXPECT_EQ(next.Image.size(), QSize(60, 40));
        EXPECT_EQ(helper.HelperStarts() - startsBefore, c.HelperDies ? 1 : 0) << "helpers started";
    }
    // Each case ran its CreateFile attempt inside the confinement; the file must not exist
    // afterwards.
    EXPECT_NE(::access(ProbePath(::getpid()).c_str(), F_OK), 0) << "the confined helper created a file";
}

// The confinement is a list of what decoders call: anything else is refused with EPERM, the
// calls a decoder has no use for among them, and the helper lives on.
TEST(DecodeHelper, CallsNoDecoderMakesAreRefused)
{
    // The touch probe exists and its time is recorded before the helper starts, so a forbidden
    // call that managed to change it would show as a different modification time at the end.
    const std::string touch = TouchProbePath(::getpid());
    {
        QFile f(QString::fromStdString(touch));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDateTime before = QFileInfo(QString::fromStdString(touch)).lastModified();
    TDecodeHelper helper(WithTestKinds());
    // Every ForbiddenCall index from 0 to Count - 1 is sent as the request's Arg; each must come
    // back as EPERM from the same helper.
    for (quint32 call = 0; call < quint32(ForbiddenCall::Count); ++call) {
        SCOPED_TRACE(call);
        const TDecodeResult r = AskOnce(helper, quint32(TestKind::Forbidden), PictureSource(), 64 << 20, Job(5, call));
        EXPECT_EQ(r.Status, TDecodeStatus::Failed) << r.Message.toStdString() << r.Text.toStdString();
        EXPECT_EQ(r.Code, EPERM) << r.Message.toStdString();
    }
    EXPECT_EQ(helper.HelperStarts(), 1);
    EXPECT_TRUE(AskOnce(helper, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail()).ok());
    EXPECT_EQ(QFileInfo(QString::fromStdString(touch)).lastModified(), before);
    ::unlink(touch.c_str());
}

TEST(DecodeHelper, TheReleasedHelperHasNoMisbehavingKinds)
{
    TDecodeHelper helper(Released());
    // Sent to the released helper, the Abort kind is merely unknown: Failed, not Crashed, and no
    // restart follows.
    const TDecodeResult r = AskOnce(helper, quint32(TestKind::Abort), PictureSource(), 64 << 20, Job(5));
    EXPECT_EQ(r.Status, TDecodeStatus::Failed);
    EXPECT_TRUE(AskOnce(helper, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail()).ok());
    EXPECT_EQ(helper.HelperStarts(), 1);
}

// Each case pins down one way the bytes can be split: nothing at all, one byte per read, reads of
// 1 MiB + 3 bytes that are larger than one READ over a 3 MiB + 17 byte file, and a source that
// fails at byte 300001.
TEST(DecodeHelper, BytesPulledThroughReadArriveWholeAndWithTheirErrors)
{
    TDecodeHelper helper(WithTestKinds());
    const struct {
        const char *What;
        std::int64_t Size;
        quint32 Step;  // bytes per read of the decoder
        std::int64_t ErrorAt;
    } cases[] = {
        {"an empty file", 0, 4096, -1},
        {"a byte at a time", 3000, 1, -1},
        {"reads larger than one READ", 3 * (1 << 20) + 17, (1 << 20) + 3, -1},
        {"a read error in the middle", 500000, 4096, 300001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        auto source = std::make_shared<PatternSource>(c.Size);
        source->ErrorAt = c.ErrorAt;
        const TDecodeResult r = AskOnce(helper, quint32(TestKind::Sum), source, -1, Job(30, c.Step));
        // An error in the source must reach the decoder as EIO instead of as short or zeroed data;
        // without one, the sum of every byte must match.
        if (c.ErrorAt >= 0) {
            EXPECT_EQ(r.Status, TDecodeStatus::Failed);
            EXPECT_EQ(r.Code, EIO) << r.Message.toStdString();
        } else {
            ASSERT_TRUE(r.ok()) << r.Message.toStdString();
            EXPECT_EQ(r.Text, Summed(source->Expected(0, std::size_t(c.Size))));
        }
    }
    EXPECT_EQ(helper.HelperStarts(), 1);
}

// The source is 2 MiB read in steps of 256 KiB, so at least 8 reads at 150 ms each, 1.2 s in all;
// the request passes within its 0.5 s budget only if time spent waiting for READ answers is left
// out.
TEST(DecodeHelper, WaitingForReadAnswersIsNotCountedAgainstTheBudget)
{
    TDecodeHelper helper(WithTestKinds());
    // Eight reads of 256 KiB, each answered after 150 ms: 1.2 s of waiting for a budget of 0.5 s.
    auto source = std::make_shared<PatternSource>(2 << 20);
    source->DelayMs = 150;
    const TDecodeResult r = AskOnce(helper, quint32(TestKind::Sum), source, -1, Job(0.5, 256 << 10));
    EXPECT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_GE(source->Reads, 8);
}

// The first request loads the file into the session; the second must be served from that copy, so
// the source's read count may not grow.
TEST(DecodeHelper, ASessionKeepsItsFileForLaterRequests)
{
    TDecodeHelper helper(Released());
    auto source = std::make_shared<BytesSource>(Picture(400, 200, "png"));
    const quint64 session = helper.Open(quint32(DecodeKind::Picture), source, 64 << 20);
    const TDecodeResult big = Ask(helper, session, Thumbnail(200, 200));
    const int readsForTheFirst = source->Reads;
    const TDecodeResult small = Ask(helper, session, Thumbnail(20, 20));
    helper.Close(session);
    ASSERT_TRUE(big.ok() && small.ok()) << big.Message.toStdString() << small.Message.toStdString();
    // 400 x 200 into a 200 x 200 box gives 200 x 100, and into 20 x 20 gives 20 x 10.
    EXPECT_EQ(big.Image.size(), QSize(200, 100));
    EXPECT_EQ(small.Image.size(), QSize(20, 10));
    EXPECT_EQ(source->Reads, readsForTheFirst) << "the second request read the file again";
}

// The held session belonged to the helper that aborted: after the crash it answers Unavailable,
// while a session opened afterwards is served by a new helper.
TEST(DecodeHelper, SessionsOfAHelperThatDiedAreGoneAndNewOnesAreServed)
{
    TDecodeHelper helper(WithTestKinds());
    const quint64 held = helper.Open(quint32(DecodeKind::Picture), PictureSource(), 64 << 20);
    ASSERT_TRUE(Ask(helper, held, Thumbnail()).ok());
    EXPECT_EQ(AskOnce(helper, quint32(TestKind::Abort), PictureSource(), 64 << 20, Job(5)).Status, TDecodeStatus::Crashed);
    EXPECT_EQ(Ask(helper, held, Thumbnail()).Status, TDecodeStatus::Unavailable);
    helper.Close(held);
    EXPECT_TRUE(AskOnce(helper, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail()).ok());
}

// The source is 64 MiB read 1 MiB at a time with 20 ms per read, so the whole run would take 64
// reads; the cancel comes after the third read, and fewer than 64 reads shows the reading stopped.
TEST(DecodeHelper, ACancelledRequestEndsAbortedAndTheHelperGoesOn)
{
    TDecodeHelper helper(WithTestKinds());
    auto slow = std::make_shared<PatternSource>(64 << 20);
    slow->DelayMs = 20;
    const quint64 session = helper.Open(quint32(TestKind::Sum), slow, -1);
    auto promise = std::make_shared<std::promise<TDecodeResult>>();
    auto future = promise->get_future();
    helper.Request(session, Job(30, 1 << 20), [promise](TDecodeResult r) { promise->set_value(std::move(r)); });
    while (slow->Reads < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    helper.Cancel(session);
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(future.get().Status, TDecodeStatus::Aborted);
    EXPECT_LT(slow->Reads, 64) << "reads went on after the cancel";
    helper.Close(session);
    EXPECT_TRUE(AskOnce(helper, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail()).ok());
    EXPECT_EQ(helper.HelperStarts(), 1);
}

// A frame request whose Arg tells the RingFrames kind which forgery, if any, to put in its reply.
TDecodeRequest RingJob(RingForgery forgery, int w, int h)
{
    TDecodeRequest r;
    r.Op = DecodeOp::Frame;
    r.Width = w;
    r.Height = h;
    r.Arg = quint32(forgery);
    return r;
}

// Seven frames through three slots means slots must be handed back and reused; rows are compared
// through constScanLine, since an image's stride may be wider than its 4-byte pixels times the
// width.
TEST(DecodeHelper, FramesThroughTheRingArriveWholeAndItsSlotsComeBack)
{
    TDecodeHelper helper(WithTestKinds());
    const quint64 session = helper.Open(quint32(TestKind::RingFrames), PictureSource(), 64 << 20);
    ASSERT_TRUE(helper.AttachFrameRing(session, 3, QSize(40, 30)));
    // More frames than slots, of sizes up to the ring's box and with odd row lengths: each
    // slot must be given back, and each frame copied out with its own width.
    const QSize sizes[] = {{40, 30}, {37, 23}, {1, 1}, {40, 1}, {1, 30}, {39, 29}, {40, 30}};
    for (const QSize size : sizes) {
        const TDecodeResult r = Ask(helper, session, RingJob(RingForgery::None, size.width(), size.height()));
        ASSERT_TRUE(r.ok()) << size.width() << "x" << size.height() << ": " << r.Message.toStdString();
        ASSERT_EQ(r.Image.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                std::uint32_t pixel;
                std::memcpy(&pixel, r.Image.constScanLine(y) + x * 4, 4);
                ASSERT_EQ(pixel, RingPixel(std::uint32_t(x), std::uint32_t(y))) << x << "," << y;
            }
    }
    helper.Close(session);
    EXPECT_EQ(helper.HelperStarts(), 1);
    // Every one of the seven frames must have gone through the ring, none of them by another
    // route.
    EXPECT_EQ(helper.FramesThroughRing(), int(std::size(sizes)));
}

// Each forgery breaks a rule of the ring (slot index, sequence, size, or a slot never filled); the
// reply is Malformed with no image, and the helper that sent it is replaced.
TEST(DecodeHelper, ForgedRingSlotsAndSizesEndTheHelperAndTheNextSessionIsServed)
{
    struct TCase {
        const char *Name;
        RingForgery Forgery;
        // Only the larger-than-a-slot case asks for 64 x 64, more than the 16 x 16 the ring holds,
        // so the helper can send a frame that fits the request but not the slot.
        QSize Box;  // of the request; the ring holds 16 x 16
    } cases[] = {
        {"slot past the end", RingForgery::SlotPastTheEnd, {16, 16}},
        {"slot 0xFFFFFFFF", RingForgery::SlotFarOff, {16, 16}},
        {"wrong sequence", RingForgery::WrongSequence, {16, 16}},
        {"wider than asked", RingForgery::WiderThanAsked, {16, 16}},
        {"larger than a slot", RingForgery::LargerThanTheSlot, {64, 64}},
        {"a slot never written", RingForgery::EmptySlot, {16, 16}},
        {"width 0", RingForgery::NoWidth, {16, 16}},
    };
    TDecodeHelper helper(WithTestKinds());
    for (const TCase &c : cases) {
        const quint64 session = helper.Open(quint32(TestKind::RingFrames), PictureSource(), 64 << 20);
        ASSERT_TRUE(helper.AttachFrameRing(session, 3, QSize(16, 16)));
        const TDecodeResult r = Ask(helper, session, RingJob(c.Forgery, c.Box.width(), c.Box.height()));
        EXPECT_EQ(r.Status, TDecodeStatus::Malformed) << c.Name << ": " << r.Message.toStdString();
        EXPECT_TRUE(r.Image.isNull()) << c.Name;
        helper.Close(session);
        // The next session has a new helper and gets its frames.
        const quint64 next = helper.Open(quint32(TestKind::RingFrames), PictureSource(), 64 << 20);
        ASSERT_TRUE(helper.AttachFrameRing(next, 3, QSize(16, 16)));
        EXPECT_TRUE(Ask(helper, next, RingJob(RingForgery::None, 16, 16)).ok()) << c.Name;
        helper.Close(next);
    }
}

// A helper started before anything is asked of it is confined before its first session, and
// that session is served by it rather than by a second one.
TEST(DecodeHelper, AHelperStartedAheadIsConfinedAndServesTheFirstSession)
{
    TDecodeHelper helper(WithTestKinds());
    // The second call comes while the first start is under way and must not start another, which
    // the count of exactly one below confirms.
    helper.StartAhead();
    helper.StartAhead();  // a second call while it starts or runs starts none
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // StartAhead does not wait, so the test polls the start count for up to 60 s.
    while (helper.HelperStarts() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(helper.HelperStarts(), 1) << "the helper was not started ahead within 60 s";
    // A socket and an exec refused with EPERM in the first session show the helper started ahead
    // was confined before it served anything.
    const TDecodeResult socket = AskOnce(helper, quint32(TestKind::Socket), PictureSource(), 64 << 20, Job(5));
    EXPECT_EQ(socket.Status, TDecodeStatus::Failed) << socket.Message.toStdString();
    EXPECT_EQ(socket.Code, EPERM);
    const TDecodeResult exec = AskOnce(helper, quint32(TestKind::Exec), PictureSource(), 64 << 20, Job(5));
    EXPECT_EQ(exec.Code, EPERM) << exec.Message.toStdString();
    EXPECT_TRUE(AskOnce(helper, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail()).ok());
    EXPECT_EQ(helper.HelperStarts(), 1);

    // A helper that cannot start ahead is tried again by the first session, which says why.
    TDecodeHelper missing({QStringLiteral("/nonexistent/plendor-decode"), 2});
    missing.StartAhead();
    const TDecodeResult r = AskOnce(missing, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail());
    EXPECT_EQ(r.Status, TDecodeStatus::Unavailable);
    EXPECT_TRUE(r.Message.contains(QStringLiteral("/nonexistent/plendor-decode"))) << r.Message.toStdString();
}

TEST(DecodeHelper, AMissingHelperMakesRequestsUnavailable)
{
    // With no start ahead, the failed start surfaces the same way: Unavailable, with the path in
    // the message.
    TDecodeHelper helper({QStringLiteral("/nonexistent/plendor-decode"), 2});
    const TDecodeResult r = AskOnce(helper, quint32(DecodeKind::Picture), PictureSource(), 64 << 20, Thumbnail());
    EXPECT_EQ(r.Status, TDecodeStatus::Unavailable);
    EXPECT_TRUE(r.Message.contains(QStringLiteral("/nonexistent/plendor-decode"))) << r.Message.toStdString();
}

}  // namespace
