// Documents and workbooks in the preview, as the pane shows them: the files of
// preview-documents.img read through the engine, prepared by the frames (decoded in the
// released decoding helper) and shown. Figures in bench/README.md.
//   BM_DocxFirstText    a docx with 5 MB of text: from the preloaded bytes to the laid-out page
//   BM_DocxHelperText   the same docx in the helper alone: its text answered, nothing laid out
//   BM_DocText          the Word 97 document (compare: catdoc on the same file)
//   BM_XlsOpen          the Excel 97-2003 workbook to its sheet list (compare: xls2csv)
//   BM_SheetFirstScreen the 100,000-row workbook opened and its first screen of cells filled
//   BM_SheetScroll      that sheet scrolled to its end a screen at a time; "max_stall_ms" is the
//                       longest the window's thread was busy in one step
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "preview/frames/uPreviewDocument.h"
#include "preview/frames/uPreviewSpreadsheet.h"
#include "preview/decode/protocol/OfficeKeys.h"
#include "preview/source/ByteArraySource.h"
#include "preview/uDecodeWait.h"
#include "preview/uDecoders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

TPreviewInput LoadFile(const QString &name, TPreviewTable table)
{
    static bool mounted = false;
    if (!mounted) {
        static int argc = 1;
        static char arg0[] = "bm_documents";
        static char *argv[] = {arg0, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("PLENDOR_DECODE_HELPER", PLENDOR_DECODE_HELPER_PATH);
        new QApplication(argc, argv);
        InstallEngine();
        if (!Drives.Mount(QStringLiteral(PLENDOR_FIXTURES_DIR "/preview-documents.img")))
            return {};
        Drives.GetInfo(0, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
        mounted = true;
    }
    TPreviewInput in;
    in.FileName = name;
    in.Key = name.section(QLatin1Char('.'), -1);
    in.Table = table;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        if (Files.List[i].FileInfo.strName != name || Files.List[i].FileInfo.blnDeleted)
            continue;
        TFoundFileReader reader{int(i)};
        in.FileIndex = int(i);
        in.FileSize = reader.Size();
        in.Data = reader.Read(0, reader.Size()).Data;
    }
    return in;
}

template <typename Frame>
void Prepare(benchmark::State &state, const QString &name, TPreviewTable table)
{
    const TPreviewInput in = LoadFile(name, table);
    if (in.Data.isEmpty()) {
        state.SkipWithError("preview-documents.img is missing");
        return;
    }
    Frame frame(nullptr);
    const TPreviewRecipe recipe = frame.PreviewRecipe(in.Table, in.Key);
    plendor::CancelToken token;
    (void)recipe.Prepare(in, token);  // the helper started once, as in a running program
    for (auto _ : state) {
        const TPrepared p = recipe.Prepare(in, token);
        if (!p || !frame.Show(in, p))
            state.SkipWithError("not shown");
    }
}

void BM_DocxFirstText(benchmark::State &state)
{
    Prepare<TfrPreviewDocument>(state, QStringLiteral("big.docx"), TPreviewTable::Document);
}
BENCHMARK(BM_DocxFirstText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DocxHelperText(benchmark::State &state)
{
    const TPreviewInput in = LoadFile(QStringLiteral("big.docx"), TPreviewTable::Document);
    if (in.Data.isEmpty()) {
        state.SkipWithError("preview-documents.img is missing");
        return;
    }
    TDecodeHelper &helper = Decoder(TDecoderUse::Pane);
    plendor::CancelToken token;
    for (auto _ : state) {
        const quint64 session = helper.Open(quint32(plendor::decode::DecodeKind::Document),
                                            std::make_shared<plendor::ByteArraySource>(in.Data), 0);
        TDecodeRequest request;
        request.Op = plendor::decode::DecodeOp::Text;
        request.Arg = plendor::decode::KeyNumber(plendor::decode::DocumentKeys, in.Key);
        request.BudgetSeconds = 30;
        const TDecodeResult r = WaitForDecode(helper, session, request, token);
        helper.Close(session);
        if (!r.ok())
            state.SkipWithError("no text");
    }
}
BENCHMARK(BM_DocxHelperText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DocText(benchmark::State &state)
{
    Prepare<TfrPreviewDocument>(state, QStringLiteral("minutes.doc"), TPreviewTable::Document);
}
BENCHMARK(BM_DocText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XlsOpen(benchmark::State &state)
{
    Prepare<TfrPreviewSpreadsheet>(state, QStringLiteral("plain.xls"), TPreviewTable::Spreadsheet);
}
BENCHMARK(BM_XlsOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Waits, pumping the window's events, until the view's visible rows all show a value.
bool FillScreen(QTableView &view, int firstRow, int rows)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        bool all = true;
        for (int r = firstRow; r < firstRow + rows && r < view.model()->rowCount(); ++r)
            all = all && !view.model()->data(view.model()->index(r, 0)).toString().isEmpty();
        if (all)
            return true;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

void BM_SheetFirstScreen(benchmark::State &state)
{
    const TPreviewInput in = LoadFile(QStringLiteral("rows100k.xlsx"), TPreviewTable::Spreadsheet);
    if (in.Data.isEmpty()) {
        state.SkipWithError("preview-documents.img is missing");
        return;
    }
    TfrPreviewSpreadsheet frame(nullptr);
    frame.resize(1000, 800);
    frame.show();
    plendor::CancelToken token;
    for (auto _ : state) {
        const TPrepared p = frame.PreviewRecipe(in.Table, in.Key).Prepare(in, token);
        if (!p || !frame.Show(in, p) || !FillScreen(*frame.hvMain, 0, 30))
            state.SkipWithError("the first screen did not fill");
    }
}
BENCHMARK(BM_SheetFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SheetScroll(benchmark::State &state)
{
    const TPreviewInput in = LoadFile(QStringLiteral("rows100k.xlsx"), TPreviewTable::Spreadsheet);
    if (in.Data.isEmpty()) {
        state.SkipWithError("preview-documents.img is missing");
        return;
    }
    TfrPreviewSpreadsheet frame(nullptr);
    frame.resize(1000, 800);
    frame.show();
    plendor::CancelToken token;
    double worst = 0;
    for (auto _ : state) {
        const TPrepared p = frame.PreviewRecipe(in.Table, in.Key).Prepare(in, token);
        if (!p || !frame.Show(in, p)) {
            state.SkipWithError("not shown");
            break;
        }
        QScrollBar *bar = frame.hvMain->verticalScrollBar();
        // A screen at a time: each step is what the window's thread does for one page-down,
        // including the events that bring the rows in.
        for (int row = 0; row < 100000; row += 30) {
            QElapsedTimer t;
            t.start();
            bar->setValue(row);
            frame.hvMain->viewport()->repaint();
            QApplication::processEvents();
            worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        }
        if (!FillScreen(*frame.hvMain, 99970, 30))
            state.SkipWithError("the last screen did not fill");
    }
    state.counters["max_stall_ms"] = worst;
}
BENCHMARK(BM_SheetScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
