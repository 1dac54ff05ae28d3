/*
 * Drives one write or erase through DiscWriter from a 100 ms timer. Each tick polls the writer and
 * forwards its messages and changes in the percentage. When the writer stops running, End
 * completes the run, releases the drive, forwards the last messages and reports success. A run
 * that fails to start goes through End at once.
 */
#include "recovery/burn/uBurnRun.h"

TBurnRun::TBurnRun(DiscWriter &Writer) : FWriter(Writer)
{
    FTimer.setInterval(kPollMs);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
}

TBurnRun::~TBurnRun()
{
    // A run still going at destruction is cancelled and completed with its error ignored, and the
    // drive is released without ejecting.
    if (FRunning) {
        FWriter.Cancel();
        QString ignored;
        FWriter.FinishRun(ignored);
        FWriter.Release(false);
    }
}

bool TBurnRun::StartWrite(const TBurnOptions &Options, bool EjectAfter)
{
    FEjectAfter = EjectAfter;
    FFinalSuccess = false;
    FPercent = -1;
    QString error;
    if (!FWriter.StartWrite(Options, error)) {
        End(false, error);
        return false;
    }
    FRunning = true;
    FTimer.start();
    return true;
}

bool TBurnRun::StartErase()
{
    FEjectAfter = false;
    FFinalSuccess = false;
    FPercent = -1;
    QString error;
    if (!FWriter.StartErase(error)) {
        End(false, error);
        return false;
    }
    FRunning = true;
    FTimer.start();
    return true;
}

void TBurnRun::Cancel()
{
    if (FRunning)
        FWriter.Cancel();
}

void TBurnRun::Tick()
{
    const TBurnPoll p = FWriter.Poll();
    // Messages are forwarded on every tick, before any end handling, so log rows keep their order.
    Flush();
    if (p.Running) {
        // Only changes are reported; FPercent starts at -1, so the first poll always reports.
        if (p.Percent != FPercent && OnProgress)
            OnProgress(p.Percent);
        FPercent = p.Percent;
        return;
    }
    QString error;
    const bool ok = FWriter.FinishRun(error);
    End(ok, error);
}

void TBurnRun::End(bool Ok, const QString &Error)
{
    FTimer.stop();
    const bool wasRunning = FRunning;
    FRunning = false;
    FFinalSuccess = Ok;
    Flush();
    // The writer logs a failed run itself; a run that could not start is logged here.
    if (!Ok && !wasRunning && OnLog)
        OnLog({bltError, Error});
    // The tray opens only when the run succeeded and an eject was asked for.
    FWriter.Release(Ok && FEjectAfter);
    // A second flush forwards the messages the release itself produced.
    Flush();
    if (Ok && OnProgress)
        OnProgress(100);
    if (OnFinished)
        OnFinished(Ok);
}

void TBurnRun::Flush()
{
    for (const TBurnMessage &m : FWriter.TakeMessages())
        if (OnLog)
            OnLog(m);
}
