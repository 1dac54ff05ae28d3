#include "_shared_units/units/widgets/uScreenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

QMargins WindowFrameEdges(const QWidget *Window)
{
    const QRect frame = Window->frameGeometry();
    const QRect inner = Window->geometry();
    const QMargins edges(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
    if (frame.contains(inner) && !edges.isNull())
        return edges;
    const int title = Window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Window);
    return QMargins(4, title + 4, 4, 4);
}

QRect ScreenRoom(const QWidget *Window)
{
    QScreen *s = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return {};
    return s->availableGeometry().marginsRemoved(WindowFrameEdges(Window));
}

void KeepWindowOnScreen(QWidget *Window, const QRect &Wish)
{
    if (Window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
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
