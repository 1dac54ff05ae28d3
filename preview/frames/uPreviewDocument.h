#pragma once
// TfrPreviewDocument: word-processor documents (doc, dot, docx, odt, ods, odp, wpd, wri, pdb)
// shown as plain text on a page. The decoding helper reads the document from the preload and
// answers its text and summary; this frame cleans the text, lays it out with the page's
// paragraph spacing on the worker, and shows it, or the password notice for a protected
// document. It also makes the text thumbnail and the details rows.
#include "preview/frames/uPreviewFrame.h"

#include <QWidget>

class QLabel;
class QTextDocument;
class TNoResourceDocument;
class TNoLinkBrowser;

class TfrPreviewDocument : public QWidget, public TPreviewFrame {
public:
    explicit TfrPreviewDocument(QWidget *parent);
    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    TDetailsRecipe DetailsRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    QWidget *pnDocument = nullptr;    // the page
    TNoLinkBrowser *reMain = nullptr;  // the text on it
    QWidget *pnPassword = nullptr;
    QLabel *imgPassword = nullptr;
    QLabel *lblPassword = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowPassword(bool Value);
    void SetDocument(TNoResourceDocument *Document);
    TNoResourceDocument *FShown = nullptr;  // the document shown, made here
    quint64 FGeneration = 0;  // the text shown; a whole text laid out for an older one is dropped
};
