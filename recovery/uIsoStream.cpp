#include "recovery/uIsoStream.h"

#include <libisofs/libisofs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The library's stream record, whose member names C++ cannot spell ("class"): the same
// layout as libisofs's struct iso_stream.
struct TIsoStreamRecord {
    IsoStreamIface *Iface;
    int RefCount;
    void *Data;
};

// Our stream's file-system id in get_id: streams of other kinds never carry it.
constexpr unsigned int kFoundFileFsId = 0x504c4e44;  // "PLND"

struct TStreamData {
    std::shared_ptr<const TFileDataReader> Reader;
    std::shared_ptr<TIsoRunState> State;
    QString Name;
    Int64 Id = 0;
    Int64 Size = 0;
    Int64 Position = 0;
    std::vector<char> Cache;
    Int64 CacheStart = 0;
};

TStreamData *dataOf(IsoStream *s)
{
    return static_cast<TStreamData *>(reinterpret_cast<TIsoStreamRecord *>(s)->Data);
}

int streamOpen(IsoStream *s)
{
    TStreamData *d = dataOf(s);
    d->Position = 0;
    d->Cache.clear();
    d->CacheStart = 0;
    return 1;
}

// The library opens a stream when it writes the file and closes it after: the disk or image
// is open only meanwhile, so a tree of more files than the process may keep open is written.
int streamClose(IsoStream *s)
{
    TStreamData *d = dataOf(s);
    std::vector<char>().swap(d->Cache);
    if (d->Reader)
        d->Reader->Release();
    return 1;
}

off_t streamSize(IsoStream *s)
{
    return off_t(dataOf(s)->Size);
}

int streamRead(IsoStream *s, void *buf, size_t count)
{
    TStreamData *d = dataOf(s);
    if (d->State && d->State->Cancelled)
        return ISO_CANCELED;
    if (count == 0 || d->Position >= d->Size)
        return 0;
    const Int64 want = std::min<Int64>(Int64(count), d->Size - d->Position);
    const bool hit = d->CacheStart <= d->Position && d->Position + want <= d->CacheStart + Int64(d->Cache.size());
    if (!hit) {
        // One large read serves the library's many small ones; never past the file's end.
        const Int64 fetch = std::min(std::max<Int64>(want, kIsoReadAhead), d->Size - d->Position);
        d->Cache.resize(size_t(fetch));
        d->CacheStart = d->Position;
        Int64 got = 0;
        const TReadEnd end = d->Reader ? d->Reader->ReadInto(d->Position, d->Cache.data(), fetch, got)
                                       : TReadEnd{TReadStatus::Failed, 0, QStringLiteral("the file cannot be read")};
        d->Cache.resize(size_t(std::clamp<Int64>(got, 0, fetch)));
        if (end.failed() || got < fetch) {
            // The data ends before the size the image records, or reading failed: the image
            // would hold zeros or garbage in its place.
            d->Cache.clear();
            if (d->State)
                d->State->Fail(d->Name, end.failed() ? end.Message
                                                     : QStringLiteral("the data ends after %1 of %2 bytes")
                                                           .arg(d->Position + got)
                                                           .arg(d->Size));
            return ISO_FILE_READ_ERROR;
        }
    }
    std::memcpy(buf, d->Cache.data() + (d->Position - d->CacheStart), size_t(want));
    d->Position += want;
    if (d->State)
        d->State->BytesRead += want;
    return int(want);
}

int streamIsRepeatable(IsoStream *)
{
    return 1;
}

void streamGetId(IsoStream *s, unsigned int *fs_id, dev_t *dev_id, ino_t *ino_id)
{
    *fs_id = kFoundFileFsId;
    *dev_id = 0;
    *ino_id = ino_t(dataOf(s)->Id);
}

void streamFree(IsoStream *s)
{
    delete dataOf(s);
}

int streamUpdateSize(IsoStream *)
{
    return 1;
}

IsoStream *streamInput(IsoStream *, int)
{
    return nullptr;
}

int streamClone(IsoStream *, IsoStream **, int)
{
    return ISO_STREAM_NO_CLONE;
}

IsoStreamIface kFoundFileIface = {4,       {'u', 's', 'e', 'r'}, streamOpen,  streamClose,      streamSize,
                                  streamRead, streamIsRepeatable, streamGetId, streamFree, streamUpdateSize,
                                  streamInput, nullptr,           streamClone};

}  // namespace

void TIsoRunState::Fail(const QString &Name, const QString &Message)
{
    std::lock_guard<std::mutex> g(FLock);
    if (FFailure.isEmpty())
        FFailure = QStringLiteral("%1: %2").arg(Name, Message);
}

QString TIsoRunState::FirstFailure() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FFailure;
}

iso_stream *NewFoundFileStream(std::shared_ptr<const TFileDataReader> Reader, Int64 Id, const QString &Name,
                               std::shared_ptr<TIsoRunState> State)
{
    // The library frees the record with free(): it is made with malloc.
    auto *record = static_cast<TIsoStreamRecord *>(std::calloc(1, sizeof(TIsoStreamRecord)));
    if (!record)
        return nullptr;
    auto *d = new TStreamData;
    d->Size = Reader ? std::max<Int64>(Reader->Size(), 0) : 0;
    d->Reader = std::move(Reader);
    d->State = std::move(State);
    d->Name = Name;
    d->Id = Id;
    record->Iface = &kFoundFileIface;
    record->RefCount = 1;
    record->Data = d;
    return reinterpret_cast<iso_stream *>(record);
}

int FoundFileStreamOpen(iso_stream *s) { return streamOpen(s); }
int FoundFileStreamRead(iso_stream *s, void *b, size_t c) { return streamRead(s, b, c); }
Int64 FoundFileStreamSize(iso_stream *s) { return Int64(streamSize(s)); }
int FoundFileStreamClose(iso_stream *s) { return streamClose(s); }

void FoundFileStreamId(iso_stream *s, unsigned int &FsId, Int64 &Ino)
{
    dev_t dev = 0;
    ino_t ino = 0;
    streamGetId(s, &FsId, &dev, &ino);
    Ino = Int64(ino);
}

void FoundFileStreamUnref(iso_stream *s)
{
    iso_stream_unref(s);
}
