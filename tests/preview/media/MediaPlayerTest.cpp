// The pane's player and thumbnails of audio and video with the helper just built, over the
// found files of preview-media.img: the frame's states, the player's clock, a second of
// sound into SDL's dummy driver, and the thumbnails stored for the file list.
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "preview/frames/uPreviewMultimedia.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/media/uMediaPlayer.h"
#include "preview/uDecoders.h"
#include "preview/uPreviewLink.h"
#include "platform/StopSignals.h"
#include "tests/support/Wait.h"
#include "tests/preview/PreviewFixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>

using namespace plendor::test;
using plendor::decode::DecodeKind;
using plendor::decode::DecodeOp;

namespace {

const QString kImage = QStringLiteral("preview-media.img");

// What the process does on each stop signal, as "INT default, TERM handled, ...".
std::string StopDispositions()
{
    std::string r;
    for (const int s : plendor::StopSignalNumbers) {
        struct sigaction a {};
        ::sigaction(s, nullptr, &a);
        r += std::string(r.empty() ? "" : ", ") + sigabbrev_np(s) + ' '
             + (a.sa_handler == SIG_DFL ? "default" : a.sa_handler == SIG_IGN ? "ignored" : "handled");
    }
    return r;
}

// Read before main, so before any test opened a sound.
const std::string kStopDispositionsAtStart = StopDispositions();

::testing::AssertionResult Pump(const std::function<bool()> &done)
{
    return plendor::test::WaitFor("the condition", done);
}

class MediaPlayerTest : public PreviewFixture {
protected:
    static void SetUpTestSuite()
    {
        PreviewFixture::SetUpTestSuite();
        qputenv("SDL_AUDIODRIVER", "dummy");
    }

    void SetUp() override
    {
        Files.SetThumbnailSize(114, 114);
        if (!MountFixture(kImage))
            GTEST_SKIP() << "preview-media.img fixture not built";
    }

    static TPreviewInput Input(const QString &name)
    {
        TPreviewInput input;
        input.FileIndex = Find(name);
        input.FileName = name;
        input.Key = PreviewKey(name);
        input.Table = PreviewTableOfKey(input.Key);
        return input;
    }
};

TEST(PlayTimeTest, TimeTextsHaveHoursOnlyWhenThereAreAny)
{
    struct TCase {
        qint64 Secs;
        QStringList Parts;
    } cases[] = {
        {3723, {"01", "02", "03"}},
        {123, {"02", "03"}},
        {0, {"00", "00"}},
        {59, {"00", "59"}},
        {36000, {"10", "00", "00"}},
        {-5, {"00", "00"}},
    };
    for (const TCase &c : cases) {
        const QString text = TfrPreviewMultimedia::FormatPlayTime(c.Secs);
        // Whatever the locale's separator, it is one character and the same between parts.
        const QStringList parts = text.split(QRegularExpression(QStringLiteral("[^0-9]")));
        EXPECT_EQ(parts, c.Parts) << c.Secs << " gave " << text.toStdString();
        if (parts.size() == 3)
            EXPECT_EQ(text[2], text[5]) << text.toStdString();
    }
}

TEST(MultimediaVolumeTest, EightyStepsCoverTheVolumeTopLoudestAndMuteIsReported)
{
    TfrPreviewMultimedia frame(nullptr);
    std::vector<std::pair<bool, double>> reports;
    frame.OnMultimediaVolumeChanged = [&](bool mute, double volume) { reports.emplace_back(mute, volume); };
    EXPECT_EQ(frame.tbVolume->maximum(), 80);
    EXPECT_EQ(frame.tbVolume->value(), 0) << "full volume at the top";
    struct TCase {
        int Position;
        int Volume;
    } cases[] = {{80, 0}, {40, 64}, {10, 112}, {1, 126}, {79, 2}, {0, 128}};
    for (const TCase &c : cases) {
        frame.tbVolume->setValue(c.Position);
        EXPECT_EQ(frame.ffPlayer->Volume(), c.Volume) << c.Position;
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), std::make_pair(false, c.Volume / 128.0)) << c.Position;
    }
    frame.btnMute->click();
    EXPECT_TRUE(frame.ffPlayer->Mute());
    EXPECT_TRUE(frame.btnMute->isChecked());
    EXPECT_EQ(reports.back(), std::make_pair(true, 1.0));
    // Moving the volume ends the mute.
    frame.tbVolume->setValue(20);
    EXPECT_FALSE(frame.ffPlayer->Mute());
    EXPECT_FALSE(frame.btnMute->isChecked());
    EXPECT_EQ(reports.back(), std::make_pair(false, 96 / 128.0));
}

TEST_F(MediaPlayerTest, TheFrameOpensPausedAndFollowsTheStateTable)
{
    TfrPreviewMultimedia frame(nullptr);
    frame.resize(400, 300);
    QString time;
    std::vector<bool> stopped;
    frame.OnMultimediaTimeChanged = [&](const QString &t) { time = t; };
    frame.OnMultimediaStopped = [&](bool s) { stopped.push_back(s); };
    TMediaPlayer *player = frame.ffPlayer;
    using S = TMediaPlayer::TState;

    // A Matroska file, which seeks: the seek bar may slide in.
    ASSERT_TRUE(frame.Show(Input(QStringLiteral("test.mkv")), std::make_shared<int>(0)));
    ASSERT_TRUE(Pump([&] { return player->State() == S::Paused && frame.FDuration > 0; }));
    ASSERT_TRUE(Pump([&] { return player->FramesShown() > 0; })) << "the first frame shows while paused";
    EXPECT_TRUE(frame.FCanSeekEnabled);
    EXPECT_FALSE(frame.tbSeek->isEnabled());
    EXPECT_TRUE(time.endsWith(QStringLiteral(" / ") + TfrPreviewMultimedia::FormatPlayTime(3))) << time.toStdString();
    EXPECT_EQ(stopped, std::vector<bool>{true});

    frame.Play();
    EXPECT_EQ(player->State(), S::Playing);
    EXPECT_TRUE(frame.tbSeek->isEnabled());

    // Stop: back to the start, the seek bar off; a seek afterwards does not resume playback.
    frame.Stop();
    EXPECT_EQ(player->State(), S::Paused);
    EXPECT_TRUE(frame.CanStop);
    EXPECT_EQ(player->Position(), 0);
    EXPECT_FALSE(frame.tbSeek->isEnabled());
    EXPECT_EQ(time, TfrPreviewMultimedia::FormatPlayTime(0) + QStringLiteral(" / ") + TfrPreviewMultimedia::FormatPlayTime(3));
    frame.tbSeek->setValue(frame.tbSeek->maximum() / 2);
    EXPECT_FALSE(frame.tmrPlay->isActive());
    EXPECT_EQ(player->State(), S::Paused);

    // Playing again, paused, then a seek: paused at the new place, playing 50 ms later.
    frame.Play();
    ASSERT_EQ(player->State(), S::Playing);
    frame.Play();
    ASSERT_EQ(player->State(), S::Paused);
    frame.tbSeek->setValue(frame.tbSeek->maximum() / 4);
    EXPECT_EQ(player->State(), S::Paused);
    EXPECT_NEAR(double(player->Position()), 3003000 / 4.0, 3003000 / double(frame.tbSeek->maximum()) + 1000);
    EXPECT_TRUE(frame.tmrPlay->isActive());
    EXPECT_EQ(frame.tmrPlay->interval(), 50);
    ASSERT_TRUE(Pump([&] { return !frame.tmrPlay->isActive(); }));
    EXPECT_EQ(player->State(), S::Playing);

    // The keys of the picture: Space and Ctrl+P toggle, the arrows jump a tenth.
    ASSERT_EQ(player->State(), S::Playing);
    QTest::keyClick(frame.FocusTarget(), Qt::Key_Space);
    EXPECT_EQ(player->State(), S::Paused);
    QTest::keyClick(frame.FocusTarget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(player->State(), S::Playing);
    const int before = frame.tbSeek->value();
    QTest::keyClick(frame.FocusTarget(), Qt::Key_Right);
    EXPECT_EQ(frame.tbSeek->value(), qMin(frame.tbSeek->maximum(), before + frame.tbSeek->pageStep()));
    EXPECT_EQ(frame.tbSeek->pageStep(), frame.tbSeek->maximum() / 10);

    frame.ClearPreview();
    EXPECT_EQ(player->State(), S::Closed);
}

// The pane's strip and menu drive the frame, and the frame's reports set their state.
TEST_F(MediaPlayerTest, ThePanesPlayerCommandsReachTheFrame)
{
    SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
    LoadCommonLanguageFile(BaseLanguageName());
    LoadMainLanguageFile(BaseLanguageName());
    TfrPreview pane;
    pane.resize(600, 500);
    pane.show();
    pane.ChangeLanguage();
    TfrPreviewMultimedia *frame = pane.frPreview_main->frPreviewMultimedia;
    TMediaPlayer *player = frame->ffPlayer;
    using S = TMediaPlayer::TState;
    const int file = Find(QStringLiteral("test.mkv"));
    int finished = -1;
    pane.OnPreviewFinish = [&](int n) { finished = n; };
    pane.PreviewFile(file, false);
    ASSERT_TRUE(Pump([&] { return finished == file && player->State() == S::Paused && frame->FDuration > 0; }));
    EXPECT_FALSE(pane.pnMultimedia->isHidden());
    EXPECT_TRUE(pane.pnArchive->isHidden());
    EXPECT_EQ(pane.pmMultimedia->actions().mid(2, 3),
              (QList<QAction *>{pane.actMultimediaRew, pane.actMultimediaPlay, pane.actMultimediaFwd}));

    // Opened paused and stopped: play offered, the seeking commands off.
    auto seeking = [&] {
        return std::vector<bool>{pane.actMultimediaRew->isEnabled(), pane.actMultimediaFwd->isEnabled(),
                                 pane.actMultimediaStop->isEnabled()};
    };
    EXPECT_EQ(pane.actMultimediaPlay->text(), s_PreviewMain[3]);
    EXPECT_EQ(seeking(), std::vector<bool>(3, false));
    EXPECT_TRUE(pane.lblMultimediaInfo->text().endsWith(QStringLiteral(" / ") + TfrPreviewMultimedia::FormatPlayTime(3)));
    // At the width the main window gives the pane at first, the time reads whole beside the
    // three buttons and the volume, nothing pushed off the strip.
    pane.resize(200, 500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.lblMultimediaInfo->isVisible());
    EXPECT_GE(pane.lblMultimediaInfo->contentsRect().width(),
              pane.lblMultimediaInfo->fontMetrics().horizontalAdvance(pane.lblMultimediaInfo->text()));
    EXPECT_TRUE(pane.tbtnMultimediaVolume->isVisible());
    pane.resize(600, 500);

    pane.actMultimediaPlay->trigger();
    EXPECT_EQ(player->State(), S::Playing);
    EXPECT_EQ(pane.actMultimediaPlay->text(), s_PreviewMain[4]);
    EXPECT_EQ(pane.actMultimediaPlay->toolTip(), s_PreviewMain[4]);
    EXPECT_EQ(seeking(), std::vector<bool>(3, true));  // Matroska seeks
    const int before = frame->tbSeek->value();
    pane.actMultimediaFwd->trigger();
    EXPECT_EQ(frame->tbSeek->value(), qMin(frame->tbSeek->maximum(), before + frame->tbSeek->pageStep()));
    pane.actMultimediaRew->trigger();
    EXPECT_EQ(frame->tbSeek->value(), before);

    pane.actMultimediaStop->trigger();
    EXPECT_EQ(player->State(), S::Paused);
    EXPECT_EQ(player->Position(), 0);
    EXPECT_EQ(seeking(), std::vector<bool>(3, false));
    EXPECT_EQ(pane.lblMultimediaInfo->text(),
              TfrPreviewMultimedia::FormatPlayTime(0) + QStringLiteral(" / ") + TfrPreviewMultimedia::FormatPlayTime(3));

    pane.actMultimediaVolume->trigger();
    EXPECT_TRUE(frame->pnVolume->isVisible());
    pane.actMultimediaVolume->trigger();
    EXPECT_FALSE(frame->pnVolume->isVisible());

    const struct {
        bool Mute;
        double Volume;
        const char *Caption;
    } volumes[] = {{false, 0.756, "Volume: 76%"}, {false, 1.0, "Volume: 100%"}, {true, 0.5, "Volume: mute"}};
    for (const auto &v : volumes) {
        frame->OnMultimediaVolumeChanged(v.Mute, v.Volume);
        EXPECT_EQ(pane.actMultimediaVolume->text(), QString::fromLatin1(v.Caption));
        EXPECT_EQ(pane.actMultimediaVolume->toolTip(), QString::fromLatin1(v.Caption));
    }
    // The caption is rebuilt from the last state on a change of language.
    pane.ChangeLanguage();
    EXPECT_EQ(pane.actMultimediaVolume->text(), QStringLiteral("Volume: mute"));
    // A mirrored interface has no volume command.
    blnRightToLeft = true;
    pane.ChangeLanguage();
    blnRightToLeft = false;
    EXPECT_FALSE(pane.actMultimediaVolume->isVisible());
    pane.ChangeLanguage();

    pane.ClearPreview();
    EXPECT_EQ(player->State(), S::Closed);
}

TEST_F(MediaPlayerTest, ThumbnailsWaitWhileAVideoPlays)
{
    TfrPreview_main host;
    TfrPreviewMultimedia *frame = host.frPreviewMultimedia;
    ASSERT_TRUE(frame->Show(Input(QStringLiteral("test.mp4")), std::make_shared<int>(0)));
    ASSERT_TRUE(Pump([&] { return frame->ffPlayer->State() == TMediaPlayer::TState::Paused; }));
    EXPECT_FALSE(host.Controller()->IsPreviewBusy());
    frame->Play();
    EXPECT_TRUE(host.Controller()->IsPreviewBusy());
    bool aborted = false;
    EXPECT_FALSE(host.Controller()->GetThumbnail(Find(QStringLiteral("test.avi")), aborted));
    EXPECT_TRUE(aborted);
    frame->Play();
    EXPECT_FALSE(host.Controller()->IsPreviewBusy());
    frame->ClearPreview();
}

TEST_F(MediaPlayerTest, FilesThatDoNotOpenFallBackToTheirIcon)
{
    struct TCase {
        const char *Name;
        bool Recipe;  // the frame takes part at all
    } cases[] = {
        {"playlist.mp4", true},  // opens nothing: the demuxer it needs is not allowed
        {"cut.mp4", true},
        {"script.avs", false},   // a script: the text frame's
    };
    for (const TCase &c : cases) {
        const TPreviewInput input = Input(QString::fromLatin1(c.Name));
        ASSERT_GE(input.FileIndex, 0) << c.Name;
        TfrPreviewMultimedia frame(nullptr);
        EXPECT_EQ(bool(frame.PreviewRecipe(input.Table, input.Key).Prepare), c.Recipe) << c.Name;
        if (!c.Recipe)
            continue;
        int failed = -1;
        frame.OnOpenFailed = [&](int file, const QString &) { failed = file; };
        ASSERT_TRUE(frame.Show(input, std::make_shared<int>(0))) << c.Name;
        EXPECT_TRUE(Pump([&] { return failed >= 0; })) << c.Name;
        EXPECT_EQ(failed, input.FileIndex) << c.Name;
        EXPECT_EQ(frame.ffPlayer->State(), TMediaPlayer::TState::Closed) << c.Name;
    }
    EXPECT_EQ(PreviewTableOfKey(QStringLiteral("avs")), TPreviewTable::Text);
    for (const char *key : {"mid", "ofr"})
        EXPECT_FALSE(TfrPreviewMultimedia(nullptr).PreviewRecipe(TPreviewTable::Audio, QString::fromLatin1(key)).Prepare)
            << key;
}

TEST_F(MediaPlayerTest, WithoutSoundThePlayerFollowsItsClock)
{
    qint64 now = 1'000'000'000;
    TMediaPlayer player([]() -> TDecodeHelper & { return Decoder(TDecoderUse::Pane); }, [&] { return now; });
    bool ended = false;
    player.OnEnd = [&] { ended = true; };
    const int n = Find(QStringLiteral("test.mp4"));
    ASSERT_GE(n, 0);
    // No second source: the pictures alone, on the clock.
    player.Open(PreviewLink.OpenReader(n), nullptr, QSize(160, 120));
    ASSERT_TRUE(Pump([&] { return player.State() == TMediaPlayer::TState::Paused; }));
    EXPECT_EQ(player.Info().Duration, 3'000'000);

    player.Play();
    now += 1'500'000;
    EXPECT_EQ(player.Position(), 1'500'000);
    player.Pause();
    now += 5'000'000;
    EXPECT_EQ(player.Position(), 1'500'000) << "paused: the clock does not count";
    player.Seek(2'500'000);
    EXPECT_EQ(player.Position(), 2'500'000);
    player.Play();
    now += 400'000;
    EXPECT_EQ(player.Position(), 2'900'000);
    EXPECT_FALSE(ended);
    now += 400'000;
    EXPECT_EQ(player.Position(), 3'000'000) << "never past the end";
    ASSERT_TRUE(Pump([&] { return ended; }));
    EXPECT_EQ(player.State(), TMediaPlayer::TState::Paused);
    player.Close();
}

TEST_F(MediaPlayerTest, ASecondOfSoundAndPicturesPlaysIntoTheDummyDriver)
{
    TMediaPlayer player([]() -> TDecodeHelper & { return Decoder(TDecoderUse::Pane); });
    const int n = Find(QStringLiteral("test.mkv"));
    ASSERT_GE(n, 0);
    const int byRing = Decoder(TDecoderUse::Pane).FramesThroughRing();
    player.Open(PreviewLink.OpenReader(n), PreviewLink.OpenReader(n), QSize(160, 120));
    ASSERT_TRUE(Pump([&] { return player.State() == TMediaPlayer::TState::Paused; }));
    ASSERT_TRUE(player.Info().HasAudio);
    player.Play();
    // The position runs on the sound the device took: it passes a second only once a
    // second of sound went through the driver.
    ASSERT_TRUE(Pump([&] { return player.Position() >= 1'000'000; }));
    EXPECT_GT(player.FramesShown(), 5);
    // The pictures came through the session's frame ring, not the socket.
    EXPECT_GE(Decoder(TDecoderUse::Pane).FramesThroughRing() - byRing, player.FramesShown());
    player.Close();
}

// SDL's start takes SIGINT and SIGTERM over unless it is told not to; its handlers only queue
// an event nobody reads, so a window that had played a sound no longer ended on SIGTERM.
TEST_F(MediaPlayerTest, APlayedSoundLeavesTheStopSignalsAsTheProcessHadThem)
{
    TMediaPlayer player([]() -> TDecodeHelper & { return Decoder(TDecoderUse::Pane); });
    const int n = Find(QStringLiteral("test.mkv"));
    ASSERT_GE(n, 0);
    player.Open(PreviewLink.OpenReader(n), PreviewLink.OpenReader(n), QSize(160, 120));
    ASSERT_TRUE(Pump([&] { return player.State() == TMediaPlayer::TState::Paused; }));
    ASSERT_TRUE(player.Info().HasAudio);
    player.Play();
    // The position runs on the sound the device took: the output is open and playing.
    ASSERT_TRUE(Pump([&] { return player.Position() >= 200'000; }));
    EXPECT_EQ(StopDispositions(), kStopDispositionsAtStart);
    player.Close();
}

TEST_F(MediaPlayerTest, PicturesPlayOnToTheEndWhenTheSoundEndsFirst)
{
    qint64 now = 0;
    TMediaPlayer player([]() -> TDecodeHelper & { return Decoder(TDecoderUse::Pane); }, [&] { return now; });
    bool ended = false;
    player.OnEnd = [&] { ended = true; };
    const int n = Find(QStringLiteral("shortsound.mkv"));
    ASSERT_GE(n, 0);
    player.Open(PreviewLink.OpenReader(n), PreviewLink.OpenReader(n), QSize(160, 120));
    ASSERT_TRUE(Pump([&] { return player.State() == TMediaPlayer::TState::Paused; }));
    ASSERT_TRUE(player.Info().HasAudio);
    player.Seek(800'000);
    player.Play();
    // The last 0.2 s of sound go through the dummy driver; then the clock carries on.
    ASSERT_TRUE(Pump([&] { return player.Position() >= 950'000; }));
    // The clock runs on as the pumping goes (a millisecond per turn).
    EXPECT_TRUE(Pump([&] { now += 1000; return ended; })) << "stuck at " << player.Position();
    player.Close();
}

TDecodeResult AskAndWait(TDecodeHelper &helper, quint64 session, const TDecodeRequest &request)
{
    auto promise = std::make_shared<std::promise<TDecodeResult>>();
    auto future = promise->get_future();
    helper.Request(session, request, [promise](TDecodeResult r) { promise->set_value(std::move(r)); });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "no frame";
        return {};
    }
    return future.get();
}

TEST_F(MediaPlayerTest, FramesThroughTheRingEqualThoseThroughTheSocket)
{
    const int n = Find(QStringLiteral("hd1080.mp4"));
    ASSERT_GE(n, 0);
    TDecodeHelper helper({QStringLiteral(PLENDOR_DECODE_HELPER_PATH)});
    // The pane's box, then the full-window one: the ring made for the pane is replaced by a
    // larger one, as the player does when its box grows.
    const QSize boxes[] = {{456, 342}, {1440, 900}};
    const quint64 socket = helper.Open(quint32(DecodeKind::Media), PreviewLink.OpenReader(n), -1);
    const quint64 ring = helper.Open(quint32(DecodeKind::Media), PreviewLink.OpenReader(n), -1);
    for (const QSize box : boxes) {
        ASSERT_TRUE(helper.AttachFrameRing(ring, 3, box));
        // Frames played on from the start, then a seek back: every slot of the ring is used
        // and given back more than once.
        for (const qint64 ms : {0, 40, 80, 120, 160, 200, 240, 280, 320, 600, 100}) {
            TDecodeRequest request;
            request.Op = DecodeOp::Frame;
            request.Width = box.width();
            request.Height = box.height();
            request.Arg = quint32(ms);
            request.BudgetSeconds = PreviewBudgetSeconds;
            const TDecodeResult bySocket = AskAndWait(helper, socket, request);
            const TDecodeResult byRing = AskAndWait(helper, ring, request);
            ASSERT_TRUE(bySocket.ok() && byRing.ok()) << ms << ": " << bySocket.Message.toStdString() << " / "
                                                     << byRing.Message.toStdString();
            EXPECT_EQ(byRing.Image.size(), QSize(box.width(), box.width() * 9 / 16)) << ms;
            EXPECT_TRUE(byRing.Image == bySocket.Image) << "the frame at " << ms << " ms in " << box.width() << "x"
                                                       << box.height() << " differs";
        }
    }
    EXPECT_EQ(helper.FramesThroughRing(), 22) << "frames went through the socket instead";
    // A ring too small for the box asked: the frame comes through the socket all the same.
    ASSERT_TRUE(helper.AttachFrameRing(ring, 3, QSize(64, 36)));
    TDecodeRequest request;
    request.Op = DecodeOp::Frame;
    request.Width = 456;
    request.Height = 342;
    request.Arg = 200;
    const TDecodeResult bySocket = AskAndWait(helper, socket, request);
    const TDecodeResult past = AskAndWait(helper, ring, request);
    ASSERT_TRUE(past.ok()) << past.Message.toStdString();
    EXPECT_TRUE(past.Image == bySocket.Image);
    EXPECT_EQ(helper.FramesThroughRing(), 22);
    helper.Close(socket);
    helper.Close(ring);
    EXPECT_EQ(helper.HelperStarts(), 1);
}

TEST_F(MediaPlayerTest, ThumbnailsOfSoundAndPicturesFitTheTile)
{
    struct TCase {
        const char *Name;
        QSize Size;  // empty: none stored
    } cases[] = {
        {"test.mp4", {114, 85}},  {"hd1080.mp4", {114, 64}}, {"test.wmv", {114, 85}},
        {"sine.mp3", {114, 114}}, {"sine.flac", {114, 114}}, {"playlist.mp4", {}},
        {"cut.mp4", {}},
    };
    for (const TCase &c : cases) {
        const int n = Find(QString::fromLatin1(c.Name));
        ASSERT_GE(n, 0) << c.Name;
        std::optional<TThumbnailOutcome> outcome;
        ASSERT_TRUE(PreviewLink.GetThumbnail(n, [&](TThumbnailOutcome o) { outcome = o; })) << c.Name;
        ASSERT_TRUE(Pump([&] { return outcome.has_value(); })) << c.Name;
        const TThumbnail &t = Files.List[size_t(n)].FileInfo.Thumbnail();
        EXPECT_TRUE(t.Received) << c.Name;
        if (c.Size.isEmpty()) {
            EXPECT_EQ(*outcome, TThumbnailOutcome::Broken) << c.Name;
            EXPECT_TRUE(t.Broken) << c.Name;
            continue;
        }
        ASSERT_EQ(*outcome, TThumbnailOutcome::Stored) << c.Name;
        EXPECT_EQ(QImage::fromData(t.Image, "JPEG").size(), c.Size) << c.Name;
    }
}

}  // namespace
