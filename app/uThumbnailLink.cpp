/*
 * Points the file list's thumbnail run at the preview link's helper: each request goes through
 * PreviewLink.GetThumbnail with a callback, and each abort goes to PreviewLink.AbortThumbnail.
 */
#include "app/uThumbnailLink.h"

#include "preview/uPreviewLink.h"
#include "ui/uFileList.h"
#include "ui/uFileListThumbnails.h"
#include "ui/uMain.h"

#include <QPointer>

void InstallThumbnails(TfMain *Main)
{
    auto *list = Main ? static_cast<TfrFileList *>(Main->frFileList) : nullptr;
    if (!list)
        return;
    TFileListThumbnails *run = list->Thumbnails();
    QPointer<TfrFileList> alive(list);
    // The helper answers later on this thread; a run that stopped waiting drops the answer.
    run->OnGetThumbnail = [alive](int FileNumber, bool &AbortedByPreview) {
        // The flag is cleared here because the real outcome comes later in the callback, where
        // Stored maps to success and Aborted to AbortedByPreview.
        AbortedByPreview = false;
        return PreviewLink.GetThumbnail(FileNumber, [alive, FileNumber](TThumbnailOutcome Outcome) {
            // The guard drops the answer if the file list was deleted before the helper replied.
            if (alive)
                alive->Thumbnails()->ThumbnailFinished(FileNumber, Outcome == TThumbnailOutcome::Stored,
                                                       Outcome == TThumbnailOutcome::Aborted);
        });
    };
    run->OnThumbnailAbort = [] { PreviewLink.AbortThumbnail(); };
}
