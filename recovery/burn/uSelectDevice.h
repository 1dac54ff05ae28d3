#pragma once
// TfrmSelectDevice: the first page of the burn output. It lists the machine's writers with
// the disc in each (type, free space, label), lets the user pick one, open or close its
// tray, erase a rewritable disc and search again. The devices come from the wizard's scan
// (TDeviceScan in the busy dialog); the page only shows them and asks.
#include "recovery/burn/uBurnDevice.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

class TfrmSelectDevice : public QWidget {
public:
    explicit TfrmSelectDevice(QWidget *parent = nullptr);

    // Shows Devices; the device at the address selected before stays selected wherever the
    // scan put it, else the first. Error: why the scan found nothing (shown in the label).
    void PrepareInfo(const std::vector<TBurnDevice> &Devices, const QString &Error = {});
    // Empties the list (before a new scan).
    void Clear();
    const TBurnDevice *SelectedDevice() const;
    const std::vector<TBurnDevice> &Devices() const { return FDevices; }

    // The frame's answers and commands, set by the wizard.
    std::function<void()> OnShowDevicesScanning;
    std::function<void(bool)> OnSetButtonNextEnabled;
    std::function<void(const TBurnDevice &)> OnEraseCD;
    // Opens (true) or closes the tray of the drive at Address; false with the reason.
    std::function<bool(const std::string &Address, bool Open, QString &Error)> OnSetTray;

    void btnRefreshClick();
    void btnEjectClick();
    void btnEraseClick();
    void EnableControls();

    QTreeWidget *lvDevices = nullptr;
    QLabel *lblNoDevice = nullptr;
    QPushButton *btnRefresh = nullptr, *btnEject = nullptr, *btnErase = nullptr;

private:
    std::vector<TBurnDevice> FDevices;
    std::string FSelectedAddress;
    // Trays this page has opened, by address: the button then closes them.
    std::vector<std::string> FOpenTrays;
};
