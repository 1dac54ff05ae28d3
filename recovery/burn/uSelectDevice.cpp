/*
 * Shows the scanned writers one row each, in the order of the device list, and ties the chosen row
 * to a drive address so a rescan leaves the same drive chosen. The page does no device work
 * itself: refresh, tray moves and erase are handed to the wizard's callbacks. Every change of the
 * selection goes through EnableControls, which decides Next, tray and erase. FOpenTrays remembers
 * which trays this page opened, so the one button can close them again.
 */
#include "recovery/burn/uSelectDevice.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "core/uLanguage.h"
#include "recovery/burn/uBurnRules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Vendor and product are joined, then trimmed, with the address in brackets; when both are empty
// "%1 %2" trims to nothing and only the address is shown.
QString DeviceCaption(const TBurnDevice &d)
{
    const QString name = QStringLiteral("%1 %2").arg(d.Vendor, d.Product).trimmed();
    const QString address = QString::fromStdString(d.Address);
    return name.isEmpty() ? address : QStringLiteral("%1 (%2)").arg(name, address);
}
}  // namespace

TfrmSelectDevice::TfrmSelectDevice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSelectDevice"));
    auto *l = new QVBoxLayout(this);
    lvDevices = new QTreeWidget(this);
    lvDevices->setObjectName(QStringLiteral("lvDevices"));
    lvDevices->setColumnCount(4);
    lvDevices->setRootIsDecorated(false);
    lvDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every column can be widened by the user; the label fills what is left.
    lvDevices->header()->setSectionResizeMode(QHeaderView::Interactive);
    lvDevices->header()->setStretchLastSection(true);
    lblNoDevice = new QLabel(this);
    // The reason comes from the disc library.
    lblNoDevice->setTextFormat(Qt::PlainText);
    lblNoDevice->setObjectName(QStringLiteral("lblNoDevice"));
    lblNoDevice->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    btnRefresh = new QPushButton(this);
    btnEject = new QPushButton(this);
    btnErase = new QPushButton(this);
    for (QPushButton *b : {btnRefresh, btnEject, btnErase}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    l->addWidget(lvDevices, 1);
    l->addWidget(lblNoDevice);
    l->addLayout(buttons);
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnEject, &QPushButton::clicked, this, [this] { btnEjectClick(); });
    connect(btnErase, &QPushButton::clicked, this, [this] { btnEraseClick(); });
    // Row i was made from FDevices[i], so the item's index reaches its device; a null item (the
    // list cleared) keeps the remembered address for the next scan.
    connect(lvDevices, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            FSelectedAddress = FDevices[size_t(lvDevices->indexOfTopLevelItem(item))].Address;
        EnableControls();
    });
    lblNoDevice->hide();
}

void TfrmSelectDevice::Clear()
{
    lvDevices->clear();
    FDevices.clear();
    EnableControls();
}

void TfrmSelectDevice::PrepareInfo(const std::vector<TBurnDevice> &Devices, const QString &Error)
{
    btnRefresh->setText(TextOr(MasterSelectDevice[8], "Refresh"));
    btnEject->setText(QStringLiteral("%1 / %2").arg(TextOr(MasterSelectDevice[6], "Open tray"),
                                                    TextOr(MasterSelectDevice[7], "Close tray")));
    btnErase->setText(QStringLiteral("Erase"));
    lvDevices->setHeaderLabels({TextOr(MasterSelectDevice[2], "Device:").remove(u':'),
                                TextOr(MasterSelectDevice[9], "Disc type"),
                                TextOr(MasterSelectDevice[10], "Free space"), QStringLiteral("Label")});
    // Copied first because the rows and FDevices are replaced below; the blocker keeps the
    // selection handler from running while rows and devices disagree.
    const std::string remembered = FSelectedAddress;
    const QSignalBlocker block(lvDevices);
    lvDevices->clear();
    FDevices = Devices;
    for (const TBurnDevice &d : FDevices) {
        auto *item = new QTreeWidgetItem(lvDevices);
        item->setText(0, DeviceCaption(d));
        // A drive that could not be inspected shows its error in the disc column and nothing else.
        if (!d.Error.isEmpty()) {
            item->setText(1, d.Error);
            item->setToolTip(1, PlainToolTip(d.Error));
            continue;
        }
        if (d.State == TDiscState::Empty)
            continue;  // no disc: the device's columns only
        item->setText(1, d.ProfileName);
        item->setText(2, FormatSize(true, d.FreeBytes));
        item->setText(3, VisibleMarks(d.Label));  // the disc's own label
        item->setToolTip(3, PlainToolTip(d.Label));
    }
    // Each column as wide as its texts, so that a disc's whole label shows (the list
    // scrolls sideways when they are wider than the page).
    for (int c = 0; c < lvDevices->columnCount(); ++c)
        lvDevices->resizeColumnToContents(c);
    // The same drive stays chosen after a rescan, found by its address.
    const int row = ReselectDevice(FDevices, remembered);
    // A negative row leaves nothing chosen; FSelectedAddress is set here by hand because the
    // blocker stopped the handler that would set it.
    if (row >= 0) {
        lvDevices->setCurrentItem(lvDevices->topLevelItem(row));
        FSelectedAddress = FDevices[size_t(row)].Address;
    }
    // The label shows only with an empty list: the scan's reason when there is one, else the
    // general sentence.
    lblNoDevice->setText(Error.isEmpty() ? QStringLiteral("No CD, DVD or BD writer was found.") : Error);
    lblNoDevice->setVisible(FDevices.empty());
    EnableControls();
}

const TBurnDevice *TfrmSelectDevice::SelectedDevice() const
{
    // No current item gives -1, and any index outside FDevices yields null, which every caller
    // here treats as no device.
    const int row = lvDevices->indexOfTopLevelItem(lvDevices->currentItem());
    return row >= 0 && size_t(row) < FDevices.size() ? &FDevices[size_t(row)] : nullptr;
}

void TfrmSelectDevice::EnableControls()
{
    const TBurnDevice *d = SelectedDevice();
    // Next goes on only with a disc that can take the files.
    if (OnSetButtonNextEnabled)
        OnSetButtonNextEnabled(CheckWritable(d) == wcOk);
    // The tray button works only for devices whose Role is 1; erase only where CanErase allows it.
    btnEject->setEnabled(d && d->Role == 1);
    btnErase->setEnabled(d && CanErase(*d));
}

void TfrmSelectDevice::btnRefreshClick()
{
    // Cleared first so Next, tray and erase turn off until the wizard's scan comes back through
    // PrepareInfo.
    Clear();
    if (OnShowDevicesScanning)
        OnShowDevicesScanning();
}

void TfrmSelectDevice::btnEjectClick()
{
    const TBurnDevice *d = SelectedDevice();
    if (!d || !OnSetTray)
        return;
    const std::string address = d->Address;
    // A drive not in FOpenTrays is taken as closed, so the first click on it opens the tray.
    auto open = std::find(FOpenTrays.begin(), FOpenTrays.end(), address);
    const bool toOpen = open == FOpenTrays.end();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = OnSetTray(address, toOpen, error);
    QApplication::restoreOverrideCursor();
    // On failure FOpenTrays is unchanged, so the next click tries the same direction again.
    if (!ok) {
        AskUser({error, {}, TMsgIcon::Warning, mbOK, mbOK});
        return;
    }
    // Recorded only after the drive has done it, so FOpenTrays follows the tray moves made from
    // this page.
    if (toOpen)
        FOpenTrays.push_back(address);
    else
        FOpenTrays.erase(open);
    // The disc may have changed: what the list shows is read again.
    if (!toOpen && OnShowDevicesScanning)
        OnShowDevicesScanning();
}

void TfrmSelectDevice::btnEraseClick()
{
    const TBurnDevice *d = SelectedDevice();
    if (!d || !CanErase(*d))
        return;
    // Only an OK answer goes on; any other result returns with the disc untouched.
    if (AskUser({QStringLiteral("Everything on the disc in %1 will be erased.\nDo you want to erase the disc?")
                     .arg(DeviceCaption(*d)),
                 ProductCaption(), TMsgIcon::Question, mbOK | mbCancel, mbCancel})
        != mbOK)
        return;
    // A copy goes to OnEraseCD, so the handler keeps a valid device even if what it does replaces
    // FDevices through a rescan.
    const TBurnDevice chosen = *d;
    if (OnEraseCD)
        OnEraseCD(chosen);
}
