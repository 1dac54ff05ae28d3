// The window tests start the engine as the program's start-up does, so every window in
// these tests reads drives through the same readers as the running program. The machine
// they see is an empty one (no disks, nothing mounted): each test mounts the images it needs,
// and the tests of the machine's drives bring a fake system of their own.
#include "engine/e_uGeneral.h"
#include "platform/BlockDevices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        InstallEngine();
        FEmpty = std::make_unique<QTemporaryDir>();
        const QString root = FEmpty->path();
        QDir().mkpath(root + QStringLiteral("/sys/block"));
        QDir().mkpath(root + QStringLiteral("/dev"));
        QFile table(root + QStringLiteral("/mountinfo"));
        table.open(QIODevice::WriteOnly);
        plendor::CurrentSystemRoot().Prefix = root.toStdString();
        plendor::CurrentSystemRoot().MountInfo = table.fileName().toStdString();
    }
    void TearDown() override
    {
        plendor::CurrentSystemRoot() = plendor::SystemRoot{};
        FEmpty.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> FEmpty;
};

[[maybe_unused]] ::testing::Environment *const kEngine = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
