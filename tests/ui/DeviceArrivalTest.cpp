// A device reported while an analysis runs, or while a modal window is open, is looked for
// only after that has ended, and a burst of reports (a disk with its partitions) makes one look
// a second after the first report: later reports do not put it off.
#include "engine/e_uDrives.h"
#include "engine/e_uGeneral.h"
#include "platform/BlockDeviceMonitor.h"
#include "ui/uMain.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool PumpUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace

TEST(MainWindowDevices, NewDrivesAreLookedForOnceTheAnalysisHasEnded)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    auto w = std::make_unique<TfMain>();
    auto *monitor = w->findChild<plendor::BlockDeviceMonitor *>();
    ASSERT_NE(monitor, nullptr);
    // The look starts by filling a temporary list through this hook; counting it counts looks
    // without reading the machine's disks.
    int looks = 0;
    Drives.OnBeforeFill = [&](TDrives &) { ++looks; };

    blnAnalysing = true;
    for (int i = 0; i < 3; ++i)
        emit monitor->DeviceAdded();
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(looks, 0) << "looked for drives while an analysis ran";

    blnAnalysing = false;
    EXPECT_TRUE(PumpUntil([&] { return looks > 0; }, 30000)) << "no look after the analysis ended";
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(looks, 1);

    Drives.OnBeforeFill = nullptr;
    w.reset();
}

TEST(MainWindowDevices, ReportsThatKeepComingDoNotPutTheLookOff)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    auto w = std::make_unique<TfMain>();
    auto *monitor = w->findChild<plendor::BlockDeviceMonitor *>();
    auto *wait = w->findChild<QTimer *>(QStringLiteral("tmrDeviceInserted2"));
    ASSERT_NE(monitor, nullptr);
    ASSERT_NE(wait, nullptr);
    int looks = 0;
    Drives.OnBeforeFill = [&](TDrives &) { ++looks; };

    // Reports at 0, 200, 400 and 600 ms (well inside the second the first one waits, on a busy
    // machine too). The wait the first one started keeps its end: after each later report less
    // of it is left, by at least the time that has passed since the first.
    QElapsedTimer clock;
    clock.start();
    std::vector<int> left;
    std::vector<qint64> at;
    for (int k = 0; k < 4; ++k) {
        PumpUntil([&] { return clock.elapsed() >= 200 * k; }, 5000);
        at.push_back(clock.elapsed());
        emit monitor->DeviceAdded();
        left.push_back(wait->isActive() ? wait->remainingTime() : -1);
    }
    ASSERT_GT(left[0], 0);
    for (int k = 1; k < 4; ++k)
        EXPECT_LE(left[size_t(k)], left[0] - int(at[size_t(k)] - at[0]) + 5) << "report " << k << " started the wait again";

    EXPECT_TRUE(PumpUntil([&] { return looks > 0; }, 30000));
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(looks, 1);

    Drives.OnBeforeFill = nullptr;
    w.reset();
}

TEST(MainWindowDevices, NewDrivesAreLookedForOnceAModalWindowHasClosed)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    auto w = std::make_unique<TfMain>();
    auto *monitor = w->findChild<plendor::BlockDeviceMonitor *>();
    ASSERT_NE(monitor, nullptr);
    int looks = 0;
    Drives.OnBeforeFill = [&](TDrives &) { ++looks; };

    // A dialog that holds drive numbers stays open well past the second the look waits.
    QDialog dialog;
    dialog.setModal(true);
    int looksWhileOpen = -1;
    QTimer::singleShot(0, &dialog, [&] { emit monitor->DeviceAdded(); });
    QTimer::singleShot(2000, &dialog, [&] {
        looksWhileOpen = looks;
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(looksWhileOpen, 0) << "looked for drives under an open modal window";
    EXPECT_TRUE(PumpUntil([&] { return looks > 0; }, 30000)) << "no look after the window closed";
    PumpUntil([] { return false; }, 1500);
    EXPECT_EQ(looks, 1);

    Drives.OnBeforeFill = nullptr;
    w.reset();
}
