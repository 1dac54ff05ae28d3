// PDF documents and web pages in the preview, through the same roads the window takes:
// - the first page of the 100-page PDF of preview-pdf.img (read off the image through the
//   engine): the preview pane's job from the selection to the page picture on screen, with
//   the pane's helper already running (warm), with its start (cold), and as the first preview
//   after the program's start, the helpers started ahead as the main window does when it
//   first shows (in a process of its own: --benchmark_filter=BM_PdfFirstPageAfterStart);
//   beside it `pdftoppm -r 72` of page 1 of the same file (BM_PdfFirstPagePdftoppm);
// - one page drawn by the helper at 150 dpi (the picture back in the program) against
//   pdftoppm drawing the same page of the same file at the same resolution into a PPM file
//   (a whole run: process start, parsing, drawing, writing);
// - an 8 MiB web page (in memory, below the preview's reader): the time from the selection
//   to the first paint of the page and to the whole page in the browser, and the longest
//   stall of the user-interface thread until a second after that, measured by a 1 ms timer.
//
// PLENDOR_FIXTURES names the folder of the unpacked fixtures (default: build/fixtures).
#include "bench/BenchSupport.h"
#include "bench/PeerRuns.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "platform/MemoryAdvice.h"
#include "preview/decode/uDecodeHelper.h"
#include "preview/frames/uPdfDocument.h"
#include "preview/frames/uPdfPageView.h"
#include "preview/frames/uPreviewHtml.h"
#include "preview/frames/uPreviewPDF.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/source/ByteArraySource.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uFoundFileReaderSource.h"
#include "preview/uPreviewLink.h"
#include "preview/uDecoders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// The application lives in main, so that it ends before the decoding helpers' statics go.
QApplication *gApp = nullptr;

QApplication &App()
{
    return *gApp;
}

QString FixturePath(const QString &name)
{
    const QString dir = qEnvironmentVariable("PLENDOR_FIXTURES", QStringLiteral(PLENDOR_BENCH_FIXTURES));
    return dir + u'/' + name;
}

// preview-pdf.img mounted and analysed once; the number of the named file, -1 when missing.
int FixtureFile(const QString &name)
{
    static bool mounted = [] {
        InstallEngine();
        if (!Drives.Mount(FixturePath(QStringLiteral("preview-pdf.img"))))
            return false;
        Drives.GetInfo(0, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
        return true;
    }();
    if (!mounted)
        return -1;
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (!Files.List[i].FileInfo.blnFolder && !Files.List[i].FileInfo.blnDeleted &&
            Files.List[i].FileInfo.strName == name)
            return int(i);
    return -1;
}

// The first page's picture has arrived and its print is painted in the page view (the blank
// paper a page shows until then has a dark outline, which is no print).
bool PagePainted(TfrPreviewPDF *pdf)
{
    if (pdf->WPViewPDF->PageImage(0).isNull())
        return false;
    const QImage shot = pdf->WPViewPDF->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            ink += qGray(shot.pixel(x, y)) < 80;
    return ink > 50;
}

// Selection to the first page on screen, at fit width in a 500 x 800 pane. The cold run comes
// first: its preview starts the pane's helper, which the warm runs then find running.
void FirstPage(benchmark::State &state)
{
    App();
    const int n = FixtureFile(QStringLiteral("hundred.pdf"));
    if (n < 0) {
        state.SkipWithError("preview-pdf.img is not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        TfrPreview pane;
        pane.resize(500, 800);
        pane.show();
        QApplication::processEvents();
        state.ResumeTiming();
        pane.PreviewFile(n, false);
        if (!bench::PumpUntil([&] { return PagePainted(pane.frPreview_main->frPreviewPDF); }, 30000)) {
            state.SkipWithError("the first page did not show");
            return;
        }
        state.PauseTiming();
        pane.Controller()->WaitForWorkers();
        state.ResumeTiming();
    }
}

void BM_PdfFirstPageCold(benchmark::State &state)
{
    FirstPage(state);
}

void BM_PdfFirstPageWarm(benchmark::State &state)
{
    FirstPage(state);
}

// The first preview after the program's start: the window started the helpers ahead when it
// first showed, and the user chooses the PDF a second later (a quick user: a drive has to be
// chosen and analysed first; PLENDOR_BENCH_USER_MS sets the pause). A helper that is running
// already would make this the warm case.
void BM_PdfFirstPageAfterStart(benchmark::State &state)
{
    App();
    if (Decoder(TDecoderUse::Pane).HelperStarts() > 0) {
        state.SkipWithError("run it in a process of its own: --benchmark_filter=BM_PdfFirstPageAfterStart");
        return;
    }
    StartDecodersAhead();
    const int pause = qEnvironmentVariableIntValue("PLENDOR_BENCH_USER_MS");
    bench::PumpUntil([] { return false; }, pause > 0 ? pause : 1000);
    FirstPage(state);
}

// Page range(0) (1-based) of the 100-page PDF at 150 dpi: A4 is 1240 pixels across.
void BM_PdfPageHelper(benchmark::State &state)
{
    const int n = FixtureFile(QStringLiteral("hundred.pdf"));
    if (n < 0) {
        state.SkipWithError("preview-pdf.img is not built");
        return;
    }
    TDecodeHelper helper({QStringLiteral(PLENDOR_DECODE_HELPER_PATH)});
    TPdfDocument doc(helper, OpenFoundFileSource(n));
    if (ParsePdfLayout(doc.AskAndWait(doc.LayoutRequest({}, 60), nullptr)).Sizes.size() != 100) {
        state.SkipWithError("the document did not open");
        return;
    }
    const int width = int(std::lround(595.276 * 150 / 72));
    for (auto _ : state) {
        const TDecodeResult r = doc.AskAndWait(TPdfDocument::PageRequest(int(state.range(0)) - 1, width), nullptr);
        if (!r.ok()) {
            state.SkipWithError("the page was not drawn");
            return;
        }
        benchmark::DoNotOptimize(r.Image.constBits());
    }
}

// `pdftoppm -r Dpi` of page Page of the same file, extracted from the image beforehand, one
// whole process per iteration.
void Pdftoppm(benchmark::State &state, int Dpi, int Page)
{
    const int n = FixtureFile(QStringLiteral("hundred.pdf"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("hundred.pdf"));
    {
        QFile f(pdf);
        if (n < 0 || !f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("preview-pdf.img is not built");
            return;
        }
        f.write(ReadFileData(Files.List[size_t(n)], -1, 0, Files.List[size_t(n)].FileInfo.aSize));
    }
    const std::string page = std::to_string(Page);
    bench::PeerRuns(state, {"pdftoppm", "-r", std::to_string(Dpi), "-f", page, "-l", page, pdf.toStdString(), "{out}/page"});
}

void BM_PdfPagePdftoppm(benchmark::State &state)
{
    Pdftoppm(state, 150, int(state.range(0)));
}

// The peer of the first page on screen: page 1 at 72 dpi (595 x 842 pixels).
void BM_PdfFirstPagePdftoppm(benchmark::State &state)
{
    Pdftoppm(state, 72, 1);
}

// An 8 MiB page of headings and paragraphs, with a small table after each when tables.
QByteArray BigPage(bool tables)
{
    QByteArray html = "<html><head><meta charset=\"utf-8\"><title>Big page</title></head><body>";
    int i = 0;
    while (html.size() < 8 * 1024 * 1024 - 4096) {
        html += "<h2>Section " + QByteArray::number(i) + "</h2><p>";
        for (int k = 0; k < 12; ++k)
            html += "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. ";
        html += !tables ? QByteArray("</p>")
                        : "</p><table border=1><tr><td>a</td><td>b</td><td>" + QByteArray::number(i) + "</td></tr></table>";
        ++i;
    }
    html += "</body></html>";
    return html;
}

class PaintWatch : public QObject {
public:
    bool Painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            Painted = true;
        return false;
    }
};

void BM_HtmlBigPage(benchmark::State &state)
{
    App();
    const QByteArray page = BigPage(state.range(0) != 0);
    Files.Clear(-1, true);
    TFileInfo f;
    f.strName = QStringLiteral("big.html");
    f.blnFolder = false;
    f.aSize = page.size();
    const int n = Files.Add(f, 0, false);
    PreviewLink.OnOpenReader = [page](int) { return std::make_shared<plendor::ByteArraySource>(page); };
    double worstStall = 0, wholePage = 0;
    for (auto _ : state) {
        TfrPreview pane;
        pane.resize(500, 800);
        pane.show();
        QApplication::processEvents();
        PaintWatch watch;
        TNoLinkBrowser *browser = pane.frPreview_main->frPreviewHtml->hvMain;
        browser->viewport()->installEventFilter(&watch);

        QElapsedTimer clock, gap;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.restart());
        });
        clock.start();
        gap.start();
        tick.start();
        pane.PreviewFile(n, false);
        const bool shown = bench::PumpUntil([&] { return watch.Painted && pane.Controller()->PreviewType() == ptHtml; }, 30000);
        const double firstPaint = clock.nsecsElapsed() / 1e6;
        // Until the whole page is in the browser and a second after: the rest goes in by
        // parts meanwhile, and Qt lays out what came.
        TfrPreviewHtml *frame = pane.frPreview_main->frPreviewHtml;
        bench::PumpUntil([&] { return !frame->IsFeeding(); }, 60000);
        const double whole = clock.nsecsElapsed() / 1e6;
        const int pause = qEnvironmentVariableIntValue("PLENDOR_BENCH_USER_MS");
    bench::PumpUntil([] { return false; }, pause > 0 ? pause : 1000);
        tick.stop();
        wholePage = std::max(wholePage, whole);
        state.SetIterationTime(firstPaint / 1000.0);
        if (!shown) {
            state.SkipWithError("the page did not show");
            break;
        }
        worstStall = std::max(worstStall, double(longest));
        pane.Controller()->WaitForWorkers();
    }
    state.counters["longest_stall_ms"] = worstStall;
    state.counters["whole_page_ms"] = wholePage;
    PreviewLink.ResetToDefaults();
}

}  // namespace

BENCHMARK(BM_PdfFirstPageCold)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfFirstPageWarm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PdfFirstPageAfterStart)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdfPageHelper)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PdfPagePdftoppm)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_PdfFirstPagePdftoppm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_HtmlBigPage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    KeepFreedBlocksForReuse();  // as the program does at its start
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
    QApplication app(argc, argv);
    gApp = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
