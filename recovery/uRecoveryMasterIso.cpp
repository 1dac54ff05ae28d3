// The recovery wizard's image output: the image options (page 17), the file tree filled in
// the busy dialog (page 15) and the writing of the image (page 16).
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uFileExists.h"
#include "_shared_units/units/widgets/uRename.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/burn/uBurnOptions.h"
#include "recovery/uFileSelection.h"
#include "recovery/uFinalAction.h"
#include "recovery/uImageOptions.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uRecoveryMasterProgress.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>


// Both the file tree and the FTP page call this before FillFileTree, because the fill's name
// prompts, its name checks and its Stopped test all come from what is set here.
void TfRecoveryMaster::PrepareFileTree(TRecoveryFileTree &tree)
{
    tree.CanReplaceSymbols = Master_Recovery_CanReplaceSymbols;
    tree.UnknownSymbol = ReplacementSymbol(Master_Recovery_UnknownSymbols);
    // The prompt offers no Replace: two rows of one folder never carry one name.
    tree.Environment.FileExists = [](const QString &Name, const QString &Standing, const QString &Folder,
                                     const QString &Proposal, QString &NewName) {
        // With no name dialog the clashing row is skipped, so the file that came first keeps the
        // name.
        if (!fFileExists)
            return rrSkip;
        fFileExists->FillData(Name, Folder, Proposal, false, Standing);
        fFileExists->exec();
        // NewName is set only for a rename; any other answer returns the dialog's result with
        // NewName untouched.
        if (fFileExists->RenameResult == rrRename)
            NewName = fFileExists->NewFileName();
        return fFileExists->RenameResult;
    };
    tree.Environment.ValidName = Environment.ValidName;
    tree.Environment.ReplaceChosen = Environment.ReplaceChosen;
    // Pumping events here lets the busy dialog's Cancel run its StopCode, which clears
    // blnRecovering, so the walk sees the stop at its next check.
    tree.Environment.Stopped = [] {
        ProcessMessages();
        return !blnRecovering;
    };
}

// Fill runs as the busy dialog's RunCode. blnRecovering is set for the length of the walk so
// Stopped reports false until Cancel. It is then put back to its earlier value, also when Fill
// throws, because the exception is swallowed before the restore.
void TfRecoveryMaster::FillFileTree(std::function<void()> Fill)
{
    // The selection walk runs in the busy dialog, which its Cancel stops.
    TfRecoveryMasterProgress *busy = RecoveryMasterProgress();
    busy->OnGetParentCenter = [this](QPoint &c) { c = mapToGlobal(rect().center()); };
    busy->lblComments->setText(TextOr(MasterProgress[9], "Adding files to the list..."));
    busy->btnCancel->setVisible(true);
    busy->RunCode = [Fill] {
        const bool recovering = blnRecovering;
        blnRecovering = true;
        try {
            Fill();
        } catch (...) {
        }
        blnRecovering = recovering;
    };
    // Clearing the flag is the whole stop: the walk ends the next time the tree's Stopped is
    // asked.
    busy->StopCode = [] {
        blnRecovering = false;
        ProcessMessages(true);
    };
    busy->exec();
}

// fillParent is the row the chosen files go under: row 0 for an image or a blank disc, and the row
// of the added "Disc" folder when a previous session was imported above it.
bool TfRecoveryMaster::PrepareFileSelection()
{
    SetActivePage(15);
    TfrmFileSelection *page = frmFileSelection;
    if (FRoute.IsISO)
        page->PrepareInfo(frmImageOptions->FileName(), frmImageOptions->DiscLabel());
    TRecoveryFileTree &tree = *page->Tree;
    tree.Folders = FRoute.IsISO ? frmImageOptions->Folders() : frmBurnOptions->Folders();
    PrepareFileTree(tree);
    // The tree is emptied before an import so rows from an earlier visit do not stay beside the
    // disc's rows.
    page->ClearTree();
    int fillParent = 0;
    // A failed import has already put the page back to 13 or 14 and told the user, so no files are
    // added.
    if (!FRoute.IsISO && !ImportBurnSession(fillParent))
        return false;
    FillFileTree([page, fillParent] { page->AddFilesToList(page->Tree->IndexOfRow(fillParent)); });
    page->ShowInfo();
    return true;
}

// Page 17 checks the options and marks the route as an image. Any other page builds the image from
// the tree. fat is true only when Environment.IsFatTarget is set and reports the image file's
// folder as a FAT target.
bool TfRecoveryMaster::ValidateImagePage(int Page)
{
    if (Page == 17) {
        // Never onto the source: the folder of the image is refused when it lies on a device
        // that holds a chosen file.
        auto sourceProblem = [this](const QString &Folder) {
            TSaveOptions o;
            o.Target = Folder;
            TSelectedFiles sel;
            // e and d only receive the selection's flags; the target check uses the selection
            // alone.
            bool e = true, d = true;
            RecoveryMasterLink.GetSelectedFiles(sel, e, d);
            return TSaveWalk(RecoveryMasterLink, o, Environment).CheckTarget(sel);
        };
        if (!frmImageOptions->Validate(sourceProblem))
            return false;
        FRoute.IsISO = true;
        return true;
    }
    const QString folder = QFileInfo(frmImageOptions->FileName()).path();
    const bool fat = Environment.IsFatTarget && Environment.IsFatTarget(folder);
    return frmFileSelection->BuildImage({frmImageOptions->DiscLabel(), frmImageOptions->FileSystemType()}, fat);
}

// FImageWriting is set before events are pumped, so handlers that run meanwhile see a write in
// progress; the burn page's device monitor, for one, does not rescan then.
void TfRecoveryMaster::StartImageWrite()
{
    SetActivePage(16);
    frmFinalAction->PrepareInfo();
    FImageWriting = true;
    ProcessMessages(true);
    frmFinalAction->DoActions(*frmFileSelection->Image, frmImageOptions->FileName(), frmFileSelection->Notes);
}

// Both the image write and an erase end here. EraseFinished handles a run only when its erase flag
// was set, and returns true for it. Otherwise the image is dropped: a pending close rejects, auto
// close accepts only after success, and any other end goes to OutputEnded.
void TfRecoveryMaster::ImageWriteFinished()
{
    if (EraseFinished())
        return;
    FImageWriting = false;
    frmFileSelection->Image.reset();
    if (FCloseWhenDone) {
        reject();
        return;
    }
    if (Master_AutoClose && frmFinalAction->FFinalSuccess) {
        accept();
        return;
    }
    OutputEnded();
}
