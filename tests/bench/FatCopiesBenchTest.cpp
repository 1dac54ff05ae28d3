// plendor-bench analyse and recover on a card whose first FAT copy was damaged
// (tests/fixtures/make_fat_copies.py, made at test time): the live files stay live and are
// written with their own bytes, a file whose chain the two copies still disagree on is named
// on a line of its own, and a file written short says why on its "not in full" line.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

struct TBenchCopiesCase {
    const char *Layout;
    int Exit;
    const char *Summary;  // in the recover line on stderr
    const char *Line;     // a line of stderr (empty: none expected beyond the summary)
    bool Whole;           // KEEP1.BIN written with its planted bytes
};

void PrintTo(const TBenchCopiesCase &c, std::ostream *os) { *os << c.Layout; }

const TBenchCopiesCase kCases[] = {
    {"fat32-middle", 0, " 0 not in full", "", true},
    {"fat32-short", 0, " 0 not in full",
     "KEEP1.bin: the two copies of the FAT differ on its chain (at cluster 0x180): it is written from the second "
     "copy's chain, which reaches its size",
     true},
    // One copy only: nothing to mend from, the chain ends at the zeroed sector.
    {"fat32-single", 1, " 1 not in full", "KEEP1.bin: read error: the data ended after 66048 of 204800 bytes", false},
};

class FatCopiesBench : public ::testing::TestWithParam<TBenchCopiesCase> {};

TEST_P(FatCopiesBench, RecoverWritesLiveFilesAndSaysWhy)
{
    const TBenchCopiesCase &c = GetParam();
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("python3")}))
        GTEST_SKIP() << "mkfs.vfat, mcopy or python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_fat_copies.py")),
                                                              card, QString::fromUtf8(c.Layout)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    QString keep1Sha;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("KEEP1.BIN\t")))
            keep1Sha = line.section(u'\t', 2, 2);

    const TBenchRun listed = RunBench({QStringLiteral("analyse"), card});
    ASSERT_TRUE(listed.Ok()) << listed.Err.toStdString();
    EXPECT_TRUE(listed.Out.contains("f\t0\t204800\tKEEP1.bin\n")) << listed.Out.toStdString();

    const QString out = dir.filePath(QStringLiteral("out"));
    const TBenchRun r = RunBench({QStringLiteral("recover"), card, out});
    const QString err = QString::fromLocal8Bit(r.Err);
    EXPECT_EQ(r.ExitCode, c.Exit) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(c.Summary))) << err.toStdString();
    if (*c.Line)
        EXPECT_TRUE(err.split(u'\n').contains(QString::fromUtf8(c.Line))) << err.toStdString();
    // No line names a file without saying why.
    for (const QString &line : err.split(u'\n'))
        EXPECT_FALSE(line.endsWith(QLatin1String(": "))) << line.toStdString();
    EXPECT_EQ(sha256(readWholeFile(out + QStringLiteral("/KEEP1.bin"))) == keep1Sha, c.Whole);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatCopiesBench, ::testing::ValuesIn(kCases));

}  // namespace
