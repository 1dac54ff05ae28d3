// plendor-bench save on a copy of ntfs-torn.img (tests/fixtures/make_ntfs_torn.sh) whose three
// records with a run list, a name and resident data across bytes 510-511 are torn there (the
// previous write's sequence number left in place): every file comes out with the bytes icat
// gives for the untouched image, under its own name, and each of the three is named on a line
// of its own as written from a damaged record, with the reason the window gives.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace plendor::test;

TEST(BenchTornRecords, SaveWritesTheirFilesWholeAndNamesEach)
{
    const QString image = fixturePath(QStringLiteral("ntfs-torn.img"));
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!haveFixture(QStringLiteral("ntfs-torn.img")))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("torn.img"));
    ASSERT_TRUE(QFile::copy(image, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    // The listing of the untouched image: path -> address, and icat's sha256 by address.
    std::map<QString, QString> address, sha;
    for (const TFlsEntry &e :
         FlsFromText(QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/ntfs-torn.fls"))))))
        if (!e.Folder && !e.Path.startsWith(u'$') && !e.Path.contains(u':'))
            address[e.Path] = e.Address;
    for (const QString &line : QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/ntfs-torn.icat.sha256"))))
                                   .split(u'\n', Qt::SkipEmptyParts))
        sha[line.section(u'\t', 0, 0)] = line.section(u'\t', 1, 1);
    ASSERT_GE(address.size(), 15u);

    // The three planted records, by the script's notes ("record N: bytes ...").
    QByteArray bytes = readWholeFile(copy);
    const qint64 cluster = le(bytes, 11, 2) * std::uint8_t(bytes[13]);
    const qint64 mft = qint64(le(bytes, 48, 8)) * cluster;
    QStringList torn;
    for (const QString &line : QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/ntfs-torn.files.tsv"))))
                                   .split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 8 || f[6] != QLatin1String("note") || !f[7].startsWith(QLatin1String("record ")))
            continue;
        const qint64 at = mft + f[7].section(u' ', 1, 1).section(u':', 0, 0).toLongLong() * 1024;
        const qint64 usa = qint64(le(bytes, at + 4, 2));
        const std::uint64_t before = (le(bytes, at + usa, 2) - 1) & 0xFFFF;
        bytes[at + 510] = char(before & 0xFF);
        bytes[at + 511] = char(before >> 8);
        torn << f[0];
    }
    ASSERT_EQ(torn.size(), 3);
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }

    const QString out = dir.filePath(QStringLiteral("out"));
    const TBenchRun run = RunBench({QStringLiteral("save"), copy, out});
    const QString err = QString::fromUtf8(run.Err);
    EXPECT_EQ(run.ExitCode, 0) << err.toStdString();
    const std::map<QString, QString> written = filePathsBelow(out);
    for (const auto &[path, addr] : address) {
        SCOPED_TRACE(path.toStdString());
        const auto it = written.find(path);
        ASSERT_NE(it, written.end()) << "not written under its name";
        ASSERT_TRUE(sha.count(addr));
        EXPECT_EQ(sha256Of(it->second), sha.at(addr)) << "icat " << addr.toStdString();
    }
    for (const QString &path : torn)
        EXPECT_TRUE(err.contains(path + QStringLiteral(": written from a damaged record: its MFT record ")))
            << path.toStdString() << " in\n" << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("written from a damaged record")), 3) << err.toStdString();
}
