// plendor-bench analyse and recover on cards whose FAT copies disagree (made at test time by
// tests/fixtures/make_fat_copies.py, make_fat_stale.py, make_fat_copy_leads.py,
// make_fat_crossings.py and make_fat_chain_into_free.py): the live files stay live and are
// written with their own bytes where a copy holds their chain, a deleted file whose chain only
// the second copy still holds is written from it, one whose start a live chain reaches only
// through the other copy is written too, one read from the clusters a live entry is read from
// as contiguous names it, a live file whose chain leads into a cluster both copies have free is
// written from it, and each is named on a line of its own.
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
    const char *Script;
    const char *Layout;
    const char *File;     // the file looked at, as the script's record names it
    const char *Written;  // ... and as the tool writes it
    int Exit;
    const char *Summary;  // in the recover line on stderr
    const char *Line;     // a line of stderr (empty: none expected beyond the summary)
    bool Whole;           // the file written with its planted bytes
};

void PrintTo(const TBenchCopiesCase &c, std::ostream *os) { *os << c.Layout; }

const TBenchCopiesCase kCases[] = {
    {"make_fat_copies.py", "fat32-middle", "KEEP1.BIN", "KEEP1.bin", 0, " 0 not in full",
     "KEEP1.bin: the two copies of the FAT differ on its chain (at cluster 0x180, a free entry in the first): it is "
     "written from the second copy's chain, which reaches its size",
     true},
    {"make_fat_copies.py", "fat32-short", "KEEP1.BIN", "KEEP1.bin", 0, " 0 not in full",
     "KEEP1.bin: the two copies of the FAT differ on its chain (at cluster 0x180, an end of chain before its size in "
     "the first): it is written from the second copy's chain, which reaches its size",
     true},
    // One copy only: the chain's tail after the zeroed sector is read on as contiguous.
    {"make_fat_copies.py", "fat32-single", "KEEP1.BIN", "KEEP1.bin", 0, " 0 not in full",
     "KEEP1.bin: its chain ends at a free entry of the FAT (cluster 0x180): the rest, from byte 66048 on, is read as "
     "contiguous",
     true},
    // The card pulled between the two table writes of a delete.
    {"make_fat_stale.py", "crash-fat16", "B004.BIN", "_004.bin", 0, " 0 not in full",
     "_004.bin: the second copy of the FAT still holds its chain (the first has it free): it is written from that "
     "chain, which reaches its size",
     true},
    // A live chain broken in the table, the other copy's value there leading into the chain it
    // holds for the deleted D: a break, D written from its own clusters and nothing said of it.
    {"make_fat_copy_leads.py", "deleted", "D.BIN", "_.bin", 0, " 0 not in full", "", true},
    // The same chain longer than D: A is read through it, and D, which begins in it, is written
    // (no chain of the table holds its start) and names A.
    {"make_fat_copy_leads.py", "deleted-longer", "D.BIN", "_.bin", 0, " 0 not in full",
     "_.bin: written as it lies, but other files hold or claim its clusters: bytes 0 to 1499 lie in clusters that "
     "A.bin's chain reaches only in the other copy of the FAT",
     true},
    // L's chain free from its first cluster in both copies: D, read over the same clusters,
    // names it and the bytes.
    {"make_fat_crossings.py", "free-start", "DCIM/D.BIN", "DCIM/_.bin", 0, " 0 not in full",
     "DCIM/_.bin: written as it lies, but other files hold or claim its clusters: bytes 102400 to 159231 lie in "
     "clusters that DCIM/L.bin is read from as contiguous: its chain is free from its first cluster in both copies",
     false},
    // A photo of two clusters whose first cluster's value names a free cluster in both copies:
    // written from its chain (the free cluster's zeros), exit 0, and named on a line.
    {"make_fat_chain_into_free.py", "fat16", "DCIM/100CANON/IMG_0001.JPG", "DCIM/100CANON/IMG_0001.jpg", 0,
     " 0 not in full",
     "DCIM/100CANON/IMG_0001.jpg: its chain leads into cluster 0x58, its last, which the FAT has free, in both "
     "copies: from byte 2048 on it may hold other data",
     false},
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
    const TToolRun made = RunTool(QStringLiteral("python3"),
                                  {sourcePath(QStringLiteral("tests/fixtures/") + QString::fromUtf8(c.Script)), card,
                                   QString::fromUtf8(c.Layout)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    // The sha256 is the record's third column (make_fat_copies.py) or its fourth.
    QString sha, size;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String(c.File) + QLatin1Char('\t'))) {
            const QStringList f = line.split(u'\t');
            size = f[1];
            sha = f[f.size() == 4 ? 2 : 3];
        }
    ASSERT_FALSE(sha.isEmpty());

    const TBenchRun listed = RunBench({QStringLiteral("analyse"), card});
    ASSERT_TRUE(listed.Ok()) << listed.Err.toStdString();
    const bool deleted = QFileInfo(QString::fromUtf8(c.Written)).fileName().startsWith(QLatin1Char('_'));
    EXPECT_TRUE(listed.Out.contains(QStringLiteral("f\t%1\t%2\t").arg(deleted ? 1 : 0).arg(size).toUtf8()))
        << listed.Out.toStdString();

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
    EXPECT_EQ(sha256(readWholeFile(out + QLatin1Char('/') + QLatin1String(c.Written))) == sha, c.Whole);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatCopiesBench, ::testing::ValuesIn(kCases));

}  // namespace
