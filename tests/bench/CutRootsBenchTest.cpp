// plendor-bench save and recover on images cut inside or before the root directory: a FAT16
// cut 200 bytes into its fixed root (its first entries in the image), a FAT32 whose root
// cluster lies past the end and an NTFS cut at 32 KiB (every user record and the root's index
// block past the end). The entries the image holds are listed, the root is named as read in
// part, and neither command calls the run whole, also where nothing at all could be chosen.
#include "tests/bench/BenchRun.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

quint64 le(const QByteArray &b, int at, int n)
{
    quint64 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

// The byte where the root directory begins, from the boot sector (FAT) or the fixture's
// record (fat16-reused).
qint64 rootByte(const QString &Image, const QByteArray &Boot)
{
    if (Image == QLatin1String("fat16-reused.img")) {
        for (const FixtureEntry &r : ReadFixtureRecord(QStringLiteral("fat16-reused")))
            if (r.note.startsWith(QLatin1String("root directory: ")))
                return r.note.section(QStringLiteral("(byte "), 1).chopped(1).toLongLong();
        return -1;
    }
    // FAT32: reserved sectors + FAT copies x FAT size + (root cluster - 2) x cluster size.
    const qint64 sector = le(Boot, 11, 2);
    return (qint64(le(Boot, 14, 2)) + qint64(quint8(Boot[16])) * qint64(le(Boot, 36, 4))
            + (qint64(le(Boot, 44, 4)) - 2) * quint8(Boot[13]))
           * sector;
}

TEST(CutRoots, SaveAndRecoverNameTheRootAndFail)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    const struct {
        const char *Image;
        qint64 Cut;  // bytes kept: from the root's first byte on (>= 0), or from the image's start (< 0)
        QStringList Listed;  // what analyse lists, in its order
    } cases[] = {
        {"fat16-reused.img", 200, {"f\t0\t900\tREADME.txt", "d\t1\t0\tOld Folder", "f\t0\t3000\tBUDGET.csv"}},
        {"fat32.img", 0, {}},
        {"ntfs.img", -32768, {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Image);
        const QString name = QString::fromLatin1(c.Image);
        if (!haveFixture(name)) {
            ADD_FAILURE() << "fixture " << c.Image << " not built";
            continue;
        }
        const QString image = dir.filePath(QStringLiteral("cut ") + name);
        {
            QFile in(fixturePath(name)), out(image);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            const qint64 keep = c.Cut < 0 ? -c.Cut : rootByte(name, in.peek(512)) + c.Cut;
            ASSERT_GT(keep, 0);
            ASSERT_EQ(out.write(in.read(keep)), keep);
        }
        const TBenchRun listing = RunBench({QStringLiteral("analyse"), image});
        ASSERT_EQ(listing.ExitCode, 0) << listing.Err.toStdString();
        QStringList listed;
        for (const QString &line : QString::fromUtf8(listing.Out).split(u'\n', Qt::SkipEmptyParts))
            if (!line.contains(QStringLiteral("$\u00A0")))
                listed << line;  // entries of the engine's own folders are no found files
        EXPECT_EQ(listed, c.Listed);
        EXPECT_TRUE(QString::fromUtf8(listing.Err).contains(QLatin1String("could be read only in part, so files in them may be missing: /")))
            << listing.Err.toStdString();
        for (const char *command : {"save", "recover"}) {
            SCOPED_TRACE(command);
            const TBenchRun run = RunBench({QString::fromLatin1(command), image, dir.filePath(QStringLiteral("out ") + QString::fromLatin1(command) + name)});
            const QString err = QString::fromUtf8(run.Err);
            EXPECT_EQ(run.ExitCode, 1) << err.toStdString();
            EXPECT_TRUE(err.split(u'\n').contains(QStringLiteral("/: read only in part, files of it may be missing"))) << err.toStdString();
            EXPECT_FALSE(err.contains(QLatin1String(" 0 folders read in part"))) << err.toStdString();
        }
    }
}

}  // namespace
