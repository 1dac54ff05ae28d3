// plendor-bench stopped by a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) in the middle of a
// file, and held to a file-size limit:
// - a FAT16 volume whose first file, BIG.BIN, takes a while to write out (768 MiB of the
//   image's holes, tests/fixtures/make_long_file.py): the signal comes while save, iso, image
//   or upload writes it. The run ends with the exit status of the signal and leaves nothing
//   behind: no temporary file, no file under its final name, nothing on the FTP server; a
//   signal sent again while it ends changes none of that;
// - an NTFS volume with a sparse file of 1 TiB between two small ones
//   (tests/fixtures/make_sparse_ntfs.py), recovered under prlimit --fsize: the long file is
//   named as one the target cannot hold, the small ones are written whole, and the process is
//   never killed by SIGXFSZ;
// - the same FAT16 volume saved as a disk image, raw and compressed, under a limit one byte
//   short of the image's length: it fails as the save fails a file the target cannot hold.
#include "tests/bench/BenchRun.h"
#include "tests/bench/BenchUpload.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>

using namespace plendor::test;

namespace {

enum class TOutput { Save, Iso, Image, Upload };

struct TStopCase {
    const char *What;
    TOutput Output;
    std::vector<int> Signals;
    int Again;
    int ExitCode;
};

void PrintTo(const TStopCase &c, std::ostream *os)
{
    *os << c.What;
}

class BenchStops : public ::testing::TestWithParam<TStopCase> {
protected:
    void SetUp() override
    {
        if (!QFileInfo(BenchTool()).isExecutable())
            GTEST_SKIP() << "plendor-bench is not built";
        if (!HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy")}))
            GTEST_SKIP() << "mkfs.fat or mtools is not installed";
        ASSERT_TRUE(FDir.isValid());
        FImage = FDir.filePath(QStringLiteral("long.img"));
        const TToolRun made =
            RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_long_file.py")), FImage});
        ASSERT_TRUE(made.Ok) << made.Err.toStdString();
        FOut = FDir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(FOut));
        // SIGQUIT ends a process with a core dump: the runs here leave none (the limit is
        // handed down to them).
        ASSERT_EQ(::getrlimit(RLIMIT_CORE, &FCore), 0);
        rlimit none = FCore;
        none.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_CORE, &none), 0);
    }

    void TearDown() override
    {
        ::setrlimit(RLIMIT_CORE, &FCore);
    }

    QTemporaryDir FDir;
    QString FImage, FOut;
    rlimit FCore {};
};

// SIGINT and SIGTERM, once and sent again while the run ends, at save and iso, one at the
// others; SIGHUP (a closed terminal) and SIGQUIT at the ISO's temporary beside the target and
// the upload's on the server, and at the save and the disk image.
// (Which of two different signals sent at once comes first is the kernel's choice among the
// process's threads; the walk's own test keeps the first of two.)
TEST_P(BenchStops, ARunStoppedInTheMiddleOfAFileEndsByTheSignalAndLeavesNothingBehind)
{
    const TStopCase &c = GetParam();
    // A signal this process ignores (SIGHUP under nohup) is ignored by the tool it starts, which
    // leaves it so.
    for (const int s : c.Signals) {
        struct sigaction now {};
        if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
            GTEST_SKIP() << "the tests run with SIG" << sigabbrev_np(s) << " ignored";
    }
    std::unique_ptr<TFtpTestServer> server;
    QStringList args;
    // Where what the run writes lands.
    QString written = FOut;
    switch (c.Output) {
    case TOutput::Save: args = {QStringLiteral("save"), FImage, FOut + QStringLiteral("/saved")}; break;
    case TOutput::Iso: args = {QStringLiteral("iso"), FImage, FOut + QStringLiteral("/x.iso")}; break;
    case TOutput::Image:
        // Most of the volume, read as the create-image dialog saves it.
        args = {QStringLiteral("image"), FImage, QStringLiteral("0"), QStringLiteral("1800000"), FOut + QStringLiteral("/d.dsk")};
        break;
    case TOutput::Upload:
        server = std::make_unique<TFtpTestServer>(TFtpTestServer::Plain);
        ASSERT_GT(server->Port(), 0);
        args = UploadArgs(FImage, *server);
        written = server->Home();
        break;
    }
    TSignalsAt stop;
    // BIG.BIN is being written: the bench tool holds a file of some megabytes open below the
    // target (the save's and the disk image's have no name yet), or the server has as much
    // of the upload's temporary file.
    constexpr qint64 kUnderWay = 4 << 20;
    stop.At = [&](qint64 Pid) {
        if (c.Output != TOutput::Upload)
            return HoldsFileBelow(Pid, written, kUnderWay);
        for (const auto &[name, path] : filePathsBelow(written))
            if (QFileInfo(path).size() >= kUnderWay)
                return true;
        return false;
    };
    stop.Signals = c.Signals;
    stop.Again = c.Again;
    const TBenchRun run = RunBench(args, {}, &stop);
    ASSERT_TRUE(stop.Sent) << "the run ended before BIG.BIN was begun:\n" << run.Err.toStdString();
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
    // Folders the save made may stay; no file of any kind.
    QStringList left;
    for (const auto &[name, path] : filePathsBelow(written))
        left << name;
    EXPECT_EQ(left.join(u' ').toStdString(), "") << run.Err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, BenchStops,
    ::testing::Values(TStopCase{"save SIGTERM", TOutput::Save, {SIGTERM}, 0, 128 + SIGTERM},
                      TStopCase{"save SIGINT", TOutput::Save, {SIGINT}, 0, 128 + SIGINT},
                      TStopCase{"save SIGTERM, again while it ends", TOutput::Save, {SIGTERM}, SIGTERM, 128 + SIGTERM},
                      TStopCase{"save SIGINT, again while it ends", TOutput::Save, {SIGINT}, SIGINT, 128 + SIGINT},
                      TStopCase{"iso SIGTERM", TOutput::Iso, {SIGTERM}, 0, 128 + SIGTERM},
                      TStopCase{"iso SIGINT, again while it ends", TOutput::Iso, {SIGINT}, SIGINT, 128 + SIGINT},
                      TStopCase{"iso SIGHUP", TOutput::Iso, {SIGHUP}, 0, 128 + SIGHUP},
                      TStopCase{"iso SIGQUIT, again while it ends", TOutput::Iso, {SIGQUIT}, SIGQUIT, 128 + SIGQUIT},
                      TStopCase{"save SIGHUP", TOutput::Save, {SIGHUP}, 0, 128 + SIGHUP},
                      TStopCase{"image SIGTERM", TOutput::Image, {SIGTERM}, 0, 128 + SIGTERM},
                      TStopCase{"image SIGQUIT", TOutput::Image, {SIGQUIT}, 0, 128 + SIGQUIT},
                      TStopCase{"upload SIGTERM", TOutput::Upload, {SIGTERM}, 0, 128 + SIGTERM},
                      TStopCase{"upload SIGHUP", TOutput::Upload, {SIGHUP}, 0, 128 + SIGHUP},
                      TStopCase{"upload SIGQUIT", TOutput::Upload, {SIGQUIT}, 0, 128 + SIGQUIT}),
    [](const ::testing::TestParamInfo<TStopCase> &i) {
        std::string name;
        for (const char *p = i.param.What; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

// recover and save under a file-size limit below the sparse file's length (its data is 8 KiB):
// the file fails as one the target cannot hold, the run goes on, and the command fails.
TEST(BenchFileSizeLimit, AFileLongerThanTheLimitIsNamedAndTheRunGoesOn)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!HaveTools({QStringLiteral("mkntfs"), QStringLiteral("ntfscp"), QStringLiteral("ntfstruncate"),
                    QStringLiteral("prlimit")}))
        GTEST_SKIP() << "mkntfs, ntfs-3g's tools or prlimit is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("sparse.img"));
    const TToolRun made =
        RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_sparse_ntfs.py")), image});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    std::map<QString, QString> small;  // path -> sha256
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        if (f[0] != QLatin1String("big.vmdk"))
            small[f[0]] = f[2];
    }
    ASSERT_EQ(small.size(), 2u);
    const struct {
        const char *Command;
        const char *Limit;
    } cases[] = {{"recover", "4294967296"}, {"save", "4294967296"}, {"recover", "1048576"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " under --fsize=" + c.Limit);
        const QString out = dir.filePath(QStringLiteral("out-%1-%2").arg(QLatin1String(c.Command), QLatin1String(c.Limit)));
        const TBenchRun run = RunProgram(QStringLiteral("prlimit"), {QStringLiteral("--fsize=%1").arg(QLatin1String(c.Limit)),
                                                                     BenchTool(), QString::fromLatin1(c.Command), image, out});
        const QString err = QString::fromUtf8(run.Err);
        EXPECT_EQ(run.ExitCode, 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("big.vmdk: the target cannot hold a file this large\n"))) << err.toStdString();
        QStringList written, expected;
        for (const auto &[path, full] : filePathsBelow(out))
            written << path + u' ' + sha256Of(full);
        for (const auto &[path, sha] : small)
            expected << path + u' ' + sha;
        EXPECT_EQ(written.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << err.toStdString();
    }
}

// image, raw and compressed, and iso under a file-size limit one byte short of the output's
// length: it fails as the save fails a file the target cannot hold, and nothing is kept under
// any name; at the output's length it is written, equal to the one made without a limit.
TEST(BenchFileSizeLimit, AnImageLongerThanTheLimitFailsAsASavedFileDoes)
{
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy"), QStringLiteral("prlimit")}))
        GTEST_SKIP() << "mkfs.fat, mtools or prlimit is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("long.img"));
    const TToolRun made = RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_long_file.py")),
                                                              image, QStringLiteral("65536")});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    // OUT stands for the output's folder; the disk images hold the volume's tables and folders
    // and the start of its data.
    const struct {
        const char *What;
        QStringList Args;
        const char *Failure;
        bool Stamped = false;  // holds the time it was made: equal in length, not in bytes
    } cases[] = {
        {"raw image",
         {"image", image, "0", "8192", "OUT/d.dsk"},
         "writing OUT/d.dsk failed: the target cannot hold a file this large"},
        {"compressed image",
         {"image", image, "0", "8192", "OUT/d.dsk", "compressed"},
         "writing OUT/d.dsk failed: the target cannot hold a file this large"},
        {"iso", {"iso", image, "OUT/x.iso"}, "Writing OUT/x.iso failed: the target cannot hold a file this large", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const auto into = [&](const QString &Folder) {
            QStringList a = c.Args;
            a.replaceInStrings(QStringLiteral("OUT"), Folder);
            return a;
        };
        const QString free = dir.filePath(QStringLiteral("free-%1").arg(QLatin1String(c.What)));
        ASSERT_TRUE(QDir().mkpath(free));
        const TBenchRun whole = RunBench(into(free));
        ASSERT_TRUE(whole.Ok()) << whole.Err.toStdString();
        const QString wholeFile = filePathsBelow(free).begin()->second;
        const qint64 length = QFileInfo(wholeFile).size();
        ASSERT_GT(length, 0);
        for (const qint64 limit : {length - 1, length}) {
            SCOPED_TRACE("--fsize=" + std::to_string(limit));
            const QString out = dir.filePath(QStringLiteral("out-%1-%2").arg(QLatin1String(c.What)).arg(limit));
            ASSERT_TRUE(QDir().mkpath(out));
            const TBenchRun run = RunProgram(QStringLiteral("prlimit"),
                                             QStringList{QStringLiteral("--fsize=%1").arg(limit), BenchTool()} + into(out));
            const QString err = QString::fromUtf8(run.Err);
            std::map<QString, QString> left = filePathsBelow(out);
            if (limit < length) {
                EXPECT_EQ(run.ExitCode, 1) << err.toStdString();
                EXPECT_TRUE(err.endsWith(QString::fromLatin1(c.Failure).replace(QStringLiteral("OUT"), out) + u'\n'))
                    << err.toStdString();
                EXPECT_TRUE(left.empty()) << left.begin()->first.toStdString();
            } else {
                EXPECT_EQ(run.ExitCode, 0) << err.toStdString();
                ASSERT_EQ(left.size(), 1u) << err.toStdString();
                if (c.Stamped)
                    EXPECT_EQ(QFileInfo(left.begin()->second).size(), length);
                else
                    EXPECT_EQ(sha256Of(left.begin()->second), sha256Of(wholeFile));
            }
        }
    }
}

}  // namespace
