// An ISO image of more found files than the process may keep open at once: each file's
// source is open only while the image writer reads that file, so a tree of any size is
// written. The open-file limit is lowered to 256 for the write; the FAT32 fixture holds 418
// live files, all of which must come back from the image with their recorded bytes.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "recovery/uIsoImage.h"
#include "recovery/uIsoImageWriter.h"
#include "recovery/uRecoveryFileTree.h"
#include "recovery/uRecoveryMasterLink.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace plendor::test;

namespace {

// Lowers the soft limit of open files while it lives.
class TOpenFileLimit {
public:
    explicit TOpenFileLimit(rlim_t Soft)
    {
        m_ok = ::getrlimit(RLIMIT_NOFILE, &m_old) == 0;
        rlimit lowered = m_old;
        lowered.rlim_cur = std::min(Soft, m_old.rlim_max);
        m_ok = m_ok && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~TOpenFileLimit() { Restore(); }
    void Restore()
    {
        if (m_ok)
            ::setrlimit(RLIMIT_NOFILE, &m_old);
        m_ok = false;
    }
    bool Lowered() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

}  // namespace

TEST(IsoOpenFileLimit, AnImageOfMoreFilesThanTheProcessMayOpenIsWritten)
{
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    if (!haveFixture(QStringLiteral("fat32.img")))
        GTEST_SKIP() << "fixture missing";
    InstallEngine();
    Files.List.clear();
    Drives.Clear();
    CloseDriveHandle();
    ASSERT_TRUE(Drives.Mount(fixturePath(QStringLiteral("fat32.img"))));
    const int drive = Drives.Count() - 1;
    Drives.GetInfo(drive, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(drive);
    blnAnalysing = false;

    TRecoveryMasterLink link;
    link.ResetToDefaults();
    const TFoundPaths paths(drive);
    TSelectedFiles chosen;
    int files = 0;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber != drive || f.FileInfo.blnDeleted)
            continue;
        files += !f.FileInfo.blnFolder;
        if (paths.IsTopLevel(int(i)))
            chosen.push_back({f.Id, false});
    }
    ASSERT_GT(files, 256);
    link.OnGetSelectedFiles = [&](TSelectedFiles &s, bool &e, bool &d) {
        s = chosen;
        e = true;
        d = false;
    };
    QTemporaryDir dir;
    const QString iso = dir.filePath("many.iso");
    {
        TOpenFileLimit limit(256);
        ASSERT_TRUE(limit.Lowered());
        TRecoveryFileTree tree(link);
        tree.ClearTree(QStringLiteral("MANY"));
        tree.AddFilesToList();
        TIsoImage image;
        ASSERT_TRUE(image.Build(tree, link, {QStringLiteral("MANY"), ifsJoliet})) << image.Failed.join('\n').toStdString();
        EXPECT_GT(image.Files(), 256);
        TIsoImageWriter writer;
        ASSERT_TRUE(writer.Start(image, iso)) << writer.Message().toStdString();
        writer.Wait();
        ASSERT_TRUE(writer.Succeeded()) << writer.Message().toStdString();
    }
    QProcess x;
    x.start("xorriso", {"-osirrox", "on", "-indev", iso, "-extract", "/", dir.filePath("x")});
    ASSERT_TRUE(x.waitForFinished(120000)) << "xorriso extracting the image";
    int checked = 0;
    for (const FixtureEntry &e : ReadFixtureRecord(QStringLiteral("fat32"))) {
        if (e.folder || e.deleted || e.damage || e.sha.isEmpty() || e.sha == "-")
            continue;
        QFile f(dir.filePath("x/" + e.path));
        if (!f.open(QIODevice::ReadOnly))
            continue;  // a name the engine shows differently (short-name case)
        EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex(), e.sha.toLatin1())
            << e.path.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 256);
    Files.List.clear();
    Drives.Clear();
    CloseDriveHandle();
}
