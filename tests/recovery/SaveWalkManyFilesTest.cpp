// A FAT volume of many small files in a few folders (made with mkfs.fat and mtools), saved by
// the save walk through the engine's own link: far more files are on their way to the target
// at once than the walk lets wait, and still every file comes out byte for byte, is counted
// once, and what the summary lists (files renamed beside names that stood there, files that
// could not be written) is listed in the order the walk took the files. When a folder of the
// run is replaced during the run by a link to a folder outside, or by a file, that folder's
// files fail with the reason, none is written through the link nor into the folder put aside
// (also once files of it were written there and the writer threads hold it open), the run
// says it did not succeed, and every other file is still written whole. A stop signal
// during the run stops it as Cancel does and leaves no temporary file behind.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "platform/FileBeneath.h"
#include "platform/StopSignals.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveWalk.h"
#include "tests/support/MountAndAnalyse.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <vector>

using namespace plendor::test;

namespace {

const char *const kFolders[] = {"Alpha", "Beta", "Gamma"};
const int kPerFolder = 600;  // any two folders hold more files than the walk lets wait at once
// A file past what is handed to the writer threads, among the small ones: written by the walk
// itself at its turn.
const char *const kLarge = "Alpha/large 0300.bin";

QString fileName(int Folder, int i)
{
    return QStringLiteral("%1/file %2.txt").arg(QLatin1String(kFolders[Folder])).arg(i, 4, 10, QLatin1Char('0'));
}

QByteArray contentOf(int Folder, int i)
{
    // Sizes from none to a few clusters, each file's bytes its own.
    const int size = (i * 389 + Folder * 71) % 5003;
    QByteArray out;
    out.reserve(size);
    for (int k = 0; out.size() < size; ++k)
        out += QByteArray::number(Folder * 100000 + i * 7 + k) + ' ';
    out.truncate(size);
    return out;
}

bool writeFile(const QString &Path, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

struct TSwapCase {
    const char *Name;
    int After;  // files of the folder the walk has taken before it is replaced
    // Put in place of the target's folder At during the run; Outside is a folder beside the target.
    std::function<bool(const QString &At, const QString &Outside)> Swap;
    const char *Reason;  // part of each of the folder's failures; %1 is the folder's name
};

void PrintTo(const TSwapCase &c, std::ostream *os) { *os << c.Name; }

class SaveWalkManyFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy")}))
            GTEST_SKIP() << "mkfs.fat or mtools is not installed";
        ASSERT_TRUE(FDir.isValid());
        const QString source = FDir.filePath(QStringLiteral("source"));
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < kPerFolder; ++i) {
                const QString name = fileName(f, i);
                FSource[name] = contentOf(f, i);
                ASSERT_TRUE(writeFile(source + QLatin1Char('/') + name, FSource[name]));
            }
        QByteArray large(300 * 1024, '\0');
        for (int k = 0; k < large.size(); ++k)
            large[k] = char((k * 131 + k / 4096) & 0xFF);
        FSource[QLatin1String(kLarge)] = large;
        ASSERT_TRUE(writeFile(source + QLatin1Char('/') + QLatin1String(kLarge), large));

        const QString image = FDir.filePath(QStringLiteral("many.img"));
        const TToolRun mkfs = RunTool(QStringLiteral("mkfs.fat"),
                                      {QStringLiteral("-C"), QStringLiteral("-F"), QStringLiteral("16"), image, QStringLiteral("65536")});
        ASSERT_TRUE(mkfs.Ok) << mkfs.Err.toStdString();
        QStringList copy{QStringLiteral("-i"), image, QStringLiteral("-s")};
        for (const char *f : kFolders)
            copy << source + QLatin1Char('/') + QLatin1String(f);
        copy << QStringLiteral("::/");
        const TToolRun mcopy = RunTool(QStringLiteral("mcopy"), copy);
        ASSERT_TRUE(mcopy.Ok) << mcopy.Err.toStdString();

        InstallEngine();
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
        FDrive = MountAndAnalyse(image);
        ASSERT_GE(FDrive, 0) << "the volume could not be mounted";
        const TFoundPaths paths(FDrive);
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == FDrive)
                FPaths[int(i)] = paths.PathOf(int(i));
        // The folder whose file the walk takes last: its outcomes are the last to come in.
        for (const auto &[n, path] : FPaths)
            if (!Files.List[size_t(n)].FileInfo.blnFolder)
                FLastFolder = path.section(u'/', 0, 0);
        TSelectedFiles chosen;
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == FDrive && !FPaths[int(i)].contains(u'/')
                && Files.List[i].FileInfo.blnFolder)
                chosen.push_back({Files.List[i].Id, false});
        ASSERT_EQ(chosen.size(), 3u);
        RecoveryMasterLink.ResetToDefaults();
        RecoveryMasterLink.OnGetSelectedFiles = [chosen](TSelectedFiles &s, bool &e, bool &d) {
            s = chosen;
            e = d = true;
        };
        FTarget = FDir.filePath(QStringLiteral("out"));
        FOutside = FDir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(FTarget) && QDir().mkpath(FOutside));
    }

    void TearDown() override
    {
        RecoveryMasterLink.ResetToDefaults();
        RecoveryMasterLink.OnGetSelectedFiles = nullptr;
        blnRecovering = false;
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
    }

    // Runs the walk; OnFile sees each file's path as found when the walk takes it.
    TSaveSummary Run(const std::function<void(const QString &)> &OnFile = {})
    {
        TSaveOptions o;
        o.Target = FTarget;
        TSaveEnvironment env = SystemSaveEnvironment();
        env.Pump = [] {};
        // Every name that stood in the target gets the next number.
        env.FileExists = [](const QString &, const QString &, const QString &, const QString &, bool, QString &) {
            return rrRenameAll;
        };
        env.OnFile = [&](int FileNumber) {
            const QString path = FPaths[FileNumber];
            FWalked << path;
            if (OnFile)
                OnFile(path);
        };
        blnRecovering = true;
        const TSaveSummary s = TSaveWalk(RecoveryMasterLink, o, env).Run();
        blnRecovering = false;
        return s;
    }

    // Whether Names keep the order in which the walk took the files.
    ::testing::AssertionResult InWalkOrder(const QStringList &Names) const
    {
        qsizetype at = -1;
        for (const QString &n : Names) {
            const qsizetype next = FWalked.indexOf(n);
            if (next < 0)
                return ::testing::AssertionFailure() << n.toStdString() << " was never taken by the walk";
            if (next <= at)
                return ::testing::AssertionFailure() << n.toStdString() << " is listed after a file the walk took later";
            at = next;
        }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir FDir;
    QString FTarget, FOutside;
    int FDrive = -1;
    QString FLastFolder;
    std::map<QString, QByteArray> FSource;  // path from the volume's root -> bytes
    std::map<int, QString> FPaths;          // file number -> path as found
    QStringList FWalked;
};

TEST_F(SaveWalkManyFiles, EveryFileComesOutWholeAndTheSummaryKeepsTheWalksOrder)
{
    // Names standing in the target before the run, spread over the walk: each file of that
    // name is written beside it under the next number.
    std::map<QString, QByteArray> standing;
    for (const int i : {3, 250, 251, 519})
        for (int f = 0; f < 3; ++f)
            standing[fileName(f, i)] = "the user's own " + fileName(f, i).toUtf8();
    for (const auto &[name, bytes] : standing)
        ASSERT_TRUE(writeFile(FTarget + QLatin1Char('/') + name, bytes));

    const TSaveSummary s = Run();

    EXPECT_TRUE(s.Failures.empty()) << s.Failures[0].Name.toStdString() << ": " << s.Failures[0].Reason.toStdString();
    EXPECT_EQ(s.Written, int(FSource.size()));
    EXPECT_EQ(s.Skipped, 0);
    qint64 bytes = 0;
    for (const auto &[name, data] : FSource)
        bytes += data.size();
    EXPECT_EQ(s.BytesWritten, bytes);
    // Each file as written: its own bytes under its own name, or the next number beside a
    // name that stood there (which keeps the user's bytes).
    std::map<QString, QByteArray> expected = standing;
    QStringList renamed;
    for (const auto &[name, data] : FSource) {
        if (standing.count(name)) {
            const QString numbered = name.chopped(4) + QStringLiteral(" (2).txt");
            expected[numbered] = data;
            renamed << name;
        } else {
            expected[name] = data;
        }
    }
    const std::map<QString, QByteArray> written = filesBelow(FTarget);
    EXPECT_EQ(written.size(), expected.size());
    int whole = 0;
    for (const auto &[name, data] : expected) {
        const auto it = written.find(name);
        if (it == written.end())
            ADD_FAILURE() << name.toStdString() << " is missing";
        else if (it->second != data)
            ADD_FAILURE() << name.toStdString() << " does not hold its bytes (" << it->second.size() << " of "
                          << data.size() << ")";
        else
            ++whole;
    }
    EXPECT_EQ(whole, int(expected.size()));

    QStringList found;
    for (const TSaveRenamed &r : s.Renamed) {
        found << r.Found;
        EXPECT_EQ(r.Written, r.Found.chopped(4) + QStringLiteral(" (2).txt"));
    }
    renamed.sort();
    QStringList sortedFound = found;
    sortedFound.sort();
    EXPECT_EQ(sortedFound, renamed);
    EXPECT_TRUE(InWalkOrder(found));
}

// A stop signal while the walk writes a file of its own (handlers of the test's stand for
// the process's end): the walk stops as on Cancel, the first signal is given back once the run
// is over, every file written is whole, and no temporary file is left, also where the target
// makes no files without a name and each file being written has a temporary name. A signal
// that comes again while the run ends is taken as the first was: it neither ends the process
// at once nor replaces the first.
TEST_F(SaveWalkManyFiles, AStopSignalStopsTheRunAndLeavesNoTemporaryFile)
{
    static std::atomic<int> received, count;
    const struct {
        const char *Name;
        bool Named;
    } roads[] = {{"files without a name", false}, {"temporary names", true}};
    const struct {
        const char *Name;
        std::vector<int> Signals;
    } stops[] = {{"SIGTERM", {SIGTERM}},
                 {"SIGTERM twice", {SIGTERM, SIGTERM}},
                 {"SIGINT, then SIGTERM", {SIGINT, SIGTERM}},
                 {"SIGHUP", {SIGHUP}},
                 {"SIGQUIT, then SIGHUP", {SIGQUIT, SIGHUP}}};
    for (const auto &road : roads)
    for (const auto &stop : stops) {
        SCOPED_TRACE(road.Name);
        SCOPED_TRACE(stop.Name);
        ASSERT_TRUE(QDir(FTarget).removeRecursively() && QDir().mkpath(FTarget));
        plendor::TFileBeneath::ActAsIfLacking({road.Named, false, false});
        received = 0;
        count = 0;
        struct sigaction own {};
        std::array<struct sigaction, plendor::StopSignalNumbers.size()> old {};
        own.sa_handler = [](int Signal) {
            received = Signal;
            ++count;
        };
        for (std::size_t k = 0; k < old.size(); ++k)
            ASSERT_EQ(::sigaction(plendor::StopSignalNumbers[k], &own, &old[k]), 0);
        const TSaveSummary s = Run([&](const QString &path) {
            if (path == QLatin1String(kLarge))
                for (const int signal : stop.Signals)
                    ::raise(signal);
        });
        for (std::size_t k = 0; k < old.size(); ++k)
            ::sigaction(plendor::StopSignalNumbers[k], &old[k], nullptr);
        plendor::TFileBeneath::ActAsIfLacking({});

        EXPECT_TRUE(s.Cancelled);
        EXPECT_EQ(count.load(), 1) << "the signal was not given back once, when the run was over";
        EXPECT_EQ(received.load(), stop.Signals.front());
        EXPECT_LT(s.Written, int(FSource.size()));
        EXPECT_TRUE(s.Failures.empty()) << s.Failures[0].Name.toStdString() << ": " << s.Failures[0].Reason.toStdString();
        const std::map<QString, QByteArray> written = filesBelow(FTarget);
        EXPECT_EQ(int(written.size()), s.Written);
        for (const auto &[name, data] : written) {
            EXPECT_FALSE(QFileInfo(name).fileName().startsWith(QLatin1String(".plendor-"))) << name.toStdString();
            const auto it = FSource.find(name);
            if (it == FSource.end() || it->second != data)
                ADD_FAILURE() << name.toStdString() << " is not a whole file of the volume";
        }
        EXPECT_EQ(written.count(QLatin1String(kLarge)), 0u) << "the file being written when the signal came";
    }
}

class SaveWalkManyFilesSwapped : public SaveWalkManyFiles, public ::testing::WithParamInterface<TSwapCase> {};

TEST_P(SaveWalkManyFilesSwapped, AFolderReplacedDuringTheRunFailsItsFilesOnly)
{
    const TSwapCase &c = GetParam();
    // The folder the walk ends with: the outcomes of its files are the last to come in.
    const QString folder = FLastFolder, prefix = folder + QLatin1Char('/');
    const QString swapped = FTarget + QLatin1Char('/') + folder;
    bool done = false, swappedOk = false;
    const QString aside = FTarget + QStringLiteral("/put aside");
    int taken = 0;
    // When the walk takes the folder's first file (or a later one), the folder it made is put
    // aside and the link or file takes its place.
    const TSaveSummary s = Run([&](const QString &path) {
        if (done || !path.startsWith(prefix) || taken++ < c.After)
            return;
        done = true;
        // The files taken before are in the writer threads' hands (more of them than wake a
        // sleeping thread): some end in the folder before it is put aside, and the threads that
        // wrote them still hold it open.
        if (c.After > 0)
            WaitUntil([&] { return !QDir(swapped).isEmpty(); });  // a first file of the folder written
        // Made beside it and exchanged in one step: the walk may make a folder again that is
        // missing for a moment.
        const QString in = FTarget + QStringLiteral("/put in");
        if (!c.Swap(in, FOutside))
            return;
        if (::renameat2(AT_FDCWD, QFile::encodeName(in).constData(), AT_FDCWD, QFile::encodeName(swapped).constData(),
                        RENAME_EXCHANGE) == 0)
            swappedOk = QDir().rename(in, aside);
        else  // a file system that cannot exchange names
            swappedOk = QDir().rename(swapped, aside) && QDir().rename(in, swapped);
    });
    ASSERT_TRUE(swappedOk) << "the folder could not be replaced";
    const QStringList putAside = QDir(aside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QStringList failed;
    for (const TSaveFailure &f : s.Failures) {
        failed << f.Name;
        EXPECT_TRUE(f.Name.startsWith(prefix)) << f.Name.toStdString() << ": " << f.Reason.toStdString();
        EXPECT_TRUE(f.Reason.contains(QString::fromLatin1(c.Reason).arg(folder)))
            << f.Name.toStdString() << ": " << f.Reason.toStdString();
    }
    // Every file of the folder fails but those written before it was put aside, in the walk's
    // order; none counts as written.
    EXPECT_LE(putAside.size(), c.After) << "written into the folder put aside";
    if (c.After > 0)
        EXPECT_GT(putAside.size(), 0) << "no file of the folder was written before it was put aside";
    EXPECT_EQ(failed.size(), kPerFolder - putAside.size());
    EXPECT_TRUE(InWalkOrder(failed));
    EXPECT_EQ(s.Written, int(FSource.size()) - kPerFolder + int(putAside.size()));
    EXPECT_EQ(QDir(FOutside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "written through the link";

    const std::map<QString, QByteArray> written = filesBelow(FTarget);
    int whole = 0;
    for (const auto &[name, data] : FSource) {
        if (name.startsWith(prefix))
            continue;
        const auto it = written.find(name);
        if (it == written.end() || it->second != data)
            ADD_FAILURE() << name.toStdString() << " is missing or not whole";
        else
            ++whole;
    }
    EXPECT_EQ(whole, int(FSource.size()) - kPerFolder);
}

const auto kLinkOutside = [](const QString &At, const QString &Outside) { return QFile::link(Outside, At); };
const auto kFileInstead = [](const QString &At, const QString &) { return writeFile(At, "a file of the user's"); };
const TSwapCase kSwapCases[] = {
    {"LinkToAFolderOutside", 0, kLinkOutside, "%1 is a symbolic link; links below the target folder are not followed"},
    {"RegularFile", 0, kFileInstead, "%1 is not a folder"},
    {"LinkOnceFilesWereWritten", 40, kLinkOutside, "%1 is a symbolic link; links below the target folder are not followed"},
    {"FileOnceFilesWereWritten", 40, kFileInstead, "%1 is not a folder"},
};
INSTANTIATE_TEST_SUITE_P(Swaps, SaveWalkManyFilesSwapped, ::testing::ValuesIn(kSwapCases),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
