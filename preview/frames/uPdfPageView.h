#pragma once
// TPdfPageView: the pages of a document one under the other in a scroll area, drawn from
// page pictures that arrive later. The view knows only the pages' sizes in points; for the
// pages that come into sight at the current zoom it asks OnRequestPage for a picture of the
// width it shows them at, and keeps what arrives for a number of pages around the current
// one. A page whose picture has not arrived is drawn as blank paper.
//
// Zoom is in percent of the page's printed size on the screen (100%: one point is one
// 72nd of the screen's logical inch). The current page is the one at the top of the view.
#include <QAbstractScrollArea>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <vector>

class TPdfPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPdfPageView(QWidget *parent = nullptr);

    // A new document: page sizes in points, at the given zoom, scrolled to page 1.
    void SetPages(std::vector<QSizeF> Sizes, int Zoom);
    void Clear();
    int PageCount() const { return int(FSizes.size()); }

    // 1-based; 0 when there are no pages.
    int CurrentPage() const;
    // Scrolls page n (1-based, clamped) to the top.
    void GoPage(int Page);

    int Zoom() const { return FZoom; }
    void SetZoom(int Zoom);
    // The zoom at which the current page's width, or the whole page, fits the view.
    int FitWidthZoom() const;
    int FitPageZoom() const;
    // The same for a page of that size in points, before it is laid out.
    int FitWidthZoom(const QSizeF &Page) const;
    int FitPageZoom(const QSizeF &Page) const;

    // Width in pixels at which page (0-based) is shown at the current zoom.
    int PageWidthPixels(int Index) const;
    // A picture of page Index at Width pixels; dropped when the zoom changed meanwhile.
    void SetPageImage(int Index, int Width, const QImage &Image);
    // A page that could not be drawn: it stays blank and is not asked for again.
    // Note: why the page could not be drawn, written on it (empty: the page stays blank).
    void SetPageFailed(int Index, int Width, const QString &Note = QString());
    QString PageNote(int Index) const;
    // The picture of page (0-based) at the current zoom, null when none has come.
    QImage PageImage(int Index) const;

    std::function<void(int Index, int Width)> OnRequestPage;
    // The view took a new size: a zoom that fits the view is worked out again here.
    std::function<void()> OnResized;
    std::function<void()> OnPageChanged;
    std::function<void(QPoint GlobalPos)> OnContextMenu;

    // Space around and between pages, in pixels.
    static constexpr int Gap = 8;
    // Pictures kept: this many pages either side of the current one.
    static constexpr int KeepAround = 6;
    // ... and no more bytes than this, beyond the current page and its neighbours.
    static constexpr qint64 MaxCacheBytes = qint64(192) << 20;
    // Pages asked for and not answered yet: the ones in sight are asked again as answers come.
    static constexpr size_t MaxInFlight = 2;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;

private:
    double PixelsPerPoint() const;
    QSize PageSizePixels(int Index) const;
    void Relayout();
    // Asks for the pages in sight once the current turn of the event loop is over: showing a
    // document, taking the pane's size and fitting the zoom all happen in one turn, and the
    // pages are asked for at the width they end up shown at, not at each step's.
    void RequestVisible();
    void AskVisible();
    void Trim();
    void TrackCurrentPage();

    std::vector<QSizeF> FSizes;
    std::vector<int> FTops;  // top of each page in content pixels
    int FContentWidth = 0;
    int FContentHeight = 0;
    int FZoom = 100;
    int FCurrent = 0;  // 0-based
    std::map<int, QImage> FImages;  // at the current zoom
    // Asked (page, width), not answered yet. Answers of an earlier zoom or document still
    // count until they come, so a fast scroll or zoom never piles up drawing in the helper.
    std::set<std::pair<int, int>> FAsked;
    std::set<int> FFailed;
    bool FAskQueued = false;
    std::map<int, QString> FNotes;  // why a failed page was not drawn
};
