#pragma once
// Writes a built ISO image into a file: the library's image stream is drained on a worker
// thread into a temporary file beside the target, synced, and renamed to the target only
// when every byte arrived. A failure or a cancel removes the temporary file, so no image is
// ever left under the target's name half written. A stop signal while it writes cancels it
// as Cancel does; Wait then ends the process by the signal, the temporary file removed.
// The user-interface thread polls Progress and Finished; nothing here pumps events.
#include "platform/StopSignals.h"
#include "recovery/uIsoImage.h"

#include <QString>
#include <atomic>
#include <memory>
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
    // Waits for the worker; after it Succeeded and Message are final. A stop signal that came
    // while it wrote ends the process here.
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
    // Made before the temporary file, ended once the worker has removed it or renamed it.
    std::unique_ptr<plendor::TStopSignals> FStopSignals;
    std::atomic<bool> FFinished{false}, FSucceeded{false}, FCancel{false};
    std::atomic<Int64> FWritten{0};
    Int64 FTotal = 0;
    QString FMessage;  // written by the worker before FFinished
};
