/*
 * Builds the preview pane as a stack of a blank page and one frame per preview type, and answers
 * the controller's TPreviewFrameSet calls over them. Recipe requests go to the frame of the
 * table's type. ShowPrepared and ShowIcon hand content to a frame and then switch the stack to it
 * through ShowOnly, which clears the frame shown before. The controller is created after every
 * slot of FFrames holds a frame, and is deleted first. The player's open failures and load
 * progress are routed back to the controller.
 */
#include "preview/host/uPreviewHost.h"

#include "preview/frames/uPreviewArchive.h"
#include "preview/frames/uPreviewDocument.h"
#include "preview/frames/uPreviewExe.h"
#include "preview/frames/uPreviewHtml.h"
#include "preview/frames/uPreviewIcon.h"
#include "preview/frames/uPreviewImage.h"
#include "preview/frames/uPreviewPDF.h"
#include "preview/frames/uPreviewSpreadsheet.h"
#include "preview/frames/uPreviewContact.h"
#include "preview/frames/uPreviewMail.h"
#include "preview/frames/uPreviewMultimedia.h"
#include "preview/frames/uPreviewStub.h"
#include "preview/frames/uPreviewText.h"

TfrPreview_main::TfrPreview_main(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("frPreview_main"));
    FBlank = new QWidget(this);
    FBlank->setObjectName(QStringLiteral("pnBlank"));
    addWidget(FBlank);
    frPreviewIcon = new TfrPreviewIcon(this);
    frPreviewText = new TfrPreviewText(this);
    static const char *const stubs[] = {"frPreviewImage", "frPreviewMultimedia", "frPreviewDocument",
                                        "frPreviewSpreadsheet", "frPreviewPDF", "frPreviewHtml",
                                        "frPreviewArchive", "frPreviewExe", "frPreviewMail", "frPreviewContact"};
    FFrames[ptClear] = frPreviewIcon;
    frPreviewPDF = new TfrPreviewPDF(this);
    frPreviewHtml = new TfrPreviewHtml(this);
    FFrames[ptPDF] = frPreviewPDF;
    FFrames[ptHtml] = frPreviewHtml;
    frPreviewImage = new TfrPreviewImage(this);
    frPreviewExe = new TfrPreviewExe(this);
    FFrames[ptImage] = frPreviewImage;
    FFrames[ptExe] = frPreviewExe;
    FFrames[ptDocument] = new TfrPreviewDocument(this);
    FFrames[ptSpreadsheet] = new TfrPreviewSpreadsheet(this);
    frPreviewMail = new TfrPreviewMail(this);
    frPreviewContact = new TfrPreviewContact(this);
    FFrames[ptMail] = frPreviewMail;
    FFrames[ptContact] = frPreviewContact;
    frPreviewMultimedia = new TfrPreviewMultimedia(this);
    FFrames[ptMultimedia] = frPreviewMultimedia;
    frPreviewArchive = new TfrPreviewArchive(this);
    FFrames[ptArchive] = frPreviewArchive;
    // Any type from ptImage to ptContact still without a frame gets a stub named after it; stubs
    // is indexed from ptImage, so ptPDF (5) takes stubs[4], "frPreviewPDF". ptText lies outside
    // this range and is set afterwards.
    for (int t = ptImage; t <= ptContact; ++t)
        if (!FFrames[size_t(t)])
            FFrames[size_t(t)] = new TfrPreviewStub(QString::fromLatin1(stubs[t - ptImage]), this);
    FFrames[ptText] = frPreviewText;
    // Every slot must hold a frame here, as each is dereferenced; the stack holds the blank page
    // first, then the frames in type order with the icon frame under ptClear.
    for (TPreviewFrame *f : FFrames)
        addWidget(f->Widget());
    setCurrentWidget(FBlank);
    // The controller is given this object as its TPreviewFrameSet, so it is made only once all
    // frames exist.
    FController = new TPreviewController(*this, this);
    // A file that the player cannot open after all shows its icon; its load shows in the
    // pane's progress bar.
    frPreviewMultimedia->OnOpenFailed = [this](int FileIndex, const QString &) {
        // Only while the player is the frame shown: a failure reported after another frame took
        // over leaves that frame's content alone.
        if (currentWidget() == frPreviewMultimedia)
            FController->FallBackToIcon(FileIndex);
    };
    FController->OnGetIsPlaying = [this] { return frPreviewMultimedia->IsPlaying(); };
    frPreviewMultimedia->OnLoadProgress = [this](double Progress) {
        // A finished load leaves no bar behind.
        if (FController->OnProgressChanged)
            FController->OnProgressChanged(Progress >= 1.0 ? 0.0 : Progress);
    };
}

// Deleting the controller explicitly also removes it from this widget's children, so the QObject
// base destructor, which later deletes the frames, does not delete it again.
TfrPreview_main::~TfrPreview_main()
{
    // Workers end before the frames whose recipes they run go.
    delete FController;
    FController = nullptr;
}

TPreviewFrame *TfrPreview_main::ShownFrame() const
{
    // The blank page matches no frame and gives nullptr; the icon frame is found in slot ptClear.
    for (TPreviewFrame *f : FFrames)
        if (currentWidget() == f->Widget())
            return f;
    return nullptr;
}

void TfrPreview_main::ImageRotateLeft()
{
    frPreviewImage->RotateLeft();
}

void TfrPreview_main::ImageRotate180()
{
    frPreviewImage->Rotate180();
}

void TfrPreview_main::ImageRotateRight()
{
    frPreviewImage->RotateRight();
}

void TfrPreview_main::SetFocusToShowed()
{
    if (TPreviewFrame *f = ShownFrame())
        if (QWidget *w = f->FocusTarget())
            w->setFocus();
}

TPreviewRecipe TfrPreview_main::PreviewRecipe(TPreviewTable Table, const QString &Key)
{
    const TPreviewType type = PreviewTypeOfTable(Table);
    // A table of no type gets an empty recipe, whose empty Prepare makes the icon stand in; the
    // icon frame in slot ptClear is never asked.
    return type == ptClear ? TPreviewRecipe{} : FFrames[type]->PreviewRecipe(Table, Key);
}

TThumbnailRecipe TfrPreview_main::ThumbnailRecipe(TPreviewTable Table, const QString &Key)
{
    const TPreviewType type = PreviewTypeOfTable(Table);
    return type == ptClear ? TThumbnailRecipe{} : FFrames[type]->ThumbnailRecipe(Table, Key);
}

TDetailsRecipe TfrPreview_main::DetailsRecipe(TPreviewTable Table, const QString &Key)
{
    const TPreviewType type = PreviewTypeOfTable(Table);
    return type == ptClear ? TDetailsRecipe{} : FFrames[type]->DetailsRecipe(Table, Key);
}

bool TfrPreview_main::ShowPrepared(TPreviewTable Table, const TPreviewInput &Input, const TPrepared &Prepared)
{
    const TPreviewType type = PreviewTypeOfTable(Table);
    if (type == ptClear)
        return false;
    TPreviewFrame *f = FFrames[type];
    // A throwing Show counts as a refusal; on any refusal the frame shown before stays, since
    // ShowOnly is reached only on success.
    try {
        if (!f->Show(Input, Prepared))
            return false;
    } catch (...) {
        return false;
    }
    ShowOnly(f);
    return true;
}

bool TfrPreview_main::ShowIcon(int FileIndex, const QString &Note)
{
    // When the icon frame cannot draw, the stack is left as it was.
    if (!frPreviewIcon->PreviewFile(FileIndex, Note))
        return false;
    ShowOnly(frPreviewIcon);
    return true;
}

void TfrPreview_main::HideAll()
{
    ShowOnly(nullptr);
}

void TfrPreview_main::ClearAll()
{
    for (TPreviewFrame *f : FFrames) {
        // Each frame is cleared even when an earlier one throws.
        try {
            f->ClearPreview();
        } catch (...) {
        }
    }
}

void TfrPreview_main::ShowOnly(TPreviewFrame *Frame)
{
    // The frame that showed before lets go of its content (an open document, a page still
    // going in, a playing sound): it is hidden until it shows something new.
    TPreviewFrame *before = ShownFrame();
    // The switch comes before the clear, so the old frame is already hidden; a frame shown again
    // (before == Frame) keeps the content it has just received.
    setCurrentWidget(Frame ? Frame->Widget() : FBlank);
    if (before && before != Frame) {
        try {
            before->ClearPreview();
        } catch (...) {
        }
    }
}
