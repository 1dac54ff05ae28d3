#pragma once
// Tells when a block device appears or goes: a udev monitor on the "block" subsystem read
// through a QSocketNotifier on the event loop. The main window connects DeviceAdded to the
// drive list's DeviceInserted once no analysis runs, and DeviceRemoved to the removal of the
// drives that lay on a device that went.
#include <QObject>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace plendor {

class BlockDeviceMonitor : public QObject {
    Q_OBJECT
public:
    explicit BlockDeviceMonitor(QObject *parent = nullptr);
    ~BlockDeviceMonitor() override;
    // False when udev could not be reached (no monitor then: nothing is reported).
    bool IsActive() const { return m_notifier != nullptr; }

signals:
    void DeviceAdded();
    void DeviceRemoved();

private:
    void Receive();
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};

}  // namespace plendor
