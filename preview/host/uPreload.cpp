/*
 * Copies the start of a file into one buffer sized up front. It reads block by block, so
 * cancellation and progress are seen between blocks. The status tells the caller whether it got
 * bytes, nothing, too many bytes asked, or a cancel.
 */
#include "preview/host/uPreload.h"

#include <cstring>

TPreloadResult Preload(plendor::FoundFileSource &Source, qint64 Request, qint64 Limit,
                       const plendor::CancelToken &Token, std::atomic<double> *Progress)
{
    TPreloadResult r;
    const qint64 fileSize = Source.Size();
    // A positive Request shorter than the file wins, while 0 or a longer one means the whole file;
    // so 4096 of a 10 MiB file reads 4096 bytes.
    const qint64 size = Request > 0 && Request < fileSize ? Request : fileSize;
    if (size <= 0) {
        r.Status = TPreloadStatus::Empty;
        return r;
    }
    if (Limit > 0 && size > Limit) {
        r.Status = TPreloadStatus::TooLarge;
        return r;
    }
    r.Data.resize(size);
    qint64 done = 0;
    while (done < size) {
        if (Token.Cancelled()) {
            r.Status = TPreloadStatus::Aborted;
            r.Data.clear();
            return r;
        }
        // A 300 KiB file is read as 128, 128 and 44 KiB.
        const qint64 chunk = std::min(PreloadBlockSize, size - done);
        const plendor::SourceRead read = Source.Read(std::uint64_t(done), r.Data.data() + done, std::size_t(chunk));
        // The bytes are counted before the error test, so those read by a failing call are kept.
        done += qint64(read.Bytes);
        if (Progress)
            Progress->store(double(done) / double(size), std::memory_order_relaxed);
        if (!read.ok()) {
            if (read.Error == plendor::FoundFileSource::Cancelled || Token.Cancelled()) {
                r.Status = TPreloadStatus::Aborted;
                r.Data.clear();
                return r;
            }
            r.Message = QString::fromLocal8Bit(std::strerror(read.Error));
            break;
        }
        if (read.Bytes == 0)
            break;  // the data ended early
    }
    r.Data.truncate(done);
    // Bytes read before a failure or an early end still give Done; only a result with no bytes at
    // all is Failed.
    r.Status = done > 0 ? TPreloadStatus::Done : TPreloadStatus::Failed;
    return r;
}
