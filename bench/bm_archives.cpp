// An archive browsed in the preview, timed through the road the window takes: the pane
// previewing a zip of 10,000 entries (request timer, the helper listing it through READ, the
// table built, linked and its top level shown), with the bytes the helper read of it.
//
// The zip comes from PLENDOR_BENCH_ZIP (bench/peer_rows.sh and bench/archives.sh make it with
// the fixtures' own writer); it is served from memory, so the figures are the listing's, not a
// disk's. BM_BsdtarZip10000 runs `bsdtar -tf` on the same file, one whole process per
// iteration, timed as the pane is.
#include "bench/BenchSupport.h"
#include "bench/PeerRuns.h"
#include "engine/e_uFiles.h"
#include "preview/frames/uPreviewArchive.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/uPreviewLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>

namespace {

QApplication &app()
{
    qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
    return bench::OffscreenApplication("bm_archives");
}

std::atomic<qint64> gBytesRead{0};
std::atomic<qint64> gReads{0};

class MemorySource final : public plendor::FoundFileSource {
public:
    explicit MemorySource(QByteArray bytes) : FoundFileSource(bytes.size()), m(std::move(bytes)) {}

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        std::memcpy(buffer, m.constData() + offset, length);
        gBytesRead += qint64(length);
        ++gReads;
        return {length, 0};
    }

private:
    QByteArray m;
};

void BM_PreviewZip10000(benchmark::State &state)
{
    app();
    QFile file(qEnvironmentVariable("PLENDOR_BENCH_ZIP"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("PLENDOR_BENCH_ZIP names no readable zip (bench/archives.sh makes one)");
        return;
    }
    const QByteArray bytes = file.readAll();
    Files.Clear(-1, true);
    PreviewLink.ResetToDefaults();
    PreviewLink.OnOpenReader = [&](int) { return std::make_shared<MemorySource>(bytes); };
    std::vector<int> numbers;
    for (const char *name : {"a.zip", "b.zip"}) {
        TFileInfo f;
        f.strName = QString::fromLatin1(name);
        f.blnFolder = false;
        f.aSize = bytes.size();
        numbers.push_back(Files.Add(f, 0, false));
    }
    TfrPreview pane;
    pane.resize(900, 700);
    pane.show();
    int finished = -1;
    pane.OnPreviewFinish = [&](int n) { finished = n; };
    int n = numbers[0];
    auto preview = [&] {
        n = n == numbers[0] ? numbers[1] : numbers[0];
        finished = -1;
        pane.PreviewFile(n, false);
        while (finished != n)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    preview();  // the helper starts
    qint64 reads = 0, bytesRead = 0;
    for (auto _ : state) {
        gBytesRead = 0;
        gReads = 0;
        QElapsedTimer t;
        t.start();
        preview();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        reads = gReads;
        bytesRead = gBytesRead;
        if (pane.frPreview_main->frPreviewArchive->Model->rowCount() == 0) {
            const std::string why = "nothing listed: " +
                                    pane.frPreview_main->frPreviewArchive->lblPassword->text().toStdString() + " / " +
                                    std::to_string(int(pane.Controller()->PreviewType()));
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.counters["rows"] = pane.frPreview_main->frPreviewArchive->Model->rowCount();
    state.counters["file_bytes"] = double(bytes.size());
    state.counters["bytes_read"] = double(bytesRead);
    state.counters["reads"] = double(reads);
    PreviewLink.ResetToDefaults();
    Files.Clear(-1, true);
}
BENCHMARK(BM_PreviewZip10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_BsdtarZip10000(benchmark::State &state)
{
    const std::string zip = qEnvironmentVariable("PLENDOR_BENCH_ZIP").toStdString();
    if (zip.empty()) {
        state.SkipWithError("PLENDOR_BENCH_ZIP names no zip");
        return;
    }
    bench::PeerRuns(state, {"bsdtar", "-tf", zip});
}
BENCHMARK(BM_BsdtarZip10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
