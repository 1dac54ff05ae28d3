// plendor-bench save and recover on FAT volumes whose boot sector lies about them
// (tests/fixtures/make_boot_fields.py: mkfs.vfat and mtools volumes with one field of the boot
// sector, or of the FAT32 backup at sector 6, changed). A boot sector whose layout cannot be
// the volume's gives way to a sound backup, and the volume is read whole: every file fls lists
// on the untouched volume is written with the bytes icat gives. Otherwise the volume could not
// be read: both commands exit 1, name the volume and why (what is wrong in the boot sector
// used, the backup where that is the one), and name its root as read in part; iso names it
// too and exits 1.
#include "tests/bench/BenchRun.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace plendor::test;

namespace {

struct TFieldCase {
    const char *Case;  // as make_boot_fields.py names it
    const char *Why;   // nullptr: read whole (through the backup); else what the reason holds
};

void PrintTo(const TFieldCase &c, std::ostream *os) { *os << c.Case; }

class BootFields : public ::testing::TestWithParam<TFieldCase> {
protected:
    static void SetUpTestSuite()
    {
        FDir = std::make_unique<QTemporaryDir>();
        if (!HaveTools({QStringLiteral("python3"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"),
                        QStringLiteral("fls"), QStringLiteral("icat")})) {
            FSkip = "python3, mkfs.vfat, mtools or The Sleuth Kit is not installed";
            return;
        }
        const TToolRun r = RunTool(QStringLiteral("python3"),
                                   {sourcePath(QStringLiteral("tests/fixtures/make_boot_fields.py")), FDir->path()});
        if (!r.Ok)
            FFailed = QString::fromLocal8Bit(r.Err).toStdString();
    }
    static void TearDownTestSuite() { FDir.reset(); }

    static std::unique_ptr<QTemporaryDir> FDir;
    static std::string FSkip, FFailed;
};

std::unique_ptr<QTemporaryDir> BootFields::FDir;
std::string BootFields::FSkip, BootFields::FFailed;

TEST_P(BootFields, ReadThroughASoundBackupOrSaidNotToBeRead)
{
    const TFieldCase &c = GetParam();
    if (!QFileInfo(BenchTool()).isExecutable())
        GTEST_SKIP() << "plendor-bench is not built";
    if (!FSkip.empty())
        GTEST_SKIP() << FSkip;
    ASSERT_TRUE(FFailed.empty()) << FFailed;
    const QString name = QString::fromLatin1(c.Case) + QStringLiteral(".img");
    const QString image = FDir->filePath(name);
    ASSERT_TRUE(QFileInfo::exists(image));
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    const TBenchRun saved = RunBench({QStringLiteral("save"), image, out.filePath(QStringLiteral("saved"))});
    const TBenchRun recovered = RunBench({QStringLiteral("recover"), image, out.filePath(QStringLiteral("recovered"))});
    const QString err = QString::fromUtf8(saved.Err);
    SCOPED_TRACE(err.toStdString());
    if (c.Why) {
        EXPECT_EQ(saved.ExitCode, 1);
        EXPECT_EQ(recovered.ExitCode, 1);
        const QString said = QStringLiteral("The volume \"%1\" could not be read: ").arg(name);
        for (const QString &e : {err, QString::fromUtf8(recovered.Err)}) {
            ASSERT_TRUE(e.contains(said));
            EXPECT_TRUE(e.mid(e.indexOf(said)).section(u'\n', 0, 0).contains(QString::fromUtf8(c.Why)));
            EXPECT_TRUE(e.contains(QStringLiteral("\n/: read only in part")));
        }
        // The image output names the volume as save does, and fails for it.
        const TBenchRun iso = RunBench({QStringLiteral("iso"), image, out.filePath(QStringLiteral("out.iso"))});
        const QString isoErr = QString::fromUtf8(iso.Err);
        EXPECT_EQ(iso.ExitCode, 1) << isoErr.toStdString();
        ASSERT_TRUE(isoErr.contains(said)) << isoErr.toStdString();
        EXPECT_TRUE(isoErr.mid(isoErr.indexOf(said)).section(u'\n', 0, 0).contains(QString::fromUtf8(c.Why)));
        return;
    }
    // The untouched volume's files, as fls and icat give them, are all written.
    EXPECT_EQ(saved.ExitCode, 0);
    EXPECT_EQ(recovered.ExitCode, 0) << recovered.Err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("could not be read")));
    const TBenchRun iso = RunBench({QStringLiteral("iso"), image, out.filePath(QStringLiteral("out.iso"))});
    EXPECT_EQ(iso.ExitCode, 0) << iso.Err.toStdString();
    const QString base = FDir->filePath(QStringLiteral("fat32.img"));
    int checked = 0;
    for (const TFlsEntry &e : Fls(base)) {
        if (e.Folder || e.Deleted || e.Path.contains(QLatin1String("(Volume Label Entry)")))
            continue;
        SCOPED_TRACE(e.Path.toStdString());
        const TToolRun icat = Icat(base, e.Address);
        ASSERT_TRUE(icat.Ok);
        EXPECT_EQ(sha256Of(out.filePath(QStringLiteral("saved/") + e.Path)), sha256(icat.Out));
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

const TFieldCase kCases[] = {
    // The root's cluster outside the data area, or one that holds another folder.
    {"root-0", "the boot sector puts its root folder at cluster 0, which is no cluster of its data area"},
    {"root-1", "the boot sector puts its root folder at cluster 1, which is no cluster"},
    {"root-3", "where the boot sector puts it, holds no folder entries"},
    {"root-100000", "the boot sector puts its root folder at cluster 1048576, which is no cluster"},
    {"root-fffffff0", "the boot sector puts its root folder at cluster 268435440, which is no cluster"},
    {"root-ffffffff", "the boot sector puts its root folder at cluster 4294967295, which is no cluster"},
    // A FAT too small for the data area the boot sector gives: the backup is used.
    {"fatsize-1", nullptr},
    {"reserved-7", nullptr},
    {"fats-0", nullptr},
    {"fats-3", nullptr},
    {"fats-255", nullptr},
    // The FAT placed past the real one, where zeros lie.
    {"reserved-65535", "its FAT at sector 65535, where the boot sector puts it, does not begin as a FAT does"},
    // The FAT placed in a file's bytes, both copies beginning with a sector of zeros and an empty
    // root after them: the rest of the table is no table, and the volume is refused, not read
    // as an empty one.
    {"fat16-over-data", "where the boot sector puts it, does not begin as a FAT does"},
    // The FAT placed half a FAT's size on: it begins in the first copy's tail of zeros and
    // holds the second copy's chains after them, and the root read there is zeros. A table
    // whose first sector is zeros is taken for a damaged one only beside a root that holds
    // entries: this volume is refused, not read as an empty one.
    {"fat16-reserved-tail", "where the boot sector puts it, does not begin as a FAT does"},
    // FAT16 keeps no backup.
    {"fat16-fatsize-0", "the boot sector gives the FAT a size of 0 sectors"},
    {"fat16-reserved-0", "the boot sector reserves no sectors"},
    {"fat16-sectors-0", "the boot sector gives the volume no sectors"},
    // Sector 0 without 55 AA: read through the backup, whose fault is named.
    {"backup-root-0", "the backup boot sector at sector 6 puts its root folder at cluster 0"},
    {"backup-fatsize-1", "the backup boot sector at sector 6 gives the FAT 1 sectors"},
};
INSTANTIATE_TEST_SUITE_P(Cases, BootFields, ::testing::ValuesIn(kCases));

}  // namespace
