// plendor-bench on an NTFS volume whose MFT's $DATA lies in extension records (an attribute
// list) and on copies whose MFT runs still decode but place records where other records, or
// no records, lie (tests/fixtures/make_ntfs_mft_misplaced.py, made at test time with mkntfs
// and libntfs-3g): one run's LCN delta in an extension record one byte off, and the runs that
// hold the folders' records pointed into $Boot, back into the MFT's first clusters, or over
// the run before them. What lies at such a place is never read as the record: where it is
// another record, that file would be listed twice and written twice; where it is a folder's
// place, every file of that folder would lose its folder. Each record so refused is named
// where a folder's index still names it (a refused folder by the root's, its files then under
// their own folder's name); the volume is said to be read only in part, and save, recover,
// iso and upload exit 1. Every file whose record lies where the runs put it is written with
// its own bytes, once, under its own path.
#include "tests/bench/BenchRun.h"
#include "tests/bench/ScriptFixture.h"
#include "tests/recovery/ftp/FtpTestServer.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace plendor::test;

namespace {

struct TMovedEntry {
    bool Folder = false;
    QString Path;
    QString Sha256;
    long long Record = 0;
};

class MftMisplaced : public ::testing::TestWithParam<const char *> {
protected:
    static void SetUpTestSuite()
    {
        FFixture.Make(QStringLiteral("make_ntfs_mft_misplaced.py"),
                      {QStringLiteral("python3"), QStringLiteral("mkntfs"), QStringLiteral("fls")},
                      "python3, mkntfs or The Sleuth Kit is not installed", [](const QStringList &f) {
                          if (f.size() == 3 && f[0] == QLatin1String("x"))
                              FMoved[f[1]].insert(f[2].toLongLong());
                          else if (f.size() == 5 && (f[0] == QLatin1String("f") || f[0] == QLatin1String("d")))
                              FEntries.push_back({f[0] == QLatin1String("d"), f[1], f[3], f[4].toLongLong()});
                          else
                              return false;
                          return true;
                      });
    }
    static void TearDownTestSuite()
    {
        FFixture.Reset();
        FEntries.clear();
        FMoved.clear();
    }
    void SetUp() override
    {
        if (const std::string why = FFixture.WhyNotRun(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(FFixture.Failed.empty()) << FFixture.Failed;
        ASSERT_EQ(FEntries.size(), 929u);
    }

    static TScriptFixture FFixture;
    static std::vector<TMovedEntry> FEntries;
    static std::map<QString, std::set<long long>> FMoved;  // case -> records placed on other bytes
};

TScriptFixture MftMisplaced::FFixture;
std::vector<TMovedEntry> MftMisplaced::FEntries;
std::map<QString, std::set<long long>> MftMisplaced::FMoved;

QSet<QString> linesOf(const QByteArray &Err)
{
    const QStringList lines = QString::fromUtf8(Err).split(u'\n');
    return QSet<QString>(lines.begin(), lines.end());
}

TEST_P(MftMisplaced, RecordsTheRunsPlaceOnOtherBytesAreRefusedAndNamed)
{
    const QString layout = QString::fromLatin1(GetParam());
    const QString name = layout + QStringLiteral(".img");
    const QString image = FFixture.Image(name);
    const std::set<long long> moved = FMoved.count(layout) ? FMoved[layout] : std::set<long long>{};
    const bool inPart = layout != QLatin1String("whole");
    ASSERT_EQ(!moved.empty(), inPart) << "the damage of " << GetParam() << " moves no record";
    const auto lost = [&](long long Record) { return moved.count(Record) > 0; };

    std::map<QString, long long> recordOf;
    for (const TMovedEntry &e : FEntries)
        recordOf[e.Path] = e.Record;
    // Listed: an entry whose record is read, and one whose folder's index (read from the
    // folder's own record, or the root's) still names it. Written: the files whose records
    // are read, under their folders' names.
    std::map<QString, bool> listed;
    std::map<QString, QString> written;
    QStringList named;
    QStringList partFolders{QStringLiteral("/")};
    for (const TMovedEntry &e : FEntries) {
        const qsizetype slash = e.Path.lastIndexOf(u'/');
        const bool parentRead = slash < 0 || !lost(recordOf[e.Path.left(slash)]);
        if (!lost(e.Record) || parentRead)
            listed[e.Path] = e.Folder;
        if (e.Folder && lost(e.Record))
            partFolders << u'/' + e.Path;
        if (!e.Folder && !lost(e.Record))
            written[e.Path] = e.Sha256;
        if (!e.Folder && lost(e.Record) && parentRead)
            named << e.Path + QStringLiteral(": not written: the run list of the MFT places its MFT record %1 where "
                                             "another record, or none, lies: the list or that record is damaged")
                                  .arg(e.Record);
    }
    if (!inPart)
        partFolders.clear();
    partFolders.sort();
    const auto saysVolume = [&](const QByteArray &Err) {
        const QString e = QString::fromUtf8(Err);
        if (!inPart)
            return !e.contains(QLatin1String("could be read only in part"));
        return e.contains(QStringLiteral("The volume \"%1\" could be read only in part: the run list of its MFT does "
                                         "not place %2 of its ")
                              .arg(name)
                              .arg(moved.size()));
    };

    const TBenchRun analysed = RunBench({QStringLiteral("analyse"), image});
    ASSERT_EQ(analysed.ExitCode, 0) << analysed.Err.toStdString();
    std::map<QString, bool> got;
    for (const QString &line : QString::fromUtf8(analysed.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        if (!f[3].startsWith(u'$'))
            got[f[3]] = f[0] == QLatin1String("d");
    }
    EXPECT_EQ(got, listed);
    EXPECT_TRUE(saysVolume(analysed.Err)) << analysed.Err.toStdString();
    if (inPart)
        EXPECT_TRUE(linesOf(analysed.Err)
                        .contains(QStringLiteral("These folders could be read only in part, so files in them may be "
                                                 "missing: %1.")
                                      .arg(partFolders.join(QStringLiteral(", ")))))
            << analysed.Err.toStdString();
    else {
        std::map<QString, bool> fls;
        for (const TFlsEntry &e : Fls(image))
            if (!e.Path.startsWith(u'$') && !e.Deleted)
                fls[e.Path] = e.Folder;
        EXPECT_EQ(fls, listed);
    }

    // Each file once, with its own bytes, at its own path: no copy of another file, nothing
    // under lost and found.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    for (const QString &command : {QStringLiteral("save"), QStringLiteral("recover")}) {
        SCOPED_TRACE(command.toStdString());
        const QString target = out.filePath(command);
        const TBenchRun run = RunBench({command, image, target});
        EXPECT_EQ(run.ExitCode, inPart ? 1 : 0) << run.Err.toStdString();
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

    const QString iso = out.filePath(QStringLiteral("out.iso"));
    const TBenchRun burnt = RunBench({QStringLiteral("iso"), image, iso});
    EXPECT_EQ(burnt.ExitCode, inPart ? 1 : 0) << burnt.Err.toStdString();
    EXPECT_TRUE(saysVolume(burnt.Err)) << burnt.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(burnt.Err).contains(QStringLiteral("image of %1 files,").arg(written.size())))
        << burnt.Err.toStdString();

    TFtpTestServer server(TFtpTestServer::Plain);
    ASSERT_GT(server.Port(), 0);
    qputenv("FTP_USER", "user");
    qputenv("FTP_PASSWORD", "secret");
    const TBenchRun sent =
        RunBench({QStringLiteral("upload"), image, QStringLiteral("ftp://127.0.0.1:%1/").arg(server.Port())});
    EXPECT_EQ(sent.ExitCode, inPart ? 1 : 0) << sent.Err.toStdString();
    EXPECT_TRUE(saysVolume(sent.Err)) << sent.Err.toStdString();
    std::map<QString, QString> uploaded;
    for (const auto &[path, bytes] : filesBelow(server.Home()))
        if (!path.startsWith(u'$'))
            uploaded[path] = sha256(bytes);
    EXPECT_EQ(uploaded, written);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MftMisplaced,
                         ::testing::Values("whole",     // fls lists it so
                                           "delta",     // an extension's run one byte off: its later runs 96 clusters low
                                           "boot",      // the folders' runs into $Boot
                                           "mftstart",  // the folders' runs onto the MFT's first records
                                           "overlap"),  // the folders' runs over the run before them
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

// A volume with 4 KiB clusters whose MFT grew in many runs (make_ntfs_mft_renumbered.py),
// and the same with 512-byte clusters: one record's own number damaged at its place, where
// the other records of its cluster keep theirs (a file's record, an extension record of a
// file with 120 more names, a folder's); record 0's run list with one bad run more (past the
// volume's end, sparse, over the run before, into $Boot; sparse between a base record and its
// last extension record), so that every record after it is read a cluster from where it
// lies; and whole records at each other's places (two folders', two files', three files' in
// a round; two folders' whose names lie in extension records) in clusters whose other records lie at their own. A record whose number alone
// disagrees, where the number it gives is held at its own place by its own record or is
// free, is read as the record of its place, and named on each file it holds (a folder's on
// each file in it); a whole record found at another's place is read as the record its header
// names, where that number's own place holds no record of it: every file is written once,
// with its own bytes, at its own path. Records the run list does not place where they lie
// leave the volume read only in part.
class MftRenumbered : public ::testing::TestWithParam<const char *> {
protected:
    static void SetUpTestSuite()
    {
        FFixture.Make(QStringLiteral("make_ntfs_mft_renumbered.py"),
                      {QStringLiteral("python3"), QStringLiteral("mkntfs"), QStringLiteral("fls")},
                      "python3, mkntfs or The Sleuth Kit is not installed", [](const QStringList &f) {
                          if (f.size() == 3 && f[0] == QLatin1String("x"))
                              FMoved[f[1]].insert(f[2].toLongLong());
                          else if (f.size() == 3 && f[0] == QLatin1String("r"))
                              FFound[f[1]].insert(f[2].toLongLong());
                          else if (f.size() == 4 && f[0] == QLatin1String("n"))
                              FSays[f[1]] = {f[2].toLongLong(), f[3].toLongLong()};
                          else if (f.size() == 5 && (f[0] == QLatin1String("f") || f[0] == QLatin1String("d")))
                              FEntries.push_back({f[0] == QLatin1String("d"), f[1], f[3], f[4].toLongLong()});
                          else
                              return false;
                          return true;
                      });
    }
    static void TearDownTestSuite()
    {
        FFixture.Reset();
        FEntries.clear();
        FMoved.clear();
        FFound.clear();
        FSays.clear();
    }
    void SetUp() override
    {
        if (const std::string why = FFixture.WhyNotRun(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(FFixture.Failed.empty()) << FFixture.Failed;
        ASSERT_EQ(FEntries.size(), 1069u);
    }

    static TScriptFixture FFixture;
    static std::vector<TMovedEntry> FEntries;
    static std::map<QString, std::set<long long>> FMoved, FFound;  // case -> records
    static std::map<QString, std::pair<long long, long long>> FSays;  // case -> record, the number it says
};

TScriptFixture MftRenumbered::FFixture;
std::vector<TMovedEntry> MftRenumbered::FEntries;
std::map<QString, std::set<long long>> MftRenumbered::FMoved, MftRenumbered::FFound;
std::map<QString, std::pair<long long, long long>> MftRenumbered::FSays;

TEST_P(MftRenumbered, EveryRecordIsReadAsTheRecordItIsOnceAtItsPath)
{
    const QString layout = QString::fromLatin1(GetParam());
    const QString name = layout + QStringLiteral(".img");
    const QString image = FFixture.Image(name);
    const std::set<long long> moved = FMoved.count(layout) ? FMoved[layout] : std::set<long long>{};
    const std::set<long long> found = FFound.count(layout) ? FFound[layout] : std::set<long long>{};
    const bool inPart = !moved.empty();
    const bool says = FSays.count(layout) > 0;
    ASSERT_TRUE(layout.startsWith(QLatin1String("whole")) || inPart || says)
        << "the damage of " << GetParam() << " does nothing";
    // Past the bad run the records lie a cluster on, the last four past the MFT's size, where
    // its runs still reach: every one is found.
    EXPECT_EQ(found, moved);

    std::map<QString, bool> listed;
    std::map<QString, QString> written;
    std::map<QString, long long> recordOf;
    for (const TMovedEntry &e : FEntries) {
        listed[e.Path] = e.Folder;
        recordOf[e.Path] = e.Record;
        if (!e.Folder)
            written[e.Path] = e.Sha256;
        ASSERT_TRUE(!moved.count(e.Record) || found.count(e.Record)) << e.Path.toStdString();
    }
    const QString volumeLine = QStringLiteral("The volume \"%1\" could be read only in part: the run list of its MFT "
                                              "does not place %2 of its ")
                                   .arg(name)
                                   .arg(moved.size());
    const QString foundLine = QStringLiteral("the list or those records are damaged; each was found at another place of "
                                             "the MFT, in a record whose header names it, and read from there.");
    const auto saysVolume = [&](const QByteArray &Err) {
        const QString e = QString::fromUtf8(Err);
        if (!inPart)
            return !e.contains(QLatin1String("could be read only in part"));
        return e.contains(volumeLine) && e.contains(foundLine);
    };
    // The record whose number alone is damaged is named on each file it holds; a folder's, on
    // each file in that folder.
    QStringList named;
    if (says) {
        const auto [record, said] = FSays[layout];
        QString folder;
        for (const TMovedEntry &e : FEntries)
            if (e.Folder && e.Record == record)
                folder = e.Path;
        long long base = record;
        if (layout == QLatin1String("extnum"))
            base = recordOf[QStringLiteral("L.BIN")];
        for (const TMovedEntry &e : FEntries)
            if (!e.Folder && folder.isEmpty() && e.Record == base)
                named << e.Path + QStringLiteral(": written from a damaged record: its MFT record %1 lies where the run list of the MFT and the other "
                                                 "records of its cluster place it, but its header gives record %2: the "
                                                 "record is damaged, and what it says of the file may be wrong")
                                      .arg(record)
                                      .arg(said);
            else if (!e.Folder && !folder.isEmpty() && e.Path.startsWith(folder + u'/'))
                named << e.Path + QStringLiteral(": written from a damaged record: its folder %1 is read from MFT record %2, which lies where the "
                                                 "run list of the MFT and the other records of its cluster place it, but "
                                                 "whose header gives record %3: that record is damaged, and what it says "
                                                 "of the folder may be wrong")
                                      .arg(folder)
                                      .arg(record)
                                      .arg(said);
        EXPECT_EQ(named.size(), layout == QLatin1String("extnum") ? 121 : folder.isEmpty() ? 1 : 100);
        // The Sleuth Kit reads the file as it was written.
        if (folder.isEmpty()) {
            const TToolRun icat = Icat(image, QString::number(base));
            ASSERT_TRUE(icat.Ok);
            EXPECT_EQ(sha256(icat.Out), written[layout == QLatin1String("extnum") ? QStringLiteral("L.BIN")
                                                                                   : QStringLiteral("D1/F150.BIN")]);
        }
    }

    const TBenchRun analysed = RunBench({QStringLiteral("analyse"), image});
    ASSERT_EQ(analysed.ExitCode, 0) << analysed.Err.toStdString();
    std::map<QString, bool> got;
    for (const QString &line : QString::fromUtf8(analysed.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        if (!f[3].startsWith(u'$'))
            EXPECT_TRUE(got.emplace(f[3], f[0] == QLatin1String("d")).second) << "twice: " << f[3].toStdString();
    }
    EXPECT_EQ(got, listed);
    EXPECT_TRUE(saysVolume(analysed.Err)) << analysed.Err.toStdString();
    if (!inPart) {
        std::map<QString, bool> fls;
        for (const TFlsEntry &e : Fls(image))
            if (!e.Path.startsWith(u'$') && !e.Deleted)
                fls[e.Path] = e.Folder;
        EXPECT_EQ(fls, listed);
    }

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    for (const QString &command : {QStringLiteral("save"), QStringLiteral("recover")}) {
        SCOPED_TRACE(command.toStdString());
        const QString target = out.filePath(command);
        const TBenchRun run = RunBench({command, image, target});
        EXPECT_EQ(run.ExitCode, inPart ? 1 : 0) << run.Err.toStdString();
        std::map<QString, QString> left;
        for (const auto &[path, bytes] : filesBelow(target))
            if (!path.startsWith(u'$'))
                left[path] = sha256(bytes);
        EXPECT_EQ(left, written);
        EXPECT_TRUE(saysVolume(run.Err)) << run.Err.toStdString();
        const QSet<QString> lines = linesOf(run.Err);
        for (const QString &line : named)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << run.Err.left(3000).toStdString();
        EXPECT_FALSE(run.Err.contains("read only in part, files of it may be missing")) << run.Err.toStdString();
    }

    const QString iso = out.filePath(QStringLiteral("out.iso"));
    const TBenchRun burnt = RunBench({QStringLiteral("iso"), image, iso});
    EXPECT_EQ(burnt.ExitCode, inPart ? 1 : 0) << burnt.Err.toStdString();
    EXPECT_TRUE(saysVolume(burnt.Err)) << burnt.Err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(burnt.Err).contains(QStringLiteral("image of %1 files,").arg(written.size())))
        << burnt.Err.toStdString();

    TFtpTestServer server(TFtpTestServer::Plain);
    ASSERT_GT(server.Port(), 0);
    qputenv("FTP_USER", "user");
    qputenv("FTP_PASSWORD", "secret");
    const TBenchRun sent =
        RunBench({QStringLiteral("upload"), image, QStringLiteral("ftp://127.0.0.1:%1/").arg(server.Port())});
    EXPECT_EQ(sent.ExitCode, inPart ? 1 : 0) << sent.Err.toStdString();
    EXPECT_TRUE(saysVolume(sent.Err)) << sent.Err.toStdString();
    std::map<QString, QString> uploaded;
    for (const auto &[path, bytes] : filesBelow(server.Home()))
        if (!path.startsWith(u'$'))
            uploaded[path] = sha256(bytes);
    EXPECT_EQ(uploaded, written);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MftRenumbered,
                         ::testing::Values("whole",    // fls lists it so
                                           "whole512",  // the same volume with 512-byte clusters
                                           "num172",   // a file's record says 172
                                           "num0",     // ... says 0
                                           "numfree",  // ... says a free record's number
                                           "extnum",   // an extension record of a file of 121 names says 172
                                           "pastend",  // one run more, past the volume's end
                                           "sparse",   // ... sparse
                                           "overlap",  // ... over the run before
                                           "boot",     // ... into $Boot
                                           "extshift",  // ... sparse, between a base record and its extension
                                           "swapdirs",  // two folders' records at each other's places
                                           "swapdirs512",  // ... with 512-byte clusters
                                           "swapfiles",  // two files' records at each other's places
                                           "swapfiles512",  // ... with 512-byte clusters
                                           "swapext",   // two folders' records whose names lie in extension records
                                           "cycle3",    // three files' records each at the next one's
                                           "numdir"),   // as swapdirs, and a folder's record says 172
                         [](const ::testing::TestParamInfo<const char *> &i) { return std::string(i.param); });

}  // namespace
