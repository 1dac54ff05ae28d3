// plendor-bench cat writes a found file's data as recovery reads it, and fails with the
// reason when it cannot: a path with no file, an image cut short inside the file's data.
#include "tests/bench/BenchRun.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

// Runs plendor-bench cat on the image and path; the file's bytes come back on Out, the reason for
// a failure on Err.
TBenchRun cat(const QString &image, const QString &path)
{
    return RunBench({QStringLiteral("cat"), image, path});
}

// The sha the fixture's record gives for Path, or an empty string when no entry has that path,
// which makes the table below skip the byte check for that case.
QString shaOfRecord(const QString &fixture, const QString &path)
{
    for (const FixtureEntry &e : ReadFixtureRecord(fixture))
        if (e.path == path)
            return e.sha;
    return {};
}

TEST(CatCommand, WritesTheFileOrSaysWhyNot)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!haveFixture(QStringLiteral("fat16.img")) || !haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixtures not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // fat16.img cut short after the first cluster (2 KiB) of a file of three.
    const QString report = QStringLiteral("Documents/Reports/2023/Annual summary report 2023.txt");
    const QByteArray fat16 = readWholeFile(fixturePath(QStringLiteral("fat16.img")));
    const QByteArray whole = cat(fixturePath(QStringLiteral("fat16.img")), report).Out;
    // 6000 bytes take three 2 KiB clusters (4096 < 6000 <= 6144), so keeping only the first leaves
    // the file cut inside its data.
    ASSERT_EQ(whole.size(), 6000);
    // Finds the file's first cluster in the raw image; a match at 0 would be the boot sector, not
    // file data.
    const qsizetype at = fat16.indexOf(whole.left(2048));
    ASSERT_GT(at, 0);
    const QString cut = dir.filePath(QStringLiteral("cut.img"));
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Keeps the image up to the end of that first cluster: cat of the cut image should write
        // those 2048 bytes, then exit 1 saying where the image ends.
        f.write(fat16.left(at + 2048));
    }
    const struct {
        QString image, path;
        int exitCode;
        QString sha;     // of the output
        QString says;    // on stderr
    } cases[] = {
        {fixturePath(QStringLiteral("fat16.img")), report, 0, shaOfRecord(QStringLiteral("fat16"), report), {}},
        {fixturePath(QStringLiteral("ntfs.img")), QStringLiteral("Compressed/log.txt"), 0,
         shaOfRecord(QStringLiteral("ntfs"), QStringLiteral("Compressed/log.txt")), {}},
        {fixturePath(QStringLiteral("ntfs.img")), QStringLiteral("Sparse/none.bin"), 1, {}, QStringLiteral("no found file at")},
        {cut, report, 1, QString::fromLatin1(QCryptographicHash::hash(whole.left(2048), QCryptographicHash::Sha256).toHex()),
         QStringLiteral("ends at byte")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const TBenchRun r = cat(c.image, c.path);
        EXPECT_EQ(r.ExitCode, c.exitCode) << r.Err.constData();
        // An empty sha or says leaves that check out, so the missing-file case is judged by its
        // exit code and message only.
        if (!c.sha.isEmpty())
            EXPECT_EQ(QCryptographicHash::hash(r.Out, QCryptographicHash::Sha256).toHex(), c.sha.toLatin1());
        if (!c.says.isEmpty())
            EXPECT_TRUE(QString::fromLocal8Bit(r.Err).contains(c.says)) << r.Err.constData();
    }
}

}  // namespace
