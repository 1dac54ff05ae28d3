// The main window's side of the recovery list: what the list asks of the window (the file
// list's selection, whether files may be recovered, the windows of a found file), the
// window's Add to Recovery List command, and the engine's clearing of a drive's results,
// which takes the drive's rows out of the list before the entries are renumbered.
#include "preview/pane/uPreview.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"
#include "ui/uMainEvents.h"
#include "ui/uRecoveryList.h"

#include <QAction>
#include <QItemSelectionModel>

void TfMain::ConnectRecoveryList()
{
    auto *recoveryList = static_cast<TfrRecoveryList *>(frRecoveryList);
    auto *list = static_cast<TfrFileList *>(frFileList);
    TRecoveryListHost &h = recoveryList->Host;
    h.actRecoveryFromList = actRecoveryFromList;
    h.actRecoveryList = actRecoveryList;
    h.FileListSelection = [list] { return list->Model()->EntriesOfRows(list->SelectionModel()->selectedRows()); };
    h.CanAddFiles = [this] { return actRecovery->isEnabled(); };
    h.PreviewFile = [this](int FileNumber) {
        auto *pane = static_cast<TfrPreview *>(frPreview);
        pane->ClearPreview();
        if (!blnPreview) {
            // The pane is switched on for the list's row alone: it does not first start on the
            // file list's selection, which could still be showing when the row's preview is due.
            actPreview->setChecked(true);
            blnPreview = true;
            SetRightPanels();
        }
        pane->PreviewFile(FileNumber, true);
    };
    h.ClearListPreview = [this] {
        auto *pane = static_cast<TfrPreview *>(frPreview);
        if (pane->IsRecoveryListPreview())
            pane->ClearPreview();
    };
    h.ShowHexViewer = [this](const THexViewerInfo &Info) { ShowHexViewerForm(Info); };
    h.ShowProperties = [this](const TPropertiesInfo &Info) { return ShowPropertiesForm(Info); };
    if (MainEvents) {
        MainEvents->Host.RecoveryClearFiles = [recoveryList](int d) { recoveryList->ClearFiles(d); };
        MainEvents->Host.RecoveryClearDeepFiles = [recoveryList](int d) { recoveryList->ClearDeepFiles(d); };
    }
    connect(actAddToRecoveryList, &QAction::triggered, recoveryList, [this, recoveryList] {
        // A shortcut or a stale menu may reach the command after the selection changed.
        if (ActionStates().AddToRecoveryList)
            recoveryList->AddFiles();
    });
    recoveryList->CheckActionsEnabled();
}
