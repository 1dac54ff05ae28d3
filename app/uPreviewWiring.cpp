/*
 * Connects the preview pane to the file list's thumbnail run and, if the properties dialog exists,
 * to its details requests. It then creates the full-window preview and sets the main window's slot
 * that opens it. RemovePreview clears that slot and deletes the full-window preview, and must run
 * while the main window still exists.
 */
#include "app/uPreviewWiring.h"

#include "preview/pane/uPreview.h"
#include "preview/pane/uPreviewFullWindow.h"
#include "ui/uFileList.h"
#include "ui/uFileListThumbnails.h"
#include "ui/uMain.h"
#include "ui/uProperties.h"

#include <QPointer>

namespace {
// The QPointer becomes null if the window is deleted elsewhere, so the slot returns early and the
// delete in RemovePreview does nothing.
QPointer<TfPreviewFullWindow> fPreviewFullWindow;
}

void InstallPreview(TfMain *Main)
{
    auto *pane = Main ? static_cast<TfrPreview *>(Main->frPreview) : nullptr;
    auto *list = Main ? static_cast<TfrFileList *>(Main->frFileList) : nullptr;
    if (!pane || !list)
        return;
    TFileListThumbnails *run = list->Thumbnails();
    // The pane's answer can come after the list is gone; the lambda checks this guard before
    // reaching the list.
    QPointer<TfrFileList> alive(list);
    // A job answers later on this thread; a run that stopped waiting drops the answer.
    run->OnGetThumbnail = [pane](int FileNumber, bool &AbortedByPreview) {
        return pane->GetThumbnail(FileNumber, AbortedByPreview);
    };
    run->OnThumbnailAbort = [pane] { pane->AbortThumbnail(); };
    pane->OnThumbnailFinished = [alive](int FileNumber, bool Result, bool AbortedByPreview) {
        if (alive)
            alive->Thumbnails()->ThumbnailFinished(FileNumber, Result, AbortedByPreview);
    };
    // Details are wired only if the properties dialog was created before this call. The ready
    // callback checks again because the dialog can be cleared later.
    if (fProperties) {
        fProperties->OnGetDetails = [pane](int FileNumber, TFileId Id) { pane->GetDetails(FileNumber, Id); };
        pane->OnDetailsReady = [](TFileId Id, const TDetails &Details) {
            if (fProperties)
                fProperties->DetailsReady(Id, Details);
        };
    }
    fPreviewFullWindow = new TfPreviewFullWindow(Main);
    Main->OpenSlots.PreviewFullWindow = [pane](int FileNumber, bool IsRecoveryListPreview) {
        if (!fPreviewFullWindow)
            return;
        pane->BeforeFullScreen();
        fPreviewFullWindow->ShowFor(FileNumber, IsRecoveryListPreview);
    };
}

void RemovePreview()
{
    if (fMain)
        fMain->OpenSlots.PreviewFullWindow = nullptr;
    delete fPreviewFullWindow;
}
