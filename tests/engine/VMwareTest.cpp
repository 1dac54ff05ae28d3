// VMware images made by qemu-img from a raw disk read sector for sector like the raw disk;
// damaged headers, tables and descriptors are refused.
#include "DriveTestImages.h"
#include "tests/support/TestSupport.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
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

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds a test disk of the given number of 512-byte sectors. Sectors below 300 and from 70000 up
// get a pattern, and sectors 300 to 69999 stay zero. With 2048 sectors, everything from sector 300
// on is zero.
QByteArray MakeRaw(int sectors)
{
    // Data, a long zero stretch, data again: grains of both kinds and a run over a table edge.
    QByteArray raw(sectors * 512, '\0');
    for (int s = 0; s < sectors; ++s) {
        if (s >= 300 && s < 70000)
            continue;
        // Each 8-byte word is (sector << 16) XOR byte offset XOR a constant, so no two words of
        // the pattern match. A read from the wrong sector or offset then shows as a mismatch. For
        // example, sector 1 at offset 8 gives 0x10008 ^ 0x5A5A0000.
        for (int i = 0; i < 512; i += 8)
            plendor::PutLE64(raw.data() + s * 512 + i, (std::uint64_t(s) << 16) ^ std::uint64_t(i) ^ 0x5A5A0000u);
    }
    return raw;
}

using drivetest::WriteFile;

// Returns false when qemu-img is not on the path, when it does not finish within 60 seconds, or
// when it exits non-zero. Callers skip the test on any false result.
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

// The parameter is the qemu-img VMDK subformat name passed through Convert.
class VMwareImages : public ::testing::TestWithParam<const char *> {};

TEST_P(VMwareImages, ReadLikeTheRawDisk)
{
    QTemporaryDir dir;
    // 140000 * 512 = 71,680,000 bytes, enough for both data stretches of MakeRaw.
    const int sectors = 140000;  // 70 MB: more than one grain table, a partial last grain table
    const QByteArray raw = MakeRaw(sectors);
    const QString rawPath = dir.filePath("disk.img"), vmdk = dir.filePath("disk.vmdk");
    ASSERT_TRUE(WriteFile(rawPath, raw));
    if (!Convert(rawPath, vmdk, QString::fromLatin1(GetParam())))
        GTEST_SKIP() << "qemu-img is not available";

    TVMwareInfo info;
    QString error;
    // OpenImage returns the virtual disk size in bytes, here 71,680,000, and fills info for
    // ReadImage.
    ASSERT_EQ(VMware::OpenImage(vmdk, info, &error), Int64(sectors) * 512) << error.toStdString();
    // Reads of odd sizes at odd places, across grain, table and extent edges, and the whole disk.
    const std::pair<Int64, int> reads[] = {{0, 1}, {127, 2}, {299, 3}, {65535, 2}, {69999, 300}, {139999, 1},
                                           {0, sectors}};
    for (const auto &[sector, count] : reads) {
        // The buffer is filled with 0x77, so a sector the read leaves untouched does not pass as
        // zeros in the zero stretch.
        QByteArray buf(count * 512, '\x77');
        int err = -1;
        // ReadImage returns the number of bytes read and sets err. A full read must return count *
        // 512 with err 0.
        ASSERT_EQ(VMware::ReadImage(info, sector, count, buf.data(), 512, &err), Int64(count) * 512) << sector;
        EXPECT_EQ(err, 0);
        EXPECT_TRUE(buf == raw.mid(int(sector) * 512, count * 512)) << "sector " << sector;
    }
    // Past the end the disk ends; a read across the end gives what lies before it.
    QByteArray tail(4 * 512, '\0');
    int err = -1;
    // Four sectors asked from sectors - 2: only the two sectors before the end exist. The read
    // returns 1024 bytes, and this short read is not an error.
    EXPECT_EQ(VMware::ReadImage(info, sectors - 2, 4, tail.data(), 512, &err), 2 * 512);
    EXPECT_EQ(err, 0);
}

// Four subformats, two sparse and two flat. Each must read back identical to the raw disk.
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

    // Drives is a shared global. It is cleared before and after the test so no mounted drive leaks
    // into other tests.
    TDrives &d = Drives;
    d.Clear();
    d.VMwares.clear();
    ASSERT_TRUE(d.Mount(vmdk));
    // The image just mounted is the last entry of the drive list.
    const int n = d.Count() - 1;
    EXPECT_EQ(d.List[n].DriveType, dkVMware);
    EXPECT_EQ(d.List[n].SectorsCount, 2048);
    QByteArray buf(2048 * 512, '\0');
    // ReadSectors reads through the drive at index n, using the VMware structures the mount built.
    EXPECT_EQ(ReadSectors(vmdk, 0, 2048, buf.data(), 512, n), 2048 * 512);
    EXPECT_TRUE(buf == raw);
    // The VMware structure is filled again, and a later read of zero sector 300 must still
    // succeed.
    d.FillVMwareStructure(n);
    EXPECT_EQ(ReadSectors(vmdk, 300, 1, buf.data(), 512, n), 512);
    d.Clear();
    d.VMwares.clear();
}

// A sparse extent built by hand: header, grain directory at sector 1, one grain table at
// sector 2 (512 entries = 2048 bytes = 4 sectors), grains of 8 sectors from sector 8.
QByteArray HandSparse(const std::vector<std::uint32_t> &Table, std::uint64_t Capacity = 4096, std::uint64_t Grain = 8)
{
    // The file is 8 metadata sectors plus 8 grains of 8 sectors: 36,864 bytes.
    QByteArray f(8 * 512 + 8 * 8 * 512, '\0');
    auto *b = reinterpret_cast<std::uint8_t *>(f.data());
    // Header fields by offset: 0 magic, 4 version, 12 capacity in sectors, 20 grain size in
    // sectors, 44 entries per grain table, 56 grain directory sector. Offset 512 is the first
    // directory entry, which points at sector 2. Offset 1024 starts the table.
    plendor::PutLE32(b, 0x564D444B);
    plendor::PutLE32(b + 4, 1);
    plendor::PutLE64(b + 12, Capacity);
    plendor::PutLE64(b + 20, Grain);
    plendor::PutLE32(b + 44, 512);
    plendor::PutLE64(b + 56, 1);
    plendor::PutLE32(b + 512, 2);
    // Entry i is the file sector of grain i. Entry 0 means the grain is unallocated, and entries
    // past Table stay 0.
    for (std::size_t i = 0; i < Table.size(); ++i)
        plendor::PutLE32(b + 1024 + i * 4, Table[i]);
    return f;
}

// With 512 entries of 8 sectors, a single table covers exactly the 4096-sector capacity.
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
    // Each entry is {virtual sector, file sector, count}, with -1 meaning unallocated. Grains 2 to
    // 4 at file sectors 8, 16 and 24 merge into one 24-sector run. Grains 7 to 511 merge into one
    // run of 4096 - 56 = 4040 sectors.
    const TVMwareGrain want[] = {{0, -1, 16}, {16, 8, 24}, {40, -1, 8}, {48, 48, 8}, {56, -1, 4096 - 56}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(runs[i].VirtualSector, want[i].VirtualSector) << i;
        EXPECT_EQ(runs[i].FileSector, want[i].FileSector) << i;
        EXPECT_EQ(runs[i].SectorsCount, want[i].SectorsCount) << i;
    }
    // A sparse file of a few KiB is still a sparse file: its kind comes from its magic.
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("small.vmdk"), img));
    // 36,864 bytes is far below 102,400, so the sparse kind must come from the header and not from
    // the file size.
    ASSERT_LT(img.size(), 102400);
    TVMwareInfo info;
    ASSERT_EQ(VMware::OpenImage(dir.filePath("small.vmdk"), info), 4096 * 512);
    QByteArray buf(512, '\x11');
    int err = -1;
    // Virtual sector 19 lies in grain 2, which covers sectors 16 to 23, at position 3. Grain 2
    // starts at file sector 8, so the read comes from file sector 11.
    ASSERT_EQ(VMware::ReadImage(info, 19, 1, buf.data(), 512, &err), 512);
    EXPECT_TRUE(buf == img.mid((8 + 3) * 512, 512));  // grain 2 at file sector 8, sector 3 of it
}

TEST(VMwareSparse, HostileHeadersAndTablesAreRefused)
{
    // HeaderOk says whether ReadSparseHeader should accept the damaged header. Cases that pass it
    // must then fail in BuildSparseRuns.
    struct Case {
        const char *What;
        std::function<void(std::uint8_t *)> Damage;
        bool HeaderOk;
    };
    // The last case, 2^40 sectors at 4096 sectors per table, needs 2^28 table entries in the
    // directory, far more than the 36,864-byte file can hold.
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
        // Each case damages a fresh copy, so the damage from one case never carries into the next.
        c.Damage(reinterpret_cast<std::uint8_t *>(img.data()));
        plendor::MemorySource file(img.constData(), std::size_t(img.size()));
        VMware::TSparseHeader h;
        const bool headerOk = VMware::ReadSparseHeader(file, h);
        EXPECT_EQ(headerOk, c.HeaderOk) << c.What;
        if (headerOk) {
            std::vector<TVMwareGrain> runs;
            // The capacity comes from the damaged header itself. A refusal must leave runs empty,
            // not partly built.
            EXPECT_FALSE(VMware::BuildSparseRuns(file, h, h.Capacity, runs)) << c.What;
            EXPECT_TRUE(runs.empty()) << c.What;
        }
    }
}

// Only a plain name of an existing regular file in the descriptor's own folder is accepted.
// Absolute paths, "..", even "inner/../flat.bin", symbolic links and missing files are all
// refused.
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
        // "RW 8 FLAT" asks for 8 sectors = 4096 bytes, exactly the size of flat.bin, so the
        // accepted case fits the file.
        ASSERT_TRUE(WriteFile(desc, ("# Disk DescriptorFile\nversion=1\n\n# Extent description\nRW 8 FLAT \"" +
                                     c.Name + "\" 0\n\n# The Disk Data Base\n")
                                        .toUtf8()));
        TVMwareInfo info;
        // OpenImage returns a negative value when it refuses a descriptor.
        EXPECT_EQ(VMware::OpenImage(desc, info) >= 0, c.Accepted) << c.Name.toStdString();
    }
}

TEST(VMwareDescriptor, ExtentLinesAndTheirTypes)
{
    QTemporaryDir dir;
    // The extent file holds 2048 'A' bytes (sectors 0 to 3) followed by 2048 'B' bytes (sectors 4
    // to 7).
    ASSERT_TRUE(WriteFile(dir.filePath("a-flat.vmdk"), QByteArray(2048, 'A') + QByteArray(2048, 'B')));
    const QString desc = dir.filePath("d.vmdk");
    ASSERT_TRUE(WriteFile(desc, "# Disk DescriptorFile\n# Extent description\n"
                                "RW 4 FLAT \"a-flat.vmdk\" 4\n"
                                "RW 2 ZERO\n"
                                "RDONLY 4 FLAT \"a-flat.vmdk\" 0\n"));
    TVMwareInfo info;
    // 4 flat + 2 zero + 4 flat = 10 sectors. The third extent starts at 4 + 2 = 6.
    ASSERT_EQ(VMware::OpenImage(desc, info), 10 * 512);
    ASSERT_EQ(info.Files.size(), 3u);
    EXPECT_EQ(info.Files[2].StartingSector, 6);
    QByteArray buf(10 * 512, '\0');
    int err = -1;
    ASSERT_EQ(VMware::ReadImage(info, 0, 10, buf.data(), 512, &err), 10 * 512);
    // The first extent's offset of 4 sectors skips the 'A' half, so it reads 'B'. The RDONLY
    // extent at offset 0 reads 'A'.
    EXPECT_TRUE(buf.left(2048) == QByteArray(2048, 'B'));            // flat extent read at its offset
    EXPECT_TRUE(buf.mid(2048, 1024) == QByteArray(1024, '\0'));      // zero extent
    EXPECT_TRUE(buf.mid(3072, 2048) == QByteArray(2048, 'A'));
    // An extent type that is not read is refused rather than shown as zeros.
    ASSERT_TRUE(WriteFile(desc, "RW 4 SESPARSE \"a-flat.vmdk\"\n"));
    EXPECT_LT(VMware::OpenImage(desc, info), 0);
}

// Ends a hang on a pipe: when the guarded work has not finished after the limit, opens the
// pipe for writing, which releases an open() waiting for a writer, and says so.
class PipeGuard {
public:
    // The thread waits up to Seconds for the destructor's signal. If the wait ends with m_done
    // still false, it sets Fired before opening the pipe, so a caller released by that open sees
    // Fired true.
    PipeGuard(const QString &Pipe, int Seconds) : m_pipe(Pipe.toStdString())
    {
        m_thread = std::thread([this, Seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cv.wait_for(lock, std::chrono::seconds(Seconds), [this] { return m_done; }))
                return;
            Fired = true;
            // Under POSIX, a non-blocking write-only open of a FIFO fails when no reader waits,
            // and succeeds and wakes a blocked reader when one does. The descriptor is closed at
            // once.
            const int fd = ::open(m_pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    }
    // m_done is set under the mutex before notify, so the waiting thread cannot miss it. join
    // makes the guard last until the thread ends.
    ~PipeGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    // Atomic because the guard thread writes it while the test thread reads it.
    std::atomic<bool> Fired{false};

private:
    std::string m_pipe;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// Descriptors whose extents cannot be read as described: each is refused when it is mounted,
// at once and with a message that names what is wrong, and leaves nothing mounted.
TEST(VMwareMount, UnreadableExtentsAreRefusedWithTheirFault)
{
    QTemporaryDir dir;
    // 16 sectors = 8192 bytes. "RW 17" needs 8704 bytes, and offset 1 plus 16 sectors also needs
    // 17 sectors, so both exceed the file.
    ASSERT_TRUE(WriteFile(dir.filePath("data.bin"), QByteArray(16 * 512, 'D')));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    // A name of 300 'x' characters plus ".vmdk" is expected to fail as "cannot be opened" rather
    // than "does not exist".
    const QString longName = QString(300, u'x') + ".vmdk";
    struct Case {
        const char *What;
        QString Extent;
        const char *Message;
    };
    const Case cases[] = {
        {"a pipe as flat extent", "RW 16 FLAT \"pipe\" 0", "not a regular file"},
        {"a pipe as sparse extent", "RW 16 SPARSE \"pipe\"", "not a regular file"},
        {"a pipe as the only of two extents", "RW 16 FLAT \"data.bin\" 0\nRW 16 FLAT \"pipe\" 0", "not a regular file"},
        {"a missing extent with an over-long name", "RW 16 FLAT \"" + longName + "\" 0", "cannot be opened"},
        {"a missing extent", "RW 16 SPARSE \"gone-s001.vmdk\"", "does not exist"},
        {"a folder", "RW 16 FLAT \"sub\" 0", "folder"},
        {"a flat extent larger than its file", "RW 17 FLAT \"data.bin\" 0", "holds 8192 bytes"},
        {"a flat extent whose offset runs past its file", "RW 16 FLAT \"data.bin\" 1", "holds 8192 bytes"},
        {"a sparse extent that is not one", "RW 16 SPARSE \"data.bin\"", "not a sparse extent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Both objects are made anew in each iteration, so each case is checked against its own
        // messages and drive state.
        drivetest::DrivesReset reset;
        drivetest::MessageRecorder messages;
        const QString desc = dir.filePath("d.vmdk");
        ASSERT_TRUE(WriteFile(desc, ("# Disk DescriptorFile\n# Extent description\n" + c.Extent + "\n").toUtf8()));
        bool mounted = true;
        bool hung = false;
        {
            // The block ends the guard before the checks. hung is read inside it, so a mount that
            // blocked on the pipe and was freed by the guard is reported.
            PipeGuard guard(dir.filePath("pipe"), 20);
            mounted = Drives.Mount(desc);
            hung = guard.Fired;
        }
        EXPECT_FALSE(hung) << "mounting waited on the pipe";
        EXPECT_FALSE(mounted);
        EXPECT_EQ(Drives.Count(), 0);
        EXPECT_TRUE(Drives.VMwares.empty());
        // Exactly one message, naming both the descriptor file and the fault.
        ASSERT_EQ(messages.Texts.size(), 1);
        EXPECT_TRUE(messages.Texts[0].contains("d.vmdk")) << messages.Texts[0].toStdString();
        EXPECT_TRUE(messages.Texts[0].contains(QLatin1String(c.Message))) << messages.Texts[0].toStdString();
    }
    // The image file itself a pipe: refused the same way.
    drivetest::DrivesReset reset;
    drivetest::MessageRecorder messages;
    // The image path itself is a FIFO. This guard lives to the end of the test, and Fired is
    // checked after Mount returns.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.vmdk")).constData(), 0600), 0);
    PipeGuard guard(dir.filePath("pipe.vmdk"), 20);
    EXPECT_FALSE(Drives.Mount(dir.filePath("pipe.vmdk")));
    EXPECT_FALSE(guard.Fired);
    ASSERT_EQ(messages.Texts.size(), 1);
    EXPECT_TRUE(messages.Texts[0].contains("neither a file nor a disk")) << messages.Texts[0].toStdString();
}

// An extent file that goes away after mounting fails the reads of its sectors; it is not
// opened again on every read, and the extents that are there still read.
TEST(VMwareMount, ExtentGoneAfterMountingFailsItsReads)
{
    drivetest::DrivesReset reset;
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("a.bin"), QByteArray(8 * 512, 'A')));
    ASSERT_TRUE(WriteFile(dir.filePath("b.bin"), QByteArray(8 * 512, 'B')));
    const QString desc = dir.filePath("two.vmdk");
    ASSERT_TRUE(WriteFile(desc, "# Extent description\nRW 8 FLAT \"a.bin\" 0\nRW 8 FLAT \"b.bin\" 0\n"));
    ASSERT_TRUE(Drives.Mount(desc));
    // b.bin is removed after a successful mount, so only reads of sectors 8 to 15 lose their file.
    ASSERT_TRUE(QFile::remove(dir.filePath("b.bin")));
    EXPECT_EQ(drivetest::ReadVia(desc, 0, 8), QByteArray(8 * 512, 'A'));
    // A 16-sector read returns only the 8 sectors of a.bin, and ReadSectorsLastError records the
    // failure.
    EXPECT_EQ(drivetest::ReadVia(desc, 0, 16).size(), 8 * 512);
    EXPECT_NE(ReadSectorsLastError(), 0);
}

// Descriptors of a few lines are whole images; an image of a single volume (no partition
// table) mounts as a volume and analyses like the same volume mounted as a raw image.
TEST(VMwareMount, SmallDescriptorsAndSingleVolumes)
{
    using namespace plendor::test;
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("zeros.bin"), QByteArray(64 * 512, '\0')));
    {
        drivetest::DrivesReset reset;
        const QString desc = dir.filePath("disk.vmdk");
        // 64 flat + 1000 zero = 1064 sectors. The descriptor is under 512 bytes, yet it mounts as
        // a whole VMware image.
        ASSERT_TRUE(WriteFile(desc, "# Extent description\nRW 64 FLAT \"zeros.bin\" 0\nRW 1000 ZERO\n"));
        ASSERT_LT(QFileInfo(desc).size(), 512);
        ASSERT_TRUE(Drives.Mount(desc));
        EXPECT_EQ(Drives.List[0].DriveType, dkVMware);
        EXPECT_EQ(Drives.List[0].SectorsCount, 1064);
    }
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fat16.img fixture not built";
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("fat16.img")), dir.filePath("fat16.img")));
    // The FLAT extent is sized to the whole fixture in 512-byte sectors.
    const Int64 sectors = QFileInfo(dir.filePath("fat16.img")).size() / 512;
    const QString desc = dir.filePath("volume.vmdk");
    ASSERT_TRUE(WriteFile(desc, QStringLiteral("# Extent description\nRW %1 FLAT \"fat16.img\" 0\n").arg(sectors).toUtf8()));
    ASSERT_LT(QFileInfo(desc).size(), 512);

    // Mounts one image on a fresh drive state, records its type and file system, analyses it, and
    // returns "FirstCluster size deleted" for each file found. An empty list means the mount
    // failed or did not give exactly one drive. Files.List is cleared afterwards so the next call
    // starts empty.
    const auto analyse = [](const QString &image, int &kind, TDriveSystem &system) {
        drivetest::DrivesReset reset;
        Files.List.clear();
        InstallEngine();
        QStringList found;
        if (!Drives.Mount(image) || Drives.Count() != 1)
            return found;
        kind = Drives.List[0].DriveType;
        system = Drives.List[0].DriveSystem;
        Drives.GetInfo(0, true, true, false);
        // blnAnalysing is set only while AnalyseDrive runs.
        blnAnalysing = true;
        AnalyseDrive(0);
        blnAnalysing = false;
        for (const TFile &f : Files.List)
            found << QStringLiteral("%1 %2 %3").arg(f.FileInfo.FirstCluster).arg(f.FileInfo.aSize).arg(f.FileInfo.blnDeleted);
        Files.List.clear();
        return found;
    };
    int rawKind = -1, vmdkKind = -1;
    TDriveSystem rawSystem{}, vmdkSystem{};
    const QStringList raw = analyse(dir.filePath("fat16.img"), rawKind, rawSystem);
    const QStringList vmdk = analyse(desc, vmdkKind, vmdkSystem);
    // A descriptor over a single FAT16 volume mounts as a partition image, not as a VMware disk.
    EXPECT_EQ(vmdkKind, dkPartitionImage);
    EXPECT_EQ(vmdkSystem, rawSystem);
    EXPECT_EQ(vmdkSystem, dsFAT16);
    // More than 10 files, so an equal list is a real comparison and not two empty results.
    ASSERT_GT(raw.size(), 10);
    EXPECT_EQ(vmdk, raw);
}

}  // namespace
