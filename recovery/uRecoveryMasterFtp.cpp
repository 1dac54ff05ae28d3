// The recovery wizard's FTP output: the upload tree filled in the busy dialog (page 19).
#include "_shared_units/units/uPump.h"
#include "_shared_units/units/widgets/uFileExists.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "recovery/ftp/uFTPFiles.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterProgress.h"
#include "recovery/uSaveWalk.h"

#include <QLabel>
#include <QPushButton>


void TfRecoveryMaster::PrepareUploadFiles()
{
    SetActivePage(19);
    TfrmFTPFiles *page = frmFTPFiles;
    TRecoveryFileTree &tree = *page->Tree;
    tree.Folders = Master_Recovery_Folders;
    tree.CanReplaceSymbols = Master_Recovery_CanReplaceSymbols;
    tree.UnknownSymbol = ReplacementSymbol(Master_Recovery_UnknownSymbols);
    // The prompt offers no Replace: two rows of one folder never carry one name.
    tree.Environment.FileExists = [](const QString &Name, const QString &Folder, const QString &Proposal,
                                     QString &NewName) {
        if (!fFileExists)
            return rrSkip;
        fFileExists->FillData(Name, Folder, Proposal, false);
        fFileExists->exec();
        if (fFileExists->RenameResult == rrRename)
            NewName = fFileExists->NewFileName();
        return fFileExists->RenameResult;
    };
    tree.Environment.ValidName = Environment.ValidName;
    tree.Environment.Stopped = [] {
        ProcessMessages();
        return !blnRecovering;
    };
    page->PrepareInfo();
    TfRecoveryMasterProgress *busy = RecoveryMasterProgress();
    busy->OnGetParentCenter = [this](QPoint &c) { c = mapToGlobal(rect().center()); };
    busy->lblComments->setText(TextOr(MasterProgress[9], "Adding files to the list..."));
    busy->btnCancel->setVisible(true);
    busy->RunCode = [page] {
        const bool recovering = blnRecovering;
        blnRecovering = true;
        try {
            page->AddFiles();
        } catch (...) {
        }
        blnRecovering = recovering;
    };
    busy->StopCode = [] {
        blnRecovering = false;
        ProcessMessages(true);
    };
    busy->exec();
    page->ValidateCounters();
}
