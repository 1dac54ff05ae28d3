/*
 * A bar that shows a range as start and end fractions of a track, with a handle on each side.
 * Dragging a handle with the left button moves that fraction and reports both fractions through
 * OnDragged. Positions are worked out left to right and are flipped for right-to-left layouts.
 */
#include "disktools/uDiskRangeBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

TDiskRangeBar::TDiskRangeBar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Three handle widths keep at least one handle width of track between the two handles.
    setMinimumSize(3 * HandleWidth, 18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TDiskRangeBar::SetFractions(double Start, double End)
{
    FStart = std::clamp(Start, 0.0, 1.0);
    // The end is clamped to the start, so the range never has a negative length.
    FEnd = std::clamp(End, FStart, 1.0);
    update();
}

int TDiskRangeBar::Track() const
{
    // The track leaves out both handle widths. It is at least 1 pixel, so FractionAt never divides
    // by zero.
    return std::max(1, width() - 2 * HandleWidth);
}

// The left handle stands left of where the range starts, the right one right of where it
// ends, so an empty range still shows two handles side by side.
int TDiskRangeBar::LeftHandleX() const
{
    return int(FStart * Track());
}

int TDiskRangeBar::RightHandleX() const
{
    // On a 100-pixel track with both fractions at 0.5, the left handle is at 50 and the right one
    // at HandleWidth + 50, right next to it.
    return HandleWidth + int(FEnd * Track());
}

double TDiskRangeBar::FractionAt(int TrackX) const
{
    return std::clamp(double(TrackX) / double(Track()), 0.0, 1.0);
}

void TDiskRangeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const int h = height();
    const QRect track(0, h / 2 - 3, width(), 6);
    p.fillRect(track, pal.color(QPalette::Mid));
    auto rect = [&](int x, int w, int y, int hh) {
        // This is the only place where the layout direction changes a drawn position.
        return RightToLeft() ? QRect(width() - x - w, y, w, hh) : QRect(x, y, w, hh);
    };
    const int left = LeftHandleX(), right = RightHandleX();
    // The fill's width is zero for an empty range, because the handles touch.
    p.fillRect(rect(left + HandleWidth, right - left - HandleWidth, h / 2 - 5, 10),
               isEnabled() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Midlight));
    for (int x : {left, right}) {
        const QRect r = rect(x, HandleWidth, 1, h - 2);
        p.fillRect(r, pal.color(QPalette::Button));
        p.setPen(pal.color(isEnabled() ? QPalette::Dark : QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void TDiskRangeBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = Mirror(int(event->position().x()));
    const int left = LeftHandleX(), right = RightHandleX();
    if (x >= right && x < right + HandleWidth) {
        FDrag = TDrag::Right;
        // The offset holds the grab point inside the handle, so the handle does not jump to the
        // cursor.
        FDelta = right - x;
    } else if (x >= left && x < left + HandleWidth) {
        FDrag = TDrag::Left;
        FDelta = left - x;
    } else {
        FDrag = TDrag::None;
    }
}

void TDiskRangeBar::mouseMoveEvent(QMouseEvent *event)
{
    if (FDrag == TDrag::None || !(event->buttons() & Qt::LeftButton))
        return;
    const int x = Mirror(int(event->position().x())) + FDelta;
    if (FDrag == TDrag::Left)
        FStart = std::min(FractionAt(x), FEnd);
    else
        FEnd = std::max(FractionAt(x - HandleWidth), FStart);
    update();
    if (OnDragged)
        OnDragged(FStart, FEnd);
}

void TDiskRangeBar::mouseReleaseEvent(QMouseEvent *)
{
    FDrag = TDrag::None;
}
