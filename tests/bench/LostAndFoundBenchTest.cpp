// plendor-bench save and recover on a copy of ntfs.img whose Music folder's record was given
// to another file (its sequence number moved on, as Windows does when it reuses a record):
// the files that named the older folder as their parent are found in lost and found, and
// both commands write them there, as the window's save of everything at the volume's root
// does, with the bytes the fixture script wrote.
#include "tests/bench/BenchRun.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

TEST(BenchLostAndFound, SaveAndRecoverWriteTheFilesOfLostAndFound)
{
    const QString fixture = QStringLiteral("ntfs.img");
    if (!QFileInfo(BenchTool()).isExecutable() || !haveFixture(fixture) || !HaveTools({QStringLiteral("fls")}))
        GTEST_SKIP() << "plendor-bench, the fixture or fls is missing";
    // The folder's MFT record, from The Sleuth Kit's address of it.
    long long record = -1;
    for (const TFlsEntry &e : Fls(fixturePath(fixture)))
        if (e.Folder && e.Path == QLatin1String("Music"))
            record = e.Address.section(u'-', 0, 0).toLongLong();
    ASSERT_GT(record, 0) << "fls lists no folder Music";
    std::map<QString, QString> planted;  // name -> sha256, the files of Music the script wrote
    for (const FixtureEntry &e : ReadFixtureRecord(QStringLiteral("ntfs")))
        if (e.path.startsWith(QLatin1String("Music/")) && e.recoverable && e.path.count(u'/') == 1)
            planted[e.path.mid(6)] = e.sha;
    ASSERT_FALSE(planted.empty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("reused.img"));
    ASSERT_TRUE(QFile::copy(fixturePath(fixture), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray boot = f.read(512);
        const qint64 at = qint64(le(boot, 48, 8)) * qint64(le(boot, 11, 2)) * std::uint8_t(boot[13]) + record * 1024;
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.read(4), QByteArray("FILE"));
        ASSERT_TRUE(f.seek(at + 16));
        QByteArray sequence = f.read(2);
        sequence[0] = char(sequence[0] + 2);
        ASSERT_TRUE(f.seek(at + 16));
        ASSERT_EQ(f.write(sequence), 2);
    }
    // Where the analysis puts them: below lost and found, none left under Music.
    const TBenchRun listing = RunBench({QStringLiteral("analyse"), copy});
    ASSERT_TRUE(listing.Ok()) << listing.Err.toStdString();
    std::map<QString, QString> lost;  // name -> path below the target, as the save writes it
    for (const QString &line : QString::fromUtf8(listing.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        EXPECT_FALSE(f[3].startsWith(QLatin1String("Music/"))) << f[3].toStdString();
        const QString name = f[3].section(u'/', -1);
        if (f[0] == QLatin1String("f") && f[3].startsWith(QStringLiteral("$\u00A0")) && planted.count(name)) {
            QString path = f[3];
            const qsizetype slash = path.indexOf(u'/');
            path.replace(0, slash, path.left(slash).replace(QChar(0x00A0), u' '));
            lost[name] = path;
        }
    }
    ASSERT_EQ(lost.size(), planted.size()) << listing.Out.toStdString();

    for (const QString &command : {QStringLiteral("save"), QStringLiteral("recover")}) {
        SCOPED_TRACE(command.toStdString());
        const QString out = dir.filePath(command);
        const TBenchRun r = RunBench({command, copy, out});
        ASSERT_TRUE(r.ExitCode >= 0 && r.ExitCode < 128) << "crashed or hung: " << r.ExitCode << "\n" << r.Err.toStdString();
        for (const auto &[name, path] : lost) {
            SCOPED_TRACE(path.toStdString());
            ASSERT_TRUE(QFileInfo::exists(out + u'/' + path)) << "not written\n" << r.Err.toStdString();
            EXPECT_EQ(sha256Of(out + u'/' + path), planted[name]);
        }
    }
}
