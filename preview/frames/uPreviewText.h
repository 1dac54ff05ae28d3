#pragma once
// TfrPreviewText: plain text and RTF files, read only. Plain text is decoded by its byte
// order mark, else as UTF-8 when it is valid UTF-8, else in the legacy code page of the
// interface language, and shown in a plain-text view. RTF is read by our own reader into a
// document on the worker and shown in a browser that follows no link and loads nothing.
// Thumbnails take 256 characters of the first 4 KiB of a plain text (RTF needs the whole
// document); details count the characters and lines.
#include "preview/frames/uPreviewFrame.h"

#include <QWidget>

class QPlainTextEdit;
class QStackedLayout;
class QTextDocument;
class TNoResourceDocument;
class TDocumentFeeder;
class TNoLinkBrowser;

class TfrPreviewText : public QWidget, public TPreviewFrame {
public:
    explicit TfrPreviewText(QWidget *parent);
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    TDetailsRecipe DetailsRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    QPlainTextEdit *meMain = nullptr;  // plain text
    TNoLinkBrowser *reMain = nullptr;  // RTF

private:
    QStackedLayout *FStack = nullptr;
    TDocumentFeeder *FFeeder = nullptr;  // the RTF into reMain
};
