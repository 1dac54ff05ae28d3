#include "_shared_units/units/widgets/uScreenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The edges of the window's last normal frame, kept on the window itself.
constexpr char kNormalEdges[] = "plendorNormalFrameEdges";

bool InNormalState(const QWidget *Window)
{
    return !(Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

QMargins Larger(const QMargins &a, const QMargins &b)
{
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

}  // namespace

QMargins WindowFrameEdges(QWidget *Window)
{
    const QRect frame = Window->frameGeometry();
    const QRect inner = Window->geometry();
    QMargins edges(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                   frame.bottom() - inner.bottom());
    const bool framed = Window->isVisible() && frame.contains(inner) && !edges.isNull();
    if (framed && InNormalState(Window)) {
        // Under a scale that is no whole number (a font setting of 150 dpi scales by 1.5625)
        // each edge is rounded to the window's pixels and may be up to one short.
        const qreal ratio = Window->devicePixelRatioF();
        if (ratio != std::floor(ratio))
            edges += QMargins(1, 1, 1, 1);
        Window->setProperty(kNormalEdges, QVariant::fromValue(edges));
        return edges;
    }
    const QVariant kept = Window->property(kNormalEdges);
    if (kept.canConvert<QMargins>())
        return kept.value<QMargins>();
    const int title = Window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Window);
    const QMargins guess(4, title + 4, 4, 4);
    return framed ? Larger(guess, edges) : guess;
}

QRect ScreenRoom(QWidget *Window)
{
    QScreen *s = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return {};
    return s->availableGeometry().marginsRemoved(WindowFrameEdges(Window));
}

void KeepWindowOnScreen(QWidget *Window, const QRect &Wish)
{
    if (!InNormalState(Window))
        return;
    const QRect room = ScreenRoom(Window);
    if (room.isEmpty())
        return;
    const QRect inner = Window->geometry();
    QRect g = Wish.isValid() ? Wish : inner;
    g.setWidth(std::max(Window->minimumWidth(), std::min(g.width(), room.width())));
    g.setHeight(std::max(Window->minimumHeight(), std::min(g.height(), room.height())));
    g.moveLeft(std::clamp(g.left(), room.left(), std::max(room.left(), room.right() + 1 - g.width())));
    g.moveTop(std::clamp(g.top(), room.top(), std::max(room.top(), room.bottom() + 1 - g.height())));
    if (g != inner)
        Window->setGeometry(g);
}
