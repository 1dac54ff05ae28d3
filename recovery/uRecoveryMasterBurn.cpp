// The recovery wizard's burn output: the writer page (12) with the device scan in the busy
// dialog, the burn options (13), the sessions of a disc that holds data (14), the import of
// the chosen session before the file tree is filled (15), the burn run (16) and erasing a
// rewritable disc. The file tree, the image built from it and the write page are the image
// output's; here they are fed a drive instead of a file.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "platform/BlockDeviceMonitor.h"
#include "recovery/burn/uBurnOptions.h"
#include "recovery/burn/uBurnRules.h"
#include "recovery/burn/uDeviceScan.h"
#include "recovery/burn/uDiscWriter.h"
#include "recovery/burn/uImportedTree.h"
#include "recovery/burn/uSelectDevice.h"
#include "recovery/burn/uTrackList.h"
#include "recovery/uFileSelection.h"
#include "recovery/uFinalAction.h"
#include "recovery/uImageOptions.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterProgress.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>

#include <thread>


struct TfRecoveryMaster::TBurnSide {
    std::shared_ptr<DiscWriter> Writer = std::make_shared<DiscWriter>();
    std::shared_ptr<TDeviceScan> Scan;
    plendor::BlockDeviceMonitor *Monitor = nullptr;
    TBurnDevice Device;            // the writer chosen on page 12, as scanned
    std::vector<TDiscTrack> Tracks;
    Iso_Image *Session = nullptr;  // the image of the new session, owned by the drive
    bool Erasing = false;
};

namespace {
// A scan given up by Cancel or its time limit may still be inside the library with the
// writer: nothing else may use the writer until it has returned.
bool ScanStillRunning(const std::shared_ptr<TDeviceScan> &Scan)
{
    if (!Scan || Scan->Ended())
        return false;
    AskUser({QStringLiteral("The previous search for writers has not ended yet: a drive does not answer. Try again "
                            "later."),
             {}, TMsgIcon::Warning, mbOK, mbOK});
    return true;
}
}  // namespace

TfRecoveryMaster::TBurnSide &TfRecoveryMaster::Burn()
{
    if (!FBurn)
        FBurn = std::make_shared<TBurnSide>();
    return *FBurn;
}

QWidget *TfRecoveryMaster::BurnPageWidget(int n)
{
    auto dock = [this](QWidget *w) {
        pcMain->addWidget(w);
        return w;
    };
    switch (n) {
    case 12:
        if (!frmSelectDevice) {
            dock(frmSelectDevice = new TfrmSelectDevice(pcMain));
            frmSelectDevice->OnSetButtonNextEnabled = [this](bool on) {
                if (FActivePage == 12)
                    btnNext->setEnabled(on);
            };
            frmSelectDevice->OnShowDevicesScanning = [this] { ShowDevicesScanning(); };
            frmSelectDevice->OnEraseCD = [this](const TBurnDevice &d) { EraseDisc(d); };
            frmSelectDevice->OnSetTray = [this](const std::string &Address, bool Open, QString &Error) {
                if (Burn().Scan && !Burn().Scan->Ended()) {
                    Error = QStringLiteral("The previous search for writers has not ended yet: a drive does not answer.");
                    return false;
                }
                return Burn().Writer->SetTray(Address, Open, Error);
            };
            // A drive that comes or goes, or a disc put in, is seen by a new scan while the
            // page shows and nothing else runs.
            Burn().Monitor = new plendor::BlockDeviceMonitor(this);
            auto changed = [this] {
                if (FActivePage == 12 && !FImageWriting && !RecoveryMasterProgress()->isVisible())
                    ShowDevicesScanning();
            };
            connect(Burn().Monitor, &plendor::BlockDeviceMonitor::DeviceAdded, this, changed);
            connect(Burn().Monitor, &plendor::BlockDeviceMonitor::DeviceRemoved, this, changed);
        }
        return frmSelectDevice;
    case 13:
        if (!frmBurnOptions) {
            dock(frmBurnOptions = new TfrmBurnOptions(pcMain));
            frmBurnOptions->OnShowDevicesScanning = [this] {
                SetActivePage(12);
                ShowDevicesScanning();
            };
        }
        return frmBurnOptions;
    case 14:
        if (!frmTrackList) {
            dock(frmTrackList = new TfrmTrackList(pcMain));
            frmTrackList->OnSetButtonNextEnabled = [this](bool on) {
                if (FActivePage == 14)
                    btnNext->setEnabled(on);
            };
        }
        return frmTrackList;
    default:
        return nullptr;
    }
}

void TfRecoveryMaster::ShowDevicesScanning()
{
    TBurnSide &b = Burn();
    // A drive this wizard holds would answer "busy" to the scan.
    if (b.Writer->IsGrabbed() && !FImageWriting && !(b.Scan && !b.Scan->Ended()))
        b.Writer->Release(false);
    b.Session = nullptr;
    frmSelectDevice->Clear();
    std::vector<TBurnDevice> found;
    QString error;
    TfRecoveryMasterProgress *busy = RecoveryMasterProgress();
    busy->OnGetParentCenter = [this](QPoint &c) { c = mapToGlobal(rect().center()); };
    busy->lblComments->setText(TextOr(MasterSelectDevice[5], "Scanning devices..."));
    // A drive that does not answer must not hold the wizard: Cancel ends the wait, and so
    // does the scan's time limit.
    busy->btnCancel->setVisible(true);
    busy->RunCode = [&, busy] {
        busy->SetAutoClose(false);
        QString why;
        b.Scan = TDeviceScan::Start(
            b.Writer, TDeviceScan::kDefaultTimeoutMs,
            [&, busy](const std::vector<TBurnDevice> &Devices, const QString &Error) {
                found = Devices;
                error = Error;
                if (busy->isVisible())
                    busy->SetAutoClose(true);
            },
            why);
        if (!b.Scan) {
            error = why;
            busy->SetAutoClose(true);
        }
    };
    busy->StopCode = [&b] {
        if (b.Scan)
            b.Scan->Cancel();
    };
    busy->exec();
    frmSelectDevice->PrepareInfo(found, error);
}

bool TfRecoveryMaster::BurnNext(int Next)
{
    if (FRoute.RecoverType != rtBurnToCD_DVD && FActivePage != 7)
        return false;
    if (FActivePage == 7 && Next == 12) {
        FRoute.IsISO = false;
        SetActivePage(12);
        ShowDevicesScanning();
        return true;
    }
    if (FActivePage == 12 && Next == 13) {
        PrepareBurnOptions();
        return true;
    }
    if (FActivePage == 13 && Next == 14) {
        if (ScanStillRunning(Burn().Scan))
            return true;
        QString error;
        Burn().Tracks = Burn().Writer->ReadToc(Burn().Device.Address, error);
        if (!error.isEmpty()) {
            AskUser({error, {}, TMsgIcon::Warning, mbOK, mbOK});
            return true;
        }
        SetActivePage(14);
        frmTrackList->CurrentDevice = TextOr(MasterTrackList[2], "%s").replace(QLatin1String("%s"), Burn().Device.ProfileName);
        frmTrackList->PrepareInfo(Burn().Tracks);
        return true;
    }
    if ((FActivePage == 13 || FActivePage == 14) && Next == 15) {
        PrepareFileSelection();
        return true;
    }
    if (FActivePage == 15 && Next == 16 && !FRoute.IsISO) {
        StartBurn();
        return true;
    }
    return false;
}

void TfRecoveryMaster::BurnBack()
{
    // The drive is held from the file tree on; going back lets it go.
    if (FActivePage == 15 && !FRoute.IsISO)
        ReleaseBurnDrive();
}

void TfRecoveryMaster::ReleaseBurnDrive()
{
    if (!FBurn || FImageWriting)
        return;
    if (frmFileSelection)
        frmFileSelection->Image.reset();
    FBurn->Session = nullptr;
    FBurn->Writer->Release(false);
}

void TfRecoveryMaster::PrepareBurnOptions()
{
    TBurnSide &b = Burn();
    SetActivePage(13);
    frmBurnOptions->ApplySettings(true, !FullMaster);
    // A disc that holds data but whose file system could not be read cannot take a further
    // session: nothing of the previous disc stays on the page, and the user is told why.
    if (b.Device.State == TDiscState::Appendable && !b.Device.HasISO9660) {
        frmBurnOptions->Clear();
        AskUser({QStringLiteral("The file system of the disc in %1 could not be read: it holds no ISO 9660 session "
                                "this program can add to. Erase the disc or use another one.")
                     .arg(QString::fromStdString(b.Device.Address)),
                 {}, TMsgIcon::Warning, mbOK, mbOK});
        SetActivePage(12);
        frmSelectDevice->EnableControls();
        return;
    }
    frmBurnOptions->PrepareInfo(b.Device, DefaultDiscLabel(QDate::currentDate(), QLocale()));
    FRoute.HaveMultisession = frmBurnOptions->HaveMultisession;
    frmBurnOptions->edDiscLabel->setFocus();
}

bool TfRecoveryMaster::ValidateBurnPage(int Page)
{
    auto warn = [](const QString &Text) {
        AskUser({Text, {}, TMsgIcon::Warning, mbOK, mbOK});
        return false;
    };
    switch (Page) {
    case 12: {
        const TBurnDevice *d = frmSelectDevice->SelectedDevice();
        switch (CheckWritable(d)) {
        case wcNoDevice: return warn(TextOr(MasterSelectDevice[15], "Select a device."));
        case wcNoMedia: return warn(TextOr(MasterSelectDevice[16], "Insert a writable disc."));
        case wcNotWritable: return warn(TextOr(MasterSelectDevice[17], "The disc in the device cannot be written."));
        case wcOk: break;
        }
        Burn().Device = *d;
        return true;
    }
    case 13: return frmBurnOptions->Validate();
    case 14: return true;
    case 15: {
        const bool ok = frmFileSelection->BuildImage({frmBurnOptions->DiscLabel(), frmBurnOptions->FileSystemType()},
                                                     false, Burn().Session);
        return ok;
    }
    default: return true;
    }
}

bool TfRecoveryMaster::ImportBurnSession(int &FillParent)
{
    TBurnSide &b = Burn();
    if (ScanStillRunning(b.Scan)) {
        SetActivePage(FRoute.HaveMultisession ? 14 : 13);
        return false;
    }
    const TDiscTrack *track = FRoute.HaveMultisession ? frmTrackList->SelectedTrack() : nullptr;
    const int lba = track ? track->StartLba : -1;
    const bool joliet = frmBurnOptions->FileSystemType() == ifsJoliet;
    frmFileSelection->PrepareBurnInfo(b.Device.FreeBytes, frmBurnOptions->DiscLabel(), track != nullptr);
    frmFileSelection->ClearTree();
    b.Session = nullptr;

    // The drive is taken and the session read on a worker while the busy dialog shows; the
    // dialog closes when the worker's end arrives on the event loop.
    struct TResult {
        Iso_Image *Image = nullptr;
        QString Error;
    };
    auto result = std::make_shared<TResult>();
    TfRecoveryMasterProgress *busy = RecoveryMasterProgress();
    busy->OnGetParentCenter = [this](QPoint &c) { c = mapToGlobal(rect().center()); };
    busy->btnCancel->setVisible(false);
    busy->lblComments->setText(
        TextOr(MasterFileSelection[10], "%s is preparing the files...").replace(QLatin1String("%s"), QStringLiteral("Plendor")));
    std::shared_ptr<DiscWriter> writer = b.Writer;
    const std::string address = b.Device.Address;
    busy->RunCode = [busy, writer, address, lba, joliet, result] {
        busy->SetAutoClose(false);
        std::thread([busy, writer, address, lba, joliet, result] {
            QString error;
            if (writer->Grab(address, error))
                result->Image = writer->ImportSession(lba, joliet, error);
            result->Error = error;
            busy->SetAutoClose(true);
        }).detach();
    };
    busy->exec();
    if (!result->Image) {
        // Nothing is written on top of a session that could not be read: the tree stays
        // empty and the user goes back to choose again.
        writer->Release(false);
        AskUser({result->Error.isEmpty() ? QStringLiteral("The drive could not be prepared.") : result->Error, {},
                 TMsgIcon::Warning, mbOK, mbOK});
        SetActivePage(FRoute.HaveMultisession ? 14 : 13);
        return false;
    }
    b.Session = result->Image;
    TRecoveryFileTree &tree = *frmFileSelection->Tree;
    if (track) {
        const std::vector<TImportedNode> nodes = ImportedNodes(result->Image);
        std::vector<int> rows(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            rows[i] = tree.AddImportedRow(nodes[i].Parent < 0 ? 0 : rows[size_t(nodes[i].Parent)], nodes[i].Name,
                                          nodes[i].IsFile);
        const QModelIndex folder = tree.AddFolder(TextOr(MasterFileSelection[4], "Disc"));
        FillParent = tree.RowIndexOf(folder);
    }
    return true;
}

void TfRecoveryMaster::StartBurn()
{
    TIsoImage *image = frmFileSelection->Image.get();
    if (!image)
        return;
    SetActivePage(16);
    frmFinalAction->PrepareInfo();
    FImageWriting = true;
    ProcessMessages(true);
    TBurnOptions o;
    o.Label = frmBurnOptions->DiscLabel();
    o.Joliet = image->Joliet();
    o.Level = image->Level();
    o.Multisession = frmBurnOptions->Multisession();
    o.SpeedKBps = frmBurnOptions->SpeedKBps();
    lblComments->setText(TextOr(MasterFinalAction[3], "Writing the disc..."));
    frmFinalAction->DoBurn(*Burn().Writer, o, frmFileSelection->Notes, image->Refused, image->UnreadVolumes,
                           image->Doubts);
}

void TfRecoveryMaster::EraseDisc(const TBurnDevice &Device)
{
    TBurnSide &b = Burn();
    if (ScanStillRunning(b.Scan))
        return;
    QString error;
    if (!b.Writer->Grab(Device.Address, error)) {
        AskUser({error, {}, TMsgIcon::Warning, mbOK, mbOK});
        return;
    }
    SetActivePage(16);
    frmFinalAction->PrepareInfo();
    lblComments->setText(TextOr(MasterFinalAction[3], "Writing the disc..."));
    btnNext->setText(TextOr(e_Controls[1], "Cancel"));
    FImageWriting = true;
    b.Erasing = true;
    frmFinalAction->DoErase(*b.Writer);
}

bool TfRecoveryMaster::EraseFinished()
{
    if (!FBurn || !FBurn->Erasing)
        return false;
    FBurn->Erasing = false;
    FImageWriting = false;
    if (FCloseWhenDone) {
        reject();
        return true;
    }
    if (!frmFinalAction->FFinalSuccess)
        AskUser({TextOr(MasterFinalAction[5], "Writing failed."), {}, TMsgIcon::Warning, mbOK, mbOK});
    // The erased disc is read again.
    SetActivePage(12);
    ShowDevicesScanning();
    return true;
}
