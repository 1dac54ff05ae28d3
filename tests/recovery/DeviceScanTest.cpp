// The device scan off the user-interface thread: a result arrives on the event loop, and a
// drive that never answers is given up by the time limit or Cancel without freezing.
#include "recovery/burn/uDeviceScan.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// A scanner stuck in the system until the test lets it go.
struct THangingScanner : TDiscScanner {
    std::shared_ptr<std::mutex> Lock = std::make_shared<std::mutex>();
    std::shared_ptr<std::condition_variable> Wake = std::make_shared<std::condition_variable>();
    std::shared_ptr<bool> Free = std::make_shared<bool>(false);
    std::vector<TBurnScanEntry> Scan(QString &, const std::atomic_bool *) override
    {
        std::unique_lock<std::mutex> g(*Lock);
        Wake->wait(g, [this] { return *Free; });
        return {};
    }
    void Let()
    {
        std::lock_guard<std::mutex> g(*Lock);
        *Free = true;
        Wake->notify_all();
    }
};

struct TResult {
    bool Done = false;
    std::vector<TBurnDevice> Devices;
    QString Error;
};

TEST(DeviceScan, TheResultArrivesOnTheEventLoop)
{
    QTemporaryDir tmp;
    const std::string a = "stdio:" + tmp.filePath(QStringLiteral("a.iso")).toStdString();
    auto writer = std::make_shared<DiscWriter>(std::make_unique<TFixedDiscScanner>(std::vector<std::string>{a}));
    TResult r;
    QString err;
    auto scan = TDeviceScan::Start(writer, 60000, [&r](const std::vector<TBurnDevice> &d, const QString &e) {
        r = {true, d, e};
    }, err);
    ASSERT_TRUE(scan);
    ASSERT_TRUE(plendor::test::WaitUntil([&] { return r.Done; }));
    ASSERT_EQ(r.Devices.size(), 1u);
    EXPECT_EQ(r.Devices[0].Address, a);
    EXPECT_TRUE(r.Error.isEmpty());
}

TEST(DeviceScan, AHangingDriveIsGivenUpByTheTimeLimitOrCancel)
{
    for (bool cancel : {false, true}) {
        auto scanner = std::make_unique<THangingScanner>();
        THangingScanner *hanging = scanner.get();
        auto writer = std::make_shared<DiscWriter>(std::move(scanner));
        TResult r;
        QString err;
        auto scan = TDeviceScan::Start(writer, cancel ? 600000 : 300, [&r](const std::vector<TBurnDevice> &d,
                                                                           const QString &e) { r = {true, d, e}; },
                                       err);
        ASSERT_TRUE(scan);
        if (cancel)
            scan->Cancel();
        ASSERT_TRUE(plendor::test::WaitUntil([&] { return r.Done; })) << cancel;
        EXPECT_TRUE(r.Devices.empty());
        EXPECT_FALSE(r.Error.isEmpty());
        // While the worker is stuck no second scan of the writer starts.
        QString again;
        EXPECT_FALSE(TDeviceScan::Start(writer, 300, {}, again));
        EXPECT_FALSE(again.isEmpty());
        hanging->Let();
        ASSERT_TRUE(plendor::test::WaitUntil([&] { return scan->Ended(); }));
        // The late answer of the worker is not delivered a second time.
        plendor::test::WaitUntil([] { return false; }, 50);
        EXPECT_TRUE(r.Error.contains(cancel ? QStringLiteral("cancelled") : QStringLiteral("stopped")));
    }
}

}  // namespace
