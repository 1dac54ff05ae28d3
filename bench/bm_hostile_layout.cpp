// Found files made to hold Qt's layout (tests/preview/HostileFiles.h: one line of 1 MiB,
// tables nested 24 deep in a page and in a mail, 20,000 nested divs, a contact named with
// 300,000 characters, a mail to 300,000 recipients, deep RTF), previewed in the pane the
// window holds, with the released decoding helper. For each: the longest gap between turns
// of the user-interface thread's event loop, from the selection until the file is shown,
// drawn and a quarter second after (a 1 ms timer's ticks), and the time until it was shown.
// The goal is a gap under 100 ms.
#include "bench/BenchSupport.h"
#include "engine/e_uFiles.h"
#include "preview/frames/uPreviewHtml.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/source/ByteArraySource.h"
#include "preview/uPreviewLink.h"
#include "tests/preview/HostileFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_HostileLayout(benchmark::State &state)
{
    const hostile::TCase c = hostile::FreezeCases()[size_t(state.range(0))];
    state.SetLabel(c.What);
    Files.Clear(-1, true);
    TFileInfo f;
    f.strName = QString::fromLatin1(c.Name);
    f.blnFolder = false;
    f.aSize = c.Bytes.size();
    const int n = Files.Add(f, 0, false);
    PreviewLink.OnOpenReader = [bytes = c.Bytes](int) { return std::make_shared<plendor::ByteArraySource>(bytes); };
    double worstGap = 0, worstShown = 0;
    for (auto _ : state) {
        TfrPreview pane;
        pane.resize(700, 600);
        pane.show();
        QApplication::processEvents();
        QElapsedTimer clock, gap;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
        int finished = -1;
        pane.OnPreviewFinish = [&](int file) { finished = file; };
        clock.start();
        gap.start();
        tick.start();
        pane.PreviewFile(n, false);
        TfrPreview_main *host = pane.frPreview_main;
        bench::PumpUntil([&] {
            return finished == n && !host->frPreviewHtml->IsFeeding()
                && (host->currentWidget() != host->frPreviewMail || host->frPreviewMail->IsBodyComplete());
        }, 600000, 5);
        pane.grab();
        const double shown = clock.nsecsElapsed() / 1e6;
        bench::PumpUntil([] { return false; }, 250, 5);
        tick.stop();
        longest = std::max(longest, gap.elapsed());
        worstGap = std::max(worstGap, double(longest));
        worstShown = std::max(worstShown, shown);
        state.SetIterationTime(shown / 1000.0);
        pane.Controller()->WaitForWorkers();
    }
    state.counters["longest_gap_ms"] = worstGap;
    state.counters["shown_ms"] = worstShown;
    PreviewLink.ResetToDefaults();
    Files.Clear(-1, true);
}

}  // namespace

BENCHMARK(BM_HostileLayout)->DenseRange(0, 8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
