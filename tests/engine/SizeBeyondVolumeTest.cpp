// Entries whose size claims more than their volume holds (tests/fixtures/make_oversize.py,
// made at test time: mkfs.vfat and mtools, mkntfs and ntfscp, then the size fields patched),
// live and deleted, on FAT16, FAT32 and NTFS. Such an entry is damaged: the list shows it bad,
// the reason names its size, and no output writes it (what it gave would be other files'
// bytes up to the size it claims). The files beside it are written as they were copied in.
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

struct TOversizeCase {
    const char *Kind;  // make_oversize.py's volume
    const char *Tools;  // what makes it, besides python3 and ImageMagick
    TDriveSystem System;
};

void PrintTo(const TOversizeCase &c, std::ostream *os) { *os << c.Kind; }

const TOversizeCase kCases[] = {
    {"fat16", "mkfs.vfat mcopy mdel", dsFAT16},
    {"fat32", "mkfs.vfat mcopy mdel", dsFAT32},
    {"ntfs", "mkntfs ntfscp ntfstruncate", dsNTFS},
};

class SizeBeyondVolume : public ::testing::TestWithParam<TOversizeCase> {};

TEST_P(SizeBeyondVolume, IsBadAndNotWrittenWhileTheOthersAre)
{
    const TOversizeCase &c = GetParam();
    const QStringList tools = QString::fromUtf8(c.Tools).split(u' ') << QStringLiteral("python3") << QStringLiteral("convert");
    if (!HaveTools(tools))
        GTEST_SKIP() << "one of " << tools.join(u' ').toStdString() << " is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("oversize.img"));
    const TToolRun made = RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_oversize.py")),
                                                              image, QString::fromUtf8(c.Kind)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();

    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    ASSERT_EQ(Drives.List[size_t(volume)].DriveSystem, c.System);
    const auto files = a.FilesOf(volume);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    int damaged = 0, rows = 0;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        ++rows;
        const QString path = f[0], sha = f[3];
        const long long size = f[1].toLongLong(), claim = f[4].toLongLong();
        SCOPED_TRACE(path.toStdString());
        const bool deleted = f[2] == QLatin1String("1");
        // A deleted short name lost its first letter.
        const bool shortName = c.System != dsNTFS;
        const int n = files.value(LoosePathKey(deleted && shortName ? QLatin1Char('_') + path.mid(1) : path), -1);
        ASSERT_GE(n, 0);
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.aSize, claim);
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.blnDeleted, deleted);
        const QString problem = FoundFileDataProblem(n);
        const QString prognosis = Files.GetPrognosis(n);
        const QString target = QDir(out).filePath(SafeFileName(Files.List[size_t(n)].FileInfo.strName));
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target, -1, -1, out);
        blnRecovering = false;
        if (claim == size) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            ASSERT_TRUE(r.ok()) << r.Message.toStdString();
            EXPECT_EQ(sha256(readWholeFile(target)), sha);
            continue;
        }
        ++damaged;
        EXPECT_TRUE(problem.contains(QStringLiteral("its size of %1 bytes is more than the volume's data area holds").arg(claim)))
            << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String("the deep scan finds its data by content"))) << problem.toStdString();
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.intPrognosis, prBad) << prognosis.toStdString();
        EXPECT_EQ(r.Status, TFileSaveStatus::Damaged) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(problem)) << r.Message.toStdString();
        EXPECT_EQ(r.BytesWritten, 0);
        EXPECT_FALSE(QFile::exists(target));
    }
    EXPECT_EQ(damaged, 2);
    EXPECT_EQ(rows, 4);
}

INSTANTIATE_TEST_SUITE_P(Volumes, SizeBeyondVolume, ::testing::ValuesIn(kCases));

}  // namespace
