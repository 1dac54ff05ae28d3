#pragma once
// A frame for a kind of content the preview cannot show yet: it shows nothing and takes no
// part in previews, thumbnails or details, so the icon frame stands in for its files.
#include "preview/frames/uPreviewFrame.h"

#include <QWidget>

class TfrPreviewStub : public QWidget, public TPreviewFrame {
public:
    TfrPreviewStub(const QString &Name, QWidget *parent);
    QWidget *Widget() override { return this; }
};
