#pragma once
// Reading a found file's first bytes into memory for a frame, on a worker thread.
#include "preview/source/FoundFileSource.h"

#include <QByteArray>
#include <QString>
#include <atomic>

enum class TPreloadStatus {
    Done,      // the bytes asked for (shorter where the data ended or a read failed after some)
    TooLarge,  // more bytes asked than the kind may hold in memory: nothing read
    Empty,     // the file has no bytes
    Failed,    // the first read failed
    Aborted,   // the token was cancelled
};

struct TPreloadResult {
    TPreloadStatus Status = TPreloadStatus::Failed;
    QByteArray Data;
    QString Message;  // what failed, for a read error
};

// Blocks of this size, the token tested after each, so a newer request stops a preload
// within one block.
constexpr qint64 PreloadBlockSize = 128 * 1024;

// Reads Request bytes from the file's start (0: the whole file; never more than the file).
// Limit (0: none) is compared with the bytes asked for, not with the whole file, so a kind
// that reads only a prefix of a huge file (a text thumbnail) is not refused. Progress, when
// given, gets the part read (0 .. 1) after each block.
TPreloadResult Preload(plendor::FoundFileSource &Source, qint64 Request, qint64 Limit,
                       const plendor::CancelToken &Token, std::atomic<double> *Progress = nullptr);
