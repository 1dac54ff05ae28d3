// The preview pane as the user meets it, offscreen at the size it has beside the file list:
//
// - selection to first painted content: the pane is asked for a file (the 10 ms wait for the
//   end of a burst of selections included), the bytes are read in 128 KiB blocks and decoded
//   on a worker, the text frame takes the result and paints once. A 1 MiB text (UTF-8 without
//   a mark, Latin and Cyrillic lines) and a 100 KiB RTF letter (code page escapes, \u
//   characters, bold and italic groups, a table). Two files of each kind take turns, so every
//   selection is a new preview. Bar: 100 ms.
// - text thumbnails of 1,000 files: the file list in its thumbnails style asks the pane for
//   every file's thumbnail, two jobs at a time, as the window wires them. Total time of the
//   run, and the longest stall of the user-interface thread seen by a 5 ms heartbeat timer
//   (bar: 50 ms).
//
// - a new selection while a slow file is read: the first file's blocks take 40 ms each (a
//   failing disk), 32 of them; once two have been read the user selects a small text (or its
//   details are asked for). Time from that request until the small file is shown (or its
//   details arrive): the slow read must stop within its block. Bar: 1 s.
//
// Found files are 1,000 entries of the engine's list whose bytes are held in memory, so the
// figures are the preview's own, not a disk's.
#include "bench/BenchSupport.h"
#include "engine/e_uFiles.h"
#include "preview/frames/uPreviewText.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/source/ByteArraySource.h"
#include "preview/uPreviewLink.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uFileListThumbnails.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <cstring>
#include <map>

namespace {

QApplication &app()
{
    return bench::OffscreenApplication("bm_preview");
}

// Bytes in memory handed out slowly: every block read waits first, as a failing disk does.
class SlowSource final : public plendor::FoundFileSource {
public:
    SlowSource(QByteArray Bytes, int DelayMs) : FoundFileSource(Bytes.size()), FBytes(std::move(Bytes)), FDelayMs(DelayMs) {}
    std::atomic<int> Reads{0};

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        ++Reads;
        QThread::msleep(FDelayMs);
        std::memcpy(buffer, FBytes.constData() + offset, length);
        return {length, 0};
    }

private:
    QByteArray FBytes;
    int FDelayMs;
};

QByteArray MakeText(qsizetype Size, int Seed)
{
    const QByteArray latin = "The quick brown fox jumps over the lazy dog, and the dog sleeps on. ";
    const QByteArray cyrillic = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю. ").toUtf8();
    QByteArray out;
    out.reserve(Size + 256);
    for (int line = 0; out.size() < Size; ++line)
        out += QByteArray::number(line + Seed) + ' ' + ((line + Seed) % 3 ? latin : cyrillic) + "\r\n";
    // Cut at a line end, so the text stays valid UTF-8.
    out.truncate(out.lastIndexOf('\n', Size - 1) + 1);
    return out;
}

QByteArray MakeRtf(qsizetype Size, int Seed)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
                     "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}"
                     "{\\info{\\title Letter}}\n";
    for (int p = 0; out.size() < Size - 400; ++p) {
        out += "\\pard\\sa120 Paragraph " + QByteArray::number(p + Seed) +
               ": {\\b bold words} and {\\i italic ones}, \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 "
               "\\u1055?\\u1088?\\u1080?\\u1074?\\u1077?\\u1090?, {\\f1 caf\\'e9} and plain text that goes on "
               "for a while so that the paragraph wraps over more than one line of the pane.\\par\n";
        if (p % 40 == 0)
            out += "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Name\\cell Value\\cell\\row\n"
                   "\\trowd\\cellx2000\\cellx4000\\pard\\intbl \\'c3\\'ee\\'f0\\'ee\\'e4\\cell Moscow\\cell\\row\n";
    }
    out += "\\pard The end.\\par\n}";
    return out;
}

// Found files of the engine's list whose bytes the preview link serves from memory.
struct TMemoryFiles {
    std::map<int, QByteArray> Bytes;
    int Root = -1;

    TMemoryFiles()
    {
        app();
        Root = bench::OneAnalysedDrive();
        PreviewLink.OnOpenReader = [this](int n) -> std::shared_ptr<plendor::FoundFileSource> {
            const auto it = Bytes.find(n);
            return it == Bytes.end() ? nullptr : std::make_shared<plendor::ByteArraySource>(it->second);
        };
    }

    int Add(const QString &Name, QByteArray Data, int Cluster)
    {
        TFileInfo f;
        TFiles::ClearInfo(f, 0);
        f.blnFolder = false;
        f.FirstCluster = Cluster;
        f.strName = Name;
        f.aSize = Data.size();
        const int n = Files.Add(f, pcDriveRoot, false);
        Bytes[n] = std::move(Data);
        return n;
    }
};

TMemoryFiles &files()
{
    static auto *f = new TMemoryFiles;
    return *f;
}

// Runs the event loop until Done, or 10 s have passed.
bool Pump(const std::function<bool()> &Done)
{
    return bench::PumpUntil(Done, 10000);
}

void SelectionToFirstPaint(benchmark::State &state, const QString &Extension, const QByteArray &(*Make)(int))
{
    TMemoryFiles &f = files();
    static int cluster = 10;
    const int a = f.Add(QStringLiteral("first.") + Extension, Make(0), cluster++);
    const int b = f.Add(QStringLiteral("second.") + Extension, Make(1), cluster++);
    // The pane's place in a 1440 x 900 window: right of the tree and the list.
    TfrPreview pane;
    pane.resize(420, 760);
    pane.show();
    TfrPreview_main *host = pane.frPreview_main;
    int finished = -1;
    pane.OnPreviewFinish = [&](int n) { finished = n; };
    int next = a;
    for (auto _ : state) {
        finished = -1;
        QElapsedTimer t;
        t.start();
        pane.PreviewFile(next, false);
        if (!Pump([&] { return finished == next; }) || host->ShownFrame() != host->Frame(ptText)) {
            state.SkipWithError("the preview did not show the text");
            break;
        }
        host->frPreviewText->FocusTarget()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        next = next == a ? b : a;
    }
    state.counters["bytes"] = double(f.Bytes[a].size());
    pane.ClearPreview(true);
    pane.Controller()->WaitForWorkers();
}

const QByteArray &Text1MiB(int Seed)
{
    static const QByteArray texts[2] = {MakeText(1 << 20, 0), MakeText(1 << 20, 7)};
    return texts[Seed];
}

const QByteArray &Rtf100KiB(int Seed)
{
    static const QByteArray letters[2] = {MakeRtf(100 << 10, 0), MakeRtf(100 << 10, 7)};
    return letters[Seed];
}

void BM_PreviewText1MiBSelectionToPaint(benchmark::State &state)
{
    SelectionToFirstPaint(state, QStringLiteral("txt"), &Text1MiB);
}
BENCHMARK(BM_PreviewText1MiBSelectionToPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_PreviewRtf100KiBSelectionToPaint(benchmark::State &state)
{
    SelectionToFirstPaint(state, QStringLiteral("rtf"), &Rtf100KiB);
}
BENCHMARK(BM_PreviewRtf100KiBSelectionToPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Preview (Details false) or details (true) of a small file asked while a slow one is read.
void RequestDuringSlowRead(benchmark::State &state, bool Details)
{
    TMemoryFiles &f = files();
    static int cluster = 5000;
    const int slowFile = f.Add(QStringLiteral("slow.txt"), MakeText(4 << 20, 3), cluster++);
    const int small = f.Add(QStringLiteral("small.txt"), MakeText(64, 4), cluster++);
    TfrPreview pane;
    pane.resize(420, 760);
    pane.show();
    int finished = -1;
    bool answered = false;
    pane.OnPreviewFinish = [&](int n) { finished = n; };
    pane.OnDetailsReady = [&](TFileId, const TDetails &) { answered = true; };
    for (auto _ : state) {
        auto slow = std::make_shared<SlowSource>(f.Bytes[slowFile], 40);
        const auto open = PreviewLink.OnOpenReader;
        PreviewLink.OnOpenReader = [&, open](int n) -> std::shared_ptr<plendor::FoundFileSource> {
            return n == slowFile ? slow : open(n);
        };
        finished = -1;
        answered = false;
        if (Details)
            pane.GetDetails(slowFile, Files.List[size_t(slowFile)].Id);
        else
            pane.PreviewFile(slowFile, false);
        if (!Pump([&] { return slow->Reads.load() >= 2; })) {
            state.SkipWithError("the slow file was not read");
            break;
        }
        QElapsedTimer t;
        t.start();
        if (Details)
            pane.GetDetails(small, Files.List[size_t(small)].Id);
        else
            pane.PreviewFile(small, false);
        if (!Pump([&] { return Details ? answered : finished == small; })) {
            state.SkipWithError("the small file's answer never came");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["slow_reads"] = double(slow->Reads.load());
        pane.Controller()->WaitForWorkers();
        PreviewLink.OnOpenReader = open;
    }
    pane.ClearPreview(true);
    pane.Controller()->WaitForWorkers();
}

void BM_PreviewSelectionDuringSlowRead(benchmark::State &state)
{
    RequestDuringSlowRead(state, false);
}
BENCHMARK(BM_PreviewSelectionDuringSlowRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_DetailsRequestDuringSlowRead(benchmark::State &state)
{
    RequestDuringSlowRead(state, true);
}
BENCHMARK(BM_DetailsRequestDuringSlowRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_TextThumbnails1000Files(benchmark::State &state)
{
    TMemoryFiles &f = files();
    constexpr int kCount = 1000;
    // The files of one folder, 8 KiB each: a thumbnail reads the first 4 KiB.
    TFileInfo folderInfo;
    TFiles::ClearInfo(folderInfo, 0);
    folderInfo.blnFolder = true;
    folderInfo.strName = QStringLiteral("Texts");
    folderInfo.FirstCluster = 5000;
    const int folder = Files.Add(folderInfo, pcDriveRoot, false);
    std::vector<int> numbers;
    for (int i = 0; i < kCount; ++i) {
        TFileInfo fi;
        TFiles::ClearInfo(fi, 0);
        fi.blnFolder = false;
        fi.FirstCluster = 6000 + i;
        fi.strName = QStringLiteral("note %1.txt").arg(i, 4, 10, QLatin1Char('0'));
        QByteArray bytes = MakeText(8192, i);
        fi.aSize = bytes.size();
        const int n = Files.Add(fi, folderInfo.FirstCluster, false);
        f.Bytes[n] = std::move(bytes);
        numbers.push_back(n);
    }

    TfrPreview pane;
    pane.resize(420, 760);
    pane.show();
    CurrentViewCategory = vcFiles;
    TfrFileList list;
    list.resize(1000, 760);
    list.ChangeViewCategory(vcFiles);
    list.ChangeViewStyle(lvsThumbnails);
    list.show();
    // As the window wires them at start-up.
    TFileListThumbnails *run = list.Thumbnails();
    run->OnGetThumbnail = [&pane](int n, bool &AbortedByPreview) { return pane.GetThumbnail(n, AbortedByPreview); };
    run->OnThumbnailAbort = [&pane] { pane.AbortThumbnail(); };
    pane.OnThumbnailFinished = [&list](int n, bool Result, bool AbortedByPreview) {
        list.Thumbnails()->ThumbnailFinished(n, Result, AbortedByPreview);
    };

    QTimer heartbeat;
    heartbeat.setInterval(5);
    QElapsedTimer sinceBeat;
    qint64 longestStallNs = 0, longestOfAll = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestStallNs = std::max(longestStallNs, sinceBeat.nsecsElapsed());
        sinceBeat.restart();
    });

    for (auto _ : state) {
        state.PauseTiming();
        for (int n : numbers) {
            TThumbnail &t = Files.List[size_t(n)].FileInfo.EditThumbnail();
            t = TThumbnail{};
        }
        list.AddFilesToList(folder, -1, false, true, true);
        // The list starts its run 300 ms after the listing; the run itself is what counts.
        Pump([&] { return run->IsThumbnailsCreating; });
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        longestStallNs = 0;
        sinceBeat.start();
        heartbeat.start();
        const bool done = Pump([&] { return !run->IsThumbnailsCreating && run->JobsInFlight() == 0; });
        heartbeat.stop();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!done) {
            state.SkipWithError("the run did not end");
            break;
        }
        int made = 0;
        for (int n : numbers)
            made += !Files.List[size_t(n)].FileInfo.Thumbnail().Text.isEmpty();
        if (made != kCount) {
            state.SkipWithError("not every text got its thumbnail");
            break;
        }
        longestOfAll = std::max(longestOfAll, longestStallNs);
    }
    state.counters["longest_stall_ms"] = double(longestOfAll) / 1e6;
    state.counters["files"] = kCount;
    run->CancelThumbnails();
    pane.Controller()->WaitForWorkers();
    QApplication::processEvents();
}
BENCHMARK(BM_TextThumbnails1000Files)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
