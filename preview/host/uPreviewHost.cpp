#include "preview/host/uPreviewHost.h"

#include "preview/frames/uPreviewArchive.h"
#include "preview/frames/uPreviewDocument.h"
#include "preview/frames/uPreviewExe.h"
#include "preview/frames/uPreviewIcon.h"
#include "preview/frames/uPreviewImage.h"
#include "preview/frames/uPreviewSpreadsheet.h"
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
    for (int t = ptImage; t <= ptContact; ++t)
        if (t != ptImage && t != ptExe)
            FFrames[size_t(t)] = new TfrPreviewStub(QString::fromLatin1(stubs[t - ptImage]), this);
    frPreviewImage = new TfrPreviewImage(this);
    frPreviewExe = new TfrPreviewExe(this);
    FFrames[ptImage] = frPreviewImage;
    FFrames[ptExe] = frPreviewExe;
    delete FFrames[ptDocument];
    FFrames[ptDocument] = new TfrPreviewDocument(this);
    delete FFrames[ptSpreadsheet];
    FFrames[ptSpreadsheet] = new TfrPreviewSpreadsheet(this);
    delete FFrames[ptArchive];
    frPreviewArchive = new TfrPreviewArchive(this);
    FFrames[ptArchive] = frPreviewArchive;
    FFrames[ptText] = frPreviewText;
    for (TPreviewFrame *f : FFrames)
        addWidget(f->Widget());
    setCurrentWidget(FBlank);
    FController = new TPreviewController(*this, this);
}

TfrPreview_main::~TfrPreview_main()
{
    // Workers end before the frames whose recipes they run go.
    delete FController;
    FController = nullptr;
}

TPreviewFrame *TfrPreview_main::ShownFrame() const
{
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
    if (!frPreviewIcon->PreviewFile(FileIndex, Note))
        return false;
    ShowOnly(frPreviewIcon);
    return true;
}

void TfrPreview_main::HideAll()
{
    setCurrentWidget(FBlank);
}

void TfrPreview_main::ClearAll()
{
    for (TPreviewFrame *f : FFrames) {
        try {
            f->ClearPreview();
        } catch (...) {
        }
    }
}

void TfrPreview_main::ShowOnly(TPreviewFrame *Frame)
{
    setCurrentWidget(Frame->Widget());
}
