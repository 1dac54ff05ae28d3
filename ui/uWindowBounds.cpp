#include "ui/uWindowBounds.h"

#include <algorithm>

namespace {

// A window counts as reachable on a screen when this much of it shows there: enough of the
// top to grab it by its title bar and move it back.
constexpr int kReachableWidth = 100;
constexpr int kReachableHeight = 40;

qint64 Area(const QRect &r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

QSize Bounded(QSize size, const QRect &screen, const QSize &minimum)
{
    size = size.boundedTo(screen.size());
    return size.expandedTo(minimum);
}

QRect CentredOn(const QSize &size, const QRect &screen)
{
    QRect r(QPoint(0, 0), size);
    r.moveCenter(screen.center());
    // A window larger than the screen (its minimum size) keeps its top left corner on it.
    if (size.width() > screen.width())
        r.moveLeft(screen.left());
    if (size.height() > screen.height())
        r.moveTop(screen.top());
    return r;
}

bool Reachable(const QRect &window, const QRect &screen)
{
    const QRect top(window.left(), window.top(), window.width(), std::min(window.height(), kReachableHeight));
    const QRect shown = top.intersected(screen);
    return shown.width() >= std::min(window.width(), kReachableWidth)
           && shown.height() >= std::min(window.height(), kReachableHeight);
}

}  // namespace

QRect FitWindowBounds(const QRect &Saved, const QList<QRect> &AvailableScreens, const QSize &Minimum)
{
    if (AvailableScreens.isEmpty() || AvailableScreens.first().isEmpty())
        return Saved.isEmpty() ? QRect(QPoint(100, 100), Minimum) : Saved;
    const QRect primary = AvailableScreens.first();
    if (Saved.width() <= 0 || Saved.height() <= 0)
        return CentredOn(Bounded(primary.size() * 3 / 4, primary, Minimum), primary);

    // The screen that shows most of the window.
    const QRect *best = nullptr;
    for (const QRect &s : AvailableScreens)
        if (!best || Area(Saved.intersected(s)) > Area(Saved.intersected(*best)))
            best = &s;
    bool reachable = false;
    for (const QRect &s : AvailableScreens)
        reachable = reachable || Reachable(Saved, s);
    if (!reachable)
        return CentredOn(Bounded(Saved.size(), primary, Minimum), primary);

    const QSize size = Bounded(Saved.size(), *best, Minimum);
    if (size == Saved.size())
        return Saved;
    // Shrunk to the screen: moved so that all of it shows there.
    QRect r(Saved.topLeft(), size);
    r.moveLeft(std::clamp(r.left(), best->left(), std::max(best->left(), best->right() - size.width() + 1)));
    r.moveTop(std::clamp(r.top(), best->top(), std::max(best->top(), best->bottom() - size.height() + 1)));
    return r;
}
