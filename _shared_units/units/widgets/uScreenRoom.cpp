#include "_shared_units/units/widgets/uScreenRoom.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    // The window's own frame margins are read afresh from the platform once the manager has
    // changed them; the widget's frame geometry only follows with its next geometry.
    const QRect frame = Window->frameGeometry();
    const QRect inner = Window->geometry();
    QMargins edges(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                   frame.bottom() - inner.bottom());
    if (const QWindow *handle = Window->windowHandle(); handle && Window->isVisible())
        edges = handle->frameMargins();
    const bool framed = Window->isVisible() && edges.left() >= 0 && edges.top() >= 0 && edges.right() >= 0
                        && edges.bottom() >= 0 && !edges.isNull();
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

namespace {

// Sees the X11 events that tell a window's property changed, and calls back for those of its
// window. The event is read as the X protocol lays it out (PropertyNotify: code 28, the window
// in bytes 4 to 7), so no X library is linked for it.
class TFrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    TFrameWatch(QWidget *Window, std::function<void()> Changed)
        : QObject(Window), FWindow(Window), FChanged(std::move(Changed))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TFrameWatch() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &EventType, void *Message, qintptr *) override
    {
        constexpr std::uint8_t kPropertyNotify = 28;
        if (FPending || EventType != "xcb_generic_event_t" || !Message || !FWindow)
            return false;
        const auto *bytes = static_cast<const std::uint8_t *>(Message);
        if ((bytes[0] & 0x7F) != kPropertyNotify)
            return false;
        std::uint32_t window = 0;
        std::memcpy(&window, bytes + 4, sizeof window);
        if (window == 0 || WId(window) != FWindow->internalWinId())
            return false;
        // Called once the platform has taken the change in, never inside its event handling.
        FPending = true;
        QTimer::singleShot(0, this, [this] {
            FPending = false;
            if (FWindow && FChanged)
                FChanged();
        });
        return false;
    }

private:
    QPointer<QWidget> FWindow;
    std::function<void()> FChanged;
    bool FPending = false;
};

}  // namespace

void WatchWindowFrame(QWidget *Window, std::function<void()> Changed)
{
    if (Window && QGuiApplication::platformName() == QLatin1String("xcb"))
        new TFrameWatch(Window, std::move(Changed));
}
