// plendor-bench recover into a target that fills up (a small tmpfs, mounted in a user
// namespace of its own: no root needed): each file that did not fit is named, the summary
// counts them as not written in full, and the command fails. Skipped where the system lets
// no user make such a namespace.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

// Runs Script under sh as root of a new user and mount namespace, its arguments Args ($1...).
TBenchRun InNamespace(const QString &Script, const QStringList &Args)
{
    return RunProgram(QStringLiteral("unshare"),
                      QStringList{"--user", "--map-root-user", "--mount", "sh", "-c", Script, "sh"} + Args);
}

}  // namespace

TEST(BenchFullTarget, RecoverNamesAndCountsEachFileThatDidNotFit)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mount = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(mount));
    const TBenchRun probe = InNamespace(QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\""), {mount});
    if (!probe.Ok())
        GTEST_SKIP() << "no user namespace with a tmpfs here: " << probe.Err.toStdString();

    // Forty files of 100 KiB on a FAT16 volume: 4 MB for a target of 1 MiB.
    const QString image = dir.filePath(QStringLiteral("full.img"));
    std::vector<TMtoolsFile> files;
    for (int i = 0; i < 40; ++i)
        files.push_back({QStringLiteral("Docs/f%1.bin").arg(i, 2, 10, QLatin1Char('0')), QByteArray(100 * 1024, char('A' + i % 26)), 0});
    files.insert(files.begin(), TMtoolsFile{QStringLiteral("Docs/"), {}, 0});
    const QString why = MakeMtoolsVolume(image, files);
    if (!why.isEmpty()) {
        EXPECT_TRUE(why.contains(QLatin1String("not installed"))) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    // The files written are counted inside the namespace, before its tmpfs goes.
    const TBenchRun r = InNamespace(QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 9\n"
                                                   "\"$2\" recover \"$3\" \"$1/out\"; rc=$?\n"
                                                   "find \"$1/out\" -type f | wc -l\n"
                                                   "exit $rc"),
                                    {mount, BenchTool(), image});
    ASSERT_NE(r.ExitCode, 9) << r.Err.toStdString();
    EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
    const int onTarget = QString::fromUtf8(r.Out).trimmed().toInt();
    const QString err = QString::fromUtf8(r.Err);
    const int named = int(err.count(QStringLiteral(": did not fit in the space left on the target")));
    EXPECT_GT(named, 0) << err.toStdString();
    EXPECT_GT(onTarget, 0);
    EXPECT_EQ(onTarget + named, 40) << err.toStdString();
    const QRegularExpressionMatch said =
        QRegularExpression(QStringLiteral("recovered (\\d+) files \\(\\d+ bytes\\), (\\d+) not in full")).match(err);
    ASSERT_TRUE(said.hasMatch()) << err.toStdString();
    EXPECT_EQ(said.captured(1).toInt(), onTarget);
    EXPECT_EQ(said.captured(2).toInt(), named);
}
