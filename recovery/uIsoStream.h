#pragma once
// Found files as byte streams of the disc-image library (libisofs): one user stream per
// found file, read on the library's writer thread through a TFileDataReader made on the
// user-interface thread, with a read-ahead of 128 KiB so that the library's small reads
// become large ones. A read that fails, or that ends before the file's size, returns an
// error and fails the image; it never turns into zeros. Cancelling makes every later read
// fail, which ends the library's writer. A stream holds its source open only between the
// library's open and close of it.
#include "recovery/uRecoveryMasterLink.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

struct iso_stream;

// Shared by the streams of one image and the run that writes it.
struct TIsoRunState {
    std::atomic<bool> Cancelled{false};
    std::atomic<Int64> BytesRead{0};
    // The first file that could not be read, and why.
    void Fail(const QString &Name, const QString &Message);
    QString FirstFailure() const;

private:
    mutable std::mutex FLock;
    QString FFailure;
};

// The read-ahead, also used without the library (tests, the bench tool).
inline constexpr Int64 kIsoReadAhead = 131072;

// A stream for Reader's data under Name (for messages); Id tells streams apart (the found
// file's id). The stream takes one reference; the caller hands it to iso_tree_add_new_file.
// Null when the library cannot make it.
iso_stream *NewFoundFileStream(std::shared_ptr<const TFileDataReader> Reader, Int64 Id, const QString &Name,
                               std::shared_ptr<TIsoRunState> State);

// The stream's functions as the library calls them, for tests: open, read, size, close.
int FoundFileStreamOpen(iso_stream *Stream);
int FoundFileStreamRead(iso_stream *Stream, void *Buffer, size_t Count);
Int64 FoundFileStreamSize(iso_stream *Stream);
int FoundFileStreamClose(iso_stream *Stream);
void FoundFileStreamId(iso_stream *Stream, unsigned int &FsId, Int64 &Ino);
void FoundFileStreamUnref(iso_stream *Stream);
