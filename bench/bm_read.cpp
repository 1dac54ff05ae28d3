// Sequential reads of a cached image file through ReadSectors, in the block sizes the
// engine's scanners use, raw and compressed. The image is made once in the temporary
// folder ($TMPDIR or /tmp) and read once before timing so that it sits in the page cache.
// BM_ReadSectorsImage reads the whole raw image once per iteration in 1 MiB calls; beside it
// BM_DdImage runs `dd if=IMG of=/dev/null bs=1M` of the same file, one process per iteration.
#include "bench/PeerRuns.h"
#include "engine/e_uDrives.h"
#include "engine/e_uSectors.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr Int64 kImageBytes = Int64(256) << 20;

QString ImagePath()
{
    return QDir::temp().filePath(QStringLiteral("plendor_bm_read.img"));
}

// Disk-like contents: text, zeros and noise in turn, so the compressed image has both
// block forms.
void MakeImage(const QString &path)
{
    QFile f(path);
    if (f.exists() && f.size() == kImageBytes)
        return;
    f.open(QIODevice::WriteOnly);
    std::mt19937 rng(1);
    std::vector<char> block(1 << 20);
    for (Int64 at = 0; at < kImageBytes; at += Int64(block.size())) {
        const int kind = int(at >> 20) % 3;
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = kind == 0 ? "recovered file data "[i % 20] : kind == 1 ? 0 : char(rng());
        f.write(block.data(), Int64(block.size()));
    }
}

void WarmCache(const QString &drive, int driveNumber)
{
    std::vector<char> buf(1 << 20);
    for (Int64 s = 0; ReadSectors(drive, s, 2048, buf.data(), 512, driveNumber) > 0; s += 2048) {
    }
}

struct Images {
    QString raw, packed;
    int rawDrive = -1, packedDrive = -1;
    Images()
    {
        raw = ImagePath();
        MakeImage(raw);
        Drives.Mount(raw);
        rawDrive = Drives.Count() - 1;
        packed = QDir::temp().filePath(QStringLiteral("plendor_bm_read_packed.dsk"));
        if (!QFile::exists(packed)) {
            Drives.CanSave = true;
            Drives.Save(rawDrive, 0, kImageBytes / 512, packed, true);
        }
        Drives.Mount(packed);
        packedDrive = Drives.Count() - 1;
        WarmCache(raw, rawDrive);
    }
};

const Images &TheImages()
{
    static Images images;
    return images;
}

void ReadLoop(benchmark::State &state, const QString &drive, int driveNumber)
{
    const int sectors = int(state.range(0) / 512);
    std::vector<char> buf(size_t(state.range(0)));
    Int64 sector = 0;
    for (auto _ : state) {
        Int64 got = ReadSectors(drive, sector, sectors, buf.data(), 512, driveNumber);
        if (got <= 0) {
            sector = 0;
            got = ReadSectors(drive, sector, sectors, buf.data(), 512, driveNumber);
        }
        if (got <= 0) {
            state.SkipWithError("the image cannot be read");
            break;
        }
        sector += sectors;
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(Int64(state.iterations()) * state.range(0));
}

void BM_ReadSectorsRaw(benchmark::State &state)
{
    ReadLoop(state, TheImages().raw, TheImages().rawDrive);
}
BENCHMARK(BM_ReadSectorsRaw)->Arg(128 << 10)->Arg(1 << 20)->UseRealTime();

void BM_ReadSectorsCompressed(benchmark::State &state)
{
    ReadLoop(state, TheImages().packed, TheImages().packedDrive);
}
void BM_ReadSectorsImage(benchmark::State &state)
{
    const Images &images = TheImages();
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        Int64 at = 0;
        for (Int64 got; (got = ReadSectors(images.raw, at / 512, 2048, buf.data(), 512, images.rawDrive)) > 0;)
            at += got;
        if (at != kImageBytes) {
            state.SkipWithError("the image was not read whole");
            break;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(Int64(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_ReadSectorsImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_DdImage(benchmark::State &state)
{
    TheImages();
    bench::PeerRuns(state, {"dd", "if=" + ImagePath().toStdString(), "of=/dev/null", "bs=1M", "status=none"});
    state.SetBytesProcessed(Int64(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_DdImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

BENCHMARK(BM_ReadSectorsCompressed)->Arg(128 << 10)->Arg(1 << 20)->UseRealTime();

}  // namespace
