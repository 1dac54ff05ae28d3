// The main window on a 1440 x 900 screen under a font setting of 150 dots per inch
// (QT_FONT_DPI=150 on X11): Qt then scales the window's pixels by 150/96, so the screen holds
// 922 x 576 of them, less than the window's designed least size of 792 x 591. The window opens
// whole on that screen, status bar included, and may be made no smaller than the screen holds
// while no pane of it is squeezed below its own least size.
//
// The offscreen platform takes its screens from a file named when the application starts, so
// the window's case runs in a process of its own: this test program again, on that screen,
// running that case only.
//
// A window manager frames a maximised window thinner than a restored one (no edges, a lower
// title bar), which the offscreen platform does not: the case of the window maximised and
// restored runs on a virtual X display of 1440 x 900 with a window manager (xvfb-run and
// openbox), at the same font setting.
#include "tests/support/Wait.h"
#include "tests/ui/WindowOnFakeMachine.h"

#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

namespace {

constexpr char kChild[] = "PLENDOR_SMALL_SCREEN_CHILD";
constexpr char kFramedChild[] = "PLENDOR_FRAMED_SCREEN_CHILD";

TEST(SmallScreen, TheMainWindowFitsA1440x900ScreenAtFontDpi150)
{
    if (qEnvironmentVariableIsSet(kChild))
        GTEST_SKIP() << "the case that starts the window's own process";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1440, "height": 900,
                    "logicalDpi": 150, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SmallScreenWindow.*")});
    ASSERT_TRUE(child.waitForFinished(plendor::test::WaitBoundMs())) << "the window's process did not end";
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test")) && !out.contains(QLatin1String("SKIPPED")))
        << out.toStdString();
}

TEST(SmallScreen, TheMainWindowFitsMaximisedAndRestoredUnderAWindowManager)
{
    if (qEnvironmentVariableIsSet(kChild) || qEnvironmentVariableIsSet(kFramedChild))
        GTEST_SKIP() << "the case that starts the window's own process";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    const QString wm = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || wm.isEmpty())
        GTEST_SKIP() << "xvfb-run and openbox (scripts/packages.txt) give the window a frame";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("150"));
    env.insert(QString::fromLatin1(kFramedChild), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The window manager runs beside the test program on the display, and ends with it. The
    // window opens once the manager has finished starting (openbox runs its --startup command
    // then), so that it frames the window from its first showing, as on a desktop. Openbox
    // claims the display (_NET_SUPPORTING_WM_CHECK) before it loads its settings and theme and
    // handles any window: on a busy machine a window shown in between stays unframed for as
    // long as that takes. Where the manager ends or does not finish starting within the bound,
    // the window is not shown unframed: the run fails with what openbox said.
    const QString ready = dir.filePath(QStringLiteral("wm-ready")), log = dir.filePath(QStringLiteral("wm.log"));
    const int wmTenths = plendor::test::WaitBoundMs() / 100;
    child.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1440x900x24"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("\"$1\" --startup \"touch '$2'\" >\"$3\" 2>&1 &\n"
                                      "wm=$!\n"
                                      "i=0\n"
                                      "while [ ! -e \"$2\" ]; do\n"
                                      "  if ! kill -0 \"$wm\" 2>/dev/null || [ \"$i\" -ge \"$4\" ]; then\n"
                                      "    echo \"openbox did not finish starting on the display $DISPLAY; it said:\"\n"
                                      "    cat \"$3\"\n"
                                      "    exit 1\n"
                                      "  fi\n"
                                      "  i=$((i + 1))\n"
                                      "  sleep 0.1\n"
                                      "done\n"
                                      "exec \"$0\" --gtest_filter=FramedWindow.*"),
                       QCoreApplication::applicationFilePath(), wm, ready, log, QString::number(wmTenths)});
    ASSERT_TRUE(child.waitForFinished(plendor::test::WaitBoundMs(180000))) << "the window's process did not end";
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test")) && !out.contains(QLatin1String("SKIPPED")))
        << out.toStdString();
}

class SmallScreenWindow : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kChild))
            GTEST_SKIP() << "runs in the process SmallScreen.TheMainWindowFitsA1440x900ScreenAtFontDpi150 starts";
        WindowOnFakeMachine::SetUp();
    }
};

// Where the window's own geometry may lie: the screen less the frame around the window.
QRect Room(QWidget *W)
{
    const QRect frame = W->frameGeometry(), inner = W->geometry();
    return W->screen()->availableGeometry().adjusted(inner.left() - frame.left(), inner.top() - frame.top(),
                                                      inner.right() - frame.right(), inner.bottom() - frame.bottom());
}

TEST_F(SmallScreenWindow, TheWindowFitsTheScreen)
{
    Open();
    ASSERT_LT(w->screen()->availableGeometry().height(), 591) << "the screen is not the small one";
    // Opened whole on the screen, once the window's frame is known.
    EXPECT_TRUE(plendor::test::WaitFor("the window to settle on the screen", [&] {
        return w->screen()->availableGeometry().contains(w->frameGeometry());
    })) << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
              << w->frameGeometry().height();
    const QRect room = Room(w.get());
    // The least size fits the screen, and no pane needs more than it.
    EXPECT_LE(w->minimumHeight(), room.height());
    EXPECT_LE(w->minimumWidth(), room.width());
    EXPECT_LE(w->minimumSizeHint().height(), w->minimumHeight()) << "a pane is squeezed at the least height";
    EXPECT_LE(w->minimumSizeHint().width(), w->minimumWidth()) << "a pane is squeezed at the least width";

    // At its least size the status bar shows both its rows inside the window.
    w->resize(w->minimumSize());
    QApplication::processEvents();
    TfrStatusBar *bar = w->frStatusBar;
    EXPECT_GE(bar->height(), bar->minimumHeight());
    EXPECT_LE(bar->mapTo(w.get(), QPoint(0, bar->height())).y(), w->height()) << "the status bar is cut";
    EXPECT_TRUE(room.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()))) << "the status bar is off the screen";
}

class FramedWindow : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kFramedChild))
            GTEST_SKIP() << "runs in the process SmallScreen.TheMainWindowFitsMaximisedAndRestoredUnderAWindowManager "
                            "starts";
        WindowOnFakeMachine::SetUp();
    }

    std::string Where() const
    {
        const QRect f = w->frameGeometry(), g = w->geometry();
        return QStringLiteral("frame %1,%2 %3x%4, window %5,%6 %7x%8, least height %9, screen room %10")
            .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
            .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
            .arg(w->minimumHeight()).arg(w->screen()->availableGeometry().height())
            .toStdString();
    }
};

// Maximised at first (the settings' default), then restored and maximised twice. Restored,
// the window lies whole on the screen in the frame the window manager gives a restored window,
// and its least height leaves room for that frame. The window works out its least size when it
// shows and when it comes to another screen: the second is made to happen while it is
// maximised (as when a maximised window is sent to a screen of the same size), where the frame
// is thinner than a restored window's; the least height must still leave room for the frame the
// window will have once restored.
TEST_F(FramedWindow, MaximisedAndRestoredTheWindowStaysOnTheScreen)
{
    Open();
    const QRect screen = w->screen()->availableGeometry();
    ASSERT_LT(screen.height(), 591) << "the screen is not the small one";
    ASSERT_TRUE(plendor::test::WaitFor("the window to show maximised", [&] { return w->isMaximized(); }));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        w->showNormal();
        int edges = 0;  // the restored frame's height beyond the window's
        EXPECT_TRUE(plendor::test::WaitFor("the restored window to lie whole on the screen", [&] {
            const QRect frame = w->frameGeometry(), inner = w->geometry();
            edges = frame.height() - inner.height();
            // Framed for the normal state: edges below the window as well as the title above.
            const bool framed = frame.contains(inner) && frame.top() < inner.top() && frame.bottom() > inner.bottom();
            return !w->isMaximized() && framed && screen.contains(frame) && w->minimumHeight() + edges <= screen.height();
        })) << Where();
        const int restoredHeight = w->height();
        w->showMaximized();
        ASSERT_TRUE(plendor::test::WaitFor("the window to be maximised again", [&] {
            return w->isMaximized() && w->height() > restoredHeight;
        })) << Where();
        emit w->windowHandle()->screenChanged(w->screen());
        EXPECT_LE(w->minimumHeight() + edges, screen.height()) << "the least height leaves no room for the frame of "
                                                                  "a restored window: "
                                                               << Where();
    }
}

}  // namespace
