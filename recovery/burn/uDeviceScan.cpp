/*
 * Scans for writers on a detached worker thread and hands the result to the user-interface thread
 * through a queued call. The gBusy set refuses a second scan of the same writer while a worker is
 * still inside the library. A timeout and Cancel each deliver an empty list with a reason, and
 * FDelivered lets only the first of these outcomes or the worker's result reach Done. The worker
 * holds shared pointers, so a late return still finds its scan and writer alive.
 */
#include "recovery/burn/uDeviceScan.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <mutex>
#include <set>
#include <thread>

namespace {
// Writers with a worker still inside the library.
std::mutex gBusyLock;
std::set<const DiscWriter *> gBusy;
}  // namespace

std::shared_ptr<TDeviceScan> TDeviceScan::Start(std::shared_ptr<DiscWriter> Writer, int TimeoutMs, TDone Done,
                                                QString &Error)
{
    {
        std::lock_guard<std::mutex> g(gBusyLock);
        // A worker that has not returned keeps its writer in gBusy, so a new scan of that writer
        // is refused with an error and no scan object.
        if (gBusy.count(Writer.get())) {
            Error = QStringLiteral("The previous search for writers has not ended yet: a drive does not answer.");
            return nullptr;
        }
        gBusy.insert(Writer.get());
    }
    auto scan = std::shared_ptr<TDeviceScan>(new TDeviceScan);
    scan->FDone = std::move(Done);
    QObject *ui = QCoreApplication::instance();
    // The worker holds the writer and the scan until it returns, however late.
    std::thread([scan, Writer, ui] {
        QString error;
        std::vector<TBurnDevice> devices = Writer->ScanDevices(error, &scan->FCancel);
        {
            std::lock_guard<std::mutex> g(gBusyLock);
            // The writer leaves gBusy as soon as the library call returns, before delivery, so a
            // new scan may start while this result is still queued.
            gBusy.erase(Writer.get());
        }
        scan->FEnded = true;
        QMetaObject::invokeMethod(ui, [scan, devices, error] { scan->Deliver(devices, error); }, Qt::QueuedConnection);
    }).detach();
    std::weak_ptr<TDeviceScan> weak = scan;
    // The timer holds only a weak pointer: if the caller has dropped the scan, the timeout does
    // nothing.
    QTimer::singleShot(TimeoutMs, ui, [weak, TimeoutMs] {
        if (auto s = weak.lock()) {
            s->FCancel = true;
            s->Deliver({}, QStringLiteral("The search for writers was stopped after %1 seconds: a drive does not answer.")
                               .arg(TimeoutMs / 1000.0));
        }
    });
    return scan;
}

void TDeviceScan::Cancel()
{
    FCancel = true;
    // The worker may still be running; its later result is dropped because FDelivered is already
    // set.
    Deliver({}, QStringLiteral("The search for writers was cancelled."));
}

void TDeviceScan::Deliver(const std::vector<TBurnDevice> &Devices, const QString &Error)
{
    if (FDelivered)
        return;
    FDelivered = true;
    if (FDone)
        FDone(Devices, Error);
}
