// plendor-bench's upload into a server that lists no folder (MLSD, LIST and NLST refused): the
// folders are named in a warning, each name is asked of the server before a file is sent under
// it, and a second run into the same server replaces each file the first sent, saying each.
#include "tests/bench/BenchRun.h"
#include "tests/bench/BenchUpload.h"
#include "tests/support/TestSupport.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace plendor::test;

TEST(BenchUpload, AServerThatListsNothingHasEachStandingFileAskedAndEachReplacedOneSaid)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    TFtpTestServer server(TFtpTestServer::Hostile, QJsonObject{{"unlisted_from_login", 1}});
    ASSERT_GT(server.Port(), 0);
    const QStringList args = UploadArgs(fixturePath(QStringLiteral("fat-longclash.img")), server);
    const TBenchRun first = RunBench(args);
    ASSERT_EQ(first.ExitCode, 0) << first.Err.constData();
    const std::map<QString, QByteArray> sent = filesBelow(server.Home());
    ASSERT_FALSE(sent.empty());
    const QString firstErr = QString::fromUtf8(first.Err);
    // Each folder a file went to is named.
    for (const auto &[path, bytes] : sent) {
        const QString folder = QStringLiteral("/") + path.section(u'/', 0, -2);
        EXPECT_TRUE(firstErr.contains(QStringLiteral("The folder %1 cannot be listed (server: 550 MLSD refused by the "
                                                     "script.): each name is asked of the server before a file is "
                                                     "written under it.")
                                          .arg(folder)))
            << folder.toStdString() << "\n"
            << firstErr.toStdString();
    }
    EXPECT_FALSE(firstErr.contains("written over")) << firstErr.toStdString();

    const TBenchRun second = RunBench(args);
    const QString err = QString::fromUtf8(second.Err);
    ASSERT_EQ(second.ExitCode, 0) << err.toStdString();
    EXPECT_EQ(filesBelow(server.Home()), sent) << err.toStdString();
    // Each file the first run sent stood there, was asked about, written over and said.
    QStringList said;
    const QRegularExpression line(QStringLiteral("^\"(.*)\" on the server was written over\\.$"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(err); it.hasNext();)
        said << it.next().captured(1);
    said.sort();
    QStringList expected;
    for (const auto &[path, bytes] : sent)
        expected << QStringLiteral("/") + path;
    expected.sort();
    EXPECT_EQ(said, expected) << err.toStdString();
}
