// plendor-bench on images of bare volumes (no partition table), as the window takes them:
// the deep scan carves the volume's deleted picture, with the bytes the fixture's record
// gives; the ISO output holds every file of an NTFS volume whose names hold characters no
// Windows or Joliet name may hold, under the names the wizard's "Replace characters" option
// makes, and says each repair as the write page does.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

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
