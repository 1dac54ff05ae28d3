// Device arrival and removal. The udev monitor reports every new block device; the drive list
// looks for new drives a second after the first report (a disk and its partitions arrive as a
// burst of reports: a report while the wait runs does not restart it, so a steady stream of
// reports cannot put the look off), and never while an analysis runs or a modal window is
// open, as either may hold drive numbers: the look is held back until they have ended. A
// device that went takes its drives out of the list, but never while one of them is
// analysed: that analysis is stopped first and the drives go once it has returned.
#include "engine/e_uDrives.h"
#include "engine/e_uGeneral.h"
#include "platform/BlockDeviceMonitor.h"
#include "ui/uMain.h"
#include "ui/uMainEvents.h"

#include <QTimer>

void TfMain::CreateDeviceMonitor()
{
    tmrDeviceInserted = new QTimer(this);
    tmrDeviceInserted->setObjectName(QStringLiteral("tmrDeviceInserted"));
    tmrDeviceInserted->setInterval(100);
    connect(tmrDeviceInserted, &QTimer::timeout, this, &TfMain::tmrDeviceInsertedTimer);
    tmrDeviceInserted2 = new QTimer(this);
    tmrDeviceInserted2->setObjectName(QStringLiteral("tmrDeviceInserted2"));
    tmrDeviceInserted2->setSingleShot(true);
    tmrDeviceInserted2->setInterval(1000);
    connect(tmrDeviceInserted2, &QTimer::timeout, this, &TfMain::tmrDeviceInserted2Timer);
    FDeviceMonitor = new plendor::BlockDeviceMonitor(this);
    connect(FDeviceMonitor, &plendor::BlockDeviceMonitor::DeviceAdded, this, &TfMain::WMDeviceChange);
    tmrDeviceRemoved = new QTimer(this);
    tmrDeviceRemoved->setSingleShot(true);
    tmrDeviceRemoved->setInterval(100);
    connect(tmrDeviceRemoved, &QTimer::timeout, this, &TfMain::WMDeviceRemoved);
    connect(FDeviceMonitor, &plendor::BlockDeviceMonitor::DeviceRemoved, this, &TfMain::WMDeviceRemoved);
}

namespace {

// QTimer::start restarts a running timer; a wait that runs already keeps its end.
void StartUnlessRunning(QTimer *Timer)
{
    if (!Timer->isActive())
        Timer->start();
}

}  // namespace

void TfMain::WMDeviceChange()
{
    StartUnlessRunning(blnAnalysing ? tmrDeviceInserted : tmrDeviceInserted2);
}

void TfMain::tmrDeviceInsertedTimer()
{
    if (blnAnalysing || IsModalWindowOpen())
        return;
    tmrDeviceInserted->stop();
    StartUnlessRunning(tmrDeviceInserted2);
}

void TfMain::tmrDeviceInserted2Timer()
{
    tmrDeviceInserted2->stop();
    // The look pumps messages; a report that arrives meanwhile waits for the next round
    // instead of starting a second look inside the first.
    if (blnAnalysing || FDeviceInserting || IsModalWindowOpen()) {
        StartUnlessRunning(tmrDeviceInserted);
        return;
    }
    FDeviceInserting = true;
    Drives.DeviceInserted();
    FDeviceInserting = false;
}

namespace {

// Removes what has gone now, highest number first (a disk takes the drives on it along).
void DeleteRemovedDrives()
{
    for (int bound = Drives.Count(); bound > 0; --bound) {
        const std::vector<int> gone = Drives.GetRemovedDrives();
        if (gone.empty())
            return;
        Drives.Delete(gone.back());
    }
}

}  // namespace

void TfMain::WMDeviceRemoved()
{
    // A look for new drives, or any change of the drive list, pumps events while it holds
    // drive numbers: the removal waits until it is over.
    if (FDeviceInserting || Drives.IsUpdating) {
        tmrDeviceRemoved->start();
        return;
    }
    const std::vector<int> gone = Drives.GetRemovedDrives();
    if (!gone.empty() && MainEvents)
        MainEvents->DeleteDrivesWhenIdle(gone, DeleteRemovedDrives);
}
