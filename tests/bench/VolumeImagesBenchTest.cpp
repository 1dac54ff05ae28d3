// plendor-bench on images of bare volumes (no partition table), as the window takes them:
// the deep scan carves the volume's deleted picture, with the bytes the fixture's record
// gives; the ISO output holds every file of an NTFS volume whose names hold characters no
// Windows or Joliet name may hold, under the names the wizard's "Replace characters" option
// makes, and says each repair as the write page does.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"
#include "_shared_units/units/uNumbers.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace plendor::test;

namespace {

// A row of a fixture's record (tests/fixtures/<name>.files.tsv) by path.
struct TRecordRow {
    QString Path;
    bool Deleted = false;
    QString Sha256;
};

std::vector<TRecordRow> RecordOf(const QString &Name)
{
    std::vector<TRecordRow> rows;
    const QString text = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.files.tsv").arg(Name))));
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (line.startsWith(u'#') || f.size() < 7 || f[6] != QLatin1String("f"))
            continue;
        rows.push_back({f[0], f[2] == QLatin1String("1"), f[3]});
    }
    return rows;
}

struct TBareVolume {
    const char *Name;     // fixture image <Name>.img and its record <Name>.files.tsv
    const char *Picture;  // a deleted JPEG on it, whole where it lay
};

void PrintTo(const TBareVolume &v, std::ostream *os)
{
    *os << v.Name;
}

class BareVolumeDeepScan : public ::testing::TestWithParam<TBareVolume> {};

TEST_P(BareVolumeDeepScan, CarvesTheDeletedPictureAsTheWindowDoes)
{
    const TBareVolume &v = GetParam();
    const QString image = fixturePath(QStringLiteral("%1.img").arg(QLatin1String(v.Name)));
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!haveFixture(QFileInfo(image).fileName()))
        GTEST_SKIP() << "fixture " << v.Name << " not built";
    QString want;
    for (const TRecordRow &r : RecordOf(QLatin1String(v.Name)))
        if (r.Path == QString::fromUtf8(v.Picture) && r.Deleted)
            want = r.Sha256;
    ASSERT_FALSE(want.isEmpty()) << "the record lists no deleted " << v.Picture;

    const TBenchRun scan = RunBench({QStringLiteral("deepscan"), image});
    ASSERT_EQ(scan.ExitCode, 0) << scan.Err.toStdString();
    const QByteArray bytes = readWholeFile(image);
    int pictures = 0;
    bool carved = false;
    for (const QByteArray &line : scan.Out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');  // start sector, size, extension
        if (f.size() != 3 || f[2] != ".jpg")
            continue;
        ++pictures;
        carved = carved || sha256(bytes.mid(f[0].toLongLong() * 512, f[1].toLongLong())) == want;
    }
    EXPECT_TRUE(carved) << pictures << " pictures carved:\n" << scan.Out.toStdString() << scan.Err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Volumes, BareVolumeDeepScan,
                         ::testing::Values(TBareVolume{"fat32", "Pictures/Holiday 2023/deleted photo.jpg"},
                                           TBareVolume{"ntfs", "Pictures/Holiday 2023/deleted photo.jpg"},
                                           TBareVolume{"demo", "Photos/Holiday 2023/Sunset over the bay.jpg"}));

QString WriteFile(const QTemporaryDir &Dir, const QString &Name, const QByteArray &Bytes)
{
    const QString path = Dir.filePath(Name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size())
        return {};
    return path;
}

// `image` saves a range of a bare volume image, whose extent its boot sector gives, and
// refuses a range past its end with the volume's true count of sectors.
TEST(BenchImage, RangeOfABareVolumeImage)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto le = [](const QByteArray &b, int at, int n) {
        qint64 v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | quint8(b[at + i]);
        return v;
    };
    for (const char *name : {"fat16.img", "ntfs.img"}) {
        SCOPED_TRACE(name);
        if (!haveFixture(QString::fromLatin1(name)))
            GTEST_SKIP() << "fixture " << name << " not built";
        const QString image = fixturePath(QString::fromLatin1(name));
        const QByteArray bytes = readWholeFile(image);
        // The volume's sectors as its boot sector gives them (mkntfs leaves the image's last
        // sector, the backup boot sector, outside the volume).
        const bool ntfs = bytes.mid(3, 4) == "NTFS";
        const qint64 sectors = ntfs ? le(bytes, 0x28, 8) : (le(bytes, 19, 2) ? le(bytes, 19, 2) : le(bytes, 32, 4));
        ASSERT_GT(sectors, 8);
        const QString out = dir.filePath(QStringLiteral("range-%1").arg(ntfs ? "ntfs" : "fat"));
        const TBenchRun saved = RunBench({QStringLiteral("image"), image, QStringLiteral("8"), QString::number(sectors - 8), out});
        ASSERT_EQ(saved.ExitCode, 0) << saved.Err.toStdString();
        EXPECT_EQ(readWholeFile(out + QStringLiteral(".dsk")), bytes.mid(8 * 512, (sectors - 8) * 512));
        const TBenchRun past = RunBench({QStringLiteral("image"), image, QStringLiteral("8"), QString::number(sectors - 7), out + u'2'});
        EXPECT_EQ(past.ExitCode, 1);
        EXPECT_TRUE(past.Err.contains(QStringLiteral("past the drive's %1 sectors").arg(sectors).toUtf8())) << past.Err.toStdString();
    }
}

// The deep scan from the command line reads the image it has: a volume that claims 2^32 - 1
// sectors ends at the image's end and says its sizes as the program does, and a ZIP archive
// that ends in the image's partial last sector is carved whole.
TEST(BenchDeepScan, ReadsTheImageItHasToItsLastByte)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!haveFixture(QStringLiteral("ntfs-cut.img")))
        GTEST_SKIP() << "fixture ntfs-cut.img not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray claims = readWholeFile(fixturePath(QStringLiteral("ntfs-cut.img")));
    for (int i = 0; i < 8; ++i)
        claims[0x28 + i] = char(i < 4 ? 0xFF : 0);
    const TBenchRun big = RunBench({QStringLiteral("deepscan"), WriteFile(dir, QStringLiteral("claims.img"), claims)});
    EXPECT_EQ(big.ExitCode, 0) << big.Err.toStdString();
    EXPECT_TRUE(big.Err.contains(QStringLiteral("from %1 bytes").arg(claims.size()).toUtf8())) << big.Err.toStdString();
    EXPECT_TRUE(big.Err.contains(QStringLiteral("2 TB (%1 bytes) of its 2 TB (%2 bytes) are missing")
                                     .arg(FormatNumber(0xFFFFFFFFLL * 512 - claims.size()), FormatNumber(0xFFFFFFFFLL * 512))
                                     .toUtf8()))
        << big.Err.toStdString();

    // A ZIP archive of one stored entry, 11,207 bytes, after 1,024 zero bytes.
    QByteArray zip;
    {
        const QString zipPath = dir.filePath(QStringLiteral("a.zip"));
        const QString text = WriteFile(dir, QStringLiteral("a.txt"), QByteArray(11207 - 22 - 2 * (30 + 5) - 16, 'z'));
        ASSERT_FALSE(text.isEmpty());
        if (!HaveTools({QStringLiteral("zip")}))
            GTEST_SKIP() << "zip is not installed";
        ASSERT_TRUE(RunTool(QStringLiteral("zip"), {QStringLiteral("-0"), QStringLiteral("-X"), QStringLiteral("-j"), zipPath, text}).Ok);
        zip = readWholeFile(zipPath);
    }
    ASSERT_GT(zip.size(), 512);
    const TBenchRun tail = RunBench({QStringLiteral("deepscan"), WriteFile(dir, QStringLiteral("tail.img"), QByteArray(1024, '\0') + zip)});
    EXPECT_EQ(tail.ExitCode, 0) << tail.Err.toStdString();
    EXPECT_EQ(tail.Out, QStringLiteral("2\t%1\t.zip\n").arg(zip.size()).toUtf8()) << tail.Err.toStdString();
}

// The name the wizard's tree makes of a found one with "Replace characters" ticked (the
// replacement "_", as it is set when the program starts).
QString Repaired(QString Name)
{
    for (QChar &c : Name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    return Name;
}

TEST(BenchIso, FilesWhoseNamesNoReaderHoldsAreWrittenUnderRepairedNamesAndSaid)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!haveFixture(QStringLiteral("ntfs-names.img")))
        GTEST_SKIP() << "fixture ntfs-names.img not built";
    if (!HaveTools({QStringLiteral("xorriso")}))
        GTEST_SKIP() << "xorriso is not installed";
    const std::vector<TRecordRow> record = RecordOf(QStringLiteral("ntfs-names"));
    ASSERT_EQ(record.size(), 8u);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iso = dir.filePath(QStringLiteral("names.iso"));
    const TBenchRun run = RunBench({QStringLiteral("iso"), fixturePath(QStringLiteral("ntfs-names.img")), iso});
    const QString err = QString::fromUtf8(run.Err);
    ASSERT_EQ(run.ExitCode, 0) << err.toStdString();

    // Every file of the volume is in the image with its bytes, each view under the repaired
    // name (the Rock Ridge and Joliet views; ISO 9660 names are short forms of their own).
    for (const char *view : {"any", "norock"}) {
        SCOPED_TRACE(view);
        const QString out = dir.filePath(QLatin1String(view));
        const std::map<QString, long long> got = IsoView(iso, QLatin1String(view), out);
        // (beside the program's folder of the volume's system files, "$ NTFS system data")
        EXPECT_EQ(std::count_if(got.begin(), got.end(),
                                [](const auto &g) { return !g.first.contains(u'/') && !g.first.startsWith(u'$'); }),
                  qsizetype(record.size()));
        for (const TRecordRow &r : record) {
            SCOPED_TRACE(r.Path.toStdString());
            const QString name = Repaired(r.Path);
            ASSERT_EQ(got.count(name), 1u) << "not in the image as " << name.toStdString();
            EXPECT_EQ(sha256Of(out + u'/' + name), r.Sha256);
        }
    }
    // Each repair is said once, with the name as found, as the write page logs it.
    for (const TRecordRow &r : record) {
        SCOPED_TRACE(r.Path.toStdString());
        // (the found name escaped as every name of a log line is: a backslash doubled)
        const QString said = QStringLiteral("\"%1\" is written as \"RECOVERED/%2\"")
                                 .arg(QString(r.Path).replace(u'\\', QLatin1String("\\\\")), Repaired(r.Path));
        EXPECT_EQ(err.count(said), r.Path == Repaired(r.Path) ? 0 : 1) << err.toStdString();
    }
}

}  // namespace
