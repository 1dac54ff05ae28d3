// Device arrival. The udev monitor reports every new block device; the drive list looks for
// new drives a second later (a disk and its partitions arrive as a burst of reports, and
// each report restarts the wait), and never while an analysis runs: the look is held back
// until the analysis has ended.
#include "engine/e_uDrives.h"
#include "engine/e_uGeneral.h"
#include "platform/BlockDeviceMonitor.h"
#include "ui/uMain.h"

#include <QTimer>

void TfMain::CreateDeviceMonitor()
{
    tmrDeviceInserted = new QTimer(this);
    tmrDeviceInserted->setInterval(100);
    connect(tmrDeviceInserted, &QTimer::timeout, this, &TfMain::tmrDeviceInsertedTimer);
    tmrDeviceInserted2 = new QTimer(this);
    tmrDeviceInserted2->setSingleShot(true);
    tmrDeviceInserted2->setInterval(1000);
    connect(tmrDeviceInserted2, &QTimer::timeout, this, &TfMain::tmrDeviceInserted2Timer);
    FDeviceMonitor = new plendor::BlockDeviceMonitor(this);
    connect(FDeviceMonitor, &plendor::BlockDeviceMonitor::DeviceAdded, this, &TfMain::WMDeviceChange);
}

void TfMain::WMDeviceChange()
{
    if (blnAnalysing)
        tmrDeviceInserted->start();
    else
        tmrDeviceInserted2->start();
}

void TfMain::tmrDeviceInsertedTimer()
{
    if (blnAnalysing)
        return;
    tmrDeviceInserted->stop();
    tmrDeviceInserted2->start();
}

void TfMain::tmrDeviceInserted2Timer()
{
    tmrDeviceInserted2->stop();
    // The look pumps messages; a report that arrives meanwhile waits for the next round
    // instead of starting a second look inside the first.
    if (blnAnalysing || FDeviceInserting) {
        tmrDeviceInserted->start();
        return;
    }
    FDeviceInserting = true;
    Drives.DeviceInserted();
    FDeviceInserting = false;
}
