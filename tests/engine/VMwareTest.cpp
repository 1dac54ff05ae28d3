// VMware images made by qemu-img from a raw disk read sector for sector like the raw disk;
// damaged headers, tables and descriptors are refused.
#include "engine/e_uDrives.h"
#include "engine/e_uSectors.h"
#include "engine/e_uVMware.h"
#include "platform/LittleEndian.h"
#include "platform/RawSource.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray MakeRaw(int sectors)
{
    // Data, a long zero stretch, data again: grains of both kinds and a run over a table edge.
    QByteArray raw(sectors * 512, '\0');
    for (int s = 0; s < sectors; ++s) {
        if (s >= 300 && s < 70000)
            continue;
        for (int i = 0; i < 512; i += 8)
            plendor::PutLE64(raw.data() + s * 512 + i, (std::uint64_t(s) << 16) ^ std::uint64_t(i) ^ 0x5A5A0000u);
    }
    return raw;
}

bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

bool Convert(const QString &raw, const QString &out, const QString &subformat)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qemu-img")).isEmpty())
        return false;
    QProcess p;
    p.start(QStringLiteral("qemu-img"), {QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                                         QStringLiteral("-O"), QStringLiteral("vmdk"), QStringLiteral("-o"),
                                         QStringLiteral("subformat=") + subformat, raw, out});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

class VMwareImages : public ::testing::TestWithParam<const char *> {};

TEST_P(VMwareImages, ReadLikeTheRawDisk)
{
    QTemporaryDir dir;
    const int sectors = 140000;  // 70 MB: more than one grain table, a partial last grain table
    const QByteArray raw = MakeRaw(sectors);
    const QString rawPath = dir.filePath("disk.img"), vmdk = dir.filePath("disk.vmdk");
    ASSERT_TRUE(WriteFile(rawPath, raw));
    if (!Convert(rawPath, vmdk, QString::fromLatin1(GetParam())))
        GTEST_SKIP() << "qemu-img is not available";

    TVMwareInfo info;
    QString error;
    ASSERT_EQ(VMware::OpenImage(vmdk, info, &error), Int64(sectors) * 512) << error.toStdString();
    // Reads of odd sizes at odd places, across grain, table and extent edges, and the whole disk.
    const std::pair<Int64, int> reads[] = {{0, 1}, {127, 2}, {299, 3}, {65535, 2}, {69999, 300}, {139999, 1},
                                           {0, sectors}};
    for (const auto &[sector, count] : reads) {
        QByteArray buf(count * 512, '\x77');
        int err = -1;
        ASSERT_EQ(VMware::ReadImage(info, sector, count, buf.data(), 512, &err), Int64(count) * 512) << sector;
        EXPECT_EQ(err, 0);
        EXPECT_TRUE(buf == raw.mid(int(sector) * 512, count * 512)) << "sector " << sector;
    }
    // Past the end the disk ends; a read across the end gives what lies before it.
    QByteArray tail(4 * 512, '\0');
    int err = -1;
    EXPECT_EQ(VMware::ReadImage(info, sectors - 2, 4, tail.data(), 512, &err), 2 * 512);
    EXPECT_EQ(err, 0);
}

INSTANTIATE_TEST_SUITE_P(Subformats, VMwareImages,
                         ::testing::Values("monolithicSparse", "twoGbMaxExtentSparse", "monolithicFlat",
                                           "twoGbMaxExtentFlat"));

TEST(VMwareMount, MountedImageReadsThroughTheSectorReader)
{
    QTemporaryDir dir;
    const QByteArray raw = MakeRaw(2048);
    const QString rawPath = dir.filePath("small.img"), vmdk = dir.filePath("small.vmdk");
    ASSERT_TRUE(WriteFile(rawPath, raw));
    if (!Convert(rawPath, vmdk, QStringLiteral("monolithicSparse")))
        GTEST_SKIP() << "qemu-img is not available";

    TDrives &d = Drives;
    d.Clear();
    d.VMwares.clear();
    ASSERT_TRUE(d.Mount(vmdk));
    const int n = d.Count() - 1;
    EXPECT_EQ(d.List[n].DriveType, dkVMware);
    EXPECT_EQ(d.List[n].SectorsCount, 2048);
    QByteArray buf(2048 * 512, '\0');
    EXPECT_EQ(ReadSectors(vmdk, 0, 2048, buf.data(), 512, n), 2048 * 512);
    EXPECT_TRUE(buf == raw);
    d.FillVMwareStructure(n);
    EXPECT_EQ(ReadSectors(vmdk, 300, 1, buf.data(), 512, n), 512);
    d.Clear();
    d.VMwares.clear();
}

// A sparse extent built by hand: header, grain directory at sector 1, one grain table at
// sector 2 (512 entries = 2048 bytes = 4 sectors), grains of 8 sectors from sector 8.
QByteArray HandSparse(const std::vector<std::uint32_t> &Table, std::uint64_t Capacity = 4096, std::uint64_t Grain = 8)
{
    QByteArray f(8 * 512 + 8 * 8 * 512, '\0');
    auto *b = reinterpret_cast<std::uint8_t *>(f.data());
    plendor::PutLE32(b, 0x564D444B);
    plendor::PutLE32(b + 4, 1);
    plendor::PutLE64(b + 12, Capacity);
    plendor::PutLE64(b + 20, Grain);
    plendor::PutLE32(b + 44, 512);
    plendor::PutLE64(b + 56, 1);
    plendor::PutLE32(b + 512, 2);
    for (std::size_t i = 0; i < Table.size(); ++i)
        plendor::PutLE32(b + 1024 + i * 4, Table[i]);
    return f;
}

TEST(VMwareSparse, GrainTableEntriesBecomeRuns)
{
    // Grains 0,1 unallocated; 2..4 contiguous; 5 unallocated; 6 elsewhere.
    const QByteArray img = HandSparse({0, 0, 8, 16, 24, 0, 48});
    plendor::MemorySource file(img.constData(), std::size_t(img.size()));
    VMware::TSparseHeader h;
    ASSERT_TRUE(VMware::ReadSparseHeader(file, h));
    std::vector<TVMwareGrain> runs;
    ASSERT_TRUE(VMware::BuildSparseRuns(file, h, 4096, runs));
    ASSERT_EQ(runs.size(), 5u);
    const TVMwareGrain want[] = {{0, -1, 16}, {16, 8, 24}, {40, -1, 8}, {48, 48, 8}, {56, -1, 4096 - 56}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(runs[i].VirtualSector, want[i].VirtualSector) << i;
        EXPECT_EQ(runs[i].FileSector, want[i].FileSector) << i;
        EXPECT_EQ(runs[i].SectorsCount, want[i].SectorsCount) << i;
    }
    // A sparse file of a few KiB is still a sparse file: its kind comes from its magic.
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("small.vmdk"), img));
    ASSERT_LT(img.size(), 102400);
    TVMwareInfo info;
    ASSERT_EQ(VMware::OpenImage(dir.filePath("small.vmdk"), info), 4096 * 512);
    QByteArray buf(512, '\x11');
    int err = -1;
    ASSERT_EQ(VMware::ReadImage(info, 19, 1, buf.data(), 512, &err), 512);
    EXPECT_TRUE(buf == img.mid((8 + 3) * 512, 512));  // grain 2 at file sector 8, sector 3 of it
}

TEST(VMwareSparse, HostileHeadersAndTablesAreRefused)
{
    struct Case {
        const char *What;
        std::function<void(std::uint8_t *)> Damage;
        bool HeaderOk;
    };
    const Case cases[] = {
        {"zero capacity", [](std::uint8_t *b) { plendor::PutLE64(b + 12, 0); }, false},
        {"huge capacity", [](std::uint8_t *b) { plendor::PutLE64(b + 12, ~0ull); }, false},
        {"grain not a power of two", [](std::uint8_t *b) { plendor::PutLE64(b + 20, 12); }, false},
        {"grain size zero", [](std::uint8_t *b) { plendor::PutLE64(b + 20, 0); }, false},
        {"too many entries per table", [](std::uint8_t *b) { plendor::PutLE32(b + 44, 1u << 30); }, false},
        {"compressed grains", [](std::uint8_t *b) { plendor::PutLE32(b + 8, 1u << 16); }, false},
        {"directory past the end", [](std::uint8_t *b) { plendor::PutLE64(b + 56, 1ull << 40); }, true},
        {"table past the end", [](std::uint8_t *b) { plendor::PutLE32(b + 512, 0xFFFFFFF0u); }, true},
        {"grain past the end", [](std::uint8_t *b) { plendor::PutLE32(b + 1024, 0x7FFFFFFFu); }, true},
        {"capacity needing more tables than the file holds",
         [](std::uint8_t *b) { plendor::PutLE64(b + 12, 1ull << 40); }, true},
    };
    for (const Case &c : cases) {
        QByteArray img = HandSparse({8});
        c.Damage(reinterpret_cast<std::uint8_t *>(img.data()));
        plendor::MemorySource file(img.constData(), std::size_t(img.size()));
        VMware::TSparseHeader h;
        const bool headerOk = VMware::ReadSparseHeader(file, h);
        EXPECT_EQ(headerOk, c.HeaderOk) << c.What;
        if (headerOk) {
            std::vector<TVMwareGrain> runs;
            EXPECT_FALSE(VMware::BuildSparseRuns(file, h, h.Capacity, runs)) << c.What;
            EXPECT_TRUE(runs.empty()) << c.What;
        }
    }
}

TEST(VMwareDescriptor, ExtentsStayInsideTheImageFolder)
{
    QTemporaryDir outside, dir;
    ASSERT_TRUE(WriteFile(outside.filePath("secret.bin"), QByteArray(4096, 'S')));
    ASSERT_TRUE(QDir(dir.path()).mkdir("inner"));
    ASSERT_TRUE(WriteFile(dir.filePath("flat.bin"), QByteArray(4096, 'F')));
    ASSERT_TRUE(QFile::link(outside.filePath("secret.bin"), dir.filePath("link.bin")));
    struct Case {
        QString Name;
        bool Accepted;
    };
    const Case cases[] = {{"flat.bin", true},
                          {outside.filePath("secret.bin"), false},
                          {"../" + QFileInfo(outside.path()).fileName() + "/secret.bin", false},
                          {"inner/../flat.bin", false},
                          {"link.bin", false},
                          {"missing.bin", false}};
    for (const Case &c : cases) {
        const QString desc = dir.filePath("d.vmdk");
        ASSERT_TRUE(WriteFile(desc, ("# Disk DescriptorFile\nversion=1\n\n# Extent description\nRW 8 FLAT \"" +
                                     c.Name + "\" 0\n\n# The Disk Data Base\n")
                                        .toUtf8()));
        TVMwareInfo info;
        EXPECT_EQ(VMware::OpenImage(desc, info) >= 0, c.Accepted) << c.Name.toStdString();
    }
}

TEST(VMwareDescriptor, ExtentLinesAndTheirTypes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("a-flat.vmdk"), QByteArray(2048, 'A') + QByteArray(2048, 'B')));
    const QString desc = dir.filePath("d.vmdk");
    ASSERT_TRUE(WriteFile(desc, "# Disk DescriptorFile\n# Extent description\n"
                                "RW 4 FLAT \"a-flat.vmdk\" 4\n"
                                "RW 2 ZERO\n"
                                "RDONLY 4 FLAT \"a-flat.vmdk\" 0\n"));
    TVMwareInfo info;
    ASSERT_EQ(VMware::OpenImage(desc, info), 10 * 512);
    ASSERT_EQ(info.Files.size(), 3u);
    EXPECT_EQ(info.Files[2].StartingSector, 6);
    QByteArray buf(10 * 512, '\0');
    int err = -1;
    ASSERT_EQ(VMware::ReadImage(info, 0, 10, buf.data(), 512, &err), 10 * 512);
    EXPECT_TRUE(buf.left(2048) == QByteArray(2048, 'B'));            // flat extent read at its offset
    EXPECT_TRUE(buf.mid(2048, 1024) == QByteArray(1024, '\0'));      // zero extent
    EXPECT_TRUE(buf.mid(3072, 2048) == QByteArray(2048, 'A'));
    // An extent type that is not read is refused rather than shown as zeros.
    ASSERT_TRUE(WriteFile(desc, "RW 4 SESPARSE \"a-flat.vmdk\"\n"));
    EXPECT_LT(VMware::OpenImage(desc, info), 0);
}

}  // namespace
