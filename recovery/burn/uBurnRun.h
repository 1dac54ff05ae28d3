#pragma once
// One write or erase on a grabbed drive, watched from the user-interface thread: a timer
// polls the drive, hands on the log rows and the percentage, and at the end completes the
// run, lets the drive go (it stays locked from the grab to here) and tells whether it
// succeeded. A failing run ends with its reason in the log and never shows 100 %.
#include "recovery/burn/uDiscWriter.h"

#include <QTimer>

#include <functional>

class TBurnRun {
public:
    explicit TBurnRun(DiscWriter &Writer);
    ~TBurnRun();

    std::function<void(const TBurnMessage &)> OnLog;
    std::function<void(int Percent)> OnProgress;
    std::function<void(bool Success)> OnFinished;

    // Start the run on the writer's grabbed drive; false (logged, finished) when it cannot
    // start. EjectAfter: the tray opens when the drive is let go.
    bool StartWrite(const TBurnOptions &Options, bool EjectAfter);
    bool StartErase();
    void Cancel();
    bool IsRunning() const { return FRunning; }
    bool FinalSuccess() const { return FFinalSuccess; }

    static constexpr int kPollMs = 100;

private:
    void Tick();
    void End(bool Ok, const QString &Error);
    void Flush();
    DiscWriter &FWriter;
    QTimer FTimer;
    bool FRunning = false;
    bool FFinalSuccess = false;
    bool FEjectAfter = false;
    int FPercent = -1;
};
