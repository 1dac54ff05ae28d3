// The sector reader over raw files: 64-bit sector numbers, short reads, the handle cache,
// and decoding through virtual partitions that lie on a compressed image.
#include "DriveTestImages.h"
#include "engine/e_uSectorsReadAhead.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace drivetest;

namespace {

TEST(SectorReader, ReadsSectorsBeyondTwoToThe32)
{
    DrivesReset reset;
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.img");
    const Int64 sectors = (Int64(1) << 32) + 1000000;  // a little over 2 TiB
    ASSERT_TRUE(WriteFile(path, {}));
    ASSERT_EQ(::truncate(path.toLocal8Bit().constData(), sectors * 512), 0);

    struct Case {
        Int64 sector;
        char tag;
    } cases[] = {{(Int64(1) << 32) + 5, 'H'}, {5, 'L'}, {sectors - 1, 'E'}};
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (const Case &c : cases) {
        const QByteArray marker(512, c.tag);
        ASSERT_EQ(::pwrite(fd, marker.constData(), 512, c.sector * 512), 512);
    }
    ::close(fd);

    for (const Case &c : cases)
        EXPECT_EQ(ReadVia(path, c.sector, 1), QByteArray(512, c.tag)) << c.sector;
    // The last sector ends the disk: asking for two gives one.
    EXPECT_EQ(ReadVia(path, sectors - 1, 2), QByteArray(512, 'E'));
    EXPECT_EQ(ReadVia(path, sectors, 1), QByteArray());
}

TEST(SectorReader, FailuresDeliverNothing)
{
    DrivesReset reset;
    QTemporaryDir dir;
    char buf[1024];
    struct Case {
        const char *what;
        QString drive;
        Int64 sector;
        int count;
    } cases[] = {
        {"missing file", dir.filePath("none.img"), 0, 1},
        {"a folder", dir.path(), 0, 1},
        {"negative sector", dir.path(), -1, 1},
        {"sector overflowing the offset", dir.path(), INT64_MAX / 100, 1},
        {"no sectors", dir.path(), 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReadSectors(c.drive, c.sector, c.count, buf, 512, -1), 0) << c.what;
        EXPECT_NE(ReadSectorsLastError(), 0) << c.what;
    }
}

TEST(SectorReader, AlternatingSourcesEachReadTheirOwnBytes)
{
    DrivesReset reset;
    QTemporaryDir dir;
    const QString a = dir.filePath("a.img"), b = dir.filePath("b.img");
    ASSERT_TRUE(WriteFile(a, QByteArray(4096, 'a')));
    ASSERT_TRUE(WriteFile(b, QByteArray(4096, 'b')));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadVia(a, i, 1), QByteArray(512, 'a'));
        EXPECT_EQ(ReadVia(b, i, 1), QByteArray(512, 'b'));
    }
    // A file replaced under the same name is read afresh after the handle is closed.
    ASSERT_TRUE(WriteFile(a, QByteArray(4096, 'c')));
    CloseDriveHandle();
    EXPECT_EQ(ReadVia(a, 0, 1), QByteArray(512, 'c'));
}

// Sectors read ahead are given from memory while the read-ahead lives, only to reads of its
// drive that ask for nothing else; every other read, and a sector past the end, goes to the
// source.
TEST(SectorReader, SectorsReadAheadAreGivenOnlyForWhatWasReadAhead)
{
    DrivesReset reset;
    QTemporaryDir dir;
    const QString image = dir.filePath("a.img"), other = dir.filePath("b.img");
    QByteArray before;
    for (int s = 0; s < 64; ++s)
        before += QByteArray(512, char('A' + s % 26));
    ASSERT_TRUE(WriteFile(image, before));
    ASSERT_TRUE(WriteFile(other, QByteArray(4096, 'b')));
    {
        const TSectorsReadAhead ahead(image, -1, 512, {40, 3, 4, 3, 9999});
        // What the reads see from here on, unless given from memory.
        ASSERT_TRUE(WriteFile(image, QByteArray(64 * 512, 'x')));
        CloseDriveHandle();
        const struct {
            const char *what;
            QString drive;
            Int64 sector;
            int count;
            QByteArray expected;
        } cases[] = {
            {"one read ahead", image, 3, 1, before.mid(3 * 512, 512)},
            {"two read ahead", image, 3, 2, before.mid(3 * 512, 1024)},
            {"one far from the others", image, 40, 1, before.mid(40 * 512, 512)},
            {"one not read ahead", image, 5, 1, QByteArray(512, 'x')},
            {"one read ahead and one not", image, 4, 2, QByteArray(1024, 'x')},
            {"past the end", image, 9999, 1, QByteArray()},
            {"another drive", other, 3, 1, QByteArray(512, 'b')},
        };
        for (const auto &c : cases)
            EXPECT_EQ(ReadVia(c.drive, c.sector, c.count), c.expected) << c.what;
    }
    EXPECT_EQ(ReadVia(image, 3, 1), QByteArray(512, 'x')) << "once it is gone";
}

TEST(SectorReader, VirtualPartitionOnACompressedImageReadsDecodedSectors)
{
    DrivesReset reset;
    QTemporaryDir dir;
    // A disk image whose sectors 300.. hold a FAT12 floppy.
    QByteArray disk = MixedBytes(300 * 512, 11);
    disk += FloppyBootSector();
    disk += QByteArray(2879 * 512, '\0');
    const QString rawPath = dir.filePath("disk.img");
    ASSERT_TRUE(WriteFile(rawPath, disk));
    ASSERT_TRUE(Drives.Mount(rawPath));
    Drives.CanSave = true;
    const TSaveResult saved = Drives.Save(0, 0, disk.size() / 512, dir.filePath("packed"), true);
    ASSERT_EQ(saved.Status, TSaveStatus::Done);
    Drives.Clear();

    ASSERT_TRUE(Drives.Mount(saved.FileName));
    const int v = Drives.CreateVirtual(0, 300, 2880);
    ASSERT_EQ(v, 1);
    EXPECT_EQ(Drives.List[v].DriveType, dkVirtual);
    EXPECT_EQ(Drives.List[v].DriveSystem, dsFAT12);  // found by decoding the image's sectors
    EXPECT_EQ(Drives.List[v].BytesPerSector, 512);
    Drives.Current = v;
    EXPECT_EQ(ReadVia(Drives.List[v].Drive, 300, 1, v), FloppyBootSector());
    EXPECT_EQ(ReadVia(Drives.List[v].Drive, 0, 300, -1), disk.left(300 * 512));
}

}  // namespace
