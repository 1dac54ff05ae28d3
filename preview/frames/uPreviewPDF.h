#pragma once
// TfrPreviewPDF: PDF documents page by page. The document is opened in the pane's decoding
// helper, which reads it on demand and keeps it open; this frame lays its pages out in a
// page view, asks the helper for the pages that come into sight at the current zoom, and
// shows the lock panel while the document asks for a password.
//
// The password last entered for a PDF (kept in memory only) is tried first on every later
// PDF; when it does not open one, the panel says so at once ("The password is not correct").
// Thumbnails draw page 1 in the thumbnail helper; a protected document gets the lock
// placeholder. Details are the document information lines.
//
// In a right-to-left interface the pages show as they are, unmirrored, with the toolbar.
#include "preview/frames/uPreviewFrame.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TPdfDocument;
class TPdfPageView;

class TfrPreviewPDF : public QWidget, public TPreviewFrame {
    Q_OBJECT
public:
    explicit TfrPreviewPDF(QWidget *parent);
    ~TfrPreviewPDF() override;

    QWidget *Widget() override { return this; }
    TPreviewRecipe PreviewRecipe(TPreviewTable Table, const QString &Key) override;
    TThumbnailRecipe ThumbnailRecipe(TPreviewTable Table, const QString &Key) override;
    TDetailsRecipe DetailsRecipe(TPreviewTable Table, const QString &Key) override;
    bool Show(const TPreviewInput &Input, const TPrepared &Prepared) override;
    void ClearPreview() override;
    QWidget *FocusTarget() override;

    // False while the document is protected (the pane hides its page and zoom tools).
    bool CanShowMenuButtons() const;

    // Pages are 1-based.
    int GetCurrentPage() const;
    int GetPageCount() const;
    void GoPage(int PageNumber);
    void GoFirstPage();
    void GoPrevPage();
    void GoNextPage();
    void GoLastPage();
    int GetCurrentZoom() const;
    void SetZoom(int NewZoom);
    void ZoomIn();
    void ZoomOut();
    void ZoomFitWidth();
    void ZoomFitPage();
    void ChangeLanguage();

    // The zoom steps, ascending.
    static const int ZoomSteps[15];
    // The step ZoomIn or ZoomOut goes to from Zoom.
    static int NextZoomIn(int Zoom);
    static int NextZoomOut(int Zoom);

    // Reports to the pane.
    std::function<void(bool CanFirst, bool CanPrev, bool CanNext, bool CanLast, int Page, int PageCount)> OnPDFSetNavigate;
    std::function<void(int Zoom)> OnPDFSetZoom;
    std::function<void()> OnMenuButtonsChanged;  // the document was unlocked or locked

    TPdfPageView *WPViewPDF = nullptr;
    QWidget *pnPassword = nullptr;
    QLabel *imgPassword = nullptr;
    QLabel *lblPassword = nullptr;
    QPushButton *btnPassword = nullptr;
    QAction *actPDFFirstPage = nullptr, *actPDFPrevPage = nullptr, *actPDFNextPage = nullptr,
            *actPDFLastPage = nullptr, *actPDFZoomOut = nullptr, *actPDFZoomIn = nullptr,
            *actPDFZoomWidth = nullptr, *actPDFZoomPage = nullptr;
    QMenu *pmPDF = nullptr;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    enum class TFit { None, Width, Page };
    void btnPasswordClick();
    void ShowPassword(bool Show);
    void PlacePassword();
    void ShowPages();
    void RequestPage(int Index, int Width);
    void ReportNavigate();
    void ReportZoom(int Zoom);
    void ApplyFit();

    std::shared_ptr<TPdfDocument> FDoc;
    bool FProtected = false;
    int FZoom = 0;
    TFit FFit = TFit::Width;
};
