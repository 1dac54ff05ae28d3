#pragma once
// TfrPreview_main: the twelve frames of the preview in one stack, behind one interface for
// the controller. Frames are created in the order of the preview types (icon first); at most
// one shows at a time, and none while a slow preview is prepared.
#include "preview/host/uPreviewController.h"

#include <QStackedWidget>
#include <array>

class TPreviewFrame;
class TfrPreviewArchive;
class TfrPreviewExe;
class TfrPreviewIcon;
class TfrPreviewImage;
class TfrPreviewMultimedia;
class TfrPreviewText;
class TfrPreviewPDF;
class TfrPreviewHtml;
class TfrPreviewMail;
class TfrPreviewContact;

class TfrPreview_main : public QStackedWidget, public TPreviewFrameSet {
    Q_OBJECT
public:
    explicit TfrPreview_main(QWidget *parent = nullptr);
    ~TfrPreview_main() override;

    TPreviewController *Controller() const { return FController; }
    // The frame of a type (ptClear: the icon frame).
    TPreviewFrame *Frame(TPreviewType Type) const { return FFrames[size_t(Type)]; }
    // The frame shown now, nullptr when none.
    TPreviewFrame *ShownFrame() const;
    TfrPreviewIcon *frPreviewIcon = nullptr;
    TfrPreviewText *frPreviewText = nullptr;
    TfrPreviewImage *frPreviewImage = nullptr;
    TfrPreviewExe *frPreviewExe = nullptr;
    TfrPreviewPDF *frPreviewPDF = nullptr;
    TfrPreviewHtml *frPreviewHtml = nullptr;
    TfrPreviewMail *frPreviewMail = nullptr;
    TfrPreviewContact *frPreviewContact = nullptr;
    TfrPreviewMultimedia *frPreviewMultimedia = nullptr;
    TfrPreviewArchive *frPreviewArchive = nullptr;

    // The image frame's rotations of the picture shown.
    void ImageRotateLeft();
    void ImageRotate180();
    void ImageRotateRight();

    // Focuses the content shown.
    void SetFocusToShowed();

    // TPreviewFrameSet
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    TDetailsRecipe DetailsRecipe(TPreviewTable Table, const QString &Key) override;
    bool ShowPrepared(TPreviewTable Table, const TPreviewInput &Input, const TPrepared &Prepared) override;
    bool ShowIcon(int FileIndex, const QString &Note) override;
    void HideAll() override;
    void ClearAll() override;

private:
    void ShowOnly(TPreviewFrame *Frame);
    std::array<TPreviewFrame *, 12> FFrames{};
    QWidget *FBlank = nullptr;  // shown while no frame is
    TPreviewController *FController = nullptr;
};
