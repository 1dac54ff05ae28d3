// Starting, following and stopping an analysis from the main window.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/uPlainText.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "engine/e_uDeepScan.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "core/uSettings.h"
#include "preview/pane/uPreview.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uDeepAnalyseMessage.h"
#include "_shared_units/units/widgets/uFileIcons.h"
#include "ui/uFolderTreeIcons.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeView>

#include <utility>

namespace {
// Counts an analysis running inside a handler of the window for as long as it runs.
struct TWorkGuard {
    int &Depth;
    explicit TWorkGuard(int &d) : Depth(d) { ++Depth; }
    ~TWorkGuard() { --Depth; }
};

// The carver asks the chosen types whether a file may be added for as long as this lives;
// then the question it asked before (none outside a scan) comes back.
class TCarverQuestion {
public:
    explicit TCarverQuestion(TDeepScanTypeFilter Types)
        : FPrevious(std::exchange(AllFS.OnCanFileBeAdded, [types = std::move(Types)](const QString &Ext) {
              return types.CanFileBeAdded(Ext);
          }))
    {
    }
    ~TCarverQuestion() { AllFS.OnCanFileBeAdded = std::move(FPrevious); }
    TCarverQuestion(const TCarverQuestion &) = delete;
    TCarverQuestion &operator=(const TCarverQuestion &) = delete;

private:
    std::function<bool(const QString &)> FPrevious;
};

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
        int drive = Files.List[size_t(FileIndex)].FileInfo.aDriveNumber;
        if (Drives.IsWrongNumber(drive))
            return;
        if (Drives.IsFloppy(drive) && !Drives.IsDiskIn(drive, true))
            return;

        const bool deep = Files.List[size_t(FileIndex)].FileInfo.FirstCluster == pcDeepScanRoot || Drives.IsPhysical(drive);
        if (deep) {
            // The deep scan reads every sector of the drive: it runs only when the user agrees
            // and has chosen the kinds of files to look for.
            if (!fDeepAnalyseMessage)
                return;
            bool confirmed = false;
            {
                TClockPause pause;
                confirmed = fDeepAnalyseMessage->exec() == QDialog::Accepted;
            }
            // The dialog let events through (a drive may have gone meanwhile and entries been
            // renumbered): the node and its drive are looked up again.
            if (!confirmed || !keep.isValid())
                return;
            Node = FolderModel->NodeOf(keep);
            if (!Node || Files.IsWrongNumber(Node->Data))
                return;
            drive = Files.List[size_t(Node->Data)].FileInfo.aDriveNumber;
            if (Drives.IsWrongNumber(drive))
                return;
            Folders.DeleteNil(Node);
            SelectNode(Node);
            TWorkGuard guard(FWorkDepth);
            ChangeAnalysingStatus(drive, true);
            {
                // The scan keeps its own copy of the choice and asks it until it ends, also
                // when it fails.
                TCarverQuestion question(fDeepAnalyseMessage->ChosenTypes());
                try {
                    DeepAnalyseDrive(drive);
                } catch (...) {
                }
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
            ShowError(QString(Message[5]).replace(QLatin1String("%s"), VisibleMarks(name)));
        }
        ChangeHint();
        frStatusBar->ReplaceInfo(1, Message[6], QString(), 0, 0);
    }
}

void TfMain::ChangeAnalysingStatus(int aDriveNumber, bool Status)
{
    blnAnalysing = Status;
    // An analysis may renumber the found files a search walks: the search stops first.
    if (Status && blnSearching)
        ChangeSearchingStatus(false);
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
        ShowPreviewPhotoOrIcon();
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
    // The recovery reads the current drive: the status bar shows its picture and says that
    // files are being recovered.
    if (Status && frStatusBar)
        frStatusBar->ChangeIcon(Drives.IsWrongNumber(Drives.Current)
                                    ? -1
                                    : FolderTreeIconIndex(Drives.List[size_t(Drives.Current)].DriveIcon));
    CheckAnalyseHintTimer();
    CheckActionsEnabled();
    ChangeHint();
    ShowPreviewPhotoOrIcon();
    ProcessMessages();
}

void TfMain::ShowPreviewPhotoOrIcon()
{
    if (!frStatusBar)
        return;
    // The work that kept the photo out of the status bar is over: the picture the pane shows
    // goes back in.
    auto *pane = static_cast<TfrPreview *>(frPreview);
    if (!blnAnalysing && !blnRecovering && !blnSearching && pane && pane->IsPreviewedImage()
        && !pane->IsRecoveryListPreview() && Main_PreviewInStatusBar && !FStatusPhoto.isNull())
        frStatusBar->SetPhotoPreview(FStatusPhoto, FStatusPhotoSize);
    else
        UpdateStatusIcon();
}

void TfMain::ChangeSearchingStatus(bool Status)
{
    blnSearching = Status;
    // Find becomes the stop command while a search runs.
    const QString caption = Status ? Menu[20] : Menu[18];
    const QString hint = Status ? Menu[21] : Menu[19];
    if (!caption.isEmpty())
        actFindFile->setText(caption);
    if (!hint.isEmpty())
        actFindFile->setToolTip(hint);
    actFindFile->setIcon(Status ? QIcon::fromTheme(QStringLiteral("process-stop"),
                                                   QApplication::style()->standardIcon(QStyle::SP_BrowserStop))
                                : QIcon::fromTheme(QStringLiteral("edit-find"),
                                                   QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    if (!frStatusBar)
        return;
    if (blnSearching || CurrentViewCategory == vcSearchResults) {
        TTreeNode *node = SelectedNode();
        frStatusBar->ShowSearch(FolderTreeIconIndex(node ? node->ImageIndex : int(tiFolder)), blnSearching);
    }
    CheckAnalyseHintTimer();
    frStatusBar->CheckPanelsVisible();
    ChangeHint();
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
    // Before its scan the deep-scan folder holds nothing yet: no count is known.
    const bool unscanned = selection.Node && TfrFileList::IsDeepScanNotRun(selection.Node->Data);
    selection.ItemCount = unscanned ? -1 : list->Model()->rowCount();
    selection.SearchingText = FSearchText;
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
        if (rows.size() == 1 && size_t(rows.front().row()) < list->Model()->Items().size()) {
            // A drive's row carries its tree picture, a file's row its file image.
            icon = list->Model()->Items()[size_t(rows.front().row())].ImageIndex;
            if (list->Model()->IsDrivesMode())
                icon = FolderTreeIconIndex(icon);
        } else if (node)
            icon = FolderTreeIconIndex(node->ImageIndex);
        frStatusBar->ChangeIcon(icon);
    }
    ProcessMessages();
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
