// plendor-bench's save, recover, iso and upload on a FAT32 volume whose long names hold "/"
// and "\" (tests/support/SlashNamesVolume.h): a "/" in a name is one name, never a folder's
// end, so every file comes out with its bytes, below its own folders, each such name
// repaired as a backslash is and said on the same line; nothing is left out while the run
// says all was written.
#include "tests/bench/BenchRun.h"
#include "tests/bench/BenchUpload.h"
#include "tests/support/SlashNamesVolume.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

enum class TRoad { Save, Recover, Iso, Upload };

struct TSlashCase {
    const char *Name;
    TRoad Road;
    const char *Verb;     // of the line that says a name written in another form
    const char *Root;     // before the path written, in that line
    const char *Summary;  // the last line's count of what was written, %1 the files
    const char *Nothing;  // and of what was not
};

void PrintTo(const TSlashCase &c, std::ostream *os) { *os << c.Name; }

// A name as every output repairs it here ("Replace characters" ticked, "_").
QString Repaired(QString Name)
{
    return Name.replace(u'/', u'_').replace(u'\\', u'_');
}

// A name as the lines give it: a backslash doubled.
QString Said(QString Name)
{
    return Name.replace(u'\\', QLatin1String("\\\\"));
}

class SlashNames : public ::testing::TestWithParam<TSlashCase> {};

}  // namespace

TEST_P(SlashNames, EveryFileIsWrittenWithItsNameRepairedAndSaid)
{
    const TSlashCase &c = GetParam();
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (c.Road == TRoad::Iso && !HaveTools({QStringLiteral("xorriso")}))
        GTEST_SKIP() << "xorriso is not installed";
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("slash.img"));
    if (const QString why = MakeSlashNamesVolume(image); !why.isEmpty()) {
        EXPECT_TRUE(why.contains(QLatin1String("not installed"))) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    const std::vector<TSlashFile> layout = SlashNamesLayout();

    // Analyse lists each name whole, a "/" in it as \x2F.
    const TBenchRun listing = RunBench({QStringLiteral("analyse"), image});
    ASSERT_TRUE(listing.Ok()) << listing.Err.toStdString();
    for (const TSlashFile &f : layout) {
        QStringList listed;
        for (const QString &name : f.Path)
            listed << QString(name).replace(u'\\', QLatin1String("\\\\")).replace(u'/', QLatin1String("\\x2F"));
        EXPECT_TRUE(listing.Out.contains('\t' + listed.join(u'/').toUtf8() + '\n')) << listed.join(u'/').toStdString();
    }

    std::unique_ptr<TFtpTestServer> server;
    TBenchRun run;
    std::map<QString, QByteArray> written;
    const QString out = dir.filePath(QStringLiteral("out"));
    switch (c.Road) {
    case TRoad::Save:
    case TRoad::Recover:
        run = RunBench({QLatin1String(c.Road == TRoad::Save ? "save" : "recover"), image, out});
        written = filesBelow(out);
        break;
    case TRoad::Iso: {
        const QString iso = dir.filePath(QStringLiteral("slash.iso"));
        run = RunBench({QStringLiteral("iso"), image, iso});
        IsoView(iso, QStringLiteral("any"), out);
        written = filesBelow(out);
        break;
    }
    case TRoad::Upload:
        server = std::make_unique<TFtpTestServer>(TFtpTestServer::Plain);
        ASSERT_GT(server->Port(), 0);
        run = RunBench(UploadArgs(image, *server));
        written = filesBelow(server->Home());
        break;
    }
    const QString err = QString::fromUtf8(run.Err);
    EXPECT_EQ(run.ExitCode, 0) << err.toStdString();

    // Every file below its own folders, each name repaired, with its bytes; nothing else.
    std::map<QString, QByteArray> expected;
    for (const TSlashFile &f : layout) {
        QStringList path;
        for (const QString &name : f.Path)
            path << Repaired(name);
        expected[path.join(u'/')] = f.Data;
    }
    QStringList got, want;
    for (const auto &[path, bytes] : written)
        got << path + QStringLiteral(" ") + sha256(bytes);
    for (const auto &[path, bytes] : expected)
        want << path + QStringLiteral(" ") + sha256(bytes);
    EXPECT_EQ(got, want) << err.toStdString();

    // Each name written in another form said once, the folder's where its files keep theirs:
    // the folder output with the path as found, the others with the name.
    QStringList said;
    for (const TSlashFile &f : layout) {
        for (qsizetype i = 0; i < f.Path.size(); ++i) {
            if (Repaired(f.Path[i]) == f.Path[i])
                continue;
            QStringList found = f.Path.mid(0, i + 1), to;
            for (const QString &name : found)
                to << Repaired(name);
            const bool paths = c.Road == TRoad::Save || c.Road == TRoad::Recover;
            const QString line = QStringLiteral("\"%1\" is %2 as \"%3%4\"")
                                     .arg(Said(paths ? found.join(u'/') : found.back()), QLatin1String(c.Verb),
                                          QLatin1String(c.Root), to.join(u'/'));
            if (!said.contains(line))
                said << line;
        }
    }
    for (const QString &line : said)
        EXPECT_EQ(err.count(line), 1) << line.toStdString() << "\n" << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromLatin1(c.Summary).arg(layout.size()))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(c.Nothing))) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SlashNames,
    ::testing::Values(TSlashCase{"Save", TRoad::Save, "written", "", "saved %1 files", ", 0 skipped, 0 failed,"},
                      TSlashCase{"Recover", TRoad::Recover, "written", "", "recovered %1 files", ", 0 not in full,"},
                      TSlashCase{"Iso", TRoad::Iso, "written", "RECOVERED/", "image of %1 files", ""},
                      TSlashCase{"Upload", TRoad::Upload, "uploaded", "/", "uploaded ", ""}),
    [](const ::testing::TestParamInfo<TSlashCase> &i) { return std::string(i.param.Name); });
