// The main window's commands that open the other subsystems' windows (recovery, drive tools, hex
// viewer, properties, full-window preview) and help, and the routines through which they open
// them. Each command builds its request from the tree's and the list's selection and checks
// its own preconditions again: a shortcut can reach it while the action's availability is
// stale. Failures end quietly; the recovering state and the progress hook are put back in
// every case.
#include "_shared_units/units/uWebAddresses.h"
#include "_shared_units/units/widgets/uDesktop.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uFileList.h"
#include "ui/uMain.h"
#include "ui/uStatusBar.h"
#include "ui/uRecoveryList.h"

#include <QAction>

namespace {

// The topic F1 and the Help menu open.
const QString kMainHelpTopic = QStringLiteral("main_about.htm");

bool Idle()
{
    return !blnAnalysing && !blnRecovering;
}

std::vector<int> ListSelection(const TfMain &w)
{
    return w.GetListSelection ? w.GetListSelection() : std::vector<int>{};
}

// The selected list item's entry (the first selected), or -1.
int SelectedItem(const TfMain &w)
{
    const std::vector<int> items = ListSelection(w);
    return items.empty() ? -1 : items.front();
}

int DriveOfEntry(int FileNumber)
{
    return Files.IsWrongNumber(FileNumber) ? -1 : Files.List[size_t(FileNumber)].FileInfo.aDriveNumber;
}

void RefreshFileListKeepSelection(TfMain &w, int FileNumber)
{
    auto *list = static_cast<TfrFileList *>(w.frFileList);
    if (list && list->Host.RefreshFileListKeepSelection)
        list->Host.RefreshFileListKeepSelection(FileNumber < 0 ? 0 : FileNumber);
}

// Sets a flag for as long as a modal window is open, also when it fails.
class TFlagWhile {
public:
    explicit TFlagWhile(bool &Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagWhile() { FFlag = false; }

private:
    bool &FFlag;
};

// ---- recovery ----------------------------------------------------------------------------

void RecoverySelection(TfMain &w, TRecoverySender Sender)
{
    if (blnRecovering || w.IsMasterShowing())
        return;
    w.ChangeRecoveringStatus(true);
    try {
        w.ShowRecoveryMaster(Sender);
    } catch (...) {
    }
    w.ChangeRecoveringStatus(false);
}

// ---- drive tools -------------------------------------------------------------------------

// The drive a drive tool works on: in the drives view the selected item's drive (-1 without
// an item), elsewhere the current drive.
int DriveInQuestion(const TfMain &w)
{
    // The same drive the actions are enabled for.
    return w.ActionStates().DriveInQuestion;
}

void actFindPartitionsExecute(TfMain &w)
{
    if (!Idle() || !w.SelectedNode())
        return;
    const int found = w.ShowFindPartitionsForm(DriveInQuestion(w));
    // The partition the user picked is shown as a mounted image is: My Computer with its item.
    if (!Drives.IsWrongNumber(found))
        w.OnShowMounted(found);
}

void actCreateVirtualPartitionExecute(TfMain &w)
{
    if (!Idle() || !w.SelectedNode())
        return;
    const int created = w.ShowCreateVirtualPartitionForm(DriveInQuestion(w));
    if (!Drives.IsWrongNumber(created))
        w.OnShowMounted(created);
}

void actCreateImageExecute(TfMain &w)
{
    if (!Idle() || !w.SelectedNode())
        return;
    const int drive = DriveInQuestion(w);
    // An image of a mounted image would only copy a file the user has already.
    if (Drives.IsWrongNumber(drive) || Drives.IsMounted(drive))
        return;
    w.ShowCreateImageForm(drive);
}

// ---- hex viewer --------------------------------------------------------------------------

void acttvFoldersHexViewerExecute(TfMain &w)
{
    TTreeNode *node = w.SelectedNode();
    if (!Idle() || !node || Files.IsWrongNumber(node->Data) || !Files.IsRootDir(node->Data))
        return;
    THexViewerInfo info;
    info.HexViewerObject = hvoDrive;
    info.DriveNumber = Drives.Current;
    w.ShowHexViewerForm(info);
}

void actHexViewerExecute(TfMain &w)
{
    if (!Idle() || !w.SelectedNode())
        return;
    const std::vector<int> items = ListSelection(w);
    if (items.empty()) {
        acttvFoldersHexViewerExecute(w);
        return;
    }
    const int entry = items.front();
    if (items.size() > 1 || Files.IsWrongNumber(entry))
        return;
    const TFile &file = Files.List[size_t(entry)];
    THexViewerInfo info;
    info.DriveNumber = file.FileInfo.aDriveNumber;
    if (Files.IsRootDir(entry)) {
        info.HexViewerObject = hvoDrive;
    } else if (!file.FileInfo.blnFolder) {
        info.HexViewerObject = hvoFile;
        info.aFile = file;
        info.Location = GetFileLocation(file);
    } else {
        return;  // a folder has no bytes of its own to show
    }
    w.ShowHexViewerForm(info);
}

// ---- properties --------------------------------------------------------------------------

// A found entry's request: a drive root shows its drive, anything else the entry.
TPropertiesInfo EntryProperties(int Entry, int DriveNumber, const TTreeNode *SelectedNode)
{
    TPropertiesInfo info;
    info.DriveNumber = DriveNumber;
    if (Files.IsRootDir(Entry)) {
        info.PropertiesObject = poDrive;
        return info;
    }
    info.PropertiesObject = poFile;
    info.FileNumber = Entry;
    // A live entry inside a deleted folder counts as deleted, as the tree shows it.
    info.IsFileDeleted =
        Files.List[size_t(Entry)].FileInfo.blnDeleted || (SelectedNode && SelectedNode->ImageIndex == tiDeletedFolder);
    info.Location = GetFilePathByIndex(Entry);
    return info;
}

void acttvFoldersPropertiesExecute(TfMain &w)
{
    TTreeNode *node = w.SelectedNode();
    if (!node)
        return;
    TPropertiesInfo info;
    if (node->Data < 0) {
        info.PropertiesObject = poSystem;
        info.DriveNumber = Drives.Current;
    } else if (!Files.IsWrongNumber(node->Data)) {
        info = EntryProperties(node->Data, Drives.Current, node);
    } else {
        return;
    }
    w.ShowPropertiesForm(info);
}

void actPropertiesExecute(TfMain &w)
{
    const std::vector<int> items = ListSelection(w);
    if (items.empty()) {
        acttvFoldersPropertiesExecute(w);
        return;
    }
    const int entry = items.front();
    if (items.size() > 1 || Files.IsWrongNumber(entry))
        return;
    if (!w.ShowPropertiesForm(EntryProperties(entry, DriveOfEntry(entry), w.SelectedNode())))
        return;
    // The dialog may have renamed the entry or changed its size: the list shows it anew.
    RefreshFileListKeepSelection(w, SelectedItem(w));
}

// ---- preview -------------------------------------------------------------------------------

void actPreviewFullScreenExecute(TfMain &w)
{
    if (CurrentViewCategory != vcFiles)
        return;
    const int entry = SelectedItem(w);
    if (Files.IsWrongNumber(entry) || Files.List[size_t(entry)].FileInfo.blnFolder)
        return;
    w.ShowPreviewFullWindow(entry, false);
}

}  // namespace

QString GetFilePathByIndex(int FileNumber)
{
    if (Files.IsWrongNumber(FileNumber))
        return QString();
    for (int i = 0; i < 5; ++i)
        if (const TSystemFolder *f = Folders.SystemFolders(i); f && f->FileIndex == FileNumber)
            return f->Path;
    return GetFileLocation(Files.List[size_t(FileNumber)]);
}

// ---- the routines --------------------------------------------------------------------------

void TfMain::GetRecoverySelection(TRecoverySender Sender, TSelectedFiles &Selection, bool &RecoveryExisting,
                                  bool &RecoveryDeleted)
{
    Selection.clear();
    RecoveryExisting = ShowExisting;
    RecoveryDeleted = ShowDeleted;
    TTreeNode *node = SelectedNode();
    const bool nodeDeleted = node && node->ImageIndex == tiDeletedFolder;
    switch (Sender) {
    case rsFiles: {
        const bool parentDeleted = CurrentViewCategory != vcSearchResults && nodeDeleted;
        for (const int n : ListSelection(*this)) {
            if (Files.IsWrongNumber(n))
                continue;
            const TFile &f = Files.List[size_t(n)];
            if (!f.FileInfo.blnFolder && !Files.IsFiltered(Int64(n), parentDeleted, ShowExisting, ShowDeleted))
                continue;
            Selection.push_back({f.Id, f.FileInfo.blnDeleted || parentDeleted});
        }
        break;
    }
    case rsFolders:
        if (node && !Files.IsWrongNumber(node->Data))
            Selection.push_back({Files.List[size_t(node->Data)].Id, nodeDeleted});
        break;
    case rsRecoveryList:
        // The recovery list's rows in row order, each as deleted as it is.
        RecoveryExisting = RecoveryDeleted = true;
        if (auto *list = static_cast<TfrRecoveryList *>(frRecoveryList))
            for (const int n : list->FileNumbers())
                if (!Files.IsWrongNumber(n))
                    Selection.push_back({Files.List[size_t(n)].Id, Files.List[size_t(n)].FileInfo.blnDeleted});
        break;
    case rsMaster:
        RecoveryExisting = RecoveryDeleted = true;
        break;
    }
}

void TfMain::ShowRecoveryMaster(TRecoverySender Sender)
{
    // The wizard's results page takes the progress hook while it analyses; the status bar
    // gets it back afterwards, also when the wizard failed.
    OnAnalyseProgress = [this](double p) { frStatusBar->SetAnalyseProgress(p); };
    try {
        if (OpenSlots.RecoveryMaster) {
            TFlagWhile showing(FMasterShowing);
            OpenSlots.RecoveryMaster(Sender, false);
        }
    } catch (...) {
    }
    try {
        CheckActionsEnabled();
    } catch (...) {
    }
    OnAnalyseProgress = [this](double p) { frStatusBar->SetAnalyseProgress(p); };
}

void TfMain::ShowMaster()
{
    try {
        if (OpenSlots.RecoveryMaster) {
            TFlagWhile showing(FMasterShowing);
            OpenSlots.RecoveryMaster(rsMaster, true);
        }
    } catch (...) {
    }
    OnAnalyseProgress = [this](double p) { frStatusBar->SetAnalyseProgress(p); };
    try {
        CheckActionsEnabled();
        // The wizard may have analysed the drive shown, or another one.
        RefreshFileListKeepSelection(*this, SelectedItem(*this));
    } catch (...) {
    }
}

bool TfMain::ShowPropertiesForm(const TPropertiesInfo &Info)
{
    try {
        return OpenSlots.Properties && OpenSlots.Properties(Info);
    } catch (...) {
        return false;
    }
}

bool TfMain::ShowCreateImageForm(int aDriveNumber)
{
    try {
        return OpenSlots.CreateImage && OpenSlots.CreateImage(aDriveNumber);
    } catch (...) {
        return false;
    }
}

int TfMain::ShowFindPartitionsForm(int aDriveNumber)
{
    try {
        return OpenSlots.FindPartitions ? OpenSlots.FindPartitions(aDriveNumber) : -1;
    } catch (...) {
        return -1;
    }
}

int TfMain::ShowCreateVirtualPartitionForm(int aDriveNumber)
{
    try {
        return OpenSlots.CreateVirtualPartition ? OpenSlots.CreateVirtualPartition(aDriveNumber) : -1;
    } catch (...) {
        return -1;
    }
}

void TfMain::ShowHexViewerForm(const THexViewerInfo &Info)
{
    try {
        if (OpenSlots.HexViewer)
            OpenSlots.HexViewer(Info);
    } catch (...) {
    }
}

void TfMain::ShowPreviewFullWindow(int FileNumber, bool IsRecoveryListPreview)
{
    try {
        if (!OpenSlots.PreviewFullWindow || FFullWindowShowing)
            return;
        TClockPause pause;
        FFullWindowShowing = true;
        struct TShowing {
            bool &Flag;
            ~TShowing() { Flag = false; }
        } showing{FFullWindowShowing};
        OpenSlots.PreviewFullWindow(FileNumber, IsRecoveryListPreview);
    } catch (...) {
    }
}

// ---- wiring --------------------------------------------------------------------------------

void TfMain::ConnectOpenCommands()
{
    connect(actRecovery, &QAction::triggered, this,
            [this] { RecoverySelection(*this, SelectedItem(*this) >= 0 ? rsFiles : rsFolders); });
    connect(acttvFoldersRecovery, &QAction::triggered, this, [this] { RecoverySelection(*this, rsFolders); });
    connect(actRecoveryFromList, &QAction::triggered, this, [this] { RecoverySelection(*this, rsRecoveryList); });
    connect(actMaster, &QAction::triggered, this, [this] {
        if (!Idle() || IsMasterShowing())
            return;
        ShowMaster();
        ShowWhereActions(true);
    });
    connect(actFindPartitions, &QAction::triggered, this, [this] { actFindPartitionsExecute(*this); });
    connect(actCreateVirtualPartition, &QAction::triggered, this,
            [this] { actCreateVirtualPartitionExecute(*this); });
    connect(actCreateImage, &QAction::triggered, this, [this] { actCreateImageExecute(*this); });
    connect(actHexViewer, &QAction::triggered, this, [this] { actHexViewerExecute(*this); });
    connect(acttvFoldersHexViewer, &QAction::triggered, this, [this] { acttvFoldersHexViewerExecute(*this); });
    connect(actProperties, &QAction::triggered, this, [this] { actPropertiesExecute(*this); });
    connect(acttvFoldersProperties, &QAction::triggered, this, [this] { acttvFoldersPropertiesExecute(*this); });
    connect(actPreviewFullScreen, &QAction::triggered, this, [this] { actPreviewFullScreenExecute(*this); });
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(kMainHelpTopic); });
    connect(actFeedback, &QAction::triggered, this, [] { OpenURL(GetSupportPageURL()); });
}
