// plendor-bench's save, iso and upload on volumes whose names meet once repaired:
// - ntfs-clash.img: a:b.txt, a*b.txt, ... beside the real a_b.txt; a C1 control character
//   beside c_d.txt; a named stream beside a real "s.txt~x"; a deleted file top/foo beside the
//   live folder top/foo;
// - fat-longclash.img: 13 names of 253 characters that differ in one, eight of them in a
//   character repaired to "_" beside the real "_", so that a number leaves no room;
// every file The Sleuth Kit lists comes out once with icat's bytes, under its own name or an
// "(n)" form of its repaired one (its stem cut where the name would pass 255 bytes), a name
// that needs no repair stays its file's, and each file written under another name is said.
#include "tests/bench/BenchRun.h"
#include "tests/bench/BenchUpload.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

enum class TOutput { Save, Iso, Upload };

struct TClashCase {
    const char *Image;
    TOutput Output;
    size_t Files;  // what the output must hold (named streams only in a folder)
};

void PrintTo(const TClashCase &c, std::ostream *os)
{
    *os << c.Image << " " << (c.Output == TOutput::Save ? "save" : c.Output == TOutput::Iso ? "iso" : "upload");
}

// The name a found one takes when it needs no "(n)": refused and control characters "_".
QString Repaired(QString Name)
{
    for (QChar &c : Name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = u'_';
    return Name;
}

// Written is Found's own name, its repair, or an "(n)" form of the repair whose stem may be
// cut so that the whole holds 255 bytes.
bool IsOwnOrNumbered(const QString &Found, const QString &Written)
{
    const QString repaired = Repaired(Found);
    if (Written == Found || Written == repaired)
        return true;
    const qsizetype dot = repaired.lastIndexOf(u'.');
    const QString stem = dot > 0 ? repaired.left(dot) : repaired, ext = dot > 0 ? repaired.mid(dot) : QString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(.*) \\(\\d+\\)%1$").arg(QRegularExpression::escape(ext))).match(Written);
    if (!m.hasMatch() || !stem.startsWith(m.captured(1)))
        return false;
    return m.captured(1) == stem || Written.toUtf8().size() > 250;  // cut only to make room
}

class NameClashOutputs : public ::testing::TestWithParam<TClashCase> {};

TEST_P(NameClashOutputs, EveryFileComesOutUnderItsOwnNameOrANumberedOneAndEachRenameIsSaid)
{
    const TOutput output = GetParam().Output;
    const QString fixture = QString::fromLatin1(GetParam().Image);
    const QString image = fixturePath(fixture + QStringLiteral(".img"));
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!haveFixture(fixture + QStringLiteral(".img")))
        GTEST_SKIP() << "fixture " << fixture.toStdString() << " not built";
    if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat"), QStringLiteral("xorriso")}))
        GTEST_SKIP() << "The Sleuth Kit or xorriso is not installed";

    // What The Sleuth Kit finds: each file's path and bytes (named streams only in a folder).
    struct TFound {
        QString Path;
        QString Sha256;
        bool Stream = false;
    };
    std::vector<TFound> found;
    // fls shows no more than 247 characters of a name: the script's record names a file of
    // those bytes in full.
    std::map<QString, QString> recorded;  // sha256 -> path
    for (const FixtureEntry &e : ReadFixtureRecord(fixture))
        if (!e.folder && !e.sha.isEmpty() && e.sha != QLatin1String("-"))
            recorded[e.sha] = e.path;
    const std::vector<TFlsEntry> listing = Fls(image);
    QSet<QString> paths;
    for (const TFlsEntry &e : listing)
        paths.insert(e.Path);
    for (const TFlsEntry &e : listing) {
        if (e.Folder || e.Path.startsWith(u'$') || e.Address.isEmpty() || e.Path.endsWith(QLatin1String("(Volume Label Entry)")))
            continue;
        // "file:stream" beside a listed "file" (a:b.txt is a file's name).
        const bool stream = e.Path.contains(u':') && paths.contains(e.Path.left(e.Path.lastIndexOf(u':')));
        if (stream && output != TOutput::Save)
            continue;  // the disc and upload outputs carry no named streams
        const TToolRun icat = Icat(image, e.Address);
        ASSERT_TRUE(icat.Ok) << e.Path.toStdString();
        const QString sha = sha256(icat.Out);
        const auto whole = recorded.find(sha);
        const QString path = whole != recorded.end() && whole->second.startsWith(e.Path) ? whole->second : e.Path;
        found.push_back({path, sha, stream});
    }
    ASSERT_EQ(found.size(), GetParam().Files);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TBenchRun run;
    std::map<QString, QByteArray> written;  // path below the output's root -> bytes
    std::unique_ptr<TFtpTestServer> server;
    if (output == TOutput::Save) {
        run = RunBench({QStringLiteral("save"), image, dir.filePath(QStringLiteral("out"))});
        written = filesBelow(dir.filePath(QStringLiteral("out")));
    } else if (output == TOutput::Iso) {
        const QString iso = dir.filePath(QStringLiteral("clash.iso"));
        run = RunBench({QStringLiteral("iso"), image, iso});
        IsoView(iso, QStringLiteral("any"), dir.filePath(QStringLiteral("view")));
        written = filesBelow(dir.filePath(QStringLiteral("view")));
        // As Windows reads the image: the same files, under the same names where Joliet
        // holds them whole (103 characters).
        IsoView(iso, QStringLiteral("norock"), dir.filePath(QStringLiteral("joliet")));
        const auto joliet = filesBelow(dir.filePath(QStringLiteral("joliet")));
        std::vector<QString> shas, jolietShas;
        for (const auto &[path, bytes] : written)
            shas.push_back(sha256(bytes));
        for (const auto &[path, bytes] : joliet) {
            jolietShas.push_back(sha256(bytes));
            EXPECT_LE(path.section(u'/', -1).size(), 103) << path.toStdString();
            if (path.section(u'/', -1).size() < 100)
                EXPECT_TRUE(written.count(path)) << path.toStdString();
        }
        std::sort(shas.begin(), shas.end());
        std::sort(jolietShas.begin(), jolietShas.end());
        EXPECT_EQ(jolietShas, shas);
    } else {
        server = std::make_unique<TFtpTestServer>(TFtpTestServer::Plain);
        ASSERT_GT(server->Port(), 0);
        run = RunBench(UploadArgs(image, *server));
        written = filesBelow(server->Home());
    }
    const QString err = QString::fromUtf8(run.Err);
    ASSERT_EQ(run.ExitCode, 0) << err.toStdString();
    for (auto it = written.begin(); it != written.end();)
        it = it->first.startsWith(u'$') ? written.erase(it) : std::next(it);
    EXPECT_EQ(written.size(), found.size()) << err.toStdString();

    std::map<QString, QString> bySha;  // output path by its bytes (every file's bytes differ here)
    for (const auto &[path, bytes] : written)
        bySha[sha256(bytes)] = path;
    const QString verb = output == TOutput::Upload ? QStringLiteral("uploaded") : QStringLiteral("written");
    for (const TFound &f : found) {
        SCOPED_TRACE(f.Path.toStdString());
        ASSERT_TRUE(bySha.count(f.Sha256)) << "not written with icat's bytes";
        const QString out = bySha[f.Sha256];
        // A stream beside its file as "file~stream".
        const QString own = f.Stream ? f.Path.left(f.Path.lastIndexOf(u':')) + u'~' + f.Path.section(u':', -1) : f.Path;
        EXPECT_EQ(out.section(u'/', 0, -2), own.section(u'/', 0, -2)) << out.toStdString();
        const QString ownName = own.section(u'/', -1), name = out.section(u'/', -1);
        EXPECT_TRUE(IsOwnOrNumbered(ownName, name)) << out.toStdString();
        EXPECT_LE(name.toUtf8().size(), 255) << out.toStdString();
        // Names that need no repair stay their files' (the live folder top/foo keeps its own).
        const bool plain = Repaired(ownName) == ownName && !f.Stream && f.Path != QLatin1String("top/foo");
        if (plain)
            EXPECT_EQ(name, ownName);
        if (name != ownName) {
            const QString path = output == TOutput::Iso ? QStringLiteral("RECOVERED/") + out
                                 : output == TOutput::Upload ? QStringLiteral("/") + out
                                                             : out;
            const QString foundName = output == TOutput::Save ? f.Path : f.Path.section(u'/', -1);
            EXPECT_TRUE(err.contains(QStringLiteral("\"%1\" is %2 as \"%3\"")
                                         .arg(QString(foundName).replace(u'\\', QLatin1String("\\\\"))
                                                  .replace(QChar(0x85), QLatin1String("\\x85")),
                                              verb, path)))
                << "not said:\n" << err.toStdString();
        }
    }
    if (fixture == QLatin1String("ntfs-clash"))
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("out/top/foo"))).isDir() || output != TOutput::Save);
}

const TClashCase kClashCases[] = {
    {"ntfs-clash", TOutput::Save, 17},    {"ntfs-clash", TOutput::Iso, 16},    {"ntfs-clash", TOutput::Upload, 16},
    {"fat-longclash", TOutput::Save, 33}, {"fat-longclash", TOutput::Iso, 33}, {"fat-longclash", TOutput::Upload, 33},
};
INSTANTIATE_TEST_SUITE_P(Outputs, NameClashOutputs, ::testing::ValuesIn(kClashCases),
                         [](const ::testing::TestParamInfo<TClashCase> &i) {
                             std::string name = i.param.Image;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name + (i.param.Output == TOutput::Save  ? "Save"
                                            : i.param.Output == TOutput::Iso ? "Iso"
                                                                             : "Upload");
                         });

// A stream written beside its file takes the file's times.
TEST(BenchSave, StreamsBesideTheirFileTakeItsTimes)
{
    const QString image = fixturePath(QStringLiteral("ntfs-clash.img"));
    if (!QFileInfo(BenchTool()).isExecutable() || !haveFixture(QStringLiteral("ntfs-clash.img")))
        GTEST_SKIP() << "plendor-bench or the fixture is not built";
    QTemporaryDir dir;
    const TBenchRun run = RunBench({QStringLiteral("save"), image, dir.path()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QFileInfo file(dir.filePath(QStringLiteral("Clash/s.txt"))), stream(dir.filePath(QStringLiteral("Clash/s (2).txt~x")));
    ASSERT_TRUE(stream.exists());
    EXPECT_EQ(stream.lastModified(), file.lastModified());
}

}  // namespace
