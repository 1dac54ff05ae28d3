#pragma once
// What the preview host asks of each of its frames. A frame that cannot show a kind yet
// keeps the defaults: no recipe, so the host's icon frame stands in.
#include "preview/host/uPreviewTypes.h"

class QWidget;

class TPreviewFrame {
public:
    virtual ~TPreviewFrame() = default;
    virtual QWidget *Widget() = 0;
    virtual TPreviewRecipe PreviewRecipe(TPreviewTable, const QString &) { return {}; }
    virtual TThumbnailRecipe ThumbnailRecipe(TPreviewTable, const QString &) { return {}; }
    virtual TDetailsRecipe DetailsRecipe(TPreviewTable, const QString &) { return {}; }
    // Shows what the frame's preparer made; false when it cannot.
    virtual bool Show(const TPreviewInput &, const TPrepared &) { return false; }
    virtual void ClearPreview() {}
    // The control that takes the focus when the shown content is focused.
    virtual QWidget *FocusTarget() { return nullptr; }
};
