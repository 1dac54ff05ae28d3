#include "platform/BlockDeviceMonitor.h"

#include <QSocketNotifier>
#include <cstring>
#include <libudev.h>

namespace plendor {

BlockDeviceMonitor::BlockDeviceMonitor(QObject *parent) : QObject(parent)
{
    m_udev = udev_new();
    if (!m_udev)
        return;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0)
        return;
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0)
        return;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BlockDeviceMonitor::Receive);
}

BlockDeviceMonitor::~BlockDeviceMonitor()
{
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void BlockDeviceMonitor::Receive()
{
    // Drain what is queued; one signal per batch that brought a new device or new media, and
    // one per batch in which a device went (a disk leaves with its partitions).
    bool added = false, removed = false;
    for (int i = 0; i < 256; ++i) {
        udev_device *dev = udev_monitor_receive_device(m_monitor);
        if (!dev)
            break;
        const char *action = udev_device_get_action(dev);
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0))
            added = true;
        else if (action && std::strcmp(action, "remove") == 0)
            removed = true;
        udev_device_unref(dev);
    }
    if (removed)
        emit DeviceRemoved();
    if (added)
        emit DeviceAdded();
}

}  // namespace plendor
