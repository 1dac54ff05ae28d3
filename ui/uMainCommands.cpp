// The main window's commands that act in the window itself: saving and loading an analysis,
// closing virtual partitions, mounting and unmounting images, and the list's selection. Each
// that acts on what is selected asks the availability rules again before it acts, because a
// shortcut can reach an action whose state was set before something changed.
#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uFileList.h"
#include "ui/uMain.h"
#include "ui/uStatusBarClock.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

const QString cAnalysisFileSuffix = QStringLiteral("dai");

// The dialog's filters from a language text; the analysis files when the text holds none.
std::vector<TFileFilter> AnalysisFileFilters(const QString &text)
{
    std::vector<TFileFilter> filters = ParseFileFilters(text);
    if (filters.empty())
        filters.push_back({QStringLiteral("Analysis files"), {QStringLiteral("*.dai")}});
    return filters;
}

// A dialog's caption from an action's: without its accelerator and trailing dots.
QString DialogCaption(const QAction *a)
{
    QString caption = a->text().remove(u'&').trimmed();
    while (caption.endsWith(u'.') || caption.endsWith(QChar(0x2026)))
        caption.chop(1);
    return caption;
}

}  // namespace

void TfMain::ConnectCommands()
{
    connect(actSaveAnalysisInfo, &QAction::triggered, this, &TfMain::actSaveAnalysisInfoExecute);
    connect(actLoadAnalysisInfo, &QAction::triggered, this, &TfMain::actLoadAnalysisInfoExecute);
    connect(actCloseVirtualPartition, &QAction::triggered, this, &TfMain::actCloseVirtualPartitionExecute);
    connect(actUnmountImage, &QAction::triggered, this, &TfMain::actUnmountImageExecute);
    connect(actSelectAll, &QAction::triggered, this, &TfMain::actSelectAllExecute);
    connect(actInvertSelection, &QAction::triggered, this, &TfMain::actInvertSelectionExecute);
}

// ---- analysis files ----------------------------------------------------------------------

void TfMain::WireAnalysisFile()
{
    // A loaded drive's nodes: its root is closed before its found files go, and read again
    // one level ahead when the file's entries are in.
    SaveAnalysisInfo.OnCollapseDriveNode = [this](int aDriveNumber) {
        if (TTreeNode *root = Folders.GetDriveRootNode(aDriveNumber))
            tvFolders->collapse(FolderModel->IndexOf(root));
    };
    SaveAnalysisInfo.OnFillDriveNodes = [](int aDriveNumber) {
        if (TTreeNode *root = Folders.GetDriveRootNode(aDriveNumber))
            Folders.FillDriveNodes(root);
    };
    // A loaded deep-scan folder that just became the tree's last folder can be opened.
    SaveAnalysisInfo.OnAddNil = [](int aFileNumber) {
        if (!Folders.List.empty() && Folders.List.back().Id == aFileNumber && Folders.List.back().TN)
            Folders.AddNil(Folders.List.back().TN);
    };
    SaveAnalysisInfo.OnSetDeepAnalyseDirAdded = [](bool Value) { Folders.DeepAnalyseDirAdded = Value; };
}

void TfMain::UnwireAnalysisFile()
{
    SaveAnalysisInfo.OnCollapseDriveNode = nullptr;
    SaveAnalysisInfo.OnFillDriveNodes = nullptr;
    SaveAnalysisInfo.OnAddNil = nullptr;
    SaveAnalysisInfo.OnSetDeepAnalyseDirAdded = nullptr;
}

namespace {

// Counts a save or load as work of the window while it runs: it pumps events, and neither a
// handed-over command nor a drive that goes may change the lists under it meanwhile.
struct TWindowWork {
    int &Depth;
    explicit TWindowWork(int &d) : Depth(d) { ++Depth; }
    ~TWindowWork() { --Depth; }
};

}  // namespace

void TfMain::actSaveAnalysisInfoExecute()
{
    try {
        if (!ActionStates().SaveAnalysisInfo)
            return;
        TFileChooseRequest request;
        request.Caption = DialogCaption(actSaveAnalysisInfo);
        request.Folder = QDir::homePath();
        request.Filters = AnalysisFileFilters(s_SaveAnalysisInfo[2]);
        request.FileName = TSaveAnalysisInfo::GetDefaultFileName(cAnalysisFileSuffix);
        request.DefaultSuffix = cAnalysisFileSuffix;
        const QString name = ChooseFileToSave(request);
        if (name.isEmpty())
            return;
        {
            TWindowWork work(FWorkDepth);
            SaveAnalysisInfo.Save(name, false);
        }
    } catch (...) {
    }
    if (FCloseAfterWork && FWorkDepth == 0)
        QTimer::singleShot(0, this, &QWidget::close);
    else if (FWorkDepth == 0)
        QTimer::singleShot(0, this, [this] { RunPendingCommands(); });
}

bool TfMain::AskToStopBeforeLoading()
{
    // Loading replaces found files and renumbers them: nothing that walks them may be running.
    if (blnAnalysing || blnSearching || blnRecovering) {
        TMsgRequest q;
        q.Text = Message[2];
        q.Icon = TMsgIcon::Question;
        q.Buttons = mbOK | mbCancel;
        q.Default = mbCancel;
        if (AskUser(q) != mbOK)
            return false;
        // Stopped as closing the window stops it. The work returns only after this command
        // has, so the load waits for the user's next try.
        if (blnAnalysing) {
            if (fAnalyseProgress && fAnalyseProgress->IsRunning())
                fAnalyseProgress->RequestStop();
            ChangeAnalysingStatus(Drives.Current, false);
        }
        if (blnSearching)
            ChangeSearchingStatus(false);
        if (blnRecovering)
            ChangeRecoveringStatus(false);
        ProcessMessages();
        return false;
    }
    if (FWorkDepth > 0 || PumpDepth() > 0) {
        // Work that was told to stop, or that lets events through, has not returned yet: the
        // command runs again once it has.
        if (!FLoadWaiting) {
            FLoadWaiting = true;
            QTimer::singleShot(50, this, [this] {
                FLoadWaiting = false;
                if (!blnAnalysing && !blnSearching && !blnRecovering)
                    actLoadAnalysisInfoExecute();
            });
        }
        return false;
    }
    return true;
}

void TfMain::actLoadAnalysisInfoExecute()
{
    try {
        if (!AskToStopBeforeLoading())
            return;
        TFileChooseRequest request;
        request.Caption = DialogCaption(actLoadAnalysisInfo);
        request.Folder = QDir::homePath();
        request.Filters = AnalysisFileFilters(s_SaveAnalysisInfo[3]);
        const QStringList names = ChooseFilesToOpen(request);
        // The dialog let events through: work may have begun while it showed.
        if (names.isEmpty() || blnAnalysing || blnSearching || blnRecovering || FWorkDepth > 0 || PumpDepth() > 0)
            return;
        {
            TWindowWork work(FWorkDepth);
            SaveAnalysisInfo.Load(names.front(), false);
        }
        CheckActionsEnabled();
    } catch (...) {
    }
    if (FCloseAfterWork && FWorkDepth == 0)
        QTimer::singleShot(0, this, &QWidget::close);
    else if (FWorkDepth == 0)
        QTimer::singleShot(0, this, [this] { RunPendingCommands(); });
}

// ---- virtual partitions and images --------------------------------------------------------

void TfMain::CloseSelectedDrives(bool Images)
{
    const TMainActionStates s = ActionStates();
    // Drives leave the list only when no work that walks them is on the stack.
    if (!(Images ? s.UnmountImage : s.CloseVirtualPartition) || FWorkDepth > 0 || PumpDepth() > 0)
        return;
    auto kind = [Images](int d) { return Images ? Drives.IsMounted(d) : Drives.IsVirtual(d); };
    std::vector<int> numbers;
    if ((s.View == vcDrives || s.View == vcSubDrives) && !s.Items.empty()) {
        for (int n : s.Items)
            if (!Files.IsWrongNumber(n) && Files.IsRootDir(n)) {
                const int d = Files.List[size_t(n)].FileInfo.aDriveNumber;
                if (kind(d))
                    numbers.push_back(d);
            }
    } else if (kind(s.DriveInQuestion)) {
        numbers.push_back(s.DriveInQuestion);
    }
    // In ascending order the drive list deletes from the highest number down: removing a
    // whole-disk image with the partitions on it never moves a number still to be deleted.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty())
        return;
    QAbstractItemView *view = static_cast<TfrFileList *>(frFileList)->CurrentView();
    view->setUpdatesEnabled(false);
    try {
        if (Images)
            Drives.UnmountImages(numbers);
        else
            Drives.CloseVirtuals(numbers);
    } catch (...) {
    }
    view->setUpdatesEnabled(true);
    CheckActionsEnabled();
}

void TfMain::actCloseVirtualPartitionExecute()
{
    CloseSelectedDrives(false);
}

void TfMain::actMountImageExecute()
{
    // Every kind the drive list mounts: raw dumps of disks and volumes, and the image formats
    // (those it does not unpack are read as raw dumps too).
    static const QStringList raw = {QStringLiteral("*.img"), QStringLiteral("*.dd"), QStringLiteral("*.raw"),
                                    QStringLiteral("*.bin"), QStringLiteral("*.iso")};
    static const QStringList formats = {QStringLiteral("*.dsk"), QStringLiteral("*.hdd"), QStringLiteral("*.vdi"),
                                        QStringLiteral("*.vhd"), QStringLiteral("*.vhdx"), QStringLiteral("*.vmdk")};
    TFileChooseRequest request;
    request.Caption = Main[16];
    request.Multiple = true;
    request.Filters = {{Main[4], raw + formats}, {Main[18], raw}, {Main[5], {QStringLiteral("*")}}};
    // The folder of the last image, while it is there; else the home folder.
    request.Folder = QFileInfo(MountImage_Create).isDir() ? MountImage_Create : QDir::homePath();
    // The chooser and the messages of mounting are the user's time, not the analysis's.
    TClockPause pause;
    const QStringList names = ChooseFilesToOpen(request);
    if (names.isEmpty())
        return;
    MountImage_Create = QFileInfo(names.first()).absolutePath() + u'/';
    for (const QString &n : names)
        Drives.Mount(n);
}

void TfMain::actUnmountImageExecute()
{
    CloseSelectedDrives(true);
}

// ---- selection ---------------------------------------------------------------------------

void TfMain::actSelectAllExecute()
{
    // The recovery list takes the command while its list has the focus.
    if (frRecoveryList) {
        auto *focused = qobject_cast<QAbstractItemView *>(QApplication::focusWidget());
        if (focused && frRecoveryList->isAncestorOf(focused)) {
            focused->selectAll();
            return;
        }
    }
    static_cast<TfrFileList *>(frFileList)->SelectAll();
}

void TfMain::actInvertSelectionExecute()
{
    static_cast<TfrFileList *>(frFileList)->InvertSelection();
}
