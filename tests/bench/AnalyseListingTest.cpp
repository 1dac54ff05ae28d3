// plendor-bench analyse lists the same found files for a whole-disk raw image and for the
// VMware sparse image qemu-img makes of it: the VMware layer hands the partitions the same
// sectors as the raw file.
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct RunResult {
    bool started = false;
    int exitCode = -1;
    QByteArray out, err;
};

RunResult RunTool(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    RunResult r;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(60000))
        return r;
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// sfdisk and mkfs.fat live in sbin, which a user's PATH may lack.
QString Tool(const QString &name)
{
    const QString p = QStandardPaths::findExecutable(name);
    return p.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}) : p;
}

bool HaveTools(const QStringList &tools)
{
    return std::all_of(tools.begin(), tools.end(), [](const QString &t) { return !Tool(t).isEmpty(); });
}

// A 20 MiB disk with an MBR and one FAT16 partition at sector 2048 holding a folder, live
// files and a deleted one. Empty on success, else what failed.
QString MakeSmallDisk(const QString &dir, const QString &image)
{
    constexpr int cStart = 2048, cSectors = 36864;
    {
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(cStart + cSectors + 2048) * 512))
            return QStringLiteral("cannot create %1").arg(image);
    }
    const QByteArray table = QStringLiteral("label: dos\nunit: sectors\nstart=%1, size=%2, type=6\n")
                                 .arg(cStart)
                                 .arg(cSectors)
                                 .toLatin1();
    const QString fsAt = image + QStringLiteral("@@%1").arg(qint64(cStart) * 512);
    const QString a = dir + QStringLiteral("/a.txt"), b = dir + QStringLiteral("/b.txt");
    {
        QFile fa(a), fb(b);
        if (!fa.open(QIODevice::WriteOnly) || !fb.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the sample files");
        fa.write(QByteArray(3000, 'a'));
        fb.write(QByteArray(7000, 'b'));
    }
    const struct {
        QString tool;
        QStringList args;
        QByteArray input;
    } steps[] = {
        {QStringLiteral("sfdisk"), {QStringLiteral("-q"), image}, table},
        {QStringLiteral("mkfs.fat"),
         {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-h"), QString::number(cStart),
          QStringLiteral("--offset"), QString::number(cStart), QStringLiteral("-n"), QStringLiteral("SMALLDISK"),
          image, QString::number(cSectors / 2)},
         {}},
        {QStringLiteral("mmd"), {QStringLiteral("-i"), fsAt, QStringLiteral("::/DOCS")}, {}},
        {QStringLiteral("mcopy"), {QStringLiteral("-i"), fsAt, a, QStringLiteral("::/DOCS/kept.txt")}, {}},
        {QStringLiteral("mcopy"), {QStringLiteral("-i"), fsAt, b, QStringLiteral("::/DOCS/gone.txt")}, {}},
        {QStringLiteral("mcopy"), {QStringLiteral("-i"), fsAt, b, QStringLiteral("::/top.txt")}, {}},
        {QStringLiteral("mdel"), {QStringLiteral("-i"), fsAt, QStringLiteral("::/DOCS/gone.txt")}, {}},
    };
    for (const auto &s : steps) {
        const RunResult r = RunTool(Tool(s.tool), s.args, s.input);
        if (r.exitCode != 0)
            return QStringLiteral("%1 failed: %2").arg(s.tool, QString::fromLocal8Bit(r.err));
    }
    return {};
}

QString BenchTool()
{
    // The test programs are built into tests/, the tool into bench/ of the same build tree.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bench/plendor-bench"));
}

}  // namespace

TEST(BenchAnalyse, VMwareImageListsLikeTheRawDisk)
{
    // The build makes the tool before this test whenever it makes the benchmarks at all.
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built: " << BenchTool().toStdString();
    QTemporaryDir dir;
    QString raw;
    if (plendor::test::haveFixture(QStringLiteral("disk.img"))) {
        raw = plendor::test::fixturePath(QStringLiteral("disk.img"));
    } else {
        if (!HaveTools({QStringLiteral("sfdisk"), QStringLiteral("mkfs.fat"), QStringLiteral("mcopy"),
                        QStringLiteral("qemu-img")}))
            GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or qemu-img is not available";
        raw = dir.filePath(QStringLiteral("disk.img"));
        const QString failed = MakeSmallDisk(dir.path(), raw);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }
    if (!HaveTools({QStringLiteral("qemu-img")}))
        GTEST_SKIP() << "qemu-img is not available";
    const QString vmdk = dir.filePath(QStringLiteral("disk.vmdk"));
    const RunResult convert =
        RunTool(Tool(QStringLiteral("qemu-img")), {QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                                               QStringLiteral("-O"), QStringLiteral("vmdk"), QStringLiteral("-o"),
                                               QStringLiteral("subformat=monolithicSparse"), raw, vmdk});
    ASSERT_EQ(convert.exitCode, 0) << convert.err.toStdString();

    const RunResult fromRaw = RunTool(BenchTool(), {QStringLiteral("analyse"), raw});
    const RunResult fromVmdk = RunTool(BenchTool(), {QStringLiteral("analyse"), vmdk});
    ASSERT_EQ(fromRaw.exitCode, 0) << fromRaw.err.toStdString();
    ASSERT_EQ(fromVmdk.exitCode, 0) << fromVmdk.err.toStdString();
    // A listing that is empty or has no deleted entry would compare equal for the wrong reason.
    const QList<QByteArray> lines = fromRaw.out.split('\n');
    ASSERT_GT(lines.size(), 3) << fromRaw.err.toStdString();
    EXPECT_TRUE(fromRaw.out.contains("f\t1\t")) << "no deleted file found:\n" << fromRaw.out.toStdString();
    EXPECT_EQ(fromVmdk.out.toStdString(), fromRaw.out.toStdString());
}

// A chain of 20,000 folders, each inside the one before (tests/fixtures/make_deep.sh): the
// listing names every entry with its whole path, so it is 1.8 GB long, but each path is
// made from its parent's rather than walked and kept per folder, and the tool ends with
// little memory. The listing is read as it comes and only its end is kept.
TEST(BenchAnalyse, DeepFolderChainIsListedInFull)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built: " << BenchTool().toStdString();
    if (!plendor::test::haveFixture(QStringLiteral("deep.img")))
        GTEST_SKIP() << "fixture deep.img not built";
    constexpr int cDepth = 20000;
    QByteArray deepest;
    for (int k = 1; k <= cDepth; ++k)
        deepest += QByteArray::number(k).rightJustified(7, '0').prepend('D') + '/';
    const QByteArray lastLine = "f\t0\t392\t" + deepest + "DEEP.txt";

    QProcess p;
    p.start(BenchTool(), {QStringLiteral("analyse"), plendor::test::fixturePath(QStringLiteral("deep.img"))});
    ASSERT_TRUE(p.waitForStarted(60000));
    qint64 lines = 0, bytes = 0;
    QByteArray tail;
    // The limit only ends a hang; the tool needs a few seconds at most.
    QElapsedTimer limit;
    limit.start();
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        if (limit.elapsed() > 300000) {
            p.kill();
            p.waitForFinished();
            FAIL() << "plendor-bench did not end; " << lines << " lines read";
        }
        if (p.bytesAvailable() == 0)
            p.waitForReadyRead(1000);
        const QByteArray piece = p.readAllStandardOutput();
        lines += piece.count('\n');
        bytes += piece.size();
        tail += piece;
        if (tail.size() > 4 * lastLine.size())
            tail = tail.right(2 * lastLine.size());
    }
    p.waitForFinished();
    const QByteArray err = p.readAllStandardError();
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(lines, cDepth + 1) << err.toStdString();
    EXPECT_TRUE(tail.endsWith(lastLine + '\n')) << "the listing ends: " << tail.right(120).toStdString();
    // Folder k's line: "d", "0", "0" and its path of k nine-byte steps less the last "/".
    qint64 expected = lastLine.size() + 1;
    for (qint64 k = 1; k <= cDepth; ++k)
        expected += 6 + 9 * k;
    EXPECT_EQ(bytes, expected);
}

// The deep scan of a whole-disk image covers the whole disk, not one of the partitions that
// mounting lists after the image: carved files come from both partitions of the fixture,
// numbered by their sectors on the disk.
TEST(BenchDeepScan, WholeDiskImageIsScannedWhole)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built: " << BenchTool().toStdString();
    if (!plendor::test::haveFixture(QStringLiteral("disk.img")))
        GTEST_SKIP() << "disk.img fixture not built";
    const RunResult r = RunTool(BenchTool(), {QStringLiteral("deepscan"), plendor::test::fixturePath(QStringLiteral("disk.img"))});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // disk.mmls: FAT32 from sector 2048, NTFS from sector 75776.
    bool inFat = false, inNtfs = false;
    for (const QByteArray &line : r.out.split('\n')) {
        const qint64 start = line.split('\t').first().toLongLong();
        inFat = inFat || (start >= 2048 && start < 75776);
        inNtfs = inNtfs || start >= 75776;
    }
    EXPECT_TRUE(inFat && inNtfs) << r.out.toStdString();
}
