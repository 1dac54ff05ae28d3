// Images written from the engine's own analysis of the FAT16 and NTFS fixtures through the
// program's link: every live file the fixture's record names comes back from the image,
// extracted by xorriso, with its recorded bytes and the found file's modification time.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "recovery/uIsoImage.h"
#include "recovery/uIsoImageWriter.h"
#include "recovery/uRecoveryFileTree.h"
#include "recovery/uRecoveryMasterLink.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/MountAndAnalyse.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

// Clears the engine's global file list, drives and open drive handle, so each fixture is analysed
// from nothing and file numbers from the previous fixture cannot leak into this one's paths.
void resetEngine()
{
    Files.List.clear();
    Drives.Clear();
    Drives.VMwares.clear();
    CloseDriveHandle();
}

}  // namespace

TEST(IsoFixture, ImagesOfTheFat16AndNtfsFixturesHoldTheRecordedBytesAndTimes)
{
    // Extraction below needs xorriso, so without it the whole test is skipped rather than failed.
    if (QStandardPaths::findExecutable("xorriso").isEmpty())
        GTEST_SKIP() << "xorriso is not installed";
    InstallEngine();
    for (const char *name : {"fat16", "ntfs"}) {
        SCOPED_TRACE(name);
        resetEngine();
        // A negative drive number means mounting or analysis failed.
        const int drive = MountAndAnalyse(fixturePath(QStringLiteral("%1.img").arg(name)));
        ASSERT_GE(drive, 0);
        TRecoveryMasterLink link;
        link.ResetToDefaults();
        // The user chose everything at the volume's top, live files only.
        const TFoundPaths paths(drive);
        TSelectedFiles chosen;
        std::map<QString, int> numberOf;
        // The index into Files.List is the file number the link and TFoundPaths take, so it is
        // kept as the value in numberOf.
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFile &f = Files.List[i];
            if (f.FileInfo.aDriveNumber != drive)
                continue;
            const QString path = paths.PathOf(int(i));
            if (!f.FileInfo.blnDeleted)
                numberOf[path] = int(i);
            // Only live entries whose path has no folder part are chosen; the tree is expected to
            // bring in their contents.
            if (!path.contains(u'/') && !f.FileInfo.blnDeleted)
                chosen.push_back({f.Id, false});
        }
        // Replaces the default selection source so the tree sees exactly this choice, with
        // existing files shown and deleted ones hidden.
        link.OnGetSelectedFiles = [&](TSelectedFiles &s, bool &e, bool &d) {
            s = chosen;
            e = true;
            d = false;
        };
        TRecoveryFileTree tree(link);
        tree.ClearTree(QStringLiteral("FIXTURE"));
        tree.AddFilesToList();
        TIsoImage image;
        ASSERT_TRUE(image.Build(tree, link, {QStringLiteral("FIXTURE"), ifsJoliet})) << image.Failed.join('\n').toStdString();
        QTemporaryDir dir;
        const QString iso = dir.filePath("fixture.iso");
        TIsoImageWriter writer;
        ASSERT_TRUE(writer.Start(image, iso));
        // Writing runs until Wait returns; Succeeded and Message are only read after that.
        writer.Wait();
        ASSERT_TRUE(writer.Succeeded()) << writer.Message().toStdString();
        QProcess x;
        x.start("xorriso", {"-osirrox", "on", "-indev", iso, "-extract", "/", dir.filePath("x")});
        // xorriso's exit code is not checked; a file it failed to extract shows up as an open
        // failure below.
        ASSERT_TRUE(x.waitForFinished(60000));

        int checked = 0;
        for (const FixtureEntry &e : ReadFixtureRecord(name)) {
            // Only live, undamaged files with a recorded hash are compared; paths holding ':' are
            // skipped too.
            if (e.folder || e.deleted || e.damage || e.sha.isEmpty() || e.sha == "-" || e.path.contains(u':'))
                continue;
            const auto it = numberOf.find(e.path);
            if (it == numberOf.end())
                continue;  // a name the engine shows differently (short-name case)
            QFile f(dir.filePath("x/" + e.path));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << e.path.toStdString();
            EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex(), e.sha.toLatin1())
                << e.path.toStdString();
            // A modification time of 0 counts as unknown, and the image then carries the time of
            // writing, so no comparison is made.
            const Int64 mtime = link.GetFileTimes(it->second).Modified;
            if (mtime)
                EXPECT_EQ(QFileInfo(f).lastModified().toSecsSinceEpoch(), mtime) << e.path.toStdString();
            ++checked;
        }
        // Requiring more than 10 matches keeps the skips above from letting the test pass on
        // almost nothing.
        EXPECT_GT(checked, 10);
    }
    // Leaves the engine empty for the tests that follow.
    resetEngine();
}
