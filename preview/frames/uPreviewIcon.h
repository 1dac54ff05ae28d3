#pragma once
// TfrPreviewIcon: the fallback frame. It shows the 48-pixel type image of the previewed
// file's own record (name, deleted and folder flags through the preview link), whatever the
// lists have selected meanwhile, with an optional note under it (a file too large to
// preview). Never mirrored.
#include "preview/frames/uPreviewFrame.h"

#include <QWidget>

class QLabel;

class TfrPreviewIcon : public QWidget, public TPreviewFrame {
public:
    explicit TfrPreviewIcon(QWidget *parent);
    QWidget *Widget() override { return this; }
    // Draws the file's image; false for a wrong number.
    bool PreviewFile(int FileIndex, const QString &Note);
    void ClearPreview() override;

    QLabel *imgIcon = nullptr;
    QLabel *lblNote = nullptr;
    int ShownIconIndex = -1;  // the image index drawn last
};
