// plendor-bench recover into a folder that already holds symbolic links: a link at a folder's
// or a file's own name counts as a name taken (the folder or file gets the next free name, as
// the save walk renames any clash, and says so), every file is recovered, the links stay as
// they were and nothing outside the folder is written.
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

TEST(BenchRecover, LinksInTheOutputFolderAreNeverFollowed)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built: " << BenchTool().toStdString();
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/Sparse")) && QDir().mkpath(outside));
    const QByteArray victimText = "not to be overwritten\n";
    {
        QFile victim(outside + QStringLiteral("/victim.txt"));
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write(victimText);
    }
    // A folder of the volume, a file of the volume and a file that does not exist yet.
    ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/Documents")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), out + QStringLiteral("/Music")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/made.bin"), out + QStringLiteral("/Sparse/sparse.bin")));

    QProcess p;
    p.start(BenchTool(), {QStringLiteral("recover"), fixturePath(QStringLiteral("ntfs.img")), out});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // Nothing is left out for a link in the way: what is left out are the two deleted files of
    // Frag whose clusters the fragmented file took (not intact by the fixture's record).
    QStringList notWritten;
    for (const QString &line : err.split(u'\n'))
        if (line.contains(QLatin1String(": not written: ")) && line.contains(QLatin1String("belongs to Frag/fragmented.bin now")))
            notWritten << line.section(u':', 0, 0);
    EXPECT_EQ(notWritten, (QStringList{QStringLiteral("Frag/small08.bin"), QStringLiteral("Frag/small10.bin")}))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(", 2 not in full, 0 folders read in part"))) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();

    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("victim.txt")});
    EXPECT_EQ(readWholeFile(outside + QStringLiteral("/victim.txt")), victimText);
    for (const char *said : {"\"Documents\" is written as \"Documents (2)\"", "\"Music\" is written as \"Music (2)\"",
                             "\"Sparse/sparse.bin\" is written as \"Sparse/sparse (2).bin\""})
        EXPECT_TRUE(err.contains(QLatin1String(said))) << said << "\n" << err.toStdString();
    // The links stay as they were; files beside them are recovered.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/Documents")).isSymLink());
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/Music")).isSymLink());
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/Sparse/sparse.bin")).isSymLink());
    const QFileInfo renamed(out + QStringLiteral("/Sparse/sparse (2).bin"));
    EXPECT_TRUE(renamed.isFile() && !renamed.isSymLink());
    int recovered = 0;
    for (const FixtureEntry &e : ReadFixtureRecord(QStringLiteral("ntfs"))) {
        if (e.folder || e.deleted || e.path.contains(QLatin1Char(':')) ||
            !(e.path.startsWith(QLatin1String("Pictures/")) || e.path.startsWith(QLatin1String("Sparse/all"))
              || e.path.startsWith(QLatin1String("Documents/"))))
            continue;
        QString path = e.path;
        if (path.startsWith(QLatin1String("Documents/")))
            path.replace(0, 9, QStringLiteral("Documents (2)"));
        const QByteArray data = readWholeFile(out + QLatin1Char('/') + path);
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()), e.sha)
            << e.path.toStdString();
        ++recovered;
    }
    EXPECT_GT(recovered, 2);
}

}  // namespace
