#include "disktools/uHexViewerSource.h"

#include "engine/e_uDrives.h"
#include "engine/e_uSectors.h"

#include <QByteArray>
#include <cstring>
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

// The view's reads over the search's: a failed read skips Step bytes.
TATBinHex::TReadBuffer ViewOver(THexSearchRead Read, std::int64_t Step)
{
    return [Read = std::move(Read), Step](char *ABuffer, int ACount, THexDelivered &ADelivered, std::int64_t APos) {
        return ReadAroundFailures(Read, ABuffer, ACount, ADelivered, APos, int(Step));
    };
}

template <class TReader>
THexSearchRead ReadOver(std::shared_ptr<TReader> reader)
{
    return [reader](std::int64_t o, void *b, std::int64_t n, std::int64_t &got) { return reader->ReadInto(o, b, n, got); };
}

// The bytes of an image after its drive's last whole sector, as the image holds them.
struct TTail {
    std::int64_t Start = 0;   // byte of the drive at which they begin
    std::int64_t Length = 0;  // bytes the image holds there
    QByteArray Bytes;         // those of them that could be read
    TReadEnd End;             // failed when not all could be read
};

// Only an image mounted as a whole (a disk image or a volume image, from its first byte) can
// end inside a sector: a disk's size is whole sectors, and a partition ends where its table or
// boot sector says.
std::shared_ptr<const TTail> ImageTail(int aDriveNumber)
{
    if (Drives.IsWrongNumber(aDriveNumber) || !Drives.IsMounted(aDriveNumber) || Drives.IsVMware(aDriveNumber))
        return nullptr;
    const TDriveInfo &d = Drives.List[size_t(aDriveNumber)];
    if (d.FirstSector != 0 || d.BytesPerSector <= 0 || d.SectorsCount <= 0)
        return nullptr;
    int error = 0;
    const std::unique_ptr<plendor::DataSource> source = OpenDriveAccess(GetDriveAccess(d.Drive, aDriveNumber), &error);
    if (!source)
        return nullptr;
    const std::int64_t whole = d.SectorsCount * d.BytesPerSector;
    const std::int64_t size = source->Size();
    if (size <= whole || size - whole >= d.BytesPerSector)
        return nullptr;
    auto tail = std::make_shared<TTail>();
    tail->Start = whole;
    tail->Length = size - whole;
    tail->Bytes.resize(qsizetype(tail->Length));
    const plendor::ReadResult r = source->ReadAt(std::uint64_t(whole), tail->Bytes.data(), size_t(tail->Bytes.size()));
    if (r.Error != 0 || r.Bytes < size_t(tail->Bytes.size())) {
        const int e = r.Error != 0 ? r.Error : ENODATA;
        tail->End.Status = TReadStatus::Failed;
        tail->End.Error = e;
        tail->End.Message = QStringLiteral("reading %1 at byte %2 failed: %3")
                                .arg(d.Drive)
                                .arg(whole + std::int64_t(r.Bytes))
                                .arg(QString::fromLocal8Bit(std::strerror(e)));
        tail->Bytes.truncate(qsizetype(r.Bytes));
    }
    return tail;
}

// The drive's sectors from its reader, the bytes after them from the copy.
THexSearchRead TailRead(THexSearchRead Read, std::shared_ptr<const TTail> Tail)
{
    return [read = std::move(Read), tail = std::move(Tail)](std::int64_t o, void *b, std::int64_t n, std::int64_t &got) {
        got = 0;
        if (o < 0 || n < 0)
            return read(o, b, n, got);
        const std::int64_t start = tail->Start;
        if (o < start) {
            const TReadEnd e = read(o, b, std::min(n, start - o), got);
            if (e.failed() || o + got < start || o + n <= start)
                return e;
        }
        if (o >= start + tail->Length)
            return TReadEnd{TReadStatus::EndOfData, 0, {}};
        // From the first byte after the sectors on: the copy, as far as it reaches.
        const std::int64_t from = std::max(o, start);
        const std::int64_t have = start + std::int64_t(tail->Bytes.size());
        const std::int64_t take = std::clamp<std::int64_t>(std::min(o + n, have) - from, 0, n);
        if (take > 0)
            std::memcpy(static_cast<char *>(b) + (from - o), tail->Bytes.constData() + (from - start), size_t(take));
        got = from + take - o;
        if (o + n > have && have < start + tail->Length)
            return tail->End;
        return o + n > have ? TReadEnd{TReadStatus::EndOfData, 0, {}} : TReadEnd{};
    };
}

}  // namespace

THexViewerSources DriveHexSources(int aDriveNumber)
{
    auto reader = std::make_shared<TDriveReader>(aDriveNumber);
    const int step = reader->BytesPerSector();
    THexViewerSources s;
    s.Read = ReadOver(reader);
    // It opens its source on its first read: a window that never searches opens one file.
    s.SecondRead = ReadOver(std::make_shared<TDriveReader>(aDriveNumber));
    s.Size = Drives.GetSize(aDriveNumber, true);
    const std::shared_ptr<const TTail> tail = ImageTail(aDriveNumber);
    if (tail && s.Size == tail->Start) {
        s.TailBytes = tail->Length;
        s.Size += tail->Length;
        s.Read = TailRead(std::move(s.Read), tail);
        s.SecondRead = TailRead(std::move(s.SecondRead), tail);
    }
    s.View = ViewOver(s.Read, step);
    return s;
}

THexViewerSources FileHexSources(const TFile &aFile)
{
    THexViewerSources s;
    s.Read = ReadOver(std::make_shared<TFoundFileReader>(aFile, -1, aFile.Id));
    s.View = ViewOver(s.Read, 512);
    s.Size = aFile.FileInfo.aSize;
    return s;
}

