// Audio and video in the preview, through the decoding helper as the pane and the file list
// use it:
//
// - first video frame: a 1080p H.264 clip opened by the pane's player until its first frame
//   arrives, fitted to a 640 x 360 pane. Bar: 300 ms. Beside it the same frame by `ffmpeg` and
//   by `ffmpegthumbnailer`, one process per iteration.
// - 100 video thumbnails (ten clips of different containers and codecs, ten times each, each
//   a session of its own) in the thumbnail helper, fitted to 114 x 114; beside it the same
//   100 thumbnails made by `ffmpegthumbnailer -s 114`, one process per file.
// - the 1080p clip played to its end into SDL's dummy driver: frames shown and frames that
//   arrived more than 40 ms after their time (dropped). Bar: none dropped.
// - the 1080p clip's first 100 frames asked one after another as the player asks them, fitted
//   to the pane (640 x 360) and to the full window (1440 x 900), through the session's frame
//   ring against through the socket.
//
// The clips are made once with ffmpeg in $TMPDIR/plendor_bm_media and read from memory, so the
// figures are the decoder's and the protocol's, not a disk's.
#include "bench/BenchSupport.h"
#include "bench/PeerRuns.h"
#include "preview/decode/uDecodeHelper.h"
#include "preview/media/uMediaPlayer.h"
#include "preview/source/ByteArraySource.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

QApplication &app()
{
    qputenv("SDL_AUDIODRIVER", "dummy");
    return bench::OffscreenApplication("bm_media");
}

QString Folder()
{
    return QDir::temp().filePath(QStringLiteral("plendor_bm_media"));
}

// name, ffmpeg arguments after the inputs
const std::vector<std::pair<QString, QStringList>> &Clips()
{
    static const std::vector<std::pair<QString, QStringList>> clips = {
        {"c0.mp4", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"}},
        {"c1.mkv", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "libvorbis"}},
        {"c2.avi", {"-c:v", "mpeg4", "-c:a", "mp2"}},
        {"c3.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2"}},
        {"c4.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
        {"c5.flv", {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}},
        {"c6.mov", {"-c:v", "mpeg4", "-c:a", "aac"}},
        {"c7.ts", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"}},
        {"c8.ogm", {"-c:v", "libtheora", "-c:a", "libvorbis", "-f", "ogg"}},
        {"c9.3gp", {"-c:v", "mpeg4", "-c:a", "aac"}},
    };
    return clips;
}

bool Make(const QString &name, const QString &size, int seconds, const QStringList &codec)
{
    const QString out = QDir(Folder()).filePath(name);
    if (QFile::exists(out))
        return true;
    QDir().mkpath(Folder());
    QStringList args{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(seconds), "-f", "lavfi", "-i",
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
    args += codec;
    args << out;
    return QProcess::execute(QStringLiteral("ffmpeg"), args) == 0;
}

QByteArray Bytes(const QString &name)
{
    QFile f(QDir(Folder()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool HaveClips()
{
    bool ok = Make(QStringLiteral("hd1080.mp4"), QStringLiteral("1920x1080"), 10,
                   {"-c:v", "libx264", "-preset", "veryfast", "-crf", "28", "-pix_fmt", "yuv420p", "-c:a", "aac",
                    "-movflags", "+faststart"});
    for (const auto &[name, codec] : Clips())
        ok = ok && Make(name, QStringLiteral("640x480"), 20, codec);
    return ok;
}

TDecodeHelper &Helper()
{
    static TDecodeHelper helper(TDecodeHelper::TOptions{QStringLiteral(PLENDOR_DECODE_HELPER_PATH)});
    return helper;
}

void BM_FirstVideoFrame1080p(benchmark::State &state)
{
    app();
    if (!HaveClips())
        return state.SkipWithError("ffmpeg could not make the clips");
    const QByteArray clip = Bytes(QStringLiteral("hd1080.mp4"));
    TMediaPlayer player(&Helper);
    // The helper is started before timing: a pane has it running from its first preview.
    player.Open(std::make_shared<plendor::ByteArraySource>(clip), nullptr, QSize(640, 360));
    bench::PumpUntil([&] { return player.FramesShown() > 0; }, 30000);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        player.Open(std::make_shared<plendor::ByteArraySource>(clip), std::make_shared<plendor::ByteArraySource>(clip), QSize(640, 360));
        // Open starts the count again.
        if (!bench::PumpUntil([&] { return player.FramesShown() > 0; }, 30000))
            return state.SkipWithError("no frame arrived");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        player.Close();
    }
}
BENCHMARK(BM_FirstVideoFrame1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same frame of the same clip (a file in the page cache) by the usual tools, one whole
// process per iteration: ffmpeg scaling it to 640 x 360, ffmpegthumbnailer to a 640-pixel PNG.
void BM_FfmpegFirstFrame1080p(benchmark::State &state)
{
    if (!HaveClips())
        return state.SkipWithError("ffmpeg could not make the clips");
    const std::string clip = QDir(Folder()).filePath(QStringLiteral("hd1080.mp4")).toStdString();
    bench::PeerRuns(state, {"ffmpeg", "-nostdin", "-i", clip, "-frames:v", "1", "-s", "640x360", "-f", "null", "-"});
}
BENCHMARK(BM_FfmpegFirstFrame1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FfmpegthumbnailerFirstFrame1080p(benchmark::State &state)
{
    if (!HaveClips())
        return state.SkipWithError("ffmpeg could not make the clips");
    const std::string clip = QDir(Folder()).filePath(QStringLiteral("hd1080.mp4")).toStdString();
    bench::PeerRuns(state, {"ffmpegthumbnailer", "-i", clip, "-o", "{out}/frame.png", "-s", "640", "-t", "0"});
}
BENCHMARK(BM_FfmpegthumbnailerFirstFrame1080p)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_VideoThumbnails100(benchmark::State &state)
{
    app();
    if (!HaveClips())
        return state.SkipWithError("ffmpeg could not make the clips");
    std::vector<QByteArray> clips;
    for (const auto &clip : Clips())
        clips.push_back(Bytes(clip.first));
    using namespace plendor::decode;
    for (auto _ : state) {
        std::atomic<int> done{0}, made{0};
        for (int i = 0; i < 100; ++i) {
            const quint64 session =
                Helper().Open(quint32(DecodeKind::Media), std::make_shared<plendor::ByteArraySource>(clips[size_t(i) % clips.size()]), -1);
            TDecodeRequest request;
            request.Op = DecodeOp::Thumbnail;
            request.Width = request.Height = 114;
            Helper().Request(session, request, [&](TDecodeResult r) {
                // On the helper's thread.
                made += r.ok() && !r.Image.isNull() ? 1 : 0;
                ++done;
            });
            Helper().Close(session);
        }
        bench::PumpUntil([&] { return done == 100; }, 120000);
        state.counters["made"] = made.load();
    }
}
BENCHMARK(BM_VideoThumbnails100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FfmpegThumbnailer100(benchmark::State &state)
{
    if (!HaveClips())
        return state.SkipWithError("ffmpeg could not make the clips");
    QTemporaryDir out;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = out.filePath(QString::number(run++));
        QDir().mkpath(folder);
        state.ResumeTiming();
        int made = 0;
        for (int i = 0; i < 100; ++i) {
            const QString in = QDir(Folder()).filePath(Clips()[size_t(i) % Clips().size()].first);
            const QString thumb = QStringLiteral("%1/t%2.jpg").arg(folder).arg(i);
            made += bench::RunTool({"ffmpegthumbnailer", "-i", in.toStdString(), "-o", thumb.toStdString(), "-s", "114",
                                    "-q", "7"}) == 0;
        }
        state.counters["made"] = made;
    }
}
BENCHMARK(BM_FfmpegThumbnailer100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Play1080pToTheEnd(benchmark::State &state)
{
    app();
    if (!HaveClips())
        return state.SkipWithError("ffmpeg could not make the clips");
    const QByteArray clip = Bytes(QStringLiteral("hd1080.mp4"));
    for (auto _ : state) {
        TMediaPlayer player(&Helper);
        bool ended = false;
        player.OnEnd = [&] { ended = true; };
        player.Open(std::make_shared<plendor::ByteArraySource>(clip), std::make_shared<plendor::ByteArraySource>(clip), QSize(640, 360));
        bench::PumpUntil([&] { return player.State() == TMediaPlayer::TState::Paused; }, 30000);
        player.Play();
        if (!bench::PumpUntil([&] { return ended; }, 60000))
            return state.SkipWithError("the clip did not play to its end");
        state.counters["shown"] = player.FramesShown();
        state.counters["late"] = player.FramesLate();
    }
}
BENCHMARK(BM_Play1080pToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Arguments: 1 through a frame ring, 0 through the socket; the box's width and height.
void BM_Frames1080p(benchmark::State &state)
{
    app();
    if (!HaveClips())
        return state.SkipWithError("ffmpeg could not make the clips");
    using namespace plendor::decode;
    const QByteArray clip = Bytes(QStringLiteral("hd1080.mp4"));
    const bool ring = state.range(0) != 0;
    const QSize box(int(state.range(1)), int(state.range(2)));
    constexpr int kFrames = 100;
    const int byRingBefore = Helper().FramesThroughRing();
    int frames = 0;
    for (auto _ : state) {
        const quint64 session = Helper().Open(quint32(DecodeKind::Media), std::make_shared<plendor::ByteArraySource>(clip), -1);
        if (ring && !Helper().AttachFrameRing(session, 3, box))
            return state.SkipWithError("no frame ring");
        for (int i = 0; i < kFrames; ++i) {
            TDecodeRequest request;
            request.Op = DecodeOp::Frame;
            request.Width = box.width();
            request.Height = box.height();
            request.Arg = quint32(i * 40);
            request.BudgetSeconds = PreviewBudgetSeconds;
            std::atomic<bool> done{false}, ok{false};
            Helper().Request(session, request, [&](TDecodeResult r) {
                ok = r.ok();
                done = true;
            });
            while (!done)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            if (!ok)
                return state.SkipWithError("a frame failed");
            ++frames;
        }
        Helper().Close(session);
    }
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["through ring"] = Helper().FramesThroughRing() - byRingBefore;
}
BENCHMARK(BM_Frames1080p)
    ->ArgNames({"ring", "w", "h"})
    ->Args({0, 640, 360})
    ->Args({1, 640, 360})
    ->Args({0, 1440, 900})
    ->Args({1, 1440, 900})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
