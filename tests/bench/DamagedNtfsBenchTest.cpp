// plendor-bench save and recover on copies of NTFS fixtures damaged where a user's disk gets
// damaged: a compression unit that does not decompress (ntfs-compressed.img, made with
// ntfs-3g's compression), an MFT record whose update-sequence header is impossible and one
// that cannot be parsed at all (ntfs-torn.img). What is written is whole or named, and the exit
// status says whether anything was not written whole.
#include "tests/bench/BenchRun.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {


// A writable copy of a fixture with Bytes written at At.
QString damagedCopy(const QTemporaryDir &Dir, const QString &Fixture, qint64 At, const QByteArray &Bytes)
{
    const QString copy = Dir.filePath(QStringLiteral("damaged.img"));
    if (!QFile::copy(fixturePath(Fixture), copy))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QFile f(copy);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(At) || f.write(Bytes) != Bytes.size())
        return {};
    return copy;
}

bool ready(const QString &Fixture)
{
    return QFileInfo(BenchTool()).isExecutable() && haveFixture(Fixture);
}

}  // namespace

// The bitmap's first unit gets a chunk header of 0xFFFF: the file is written at its size with
// that unit as zeros and its other units as they were, named, and both commands exit 1.
TEST(BenchDamagedNtfs, UnitThatDoesNotDecompressIsWrittenAsZerosAndNamed)
{
    const QString fixture = QStringLiteral("ntfs-compressed.img");
    if (!ready(fixture))
        GTEST_SKIP() << "plendor-bench or the fixture is missing";
    const TBenchRun whole = RunBench({QStringLiteral("cat"), fixturePath(fixture), QStringLiteral("Compressed/plain.bmp")});
    ASSERT_TRUE(whole.Ok()) << whole.Err.toStdString();
    ASSERT_EQ(whole.Out.size(), 360054);
    // Record 66 of 1024 bytes, its run list's first cluster: the plain.bmp of the script.
    const QByteArray image = readWholeFile(fixturePath(fixture));
    const qint64 cluster = qint64(le(image, 11, 2)) * std::uint8_t(image[13]);
    const qint64 record = qint64(le(image, 48, 8)) * cluster + 66 * 1024;
    ASSERT_EQ(image.mid(record, 4), QByteArray("FILE"));
    qint64 data = -1;
    for (qint64 a = record + le(image, record + 20, 2); a + 8 < record + 1024;) {
        const std::uint32_t type = std::uint32_t(le(image, a, 4));
        if (type == 0xFFFFFFFF)
            break;
        if (type == 0x80) {
            const qint64 runs = a + qint64(le(image, a + 32, 2));
            const int h = std::uint8_t(image[runs]);
            data = qint64(le(image, runs + 1 + (h & 0x0F), h >> 4)) * cluster;
            break;
        }
        a += qint64(le(image, a + 4, 4));
    }
    ASSERT_GT(data, 0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = damagedCopy(dir, fixture, data, QByteArray("\xFF\xFF", 2));
    ASSERT_FALSE(copy.isEmpty());
    for (const QString &command : {QStringLiteral("save"), QStringLiteral("recover")}) {
        SCOPED_TRACE(command.toStdString());
        const QString out = dir.filePath(command);
        const TBenchRun r = RunBench({command, copy, out});
        EXPECT_EQ(r.ExitCode, 1) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains("Compressed/plain.bmp: ") &&
                    r.Err.contains("written, but not whole: its compression unit at byte 0 (bytes 0 to 65535) could "
                                   "not be decompressed; those bytes are written as zeros"))
            << r.Err.toStdString();
        // Counted as written (it is on the target at its size), not as failed.
        if (command == QStringLiteral("save"))
            EXPECT_TRUE(r.Err.contains(", 0 failed,")) << r.Err.toStdString();
        const QByteArray written = readWholeFile(out + QStringLiteral("/Compressed/plain.bmp"));
        ASSERT_EQ(written.size(), 360054);
        EXPECT_EQ(written.left(65536), QByteArray(65536, '\0'));
        EXPECT_EQ(written.mid(65536), whole.Out.mid(65536));
    }
}

// Record 86 (the fragmented file of the script) with an impossible update-sequence count: its
// file is written as icat gives it from the untouched image and named as written from a
// damaged record, exit 0; with its signature gone where the MFT's bitmap says the record is in
// use, what lies at its place is not its record: its name (from its folder's index) is named as
// not written, the volume as read only in part, exit 1.
TEST(BenchDamagedNtfs, RecordWithABrokenHeaderIsWrittenAndOneThatCannotBeParsedIsNamed)
{
    const QString fixture = QStringLiteral("ntfs-torn.img");
    if (!ready(fixture))
        GTEST_SKIP() << "plendor-bench or the fixture is missing";
    const QString path = QStringLiteral("Frag/fragmented recording of the harbour festival.bin");
    const TBenchRun whole = RunBench({QStringLiteral("cat"), fixturePath(fixture), path});
    ASSERT_TRUE(whole.Ok()) << whole.Err.toStdString();
    const QByteArray head = readWholeFile(fixturePath(fixture)).left(512);
    const qint64 record = qint64(le(head, 48, 8)) * qint64(le(head, 11, 2)) * std::uint8_t(head[13]) + 86 * 1024;

    struct {
        qint64 At;
        QByteArray Bytes;
        int Exit;
        QByteArray Says;
    } cases[] = {
        {record + 6, QByteArray("\xFF\xFF", 2), 0,
         "written from a damaged record: its MFT record 86 is damaged: its update-sequence header (offset 48, count "
         "65535) is impossible"},
        {record, QByteArray("XXXX"), 1,
         "not written: the run list of the MFT places its MFT record 86 where another record, or none, lies: the list "
         "or that record is damaged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Says.toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString copy = damagedCopy(dir, fixture, c.At, c.Bytes);
        ASSERT_FALSE(copy.isEmpty());
        const QString out = dir.filePath(QStringLiteral("out"));
        const TBenchRun r = RunBench({QStringLiteral("save"), copy, out});
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(path.toUtf8() + ": ") && r.Err.contains(c.Says)) << r.Err.toStdString();
        if (c.Exit == 0)
            EXPECT_EQ(readWholeFile(out + QLatin1Char('/') + path), whole.Out);
        else
            EXPECT_FALSE(QFile::exists(out + QLatin1Char('/') + path));
    }
}
