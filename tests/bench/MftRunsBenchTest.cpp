// plendor-bench on an NTFS volume whose MFT grew in extents (tests/fixtures/make_ntfs_mft_runs.py,
// made at test time with mkntfs and libntfs-3g), and on copies whose MFT run list is damaged
// after its first run, in the MFT and its mirror alike. The run list is read on past the
// damage where it still decodes: a run of length 0 loses nothing, so the volume is read whole
// as fls reads it; a run past the volume's end loses its own records only, the records after
// it keeping their numbers; a header that cannot be decoded loses every record after it.
// Each record lost is named where a folder's index still names it (listed, not written, and
// said why); the volume is said to be read only in part, with the root and the folders whose
// own records are lost; save, recover, iso and upload name it and exit 1, as for a volume that
// cannot be read. Every file whose record is read is written with its own bytes.
#include "tests/bench/BenchRun.h"
#include "tests/bench/ScriptFixture.h"
#include "tests/recovery/ftp/FtpTestServer.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace plendor::test;

namespace {

// One entry of the script's record.
struct TRunsEntry {
    bool Folder = false;
    QString Path;
    long long Size = 0;
    QString Sha256;
    long long Record = 0;
};

struct TRunsCase {
    const char *Image;  // as the script names it
    bool InPart;        // the volume is read only in part
};

void PrintTo(const TRunsCase &c, std::ostream *os) { *os << c.Image; }

class MftRuns : public ::testing::TestWithParam<TRunsCase> {
protected:
    static void SetUpTestSuite()
    {
        FFixture.Make(QStringLiteral("make_ntfs_mft_runs.py"),
                      {QStringLiteral("python3"), QStringLiteral("mkntfs"), QStringLiteral("fls"), QStringLiteral("icat")},
                      "python3, mkntfs or The Sleuth Kit is not installed", [](const QStringList &f) {
                          if (f.size() == 4 && f[0] == QLatin1String("c"))
                              FLost[f[1]] = {f[2].toLongLong(), f[3].toLongLong()};
                          else if (f.size() == 5 && (f[0] == QLatin1String("f") || f[0] == QLatin1String("d")))
                              FEntries.push_back(
                                  {f[0] == QLatin1String("d"), f[1], f[2].toLongLong(), f[3], f[4].toLongLong()});
                          else
                              return false;
                          return true;
                      });
    }
    static void TearDownTestSuite()
    {
        FFixture.Reset();
        FEntries.clear();
        FLost.clear();
    }
    void SetUp() override
    {
        if (const std::string why = FFixture.WhyNotRun(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(FFixture.Failed.empty()) << FFixture.Failed;
        ASSERT_EQ(FLost.size(), 3u);
    }

    static TScriptFixture FFixture;
    static std::vector<TRunsEntry> FEntries;
    static std::map<QString, std::pair<long long, long long>> FLost;  // case -> records [first, end)
};

TScriptFixture MftRuns::FFixture;
std::vector<TRunsEntry> MftRuns::FEntries;
std::map<QString, std::pair<long long, long long>> MftRuns::FLost;

// The lines of an output's standard error.
QSet<QString> linesOf(const QByteArray &Err)
{
    const QStringList lines = QString::fromUtf8(Err).split(u'\n');
    return QSet<QString>(lines.begin(), lines.end());
}

TEST_P(MftRuns, RecordsPastADamagedRunAreReadAndTheLostOnesNamed)
{
    const TRunsCase &c = GetParam();
    const QString name = QString::fromLatin1(c.Image) + QStringLiteral(".img");
    const QString image = FFixture.Image(name);
    const auto lostRange = FLost.count(QString::fromLatin1(c.Image)) ? FLost[QString::fromLatin1(c.Image)]
                                                                     : std::pair<long long, long long>{0, 0};
    const auto lost = [&](long long Record) { return Record >= lostRange.first && Record < lostRange.second; };
    ASSERT_EQ(lostRange.second > lostRange.first, c.InPart);

    // What must be listed: an entry whose record is read, and one whose record is lost where
    // its folder's index, read from the folder's own record, still names it. Written: the
    // files whose records are read, under their folders' names (a folder whose record is lost
    // is named by the root's index).
    std::map<QString, long long> recordOf;
    for (const TRunsEntry &e : FEntries)
        recordOf[e.Path] = e.Record;
    std::map<QString, bool> listed;  // path -> folder
    std::map<QString, QString> written;  // path -> sha256
    QStringList named;               // files listed but not written
    QStringList partFolders{QStringLiteral("/")};
    for (const TRunsEntry &e : FEntries) {
        const qsizetype slash = e.Path.lastIndexOf(u'/');
        const bool parentRead = slash < 0 || !lost(recordOf[e.Path.left(slash)]);
        if (!lost(e.Record) || parentRead)
            listed[e.Path] = e.Folder;
        if (e.Folder && lost(e.Record))
            partFolders << u'/' + e.Path;
        if (!e.Folder && !lost(e.Record))
            written[e.Path] = e.Sha256;
        if (!e.Folder && lost(e.Record) && parentRead)
            named << e.Path + QStringLiteral(": not written: the run list of the MFT is damaged and does not say where "
                                             "its MFT record %1 lies")
                                  .arg(e.Record);
    }
    if (!c.InPart)
        partFolders.clear();
    partFolders.sort();  // in path order, as they are said
    // The volume as read in part: why, how many records and which.
    const QString volumeLine =
        QStringLiteral("The volume \"%1\" could be read only in part: the run list of its MFT is damaged and does not "
                       "say where %2 of its ")
            .arg(name)
            .arg(lostRange.second - lostRange.first);
    const QString stretch = QStringLiteral("(records %1 to %2)").arg(lostRange.first).arg(lostRange.second - 1);
    const auto saysVolume = [&](const QByteArray &Err) {
        const QString e = QString::fromUtf8(Err);
        if (!c.InPart)
            return !e.contains(QLatin1String("could be read only in part")) && !e.contains(QLatin1String("could not be read"));
        const qsizetype at = e.indexOf(volumeLine);
        return at >= 0 && e.mid(at).section(u'\n', 0, 0).contains(stretch);
    };

    // The listing.
    const TBenchRun analysed = RunBench({QStringLiteral("analyse"), image});
    ASSERT_EQ(analysed.ExitCode, 0) << analysed.Err.toStdString();
    std::map<QString, bool> got;
    for (const QString &line : QString::fromUtf8(analysed.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        if (f[3].startsWith(u'$'))
            continue;
        got[f[3]] = f[0] == QLatin1String("d");
        // A file whose record is read shows its size (one named by an index shows what the
        // index keeps, which NTFS does not always bring up to date).
        for (const TRunsEntry &e : FEntries)
            if (e.Path == f[3] && !e.Folder && !lost(e.Record))
                EXPECT_EQ(f[2].toLongLong(), e.Size) << e.Path.toStdString();
    }
    EXPECT_EQ(got, listed);
    EXPECT_TRUE(saysVolume(analysed.Err)) << analysed.Err.toStdString();
    if (c.InPart)
        EXPECT_TRUE(linesOf(analysed.Err)
                        .contains(QStringLiteral("These folders could be read only in part, so files in them may be "
                                                 "missing: %1.")
                                      .arg(partFolders.join(QStringLiteral(", ")))))
            << analysed.Err.toStdString();
    // Where The Sleuth Kit still reads the volume, it lists the same live entries.
    if (!c.InPart) {
        std::map<QString, bool> fls;
        for (const TFlsEntry &e : Fls(image))
            if (!e.Path.startsWith(u'$') && !e.Deleted)
                fls[e.Path] = e.Folder;
        EXPECT_EQ(fls, listed);
    }

    // save and recover: what is left on the target, the lines said, the exit status.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    for (const QString &command : {QStringLiteral("save"), QStringLiteral("recover")}) {
        SCOPED_TRACE(command.toStdString());
        const QString target = out.filePath(command);
        const TBenchRun run = RunBench({command, image, target});
        EXPECT_EQ(run.ExitCode, c.InPart ? 1 : 0) << run.Err.toStdString();
        std::map<QString, QString> left;
        for (const auto &[path, bytes] : filesBelow(target))
            if (!path.startsWith(u'$'))
                left[path] = sha256(bytes);
        EXPECT_EQ(left, written);
        EXPECT_TRUE(saysVolume(run.Err)) << run.Err.toStdString();
        const QSet<QString> lines = linesOf(run.Err);
        for (const QString &line : named)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString();
        for (const QString &folder : partFolders)
            EXPECT_TRUE(lines.contains(folder + QStringLiteral(": read only in part, files of it may be missing")))
                << folder.toStdString();
    }

    // iso: the files whose records are read, the volume named, the exit status.
    const QString iso = out.filePath(QStringLiteral("out.iso"));
    const TBenchRun burnt = RunBench({QStringLiteral("iso"), image, iso});
    EXPECT_EQ(burnt.ExitCode, c.InPart ? 1 : 0) << burnt.Err.toStdString();
    EXPECT_TRUE(saysVolume(burnt.Err)) << burnt.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(burnt.Err).contains(QStringLiteral("image of %1 files,").arg(written.size())))
        << burnt.Err.toStdString();

    // upload to a local server: the same.
    TFtpTestServer server(TFtpTestServer::Plain);
    ASSERT_GT(server.Port(), 0);
    qputenv("FTP_USER", "user");
    qputenv("FTP_PASSWORD", "secret");
    const TBenchRun sent =
        RunBench({QStringLiteral("upload"), image, QStringLiteral("ftp://127.0.0.1:%1/").arg(server.Port())});
    EXPECT_EQ(sent.ExitCode, c.InPart ? 1 : 0) << sent.Err.toStdString();
    EXPECT_TRUE(saysVolume(sent.Err)) << sent.Err.toStdString();
    std::map<QString, QString> uploaded;
    for (const auto &[path, bytes] : filesBelow(server.Home()))
        if (!path.startsWith(u'$'))
            uploaded[path] = sha256(bytes);
    EXPECT_EQ(uploaded, written);
}

const TRunsCase kCases[] = {
    {"whole", false},
    {"zero", false},         // a run of length 0: no record is lost
    {"pastend", true},       // the records of the run past the end are lost, not those after it
    {"undecodable", true},   // every record after the first run is lost
};
INSTANTIATE_TEST_SUITE_P(Cases, MftRuns, ::testing::ValuesIn(kCases));

}  // namespace
