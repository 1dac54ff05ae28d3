// Pictures in the preview, timed through the roads the window takes: the pane previewing a
// 12-megapixel JPEG (request timer, preload, decoding in the helper at the pane's size, shown),
// the file list's thumbnails of 1,000 such pictures asked one after another as the list asks
// them (with the longest time the user-interface thread was busy in one go), and a camera RAW
// photo decoded at half size by the helper reading it through READ.
//
// Sources are in memory, so the figures are the decoders' and the helper's, not a disk's. The
// tools they are compared with (vipsthumbnail, dcraw_emu) run beside them in this program, one
// whole process per iteration, on the same bytes in files in the page cache.
// PLENDOR_BENCH_DIR, when set, receives the JPEG (photo.jpg) for comparisons with other tools;
// PLENDOR_BENCH_DNG names a DNG for the RAW benchmark (bench/pictures.sh makes both).
#include "bench/BenchSupport.h"
#include "bench/PeerRuns.h"
#include "engine/e_uFiles.h"
#include "preview/decode/uDecodeHelper.h"
#include "preview/frames/uPreviewImage.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/source/ByteArraySource.h"
#include "preview/uDecoders.h"
#include "preview/uPreviewLink.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <future>

namespace {

QApplication &app()
{
    qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
    return bench::OffscreenApplication("bm_pictures");
}

// A photo-like 4000 x 3000 JPEG (gradients with grain, quality 90: about 3 MB, as a camera's).
const QByteArray &Photo()
{
    static const QByteArray bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        quint32 noise = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int grain = int(noise >> 27) - 16;
                line[x] = qRgb(std::clamp(x / 16 + grain, 0, 255), std::clamp(y / 12 + grain, 0, 255),
                               std::clamp(220 - (x + y) / 30 + grain, 0, 255));
            }
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.write(image);
        const QString dir = qEnvironmentVariable("PLENDOR_BENCH_DIR");
        if (!dir.isEmpty()) {
            QFile f(dir + QStringLiteral("/photo.jpg"));
            if (f.open(QIODevice::WriteOnly))
                f.write(out);
        }
        return out;
    }();
    return bytes;
}

// The photo as a file for the peer tools, under Count names (hard links), in a folder of its own.
struct TPhotoFiles {
    QTemporaryDir Dir;
    std::vector<std::string> Names;
    explicit TPhotoFiles(int Count)
    {
        const QString photo = Dir.filePath(QStringLiteral("photo.jpg"));
        QFile f(photo);
        if (!f.open(QIODevice::WriteOnly) || f.write(Photo()) != Photo().size())
            return;
        f.close();
        for (int i = 0; i < Count; ++i) {
            const QString name = Dir.filePath(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            if (i == 0 ? QFile::rename(photo, name) : QFile::link(Dir.filePath(QStringLiteral("p0000.jpg")), name))
                Names.push_back(name.toStdString());
        }
        for (const std::string &n : Names) {
            QFile warm(QString::fromStdString(n));
            warm.open(QIODevice::ReadOnly);
            warm.readAll();
        }
    }
};

// Found files of the given bytes, served from memory through the preview link.
struct TFiles {
    std::map<int, QByteArray> Bytes;
    TFiles()
    {
        Files.Clear(-1, true);
        PreviewLink.ResetToDefaults();
        PreviewLink.OnOpenReader = [this](int n) -> std::shared_ptr<plendor::FoundFileSource> {
            const auto it = Bytes.find(n);
            return it == Bytes.end() ? nullptr : std::make_shared<plendor::ByteArraySource>(it->second);
        };
    }
    ~TFiles()
    {
        PreviewLink.ResetToDefaults();
        Files.Clear(-1, true);
    }
    int Add(const QString &Name, const QByteArray &Data)
    {
        TFileInfo f;
        f.strName = Name;
        f.blnFolder = false;
        f.aSize = Data.size();
        const int n = Files.Add(f, 0, false);
        Bytes[n] = Data;
        return n;
    }
};

// Runs the event loop until done, sleeping while there is nothing to do. A 1 ms timer probes
// it: the longest gap between two of its ticks, less the interval, is the longest time the
// user-interface thread was too busy to answer (in ms).
double Pump(const std::function<bool()> &Done)
{
    QTimer probe;
    probe.setInterval(1);
    probe.setTimerType(Qt::PreciseTimer);
    QElapsedTimer since;
    double longest = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed() / 1e6 - 1);
        since.start();
    });
    since.start();
    probe.start();
    while (!Done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return longest;
}

// From the selection to the picture on screen in a 900 x 700 pane (the helper already running).
void BM_PreviewPhoto12MP(benchmark::State &state)
{
    app();
    TFiles files;
    const int a = files.Add(QStringLiteral("a.jpg"), Photo());
    const int b = files.Add(QStringLiteral("b.jpg"), Photo());
    TfrPreview pane;
    pane.resize(900, 700);
    pane.show();
    int finished = -1;
    pane.OnPreviewFinish = [&](int n) { finished = n; };
    int n = a;
    auto preview = [&] {
        n = n == a ? b : a;
        finished = -1;
        pane.PreviewFile(n, false);
        Pump([&] { return finished == n; });
    };
    preview();  // the helper starts
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        preview();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (pane.frPreview_main->frPreviewImage->Picture().isNull())
            state.SkipWithError("no picture shown");
    }
    state.counters["shown_width"] = pane.frPreview_main->frPreviewImage->Picture().width();
}
BENCHMARK(BM_PreviewPhoto12MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The same JPEG scaled into the same box by `vipsthumbnail`.
void BM_VipsPhoto12MP(benchmark::State &state)
{
    TPhotoFiles photo(1);
    if (photo.Names.empty())
        return state.SkipWithError("the photo could not be written");
    bench::PeerRuns(state, {"vipsthumbnail", "--size", "821x616", "-o", "{out}/%s.jpg", photo.Names[0]});
}
BENCHMARK(BM_VipsPhoto12MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

// The thumbnails of 1,000 pictures, asked one after another as the file list asks them.
void BM_Thumbnails1000(benchmark::State &state)
{
    app();
    const int count = int(state.range(0));
    TfrPreview pane;
    double longest = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TFiles files;
        std::vector<int> numbers;
        for (int i = 0; i < count; ++i)
            numbers.push_back(files.Add(QStringLiteral("photo%1.jpg").arg(i), Photo()));
        int done = -1;
        int stored = 0;
        pane.OnThumbnailFinished = [&](int f, bool r, bool) {
            done = f;
            stored += r;
        };
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (int n : numbers) {
            bool byPreview = false;
            if (!pane.GetThumbnail(n, byPreview))
                break;
            longest = std::max(longest, Pump([&] { return done == n; }));
        }
        seconds += t.nsecsElapsed() / 1e9;
        if (stored != count)
            state.SkipWithError(("not every thumbnail was stored: " + std::to_string(stored)).c_str());
    }
    state.counters["per_thumbnail_ms"] = seconds * 1000 / (double(count) * double(state.iterations()));
    state.counters["longest_ui_stall_ms"] = longest;
}
BENCHMARK(BM_Thumbnails1000)->Arg(20)->Arg(1000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Thumbnails of as many names of the JPEG, by one `vipsthumbnail --size 114` run over them all.
void BM_VipsThumbnails(benchmark::State &state)
{
    TPhotoFiles photos(int(state.range(0)));
    if (photos.Names.size() != size_t(state.range(0)))
        return state.SkipWithError("the photos could not be written");
    std::vector<std::string> argv{"vipsthumbnail", "--size", "114", "-o", "{out}/%s.jpg"};
    argv.insert(argv.end(), photos.Names.begin(), photos.Names.end());
    bench::PeerRuns(state, argv);
}
BENCHMARK(BM_VipsThumbnails)->Arg(20)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// A camera RAW photo at half size: the helper reads it through READ, develops it (camera white
// balance, brightness 1.0) and scales it to the pane's box.
void BM_RawHalfSize(benchmark::State &state)
{
    app();
    const QString path = qEnvironmentVariable("PLENDOR_BENCH_DNG");
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("PLENDOR_BENCH_DNG names no readable DNG");
        return;
    }
    const QByteArray dng = f.readAll();
    TDecodeHelper helper({QStringLiteral(PLENDOR_DECODE_HELPER_PATH)});
    auto ask = [&](quint32 Arg) {
        const quint64 session =
            helper.Open(quint32(plendor::decode::DecodeKind::Raw), std::make_shared<plendor::ByteArraySource>(dng), -1);
        auto promise = std::make_shared<std::promise<TDecodeResult>>();
        auto future = promise->get_future();
        TDecodeRequest r;
        r.Width = 16384;
        r.Height = 16384;
        r.Arg = Arg;
        r.BudgetSeconds = 60;
        helper.Request(session, r, [promise](TDecodeResult x) { promise->set_value(std::move(x)); });
        helper.Close(session);
        return future.get();
    };
    ask(1);  // the helper starts
    QSize size;
    for (auto _ : state) {
        const TDecodeResult r = ask(0);
        if (!r.ok()) {
            state.SkipWithError(r.Message.toStdString().c_str());
            return;
        }
        size = r.Image.size();
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}
BENCHMARK(BM_RawHalfSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same DNG developed at half size by `dcraw_emu -h -T`, from the page cache.
void BM_DcrawEmuHalfSize(benchmark::State &state)
{
    const QString path = qEnvironmentVariable("PLENDOR_BENCH_DNG");
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return state.SkipWithError("PLENDOR_BENCH_DNG names no readable DNG");
    f.readAll();
    bench::PeerRuns(state, {"dcraw_emu", "-h", "-T", "-Z", "{out}/raw.tiff", path.toStdString()});
}
BENCHMARK(BM_DcrawEmuHalfSize)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
