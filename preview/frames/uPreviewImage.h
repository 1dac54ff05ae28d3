#pragma once
// TfrPreviewImage: pictures and camera RAW photos. Every picture is decoded in the pane's
// decoding helper, never here: ordinary pictures from the preloaded bytes (a sealed memory
// file), RAW photos read on demand through the helper's READ requests. The helper scales the
// picture to the box the frame shows it in, so the full-window preview, whose frame is
// larger, decodes at its own size.
//
// The picture is shown at its own size when it fits, else shrunk with its aspect ratio kept,
// centred, with a soft shadow frame behind it. The rotations turn the picture shown, never
// the file. A RAW photo whose half-size decode is slow shows the camera's embedded preview
// first and the decoded photo when it arrives.
#include "preview/frames/uPreviewFrame.h"

#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;

class TfrPreviewImage : public QWidget, public TPreviewFrame {
public:
    explicit TfrPreviewImage(QWidget *parent);
    ~TfrPreviewImage() override;
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TDetailsRecipe DetailsRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override { return this; }

    void RotateLeft();
    void RotateRight();
    void Rotate180();
    // The pane's picture menu, opened by a right click on the picture or beside it.
    void AddPopup(QMenu *PopupMenu) { FPopupMenu = PopupMenu; }
    QMenu *PopupMenu() const { return FPopupMenu; }

    // The picture shown (mirrored in a right-to-left interface), null when none.
    const QImage &Picture() const { return FPicture; }
    // The picture's own size, as turned; invalid when none is shown.
    QSize FullSize() const { return FFullSize; }
    // The box, in device pixels, pictures are decoded to fit.
    QSize DecodeBox() const;

    // Each picture shown, for the status bar's photo preview, with the picture's own size (the
    // picture shown is decoded to fit the frame).
    std::function<void(const QImage &anImage, QSize FullSize)> OnImageReceived;

    QLabel *imgBack = nullptr;  // the shadow frame
    QLabel *imgMain = nullptr;  // the picture

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;

private:
    struct TState;
    void SetPicture(QImage Picture, QSize FullSize);
    void Relayout();

    QImage FPicture;
    QSize FFullSize;  // the picture's own size, as turned
    QMenu *FPopupMenu = nullptr;
    std::shared_ptr<TState> FState;  // what a pending RAW decode hands its photo to
};
