// Starting, following and stopping an analysis from the main window.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uAnalyseProgress.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uFolderTreeIcons.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeView>

namespace {
// Counts an analysis running inside a handler of the window for as long as it runs.
struct TWorkGuard {
    int &Depth;
    explicit TWorkGuard(int &d) : Depth(d) { ++Depth; }
    ~TWorkGuard() { --Depth; }
};

// Language texts carry one "%s" for their argument.
QString Fmt(const QString &text, const QString &arg)
{
    QString r = text;
    const int at = r.indexOf(QLatin1String("%s"));
    return at < 0 ? r : r.replace(at, 2, arg);
}

bool AskQuestion(const QString &text, const QString &caption = {})
{
    TMsgRequest q;
    q.Text = text;
    q.Caption = caption;
    q.Icon = TMsgIcon::Question;
    q.Buttons = mbOK | mbCancel;
    q.Default = mbOK;
    TClockPause pause;
    return AskUser(q) == mbOK;
}
}  // namespace

void TfMain::Analyse(int FileIndex, bool IsReopen, bool CanSelectNode, bool CanExpandNode, TTreeNode *Node)
{
    try {
        if (!Node) {
            if (TTreeNode *sel = SelectedNode())
                for (int i = 0; i < sel->Count() && !Node; ++i)
                    if (sel->Item(i)->Data == FileIndex)
                        Node = sel->Item(i);
            for (size_t i = 0; i < Folders.List.size() && !Node; ++i)
                if (Folders.List[i].Id == FileIndex)
                    Node = Folders.List[i].TN;
        }
        if (!Node || Files.IsWrongNumber(FileIndex) || !Files.List[size_t(FileIndex)].FileInfo.blnFolder)
            return;
        QPersistentModelIndex keep(FolderModel->IndexOf(Node));

        if (!IsReopen && !Folders.NodeCanBeAnalysed(Node)) {
            if (Node->Parent() && Node->Data >= 0) {
                if (CanSelectNode)
                    SelectNode(Node);
                Folders.FillNodes(Node, true);
            }
            return;
        }
        const int drive = Files.List[size_t(FileIndex)].FileInfo.aDriveNumber;
        if (Drives.IsWrongNumber(drive))
            return;
        if (Drives.IsFloppy(drive) && !Drives.IsDiskIn(drive, true))
            return;

        const bool deep = Files.List[size_t(FileIndex)].FileInfo.FirstCluster == pcDeepScanRoot || Drives.IsPhysical(drive);
        if (deep) {
            // The deep scan reads every sector of the drive: it runs only when the user agrees.
            // The question names the folder that will hold what it finds.
            if (!AskQuestion(Fmt(Message[4], e_General[18]), e_General[18]))
                return;
            Folders.DeleteNil(Node);
            SelectNode(Node);
            TWorkGuard guard(FWorkDepth);
            ChangeAnalysingStatus(drive, true);
            try {
                DeepAnalyseDrive(drive);
            } catch (...) {
            }
            ChangeAnalysingStatus(drive, false);
            // The list shows what the scan found; the wizard shows its own results, and a
            // window that closes after the scan shows nothing more.
            if (!IsMasterShowing() && !FCloseAfterWork)
                actRefreshExecute();
        } else {
            bool ok = false;
            {
                TWorkGuard guard(FWorkDepth);
                ok = Folders.AnalyseNode(Node, true);
            }
            if (ok && keep.isValid()) {
                Node = FolderModel->NodeOf(keep);
                if (SelectedNode() == Node)
                    OntvFoldersChange(false);
                else if (CanSelectNode)
                    SelectNode(Node);
                if (CanExpandNode)
                    ExpandNode(Node);
            }
        }
        ShowWhereActions(true);
    } catch (...) {
    }
    if (FCloseAfterWork && FWorkDepth == 0) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (FWorkDepth == 0)
        QTimer::singleShot(0, this, [this] { RunPendingCommands(); });
}

bool TfMain::IsAnalyseProgressShowing() const
{
    return fAnalyseProgress && fAnalyseProgress->isVisible();
}

void TfMain::ShowAnalyseProgress(int aDriveNumber)
{
    if (!fAnalyseProgress)
        return;
    fAnalyseProgress->aDriveNumber = aDriveNumber;
    OnAnalyseProgress = [](double p) {
        if (fAnalyseProgress)
            fAnalyseProgress->SetAnalyseProgress(p);
    };
    try {
        fAnalyseProgress->exec();
    } catch (...) {
    }
    OnAnalyseProgress = [this](double p) { frStatusBar->SetAnalyseProgress(p); };
    if (fAnalyseProgress->LastResult == TAnalyseResult::arFailed && !FCloseAfterWork) {
        // Never shown as finished: the user learns that the drive could not be read in full,
        // and the status bar says so under the drive's name until the selection changes.
        QString name = Drives.IsWrongNumber(aDriveNumber) ? QString() : Drives.List[size_t(aDriveNumber)].Caption;
        {
            TClockPause pause;
            ShowError(QString(Message[5]).replace(QLatin1String("%s"), name));
        }
        ChangeHint();
        frStatusBar->ReplaceInfo(1, Message[6], QString(), 0, 0);
    }
}

void TfMain::ChangeAnalysingStatus(int aDriveNumber, bool Status)
{
    blnAnalysing = Status;
    if (Status) {
        Files.FoundCount = 0;
        Folders.FoundCount = 0;
        if (!Drives.IsWrongNumber(aDriveNumber))
            Drives.Current = aDriveNumber;
    }
    if (!IsMasterShowing()) {
        CheckAnalyseHintTimer();
        if (blnAnalysing) {
            const bool known = !Drives.IsWrongNumber(aDriveNumber);
            frStatusBar->StartAnalyse(known ? FolderTreeIconIndex(Drives.List[size_t(aDriveNumber)].DriveIcon) : -1);
        } else {
            frStatusBar->StopAnalyse();
        }
        CheckActionsEnabled();
        ChangeHint();
        UpdateStatusIcon();
    }
    if (!Status) {
        UpdateMainCaption(0);
        // Commands handed over during the analysis run now.
        QTimer::singleShot(0, this, [this] { RunPendingCommands(); });
    }
    ProcessMessages();
}

void TfMain::ChangeRecoveringStatus(bool Status)
{
    // While the wizard shows, it keeps the flag itself.
    if (IsMasterShowing())
        return;
    blnRecovering = Status;
    if ((blnAnalysing || blnSearching) && !blnRecovering && !IsAnalyseProgressShowing())
        tmrAnalyseHint->start();
    else
        tmrAnalyseHint->stop();
    CheckActionsEnabled();
    ProcessMessages();
}

void TfMain::ChangeSearchingStatus(bool Status)
{
    blnSearching = Status;
}

void TfMain::CheckAnalyseHintTimer()
{
    if ((blnAnalysing || blnSearching) && !blnRecovering && !IsAnalyseProgressShowing())
        tmrAnalyseHint->start();
    else
        tmrAnalyseHint->stop();
}

void TfMain::tmrAnalyseHintTimer()
{
    // The running counts go into the second headline; otherwise the whole information is
    // renewed, so a drive's free size and the like stay current.
    auto *list = static_cast<TfrFileList *>(frFileList);
    if (blnSearching) {
        if (const int count = list->Model()->rowCount(); count > 0)
            frStatusBar->ReplaceInfo(1, FormatStatusText(StatusBar[8], FormatNumber(count)), QString(), 0, 0);
    } else if (CurrentViewCategory == vcSearchResults) {
    } else if (blnAnalysing) {
        if (Files.FoundCount > 0)
            frStatusBar->ReplaceInfo(1, FormatStatusText(StatusBar[2], FormatNumber(Files.FoundCount)), QString(), 0, 0);
    } else {
        ChangeHint();
    }
    frStatusBar->CheckPanelsVisible();
}

void TfMain::ChangeHint()
{
    if (!frStatusBar)
        return;
    auto *list = static_cast<TfrFileList *>(frFileList);
    TStatusSelection selection;
    selection.Node = SelectedNode();
    if (GetListSelection)
        selection.Items = GetListSelection();
    selection.ItemCount = list->Model()->rowCount();
    frStatusBar->ChangeHint(selection);
}

void TfMain::UpdateStatusIcon()
{
    if (blnAnalysing || blnRecovering || !frStatusBar)
        return;
    TTreeNode *node = SelectedNode();
    if (CurrentViewCategory == vcSearchResults) {
        frStatusBar->ShowSearch(FolderTreeIconIndex(node ? node->ImageIndex : int(tiFolder)), blnSearching);
    } else {
        auto *list = static_cast<TfrFileList *>(frFileList);
        const QModelIndexList rows = list->SelectionModel()->selectedRows();
        int icon = -1;
        if (rows.size() == 1 && size_t(rows.front().row()) < list->Model()->Items().size())
            icon = list->Model()->Items()[size_t(rows.front().row())].ImageIndex;
        else if (node)
            icon = FolderTreeIconIndex(node->ImageIndex);
        frStatusBar->ChangeIcon(icon);
    }
    ProcessMessages();
}

void TfMain::ChangePreview()
{
    if (!frStatusBar)
        return;
    try {
        const bool idle = !blnAnalysing && !blnRecovering && !blnSearching;
        auto *list = static_cast<TfrFileList *>(frFileList);
        const QModelIndexList rows = list->SelectionModel()->selectedRows();
        const TShownItems &items = list->Model()->Items();
        const TShownItem *item =
            rows.size() == 1 && size_t(rows.front().row()) < items.size() ? &items[size_t(rows.front().row())] : nullptr;
        const bool file = item && !Files.IsWrongNumber(item->FileNumber)
                          && !Files.List[size_t(item->FileNumber)].FileInfo.blnFolder;
        // The status bar shows the file's image when no photo of it is shown, and a photo
        // only while the setting asks for one: the icon of the moment replaces what it showed.
        frStatusBar->aPhotoIndex = file ? item->ImageIndex : -1;
        ProcessMessages();
        if (idle)
            UpdateStatusIcon();
    } catch (...) {
    }
}

void TfMain::actStopAnalyseExecute()
{
    if (!blnAnalysing)
        return;
    if (AskQuestion(e_Message[4])) {
        ChangeAnalysingStatus(Drives.Current, false);
        ProcessMessages(true);
    }
}
