// The main window's preview: the pane on the right, what the file list's selection shows in
// it, the full-window command, and the pane's hooks into the window (status bar, first
// cluster dialog, shortcuts the pane's number edits need).
#include "ui/uMain.h"

#include "_shared_units/units/uPump.h"
#include "core/uSettings.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "preview/pane/uPreview.h"
#include "ui/uChangeFirstCluster.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uStatusBar.h"
#include "ui/uStatusBarClock.h"

#include <QAction>
#include <QItemSelectionModel>

void TfMain::ConnectPreview()
{
    auto *pane = static_cast<TfrPreview *>(frPreview);
    pane->OnCloseClicked = [this] {
        actPreview->setChecked(false);
        actPreviewExecute();
    };
    pane->OnFullScreen = [this](int FileNumber, bool IsRecoveryListPreview) {
        ShowPreviewFullWindow(FileNumber, IsRecoveryListPreview);
    };
    // The full-window command waits while a preview is prepared.
    pane->OnPreviewStart = [this](int) { actPreviewFullScreen->setEnabled(false); };
    pane->OnPreviewFinish = [this](int) { actPreviewFullScreen->setEnabled(true); };
    pane->OnGetIsFullWindowShowing = [this] { return FFullWindowShowing; };
    pane->OnStatusBarPreviewChanged = [this](const QImage &anImage, QSize FullSize) {
        if (!static_cast<TfrPreview *>(frPreview)->IsRecoveryListPreview() && Main_PreviewInStatusBar)
            frStatusBar->SetPhotoPreview(anImage, FullSize);
    };
    pane->OnChangeFirstCluster = [](int FileNumber) {
        if (!Files.IsWrongNumber(FileNumber))
            ShowChangeFirstClusterForm(Files.List[size_t(FileNumber)], false, true);
    };
    pane->OnSuspendShortcuts = [this](bool Suspended) {
        actNavigateUp->setShortcut(Suspended ? QKeySequence() : QKeySequence(Qt::Key_Backspace));
        actSelectAll->setShortcut(Suspended ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_A));
    };
    frStatusBar->IsFilePreviewedImage = [](const QString &FileName) {
        return TfrPreview::IsFilePreviewedImage(FileName);
    };
    if (fChangeFirstCluster)
        fChangeFirstCluster->OnChangePreview = [this] { ChangePreview(); };
}

void TfMain::ChangePreview()
{
    auto *pane = static_cast<TfrPreview *>(frPreview);
    if (!frStatusBar || !pane)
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
        bool iconDone = false;
        if (!file) {
            frStatusBar->aPhotoIndex = -1;
            pane->ClearPreview();
        } else {
            frStatusBar->aPhotoIndex = item->ImageIndex;
            bool photo = false;
            if (idle) {
                UpdateStatusIcon();
                iconDone = true;
                photo = Main_PreviewInStatusBar
                        && TfrPreview::IsFilePreviewedImage(Files.List[size_t(item->FileNumber)].FileInfo.strName);
            }
            // A hidden pane does no work, unless the status bar wants the picture.
            if (photo || blnPreview)
                pane->PreviewFile(item->FileNumber, false);
        }
        ProcessMessages();
        if (idle && !iconDone)
            UpdateStatusIcon();
    } catch (...) {
    }
}
