// plendor-bench save on folders nested deeper than a recovery writes folders (deep.img: a
// chain of 20,000 folders with DEEP.txt at the bottom): the file below them is failed with
// why, never left out of a run that says "0 failed".
#include "tests/bench/BenchRun.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

TEST(DeepFoldersBench, AFileBelowFoldersNestedTooDeepIsFailedWithWhy)
{
    if (!haveFixture(QStringLiteral("deep.img")))
        GTEST_FAIL() << "fixture deep.img not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TBenchRun run = RunBench({QStringLiteral("save"), fixturePath(QStringLiteral("deep.img")), dir.path()});
    const QString err = QString::fromUtf8(run.Err);
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("DEEP.txt")), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("/\u2026/DEEP.txt: not written: it lies more than 256 folders below the folder chosen")));
    EXPECT_TRUE(err.contains(QStringLiteral("saved 0 files (0 bytes), 0 skipped, 1 failed")));
}
