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

namespace {

// The file list's one selected item, or nullptr when none or several are selected.
const TShownItem *SingleSelectedItem(QWidget *FileList)
{
    auto *list = static_cast<TfrFileList *>(FileList);
    const QModelIndexList rows = list->SelectionModel()->selectedRows();
    const TShownItem *item = nullptr;
    const TShownItems &items = list->Model()->Items();
    if (rows.size() == 1 && size_t(rows.front().row()) < items.size())
        item = &items[size_t(rows.front().row())];
    return item;
}

}  // namespace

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
        if (static_cast<TfrPreview *>(frPreview)->IsRecoveryListPreview())
            return;
        FStatusPhoto = anImage;
        FStatusPhotoSize = FullSize;
        if (Main_PreviewInStatusBar)
            frStatusBar->SetPhotoPreview(anImage, FullSize);
    };
    // The dialog is made after this window (and may be made again): each pick it makes from
    // here is shown in the preview at once, through the dialog as it is when asked.
    pane->OnChangeFirstCluster = [this](int FileNumber) {
        if (Files.IsWrongNumber(FileNumber))
            return;
        if (fChangeFirstCluster)
            fChangeFirstCluster->OnChangePreview = [this] { ChangePreview(); };
        ShowChangeFirstClusterForm(Files.List[size_t(FileNumber)], false, true);
    };
    pane->OnSuspendShortcuts = [this](bool Suspended) {
        actNavigateUp->setShortcut(Suspended ? QKeySequence() : QKeySequence(Qt::Key_Backspace));
        actSelectAll->setShortcut(Suspended ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_A));
    };
    // The size of a picture comes with its details; the resolution row takes it while the
    // picture is still the one selected.
    pane->OnPictureSizeReady = [this](TFileId Id, int Width, int Height) {
        const TShownItem *item = SingleSelectedItem(frFileList);
        if (item && !Files.IsWrongNumber(item->FileNumber) && Files.List[size_t(item->FileNumber)].Id == Id)
            frStatusBar->SetPhotoResolution(Width, Height);
    };
    frStatusBar->IsFilePreviewedImage = [](const QString &FileName) {
        return TfrPreview::IsFilePreviewedImage(FileName);
    };
}

void TfMain::ChangePreview()
{
    auto *pane = static_cast<TfrPreview *>(frPreview);
    if (!frStatusBar || !pane)
        return;
    try {
        const bool idle = !blnAnalysing && !blnRecovering && !blnSearching;
        const TShownItem *item = SingleSelectedItem(frFileList);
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
                const TFile &f = Files.List[size_t(item->FileNumber)];
                const bool picture = TfrPreview::IsFilePreviewedImage(f.FileInfo.strName);
                photo = Main_PreviewInStatusBar && picture;
                // The resolution row waits for the picture's size, read with its details.
                if (picture && frStatusBar->PhotoResolutionPos >= 0)
                    pane->GetDetails(item->FileNumber, f.Id);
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
