// Recovery into a folder that already holds files and symbolic links: no link below the
// folder the user chose is followed, whatever it points at; a name that exists is replaced
// only when asked, and then only a regular file; a write that fails leaves no file under its
// final name and no temporary one. The file that cannot be written fails with the reason,
// and nothing outside the folder is created or changed. Both roads to the final name are
// taken: a file without a name linked when complete, and a temporary name (file systems
// without such files, such as FAT), renamed, linked where no rename leaves a name alone
// (network shares, NTFS through FUSE), or renamed after a look where neither helps.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "platform/FileBeneath.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace plendor::test;

namespace {

// The found entry of fat12.img at `path`, or -1.
int analyseAndFind(const QString &path)
{
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    InstallEngine();
    if (!Drives.Mount(fixturePath(QStringLiteral("fat12.img"))) || Drives.Count() < 1)
        return -1;
    Drives.GetInfo(0, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(0);
    blnAnalysing = false;
    const TFoundPaths paths(0);
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (!Files.List[i].FileInfo.blnFolder && paths.PathOf(int(i)) == path)
            return int(i);
    return -1;
}

bool plantLink(const QString &target, const QString &at)
{
    return QFile::link(target, at);
}

// Every name below dir with the size and content of each file: what "unchanged" compares.
QStringList snapshot(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        QString line = p.mid(dir.size());
        if (fi.isSymLink())
            line += QStringLiteral(" -> ") + fi.symLinkTarget();
        else if (fi.isFile())
            line += QStringLiteral(" = ") + QString::fromLatin1(QCryptographicHash::hash(readWholeFile(p),
                                                                                       QCryptographicHash::Sha256).toHex());
        out << line;
    }
    out.sort();
    return out;
}

// The files and links of a snapshot, without the folders.
QStringList filesOf(const QStringList &snapshot)
{
    QStringList out;
    for (const QString &line : snapshot)
        if (line.contains(QLatin1String(" = ")) || line.contains(QLatin1String(" -> ")))
            out << line;
    return out;
}

bool plantFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes past this many bytes fail (EFBIG) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (bytes == 0)
            return;
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_before;
        lowered.rlim_cur = bytes;
        m_active = m_active && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_before);
        if (m_active)
            std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    bool m_active = false;
    rlimit m_before {};
    void (*m_signal)(int) = SIG_DFL;
};

struct LinkCase {
    const char *name;
    // Plants links into the recovery folder `out`; `outside` is a folder beside it.
    std::function<bool(const QString &out, const QString &outside)> plant;
    const char *target;   // below the recovery folder
    bool below;           // the recovery folder is passed as the folder the user chose
    bool saved;           // the file is written (no link stands in the way)
    const char *problem;  // part of the message when it is not
    bool replace = true;  // an existing regular file may be replaced
    rlim_t sizeLimit = 0;  // writes past this many bytes fail; 0: no limit
};

TEST(SaveFileToDisk, WritesOnlyAWholeFileUnderItsOwnNameBelowTheChosenFolder)
{
    if (!haveFixture(QStringLiteral("fat12.img")))
        GTEST_SKIP() << "fixture missing";
    const int number = analyseAndFind(QStringLiteral("Documents/Reports/2023/Annual summary report 2023.txt"));
    ASSERT_GE(number, 0);
    const TFile file = Files.List[size_t(number)];
    const QByteArray data = ReadFileData(file, -1, 0, file.FileInfo.aSize);
    ASSERT_EQ(data.size(), file.FileInfo.aSize);
    ASSERT_GT(data.size(), 100) << "the cases with a file size limit need a longer file";

    const LinkCase cases[] = {
        {"the file is a link to a file outside",
         [](const QString &out, const QString &outside) {
             return QDir().mkpath(out + "/Docs/sub") && plantLink(outside + "/victim.txt", out + "/Docs/sub/q4.csv");
         },
         "Docs/sub/q4.csv", true, false, "Docs/sub/q4.csv is a symbolic link"},
        {"the file is a dangling link to a name outside",
         [](const QString &out, const QString &outside) {
             return QDir().mkpath(out + "/Docs/sub") && plantLink(outside + "/new.txt", out + "/Docs/sub/q4.csv");
         },
         "Docs/sub/q4.csv", true, false, "Docs/sub/q4.csv is a symbolic link"},
        {"a folder on the way is a link to a folder outside",
         [](const QString &out, const QString &outside) { return plantLink(outside, out + "/Docs"); },
         "Docs/sub/q4.csv", true, false, "Docs is a symbolic link"},
        {"a deeper folder is a link to a folder outside",
         [](const QString &out, const QString &outside) {
             return QDir().mkpath(out + "/Docs") && plantLink(outside, out + "/Docs/sub");
         },
         "Docs/sub/q4.csv", true, false, "Docs/sub is a symbolic link"},
        {"a folder on the way is a dangling link",
         [](const QString &out, const QString &outside) { return plantLink(outside + "/made", out + "/Docs"); },
         "Docs/sub/q4.csv", true, false, "Docs is a symbolic link"},
        {"a folder on the way is a link back into the recovery folder",
         [](const QString &out, const QString &) { return QDir().mkpath(out + "/Other") && plantLink(out + "/Other", out + "/Docs"); },
         "Docs/sub/q4.csv", true, false, "Docs is a symbolic link"},
        {"a name climbs out of the recovery folder",
         [](const QString &out, const QString &) { return QDir().mkpath(out + "/Docs"); },
         "Docs/../../outside/q4.csv", true, false, "leaves the folder"},
        {"the file is a link and no folder was chosen",
         [](const QString &out, const QString &outside) {
             return QDir().mkpath(out + "/Docs/sub") && plantLink(outside + "/victim.txt", out + "/Docs/sub/q4.csv");
         },
         "Docs/sub/q4.csv", false, false, "q4.csv is a symbolic link"},
        {"a longer file of that name is replaced",
         [](const QString &out, const QString &) {
             QDir().mkpath(out + "/Docs/sub");
             QFile f(out + "/Docs/sub/q4.csv");
             return f.open(QIODevice::WriteOnly) && f.write(QByteArray(9000, 'x')) == 9000;
         },
         "Docs/sub/q4.csv", true, true, ""},
        {"links above the chosen folder are the user's own",
         [](const QString &, const QString &) { return true; },
         "Docs/sub/q4.csv", true, true, ""},
        {"an existing file is not replaced unasked",
         [](const QString &out, const QString &) { return plantFile(out + "/Docs/sub/q4.csv", "the user's own\n"); },
         "Docs/sub/q4.csv", true, false, "exists already", false},
        {"a link at the name is not written through when nothing may be replaced",
         [](const QString &out, const QString &outside) {
             return QDir().mkpath(out + "/Docs/sub") && plantLink(outside + "/victim.txt", out + "/Docs/sub/q4.csv");
         },
         "Docs/sub/q4.csv", true, false, "Docs/sub/q4.csv is a symbolic link", false},
        {"a folder at the name is not replaced",
         [](const QString &out, const QString &) { return QDir().mkpath(out + "/Docs/sub/q4.csv"); },
         "Docs/sub/q4.csv", true, false, "Docs/sub/q4.csv is a folder"},
        {"a write that fails leaves no file",
         [](const QString &, const QString &) { return true; },
         "Docs/sub/q4.csv", true, false, "File too large", true, 100},
        {"a write that fails leaves the file it was to replace",
         [](const QString &out, const QString &) { return plantFile(out + "/Docs/sub/q4.csv", "the user's own\n"); },
         "Docs/sub/q4.csv", true, false, "File too large", true, 100},
    };
    const struct Road {
        const char *name;
        plendor::TFileBeneath::TLacks lacks;
    } roads[] = {
        {"a file without a name", {}},
        {"a temporary name renamed", {true, false, false}},
        {"a temporary name linked, where a rename would replace", {true, true, false}},
        {"a temporary name renamed after a look, where neither helps", {true, true, true}},
    };
    for (const Road &road : roads)
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(road.name);
        plendor::TFileBeneath::ActAsIfLacking(road.lacks);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString outside = dir.filePath(QStringLiteral("outside"));
        const QString real = dir.filePath(QStringLiteral("recovered"));
        ASSERT_TRUE(QDir().mkpath(outside) && QDir().mkpath(real));
        {
            QFile victim(outside + QStringLiteral("/victim.txt"));
            ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
            victim.write("a file of someone else's\n");
        }
        // The chosen folder is reached through a link of its own, which is followed.
        const QString out = dir.filePath(QStringLiteral("chosen"));
        ASSERT_TRUE(plantLink(real, out));
        ASSERT_TRUE(c.plant(out, outside));
        const QStringList outsideBefore = snapshot(outside);
        const QStringList filesBefore = filesOf(snapshot(real));

        const QString target = out + QLatin1Char('/') + QString::fromUtf8(c.target);
        blnRecovering = true;
        TFileSaveResult r;
        {
            const FileSizeLimit limit(c.sizeLimit);
            r = SaveFileToDisk(file, target, -1, -1, c.below ? out : QString(), c.replace);
        }
        blnRecovering = false;
        plendor::TFileBeneath::ActAsIfLacking({});

        EXPECT_EQ(snapshot(outside), outsideBefore);
        EXPECT_EQ(r.ok(), c.saved) << r.Message.toStdString();
        if (c.saved) {
            EXPECT_EQ(readWholeFile(real + QLatin1Char('/') + QString::fromUtf8(c.target)), data);
        } else {
            EXPECT_EQ(r.Status, TFileSaveStatus::WriteFailed);
            EXPECT_TRUE(r.Message.contains(QLatin1String(c.problem))) << r.Message.toStdString();
            EXPECT_TRUE(r.Message.contains(target)) << r.Message.toStdString();
            EXPECT_EQ(r.BytesWritten, 0);
            EXPECT_EQ(filesOf(snapshot(real)), filesBefore) << "a file was left, replaced or written through";
        }
        for (const QString &entry : snapshot(real))
            EXPECT_FALSE(entry.contains(QLatin1String(".part"))) << "temporary file left: " << entry.toStdString();
    }
}

}  // namespace
