#include "disktools/uHexViewerSource.h"

#include <memory>

namespace {
constexpr int kMaxFailuresInARow = 4;
}

bool ReadAroundFailures(const std::function<TReadEnd(std::int64_t, void *, std::int64_t, std::int64_t &)> &Read,
                        char *Buffer, int Count, THexDelivered &Delivered, std::int64_t Pos, int Step)
{
    if (Step <= 0)
        Step = 512;
    std::int64_t at = 0;
    int failures = 0;
    while (at < Count) {
        std::int64_t got = 0;
        const TReadEnd end = Read(Pos + at, Buffer + at, Count - at, got);
        got = std::clamp<std::int64_t>(got, 0, Count - at);
        if (got > 0) {
            Delivered.Add(int(at), int(got));
            failures = 0;
        }
        at += got;
        if (!end.failed())
            break;  // all asked, or the data ends here
        if (++failures >= kMaxFailuresInARow)
            break;
        // Past the sector that failed, to the next sector boundary of the source.
        at = ((Pos + at) / Step + 1) * Step - Pos;
    }
    return !Delivered.IsEmpty();
}

std::int64_t FileSectorsCount(std::int64_t Size, int BytesPerSector)
{
    if (Size <= 0 || BytesPerSector <= 0)
        return 0;
    return Size / BytesPerSector + (Size % BytesPerSector ? 1 : 0);
}

namespace {

// The view's and the search's reads over one reader; a failed read skips Step bytes.
template <class TReader>
THexViewerSources SourcesOver(std::shared_ptr<TReader> reader, std::int64_t Step)
{
    THexViewerSources s;
    s.Read = [reader](std::int64_t o, void *b, std::int64_t n, std::int64_t &got) { return reader->ReadInto(o, b, n, got); };
    s.View = [read = s.Read, Step](char *ABuffer, int ACount, THexDelivered &ADelivered, std::int64_t APos) {
        return ReadAroundFailures(read, ABuffer, ACount, ADelivered, APos, Step);
    };
    return s;
}

}  // namespace

THexViewerSources DriveHexSources(int aDriveNumber)
{
    auto reader = std::make_shared<TDriveReader>(aDriveNumber);
    return SourcesOver(reader, reader->BytesPerSector());
}

THexViewerSources FileHexSources(const TFile &aFile)
{
    return SourcesOver(std::make_shared<TFoundFileReader>(aFile, -1, aFile.Id), 512);
}
