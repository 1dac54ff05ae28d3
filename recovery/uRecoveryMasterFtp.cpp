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
    PrepareFileTree(tree);
    page->PrepareInfo();
    FillFileTree([page] { page->AddFiles(); });
    page->ValidateCounters();
}
