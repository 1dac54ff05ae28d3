/*
 * Lays the document's pages out one under the other in content pixels, paints the pages in sight
 * from cached pictures, and asks for the missing ones through OnRequestPage. SetPages, SetZoom and
 * resizes rebuild FTops through Relayout. Every path that may change what is in sight ends in
 * RequestVisible, which queues one AskVisible for the next turn of the event loop. Answers come
 * back through SetPageImage or SetPageFailed. Each answer frees its FAsked slot and queues another
 * ask, so no more than MaxInFlight requests are out at once. Scrolling moves FCurrent, and Trim
 * keeps pictures near it.
 */
#include "preview/frames/uPdfPageView.h"

#include <QContextMenuEvent>
#include <QMetaObject>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Zoom bounds in percent, applied by SetPages, SetZoom and both fit calculations.
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 800;
const QColor kBackground(0x8C, 0x88, 0x85);  // grey around the pages

}  // namespace

TPdfPageView::TPdfPageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("PdfPageView"));
    setFrameShape(QFrame::NoFrame);
    // paintEvent fills the whole viewport with kBackground itself, so Qt's own fill would only be
    // painted over.
    viewport()->setAutoFillBackground(false);
    // Always there, so that fitting the width does not make it appear and take the room.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void TPdfPageView::SetPages(std::vector<QSizeF> Sizes, int Zoom)
{
    // A new document drops every per-page cache; the scroll bars are reset only after Relayout has
    // given them their new ranges.
    FSizes = std::move(Sizes);
    FZoom = std::clamp(Zoom, kMinZoom, kMaxZoom);
    FCurrent = 0;
    FImages.clear();
    FAsked.clear();
    FFailed.clear();
    FNotes.clear();
    Relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    RequestVisible();
}

void TPdfPageView::Clear()
{
    SetPages({}, FZoom);
}

double TPdfPageView::PixelsPerPoint() const
{
    // At zoom 100 on a 96 dpi screen this is 96 / 72 = 1.333 pixels per point, so a Letter page
    // 612 points wide is 816 pixels wide.
    return FZoom / 100.0 * logicalDpiX() / 72.0;
}

QSize TPdfPageView::PageSizePixels(int Index) const
{
    const double s = PixelsPerPoint();
    const QSizeF &p = FSizes[size_t(Index)];
    // Rounded, and at least one pixel either way, so a tiny page still has a rectangle. Index is
    // not checked here; PageWidthPixels is the checked form.
    return QSize(std::max(1, int(std::lround(p.width() * s))), std::max(1, int(std::lround(p.height() * s))));
}

int TPdfPageView::PageWidthPixels(int Index) const
{
    return Index >= 0 && Index < PageCount() ? PageSizePixels(Index).width() : 0;
}

// FTops[i] is page i's top: y starts at Gap, and each page adds its height plus Gap. Two pages
// 1056 pixels high get tops 8 and 1072 and a content height of 2136. The content width is the
// widest page plus a Gap on each side.
void TPdfPageView::Relayout()
{
    FTops.assign(FSizes.size(), 0);
    int y = Gap;
    int width = 0;
    for (int i = 0; i < PageCount(); ++i) {
        const QSize s = PageSizePixels(i);
        FTops[size_t(i)] = y;
        // Pages of any size and count: the height is bounded by the scroll bar's int range.
        y = int(std::min<qint64>(qint64(y) + s.height() + Gap, INT32_MAX / 2));
        width = std::max(width, s.width());
    }
    FContentWidth = width + 2 * Gap;
    FContentHeight = y;
    const QSize v = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, FContentWidth - v.width()));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setRange(0, std::max(0, FContentHeight - v.height()));
    verticalScrollBar()->setPageStep(v.height());
}

int TPdfPageView::CurrentPage() const
{
    return PageCount() == 0 ? 0 : FCurrent + 1;
}

void TPdfPageView::GoPage(int Page)
{
    if (PageCount() == 0)
        return;
    const int index = std::clamp(Page - 1, 0, PageCount() - 1);
    // Page 1 gives FTops[0] - Gap = 0, the very top; the scroll bar clamps values past its range.
    verticalScrollBar()->setValue(FTops[size_t(index)] - Gap);
    // The last pages cannot always reach the top; the page asked for is current all the same.
    const bool changed = FCurrent != index;
    FCurrent = index;
    viewport()->update();
    RequestVisible();
    if (changed && OnPageChanged)
        OnPageChanged();
}

void TPdfPageView::SetZoom(int Zoom)
{
    Zoom = std::clamp(Zoom, kMinZoom, kMaxZoom);
    if (Zoom == FZoom)
        return;
    // Taken before Relayout, which moves every page's top at the new zoom.
    const int page = CurrentPage();
    FZoom = Zoom;
    // Pictures at the old width are dropped and failed pages are tried again. FAsked is kept, so
    // the old zoom's answers still count against MaxInFlight; SetPageImage discards them when they
    // come, because their width no longer matches.
    FImages.clear();
    FFailed.clear();
    Relayout();
    // Stay on the page shown before.
    if (page > 0) {
        verticalScrollBar()->setValue(FTops[size_t(page - 1)] - Gap);
        FCurrent = page - 1;
    }
    viewport()->update();
    RequestVisible();
}

int TPdfPageView::FitWidthZoom() const
{
    return PageCount() == 0 ? FZoom : FitWidthZoom(FSizes[size_t(FCurrent)]);
}

int TPdfPageView::FitPageZoom() const
{
    return PageCount() == 0 ? FZoom : FitPageZoom(FSizes[size_t(FCurrent)]);
}

int TPdfPageView::FitWidthZoom(const QSizeF &Page) const
{
    const double pts = Page.width();
    const int avail = viewport()->width() - 2 * Gap;
    // With a viewport 832 pixels wide, 816 pixels remain; a 612-point page at 96 dpi gives 100 *
    // 816 / 816 = 100%.
    const double zoom = 100.0 * avail / (pts * logicalDpiX() / 72.0);
    return std::clamp(int(std::floor(zoom)), kMinZoom, kMaxZoom);
}

int TPdfPageView::FitPageZoom(const QSizeF &Page) const
{
    const QSizeF pts = Page;
    const double perPoint = logicalDpiX() / 72.0;
    const double zw = 100.0 * (viewport()->width() - 2 * Gap) / (pts.width() * perPoint);
    const double zh = 100.0 * (viewport()->height() - 2 * Gap) / (pts.height() * perPoint);
    // The smaller of the two zooms fits both sides; flooring keeps the page from overflowing by a
    // fraction of a pixel.
    return std::clamp(int(std::floor(std::min(zw, zh))), kMinZoom, kMaxZoom);
}

void TPdfPageView::SetPageImage(int Index, int Width, const QImage &Image)
{
    // The slot is freed even when the picture is dropped, so the view can ask again.
    FAsked.erase({Index, Width});
    // Kept only when the width is still the one the page is shown at; an answer from an earlier
    // zoom fails this test.
    if (Index >= 0 && Index < PageCount() && Width == PageWidthPixels(Index) && !Image.isNull()) {
        FImages[Index] = Image;
        Trim();
        viewport()->update();
    }
    RequestVisible();
}

void TPdfPageView::SetPageFailed(int Index, int Width, const QString &Note)
{
    FAsked.erase({Index, Width});
    if (Index >= 0 && Index < PageCount() && Width == PageWidthPixels(Index)) {
        // A failed page is not asked for again until SetZoom or SetPages clears FFailed.
        FFailed.insert(Index);
        if (!Note.isEmpty())
            FNotes[Index] = Note;
        viewport()->update();
    }
    RequestVisible();
}

QImage TPdfPageView::PageImage(int Index) const
{
    const auto it = FImages.find(Index);
    return it == FImages.end() ? QImage() : it->second;
}

QString TPdfPageView::PageNote(int Index) const
{
    const auto it = FNotes.find(Index);
    return it == FNotes.end() ? QString() : it->second;
}

void TPdfPageView::Trim()
{
    // Nearest pages first, until the pages or the bytes run out: at high zoom a page picture
    // holds up to 64 MiB.
    std::vector<std::pair<int, int>> byDistance;  // distance, page
    // Pairs sort by distance, then by page number. Bytes are summed nearest first, and dropped
    // pictures are counted too. A page further than KeepAround is always dropped; past the byte
    // budget, only the current page and its direct neighbours stay. With the current page at 10,
    // page 17 (distance 7) goes.
    for (const auto &[page, image] : FImages)
        byDistance.emplace_back(std::abs(page - FCurrent), page);
    std::sort(byDistance.begin(), byDistance.end());
    qint64 bytes = 0;
    for (const auto &[distance, page] : byDistance) {
        bytes += FImages[page].sizeInBytes();
        if (distance > KeepAround || (bytes > MaxCacheBytes && distance > 1))
            FImages.erase(page);
    }
}

void TPdfPageView::RequestVisible()
{
    // Many calls within one turn collapse into a single queued AskVisible.
    if (FAskQueued || PageCount() == 0 || !OnRequestPage)
        return;
    FAskQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FAskQueued = false;
            AskVisible();
        },
        Qt::QueuedConnection);
}

void TPdfPageView::AskVisible()
{
    // A hidden view's size is not yet the one it will show at; it asks when it is shown.
    if (PageCount() == 0 || !OnRequestPage || !isVisible())
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // upper_bound finds the first page whose top lies below the scroll position. The page before
    // it may still reach into view, hence the -1. The loop ends at the first page that starts at
    // or below the viewport's bottom.
    const auto first = std::upper_bound(FTops.begin(), FTops.end(), top) - FTops.begin();
    for (int i = std::max(0, int(first) - 1); i < PageCount() && FTops[size_t(i)] < bottom; ++i) {
        if (FAsked.size() >= MaxInFlight)
            break;
        const int width = PageWidthPixels(i);
        // Skipped: pages with a picture, pages already asked for at this width, and failed pages.
        if (FImages.count(i) || FAsked.count({i, width}) || FFailed.count(i))
            continue;
        FAsked.insert({i, width});
        OnRequestPage(i, width);
    }
}

void TPdfPageView::TrackCurrentPage()
{
    if (PageCount() == 0)
        return;
    // Gap is added because GoPage scrolls to FTops - Gap, and the page it scrolled to must come
    // out as current.
    const int top = verticalScrollBar()->value() + Gap;
    int index = int(std::upper_bound(FTops.begin(), FTops.end(), top) - FTops.begin()) - 1;
    index = std::clamp(index, 0, PageCount() - 1);
    // A page scrolled mostly out of sight at the top is no longer the current one.
    const int bottom = FTops[size_t(index)] + PageSizePixels(index).height();
    // With a viewport 800 pixels high, a page whose bottom lies 20 pixels below the top counts as
    // gone (20 < 200 and 20 < 32), and the next page becomes current.
    if (index + 1 < PageCount() && bottom - top < viewport()->height() / 4 && bottom < top + Gap * 4)
        ++index;
    if (index != FCurrent) {
        FCurrent = index;
        // The distances Trim sorts by change with the current page.
        Trim();
        if (OnPageChanged)
            OnPageChanged();
    }
}

// Repaints the whole viewport from the scroll bars' values instead of moving pixels, so dx and dy
// are not needed.
void TPdfPageView::scrollContentsBy(int, int)
{
    TrackCurrentPage();
    viewport()->update();
    RequestVisible();
}

void TPdfPageView::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    // The scroll ranges depend on the viewport's size; OnResized may set a new zoom before the
    // queued ask runs.
    Relayout();
    if (OnResized)
        OnResized();
    RequestVisible();
}

void TPdfPageView::showEvent(QShowEvent *Event)
{
    QAbstractScrollArea::showEvent(Event);
    // AskVisible does nothing while the view is hidden, so the first showing asks here.
    RequestVisible();
}

void TPdfPageView::contextMenuEvent(QContextMenuEvent *Event)
{
    if (OnContextMenu)
        OnContextMenu(Event->globalPos());
}

void TPdfPageView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), kBackground);
    if (PageCount() == 0)
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int left = horizontalScrollBar()->value();
    // When the viewport is wider than the content, the content is centred: content 832 and
    // viewport 1000 give an offset of 84. Each page is then centred within the content width.
    const int centreOffset = std::max(0, (viewport()->width() - FContentWidth) / 2);
    const auto first = std::upper_bound(FTops.begin(), FTops.end(), top) - FTops.begin();
    for (int i = std::max(0, int(first) - 1); i < PageCount() && FTops[size_t(i)] < bottom; ++i) {
        const QSize s = PageSizePixels(i);
        const int x = centreOffset + Gap + (FContentWidth - 2 * Gap - s.width()) / 2 - left;
        const QRect r(x, FTops[size_t(i)] - top, s.width(), s.height());
        if (const QImage image = PageImage(i); !image.isNull()) {
            // The picture is scaled into the page's rectangle when its size differs.
            p.drawImage(r, image);
        } else {
            p.fillRect(r, Qt::white);
            // A page that could not be drawn says why, not just blank paper.
            if (const QString note = FFailed.count(i) ? PageNote(i) : QString(); !note.isEmpty()) {
                p.setPen(QColor(0x80, 0x20, 0x20));
                p.drawText(r.adjusted(16, 16, -16, -16), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, note);
            }
        }
        p.setPen(QColor(0x40, 0x40, 0x40));
        // The border lies one pixel outside the page on the left and the top.
        p.drawRect(r.adjusted(-1, -1, 0, 0));
    }
}
