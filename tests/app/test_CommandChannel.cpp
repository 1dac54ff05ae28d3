// The single-instance channel between real copies of the program. This process plays the
// running copy with the same channel class the program uses (or starts a real first copy),
// and real `plendor` processes are the second copies.
#include "tests/support/TestSupport.h"
#include "app/uCommandChannel.h"
#include "app/uProgramMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

QString PlendorBinary()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../app/plendor");
}

using plendor::test::WaitUntil;

class CommandChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FName = QStringLiteral("plendor-test-") + QUuid::createUuid().toString(QUuid::Id128);
        QString error;
        FPath = CommandChannelPath(FName, &error);
        ASSERT_FALSE(FPath.isEmpty()) << error.toStdString();
        if (!QFileInfo::exists(PlendorBinary()))
            GTEST_SKIP() << "plendor is not built";
    }

    void TearDown() override
    {
        if (!FPath.isEmpty()) {
            QLocalServer::removeServer(FPath);
            QFile::remove(FPath + QStringLiteral(".lock"));
        }
    }

    // Starts a second copy with the given arguments and waits for it to end.
    int RunSecondCopy(const QStringList &args, const QString &workingDir = {})
    {
        QProcess p;
        p.setProcessEnvironment(CopyEnvironment());
        if (!workingDir.isEmpty())
            p.setWorkingDirectory(workingDir);
        p.start(PlendorBinary(), args);
        // The copy ends by itself; only a hang fails the test (the limit leaves room for a
        // loaded machine).
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The copies read and write settings under a configuration folder of their own, never
    // the user's.
    QProcessEnvironment CopyEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(CommandChannelEnv), FName);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), FConfig.path());
        return env;
    }

    QString FName;
    QString FPath;
    QTemporaryDir FConfig;
};

TEST(AbsoluteCommand, MakesDiskImagePathsAbsolute)
{
    const QString cwd = QDir::currentPath();
    QTemporaryFile image(QDir::tempPath() + QStringLiteral("/bare-XXXXXX.img"));
    ASSERT_TRUE(image.open());
    struct Case {
        QString in, out;
    } cases[] = {
        {QStringLiteral("dsk_file img/a.img"), QStringLiteral("dsk_file ") + cwd + QStringLiteral("/img/a.img")},
        {QStringLiteral("DSK_FILE a.img"), QStringLiteral("DSK_FILE ") + cwd + QStringLiteral("/a.img")},
        {QStringLiteral("dsk_file /abs/b c.img"), QStringLiteral("dsk_file /abs/b c.img")},
        {QStringLiteral("dsk_file "), QStringLiteral("dsk_file ")},  // no path: passed on as it is
        {QStringLiteral("drive_/dev/sdb1"), QStringLiteral("drive_/dev/sdb1")},
        {QString(), QString()},
        // A bare path: an existing file is mounted, anything else goes on for the window to
        // report.
        {image.fileName(), QStringLiteral("dsk_file ") + QFileInfo(image.fileName()).absoluteFilePath()},
        {QStringLiteral("no such.img"), QStringLiteral("no such.img")},
        {QDir::tempPath(), QDir::tempPath()},  // a folder is no image
    };
    for (const Case &c : cases)
        EXPECT_EQ(AbsoluteCommand(c.in), c.out) << c.in.toStdString();
}

TEST_F(CommandChannelTest, SecondCopyHandsItsArgumentOverAndEnds)
{
    TCommandChannel channel;
    ASSERT_EQ(channel.Open(FPath), TChannelOpen::coListening);
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());

    struct Case {
        QStringList args;
        QString expected;
    } cases[] = {
        {{QStringLiteral("dsk_file /images/disk one.img")}, QStringLiteral("dsk_file /images/disk one.img")},
        // The sender resolves a relative path against its own working folder.
        {{QStringLiteral("dsk_file sub/disk.img")}, QStringLiteral("dsk_file ") + work.path() + QStringLiteral("/sub/disk.img")},
        {{QStringLiteral("dsk_file /образ/磁盘.img")}, QStringLiteral("dsk_file /образ/磁盘.img")},
        {{QStringLiteral("drive_/dev/sdb1")}, QStringLiteral("drive_/dev/sdb1")},
        {{}, QString()},  // no argument: an empty hand-over
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ASSERT_EQ(RunSecondCopy(c.args, work.path()), 0);
        ASSERT_TRUE(WaitUntil([&] { return channel.PendingCount() > 0; }));
        QString got;
        ASSERT_TRUE(channel.TakeCommand(got));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(channel.PendingCount(), 0);
    }
}

TEST_F(CommandChannelTest, QuickSendersAreAllDeliveredInOrder)
{
    TCommandChannel channel;
    ASSERT_EQ(channel.Open(FPath), TChannelOpen::coListening);
    int notifications = 0;
    QObject::connect(&channel, &TCommandChannel::CommandQueued, [&] { ++notifications; });

    // Nobody reads between the hand-overs: the three wait, oldest first, one notification each.
    const QStringList sent = {QStringLiteral("dsk_file /one.img"), QStringLiteral("dsk_file /two.img"),
                              QStringLiteral("dsk_file /three.img")};
    for (const QString &s : sent)
        ASSERT_EQ(RunSecondCopy({s}), 0);
    ASSERT_TRUE(WaitUntil([&] { return channel.PendingCount() == 3; }));
    EXPECT_EQ(notifications, 3);
    for (const QString &s : sent) {
        QString got;
        ASSERT_TRUE(channel.TakeCommand(got));
        EXPECT_EQ(got, s);
    }
}

TEST_F(CommandChannelTest, OversizedCommandIsRefused)
{
    TCommandChannel channel;
    ASSERT_EQ(channel.Open(FPath), TChannelOpen::coListening);

    // A second copy with an argument above the bound fails and hands nothing over.
    const QString huge = QStringLiteral("dsk_file /") + QString(int(MaxCommandBytes / 2), QLatin1Char('x'));
    EXPECT_NE(RunSecondCopy({huge}), 0);

    // A sender that writes past the bound itself is cut off.
    QLocalSocket raw;
    raw.connectToServer(FPath);
    ASSERT_TRUE(raw.waitForConnected(30000));
    raw.write(QByteArray(int(MaxCommandBytes) + 2, 'a'));
    raw.waitForBytesWritten(30000);
    raw.disconnectFromServer();

    // The channel still works and nothing of the refused commands reached the queue.
    ASSERT_EQ(RunSecondCopy({QStringLiteral("dsk_file /after.img")}), 0);
    ASSERT_TRUE(WaitUntil([&] { return channel.PendingCount() > 0; }));
    QString got;
    ASSERT_TRUE(channel.TakeCommand(got));
    EXPECT_EQ(got, QStringLiteral("dsk_file /after.img"));
    EXPECT_EQ(channel.PendingCount(), 0);

    // The largest command allowed still passes.
    const QString largest = QStringLiteral("dsk_file /") + QString(int(MaxCommandBytes / 2) - 10, QLatin1Char('y'));
    ASSERT_EQ(RunSecondCopy({largest}), 0);
    ASSERT_TRUE(WaitUntil([&] { return channel.PendingCount() > 0; }));
    ASSERT_TRUE(channel.TakeCommand(got));
    EXPECT_EQ(got, largest);
}

TEST_F(CommandChannelTest, StaleSocketIsTakenOverAndALiveOneIsNot)
{
    // A socket file left by a copy that ended without closing its channel.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(FPath);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(fd, 1), 0);
        ::close(fd);  // the file stays
    }
    ASSERT_TRUE(QFileInfo::exists(FPath));
    EXPECT_EQ(SendCommand(FPath, QStringLiteral("x")), TSendResult::srNoListener);

    TCommandChannel first;
    ASSERT_EQ(first.Open(FPath), TChannelOpen::coListening);
    TCommandChannel second;
    EXPECT_EQ(second.Open(FPath), TChannelOpen::coOtherCopyRunning);
    EXPECT_TRUE(first.IsOpen());

    // Only the owner may reach the socket.
    EXPECT_EQ(QFileInfo(FPath).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(CommandChannelTest, RunningProgramReceivesTheCommandOfASecondCopy)
{
    QProcess first;
    first.setProcessEnvironment(CopyEnvironment());
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(PlendorBinary(), {});
    ASSERT_TRUE(first.waitForStarted(30000));
    // Listening once the socket file is there.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(FPath); }, 60000));

    EXPECT_EQ(RunSecondCopy({QStringLiteral("dsk_file /images/handed over.img")}), 0);
    QByteArray output;
    const bool received = WaitUntil([&] {
        first.waitForReadyRead(50);
        output += first.readAll();
        return output.contains("command: dsk_file /images/handed over.img");
    }, 60000);
    EXPECT_TRUE(received) << output.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(30000)) {
        first.kill();
        first.waitForFinished();
    }
}

}  // namespace
