#pragma once
// TfrPreviewHtml: web pages (htm, html, shtml), read only and from their own bytes alone.
// The page (at most 8 MiB) is decoded by its byte-order mark, its meta charset, UTF-8 or
// the interface language's code page, and built into a document on the worker, so a large
// page never holds up the window. The document loads no resource and the browser follows
// no link; a large page goes into the browser in parts, one per turn of the event loop.
// Thumbnails draw the page's first 8 KiB in the thumbnail helper; details give the
// title and the head's meta tags of the first 8 KiB.
#include "preview/frames/uPreviewFrame.h"

#include <QTextFrame>
#include <QWidget>

class QTextDocument;
class TNoResourceDocument;
class QTimer;
class TNoLinkBrowser;
class TDocumentFeeder;

class TfrPreviewHtml : public QWidget, public TPreviewFrame {
public:
    explicit TfrPreviewHtml(QWidget *parent);
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    TDetailsRecipe DetailsRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    // The page's text as the frame reads it (Cut: only its start).
    static QString DecodePage(QByteArrayView Bytes, bool Cut = false);

    TNoLinkBrowser *hvMain = nullptr;

    // A page larger than this many characters goes into the browser in parts of about this
    // size, one per turn of the event loop.
    static constexpr int ChunkChars = 8000;  // TDocumentFeeder::PartChars
    // Parts of the page are still going in.
    bool IsFeeding() const;

private:
    TDocumentFeeder *FFeeder = nullptr;
};
