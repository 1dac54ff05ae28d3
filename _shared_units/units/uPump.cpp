/*
 * Lets long work on the main thread pump Qt's events at most about every 50 ms, and counts the
 * pumps in progress so that PumpDepth can report them.
 */
#include "_shared_units/units/uPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
int gPumpDepth = 0;
}

int PumpDepth()
{
    return gPumpDepth;
}

void ProcessMessages(bool force)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    static QElapsedTimer last;
    // The static timer is shared by every call and stays invalid until the first pump, so the
    // first call always pumps.
    if (!force && last.isValid() && last.elapsed() < 50)
        return;
    // Raised for the length of the pump and lowered on any exit, so a handler that calls
    // ProcessMessages again sees a depth of at least one.
    struct TDepth {
        TDepth() { ++gPumpDepth; }
        ~TDepth() { --gPumpDepth; }
    } depth;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    last.restart();
}
