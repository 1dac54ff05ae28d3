// A device reported while an analysis runs is looked for only after the analysis has ended,
// and a burst of reports (a disk with its partitions) makes one look.
#include "engine/e_uDrives.h"
#include "engine/e_uGeneral.h"
#include "platform/BlockDeviceMonitor.h"
#include "ui/uMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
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
