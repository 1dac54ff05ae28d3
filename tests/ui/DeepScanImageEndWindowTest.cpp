// The deep scan of a volume image whose boot sector claims far more sectors than the image
// holds (an NTFS volume of 16 MiB claiming 2^32 - 1 sectors, about 2 TB), started as the user
// starts it from the window: the scan reads the image to its end and no further, carves the
// files planted in it, and the status bar gives the size it reads, not the claimed one.
#include "tests/ui/DeepScanAnswer.h"
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uNumbers.h"
#include "ui/uStatusBar.h"

#include <QFile>
#include <QLabel>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using plendor::test::WaitUntil;

class DeepScanImageEnd : public WindowOnFakeMachine {};

QByteArray Jpeg(int size)
{
    QByteArray b(size, 'j');
    b[0] = char(0xFF), b[1] = char(0xD8), b[2] = char(0xFF), b[3] = char(0xE0);
    b[size - 2] = char(0xFF), b[size - 1] = char(0xD9);
    return b;
}

TEST_F(DeepScanImageEnd, ClaimOfTwoTerabytesScansTheSixteenMegabytesThere)
{
    if (!plendor::test::haveFixture(QStringLiteral("ntfs-cut.img")))
        GTEST_SKIP() << "fixture ntfs-cut.img missing";
    QByteArray image = plendor::test::readWholeFile(plendor::test::fixturePath(QStringLiteral("ntfs-cut.img")));
    ASSERT_EQ(image.size(), 16 << 20);
    // Two pictures in the image's last MiB, then the claim of 2^32 - 1 sectors.
    const std::vector<std::tuple<Int64, Int64>> planted = {{30720, 27346}, {30800, 5000}};
    for (const auto &[sector, size] : planted) {
        image.replace(sector * 512, size, Jpeg(int(size)));
        image.replace(sector * 512 + size, 1024, QByteArray(1024, '\0'));
    }
    for (int i = 0; i < 8; ++i)
        image[0x28 + i] = char(i < 4 ? 0xFF : 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ntfs-claims-2TB.img"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
    }

    Open();
    const int drive = MountFile(path);
    ASSERT_GE(drive, 0);
    TTreeNode *root = Folders.GetDriveRootNode(drive);
    ASSERT_NE(root, nullptr);
    w->Analyse(root->Data, false, true, true, root);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && !blnAnalysing && DeepNode(drive) != nullptr; }));
    const Int64 claimed = Drives.GetSize(drive, false);
    ASSERT_EQ(claimed, Int64(0xFFFFFFFF) * 512);

    // The status bar while the scan runs, and a picture of the window then.
    QStringList during;
    const auto progress = OnAnalyseProgress;
    OnAnalyseProgress = [&](double p) {
        if (progress)
            progress(p);
        if (during.isEmpty() && p >= 0.5) {
            w->frStatusBar->repaint();
            during = StatusBarRows();
            const QString shots = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
            if (!shots.isEmpty())
                w->grab().save(shots + QStringLiteral("/h-carve-deepscan-2TB-claim.png"));
        }
    };
    {
        DeepScanAnswer::TScoped answer(nullptr);  // OK: every type
        TTreeNode *deep = DeepNode(drive);
        w->Analyse(deep->Data, false, true, true, deep);
    }
    OnAnalyseProgress = progress;
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && !blnAnalysing; }));
    EXPECT_EQ(Drives.List[size_t(drive)].DeepAnalysed, aiFull);

    std::vector<std::tuple<Int64, Int64>> carved;
    for (const TFile &f : Files.List)
        if (f.FileInfo.aDriveNumber == drive && f.FileInfo.aDeepAnalyse && !f.FileInfo.blnFolder)
            carved.emplace_back(f.FileInfo.FirstCluster, f.FileInfo.aSize);
    for (const auto &p : planted)
        EXPECT_NE(std::find(carved.begin(), carved.end(), p), carved.end()) << "not carved: sector " << std::get<0>(p);

    const QString rows = during.join(u'\n');
    EXPECT_TRUE(rows.contains(StatusBar[12] + u' ' + FormatSize(false, 16 << 20))) << rows.toStdString();
    EXPECT_FALSE(rows.contains(FormatSize(false, claimed))) << rows.toStdString();
}

}  // namespace
