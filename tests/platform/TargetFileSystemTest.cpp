// What a target's file system can take, as statvfs and the mount table tell it: FAT (also
// through FUSE, where statfs says only FUSE) keeps no holes whatever the hole probe answers, a
// file system that refuses to set a file's length keeps none either, and free room reported as
// 0 by a file system of 0 blocks is unknown. The mount table is a file of the test's own,
// naming the temporary folder's device; no FUSE, no root.
#include "platform/BlockDevices.h"
#include "platform/FileBeneath.h"
#include "platform/TargetFileSystem.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

TEST(TargetFileSystem, FreeRoomIsUnknownWhereTheFileSystemReportsNoBlocks)
{
    const struct {
        const char *What;
        unsigned long Frsize, Bsize;
        fsblkcnt_t Blocks, Bfree, Bavail;
        std::int64_t Room;
    } cases[] = {
        {"room left", 4096, 4096, 1000, 500, 400, 400 * 4096},
        {"full", 4096, 4096, 1000, 0, 0, 0},
        {"only the reserved blocks left", 4096, 4096, 1000, 10, 0, 0},
        {"no fragment size: the block size counts", 0, 1024, 1000, 500, 500, 500 * 1024},
        // fusefat on FAT32: total, free and available all 0.
        {"no blocks at all", 1024, 1024, 0, 0, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        struct statvfs s {};
        s.f_frsize = c.Frsize;
        s.f_bsize = c.Bsize;
        s.f_blocks = c.Blocks;
        s.f_bfree = c.Bfree;
        s.f_bavail = c.Bavail;
        EXPECT_EQ(plendor::FreeRoom(s), c.Room);
    }
}

// The temporary folder's device given each type by the mount table: FAT types keep no holes
// even where the probe on the folder's real file system finds them, and a length that cannot
// be set (fusefat's EPERM) keeps none on any type. The probe leaves the file empty.
TEST(TargetFileSystem, FatByItsMountTypeAndARefusedLengthKeepNoHoles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &st), 0);
    const std::string path = QFile::encodeName(dir.path()).toStdString();
    if (plendor::IsFatFileSystemAt(path))
        GTEST_SKIP() << "the temporary folder lies on a FAT file system";
    const QString table = dir.filePath(QStringLiteral("mountinfo"));
    plendor::SystemRoot &root = plendor::CurrentSystemRoot();
    const plendor::SystemRoot before = root;
    const auto holds = [&] {
        plendor::TFileBeneath file;
        QString problem;
        EXPECT_TRUE(file.Create(dir.path(), QStringLiteral("probe"), problem)) << problem.toStdString();
        const bool kept = file.HoldsHoles();
        struct stat made {};
        EXPECT_EQ(::fstat(file.Handle(), &made), 0);
        EXPECT_EQ(made.st_size, 0) << "the probe left the file longer than nothing";
        file.Discard();
        return kept;
    };
    root.MountInfo = table.toStdString();
    const auto mountAs = [&](const char *Type) {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("36 25 %1:%2 / /media/card rw,nosuid,nodev shared:1 - %3 /dev/sdc1 rw\n")
                    .arg(major(st.st_dev))
                    .arg(minor(st.st_dev))
                    .arg(QLatin1String(Type))
                    .toUtf8());
    };
    mountAs("ext4");
    if (!holds()) {
        root = before;
        GTEST_SKIP() << "the temporary folder's file system keeps no holes: nothing for the type to decide";
    }
    const struct {
        const char *Type;
        bool LengthRefused;
        bool Fat;
        bool Holes;
    } cases[] = {
        {"ext4", false, false, true},
        {"fuse.fusefat", false, true, false},
        {"fuse.fusefat", true, true, false},
        {"vfat", false, true, false},
        {"msdos", false, true, false},
        {"fuseblk", false, false, true},  // ntfs-3g and exfat-fuse: their probe decides
        {"exfat", false, false, true},
        {"fuse.sshfs", true, false, false},
        {"ext4", true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Type << (c.LengthRefused ? ", length refused" : ""));
        mountAs(c.Type);
        plendor::TFileBeneath::ActAsIfLacking({.Length = c.LengthRefused});
        EXPECT_EQ(plendor::IsFatFileSystemAt(path), c.Fat);
        EXPECT_EQ(holds(), c.Holes);
        plendor::TFileBeneath::ActAsIfLacking({});
    }
    root = before;
}

}  // namespace
