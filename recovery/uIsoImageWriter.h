#pragma once
// Writes a built ISO image into a file: the library's image stream is drained on a worker
// thread into a temporary file beside the target, synced, and renamed to the target only
// when every byte arrived. A failure or a cancel removes the temporary file, so no image is
// ever left under the target's name half written. The user-interface thread polls Progress
// and Finished; nothing here pumps events.
#include "recovery/uIsoImage.h"

#include <QString>
#include <atomic>
#include <thread>

class TIsoImageWriter {
public:
    TIsoImageWriter() = default;
    ~TIsoImageWriter();
    TIsoImageWriter(const TIsoImageWriter &) = delete;
    TIsoImageWriter &operator=(const TIsoImageWriter &) = delete;

    // Starts writing Image to Target (an existing file there is replaced at the end). False
    // with Message set when it cannot start. The image must outlive the writer's run.
    bool Start(TIsoImage &Image, const QString &Target);
    void Cancel();
    // Waits for the worker; after it Succeeded and Message are final.
    void Wait();

    bool Finished() const { return FFinished; }
    bool Succeeded() const { return FSucceeded; }
    Int64 Written() const { return FWritten; }
    Int64 Total() const { return FTotal; }
    // Why the run failed, when it did.
    QString Message() const;

private:
    void Run();

    TIsoImage *FImage = nullptr;
    struct burn_source *FSource = nullptr;
    QString FTarget, FTemporary;
    int FFd = -1;
    std::thread FThread;
    std::atomic<bool> FFinished{false}, FSucceeded{false}, FCancel{false};
    std::atomic<Int64> FWritten{0};
    Int64 FTotal = 0;
    QString FMessage;  // written by the worker before FFinished
};
