// Sequential reads of a found file through TFoundFileReader, in the piece sizes of the
// write-out (128 KiB) and of large decoders (1 MiB), against plain pread of the image file
// (the physical limit): a FAT32 file of 128 MiB in 2048 fragments and an NTFS file of 128 MiB,
// both from images in the page cache. Make the images first with bench/make_read_images.sh
// (they are looked for in $TMPDIR or /tmp); compare with `icat` of the same files as
// bench/README.md shows.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "platform/RawSource.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct TImage {
    QString Path;
    int File = -1;  // the found file read
    QString Problem;
};

// Mounts and analyses an image and finds the file at Path; once per image.
TImage Open(const QString &name, const QString &path)
{
    TImage image;
    image.Path = QDir::temp().filePath(name);
    if (!QFile::exists(image.Path)) {
        image.Problem = image.Path + QStringLiteral(" is missing: run bench/make_read_images.sh");
        return image;
    }
    InstallEngine();
    if (!Drives.Mount(image.Path)) {
        image.Problem = image.Path + QStringLiteral(" cannot be mounted");
        return image;
    }
    const int drive = Drives.Count() - 1;
    Drives.GetInfo(drive, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(drive);
    blnAnalysing = false;
    const TFoundPaths paths(drive);
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (Files.List[i].FileInfo.aDriveNumber == drive && !Files.List[i].FileInfo.blnDeleted
            && paths.PathOf(int(i)) == path)
            image.File = int(i);
    if (image.File < 0)
        image.Problem = image.Path + QStringLiteral(": no file ") + path;
    return image;
}

const TImage &Fat32()
{
    static const TImage image = Open(QStringLiteral("plendor_bm_fat32.img"), QStringLiteral("BIG.bin"));
    return image;
}

const TImage &Ntfs()
{
    static const TImage image = Open(QStringLiteral("plendor_bm_ntfs.img"), QStringLiteral("big.bin"));
    return image;
}

// The whole file, piece after piece, per iteration.
void ReadFile(benchmark::State &state, const TImage &image)
{
    if (!image.Problem.isEmpty()) {
        state.SkipWithError(image.Problem.toStdString().c_str());
        return;
    }
    const TFoundFileReader reader(image.File);
    std::vector<char> buffer(size_t(state.range(0)));
    for (auto _ : state) {
        Int64 pos = 0, got = 0;
        while (pos < reader.Size()) {
            if (reader.ReadInto(pos, buffer.data(), Int64(buffer.size()), got).failed() || got == 0) {
                state.SkipWithError("the read failed");
                return;
            }
            pos += got;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * reader.Size());
}

// The same number of bytes read straight from the image file, from its start.
void PreadImage(benchmark::State &state, const TImage &image)
{
    if (!image.Problem.isEmpty()) {
        state.SkipWithError(image.Problem.toStdString().c_str());
        return;
    }
    const Int64 size = TFoundFileReader(image.File).Size();
    const auto file = plendor::RawSource::Open(image.Path.toStdString());
    std::vector<char> buffer(size_t(state.range(0)));
    for (auto _ : state) {
        for (Int64 pos = 0; pos < size; pos += Int64(buffer.size()))
            file->ReadAt(std::uint64_t(pos), buffer.data(), size_t(std::min<Int64>(Int64(buffer.size()), size - pos)));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Making a reader: the FAT chain walked (2048 fragments), the NTFS record read and its runs decoded.
void MakeReader(benchmark::State &state, const TImage &image)
{
    if (!image.Problem.isEmpty()) {
        state.SkipWithError(image.Problem.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const TFoundFileReader reader(image.File);
        benchmark::DoNotOptimize(reader.Size());
    }
}

void BM_ReadFat32Fragmented(benchmark::State &state) { ReadFile(state, Fat32()); }
void BM_ReadNtfs(benchmark::State &state) { ReadFile(state, Ntfs()); }
void BM_PreadFat32Image(benchmark::State &state) { PreadImage(state, Fat32()); }
void BM_PreadNtfsImage(benchmark::State &state) { PreadImage(state, Ntfs()); }
void BM_MakeReaderFat32Fragmented(benchmark::State &state) { MakeReader(state, Fat32()); }
void BM_MakeReaderNtfs(benchmark::State &state) { MakeReader(state, Ntfs()); }

BENCHMARK(BM_ReadFat32Fragmented)->Arg(128 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_PreadFat32Image)->Arg(128 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_ReadNtfs)->Arg(128 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_PreadNtfsImage)->Arg(128 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_MakeReaderFat32Fragmented);
BENCHMARK(BM_MakeReaderNtfs);

}  // namespace
