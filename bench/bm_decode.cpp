// The decoding helper's costs: a READ round trip (the helper asks for bytes of the file it
// decodes, the program's helper thread reads them from the source and answers), and a cold
// start (the helper process started, Qt and its image plugins and fonts loaded, confined,
// and a first small picture decoded). The source is in memory, so the figures are the
// channel's and the process's, not a disk's.
#include "preview/decode/helper/TestKinds.h"
#include "preview/decode/uDecodeHelper.h"
#include "preview/source/ByteArraySource.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <benchmark/benchmark.h>

#include <future>

using namespace plendor;
using namespace plendor::decode;

namespace {

TDecodeResult AskOnce(TDecodeHelper &helper, quint32 kind, std::shared_ptr<FoundFileSource> source, qint64 preload,
                      const TDecodeRequest &request)
{
    const quint64 session = helper.Open(kind, std::move(source), preload);
    auto promise = std::make_shared<std::promise<TDecodeResult>>();
    auto future = promise->get_future();
    helper.Request(session, request, [promise](TDecodeResult r) { promise->set_value(std::move(r)); });
    helper.Close(session);
    return future.get();
}

// The whole file read by the helper through READ, range(0) bytes per read. A read of 64 KiB
// or more is one READ of the helper's (smaller ones are served from a 256 KiB window), so
// the file's size over the read size is the number of round trips.
void BM_ReadRoundTrip(benchmark::State &state)
{
    const std::size_t step = std::size_t(state.range(0));
    const std::size_t size = std::max<std::size_t>(step * 64, 16u << 20);
    auto source = std::make_shared<ByteArraySource>(QByteArray(qsizetype(size), char(0x5A)));
    TDecodeHelper helper({QStringLiteral(PLENDOR_DECODE_TEST_HELPER_PATH)});
    TDecodeRequest sum;
    sum.Arg = quint32(step);
    sum.BudgetSeconds = 60;
    if (!AskOnce(helper, quint32(TestKind::Sum), source, -1, sum).ok())  // start the helper first
        state.SkipWithError("the helper did not read the file");
    for (auto _ : state) {
        const TDecodeResult r = AskOnce(helper, quint32(TestKind::Sum), source, -1, sum);
        if (!r.ok())
            state.SkipWithError(r.Message.toStdString().c_str());
    }
    const std::int64_t trips = std::int64_t(size / step);
    state.SetItemsProcessed(state.iterations() * trips);
    state.SetBytesProcessed(state.iterations() * std::int64_t(size));
}
BENCHMARK(BM_ReadRoundTrip)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

QByteArray Png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

TDecodeRequest Thumbnail()
{
    TDecodeRequest r;
    r.Width = r.Height = 114;
    return r;
}

// A new helper for each iteration: start, confinement and one 64 x 64 thumbnail.
void BM_HelperColdStart(benchmark::State &state)
{
    const QByteArray png = Png(64, 64);
    for (auto _ : state) {
        TDecodeHelper helper({QStringLiteral(PLENDOR_DECODE_HELPER_PATH)});
        const TDecodeResult r =
            AskOnce(helper, quint32(DecodeKind::Picture), std::make_shared<ByteArraySource>(png), 64 << 20, Thumbnail());
        if (!r.ok())
            state.SkipWithError(r.Message.toStdString().c_str());
    }
}
BENCHMARK(BM_HelperColdStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A warm helper making the thumbnail of a 1600 x 1200 PNG (bytes passed in a sealed memory file).
void BM_PictureThumbnail(benchmark::State &state)
{
    const QByteArray png = Png(1600, 1200);
    TDecodeHelper helper({QStringLiteral(PLENDOR_DECODE_HELPER_PATH)});
    AskOnce(helper, quint32(DecodeKind::Picture), std::make_shared<ByteArraySource>(png), 64 << 20, Thumbnail());
    for (auto _ : state)
        if (!AskOnce(helper, quint32(DecodeKind::Picture), std::make_shared<ByteArraySource>(png), 64 << 20, Thumbnail()).ok())
            state.SkipWithError("no thumbnail");
}
BENCHMARK(BM_PictureThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
