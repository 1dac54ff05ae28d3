// Burning a tree to a libburn "stdio:" pseudo-drive through DiscWriter, the road of the
// burn page, against xorriso writing the same tree's finished image with "-as cdrecord".
// The tree (256 MiB in 64 files of incompressible bytes) is made once in $TMPDIR and read
// once before timing, so both sides read from the page cache. 1 MB = 10^6 bytes.
#include "recovery/burn/uDiscWriter.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libisofs/libisofs.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
constexpr int kFiles = 64;
constexpr int kFileBytes = 4 << 20;

struct TTree {
    QTemporaryDir Tmp;
    QString Dir;
    std::int64_t Bytes = 0;
    TTree()
    {
        Dir = Tmp.filePath(QStringLiteral("tree"));
        QDir().mkpath(Dir + "/sub");
        QRandomGenerator g(7);
        QByteArray data(kFileBytes, Qt::Uninitialized);
        for (int i = 0; i < kFiles; ++i) {
            for (int k = 0; k < kFileBytes; k += 4)
                *reinterpret_cast<quint32 *>(data.data() + k) = g.generate();
            QFile f(QStringLiteral("%1/%2/file%3.bin").arg(Dir, i % 2 ? QStringLiteral("sub") : QString()).arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(data);
            Bytes += data.size();
        }
    }
    QString Out(const char *Name) const { return Tmp.filePath(QString::fromLatin1(Name)); }
};

TTree &Tree()
{
    static TTree t;
    return t;
}

void BM_DiscWriterToStdio(benchmark::State &state)
{
    TTree &t = Tree();
    int run = 0;
    for (auto _ : state) {
        // A new file per run: no run writes over the blocks another just freed.
        const std::string address = "stdio:" + t.Out("ours").toStdString() + std::to_string(run++) + ".iso";
        DiscWriter w(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{address}));
        QString err;
        if (!w.Grab(address, err)) {
            state.SkipWithError(err.toStdString().c_str());
            return;
        }
        IsoImage *image = w.ImportSession(-1, true, err);
        iso_tree_add_dir_rec(image, iso_image_get_root(image), t.Dir.toLocal8Bit().constData());
        if (!w.StartWrite({QStringLiteral("BENCH"), true, 1, true, 0}, err)) {
            state.SkipWithError(err.toStdString().c_str());
            return;
        }
        // The burn page polls every 100 ms; a tighter loop here would only measure polling.
        while (w.Poll().Running)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!w.FinishRun(err))
            state.SkipWithError(err.toStdString().c_str());
        w.Release(false);
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(BM_DiscWriterToStdio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_XorrisoCdrecordToStdio(benchmark::State &state)
{
    TTree &t = Tree();
    const QString image = t.Out("image.iso"), out = t.Out("theirs");
    const QString make = QStringLiteral("xorriso -as mkisofs -quiet -R -J -V BENCH -o '%1' '%2' 2>/dev/null").arg(image, t.Dir);
    if (std::system(make.toLocal8Bit().constData()) != 0) {
        state.SkipWithError("xorriso is missing");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        const QString burn = QStringLiteral("xorriso -as cdrecord -tao dev=stdio:'%1%2.iso' '%3' >/dev/null 2>&1")
                                 .arg(out)
                                 .arg(run++)
                                 .arg(image);
        if (std::system(burn.toLocal8Bit().constData()) != 0)
            state.SkipWithError("xorriso -as cdrecord failed");
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(BM_XorrisoCdrecordToStdio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}  // namespace
