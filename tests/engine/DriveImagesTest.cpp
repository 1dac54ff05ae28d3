// Mounting and saving images, and reading them back through the sector reader.
#include "DriveTestImages.h"
#include "tests/support/TestSupport.h"

#include "engine/e_uCompressedImage.h"
#include "platform/LittleEndian.h"
#include "platform/lznt1.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drivetest;

namespace {

// 5 full 64 KiB blocks and a partial one; not a boot sector at sector 0.
constexpr qsizetype kImageBytes = 5 * 65536 + 34 * 512;

// Fixture shared by every test in this file: the DrivesReset member resets the drive state, and
// SetUp writes the reference bytes to disk.img in a temporary directory. kImageBytes is 345,088
// bytes, which is 674 sectors: blocks 0 to 4 hold 128 sectors each and block 5 holds the last 34.
class DriveImages : public ::testing::Test {
protected:
    DrivesReset reset;
    QTemporaryDir dir;
    // raw is the reference that every read and every saved file is compared against.
    QByteArray raw = MixedBytes(kImageBytes);
    QString rawPath;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rawPath = dir.filePath("disk.img");
        // A failed ASSERT in SetUp stops the test before its body runs, so no test reads a missing
        // disk.img.
        ASSERT_TRUE(WriteFile(rawPath, raw));
    }

    // Saves the whole raw image compressed (or raw) and returns the .dsk path.
    QString SaveImage(bool compressed, const QString &name)
    {
        // The new mount is the last drive in the list, so Count() - 1 indexes it. CanSave must be
        // true before Save, because clearing it during a save cancels that save. Callers must use
        // the returned name, not the name passed in: "packed.img" comes back as "packed.dsk".
        EXPECT_TRUE(Drives.Mount(rawPath));
        const int n = Drives.Count() - 1;
        Drives.CanSave = true;
        const TSaveResult r = Drives.Save(n, 0, Drives.List[n].SectorsCount, dir.filePath(name), compressed);
        EXPECT_EQ(r.Status, TSaveStatus::Done) << r.Message.toStdString();
        return r.FileName;
    }
};

struct Range {
    Int64 sector;
    int count;
};

// First sectors, block-straddling reads, a whole-image read, the last partial block and
// reads running past the end.
const Range kRanges[] = {
    {0, 1},     {0, 128},   {1, 3},     {120, 16},  {127, 2},   {128, 128}, {200, 300},
    {0, 674},   {639, 35},  {640, 34},  {673, 1},   {670, 10},  {674, 1},   {1000, 4},
};

// The same ranges are checked on the raw file and on a compressed copy of it. For the copy, the
// raw mount is cleared first, and the copy's index is found by matching Drive against the path.
TEST_F(DriveImages, EveryRangeOfAMountedImageEqualsTheRawFile)
{
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "raw");
        DrivesReset::reset();
        const QString image = compressed ? SaveImage(true, "packed.img") : rawPath;
        if (compressed)
            Drives.Clear();  // the raw file mounted to save from
        ASSERT_TRUE(Drives.Mount(image));
        int n = -1;
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.List[i].Drive == image)
                n = i;
        ASSERT_GE(n, 0);
        EXPECT_EQ(Drives.List[n].DiskImage.Compressed, compressed);
        EXPECT_EQ(Drives.List[n].SectorsCount, kImageBytes / 512);
        // Another drive is current: the image's own data must still apply.
        Drives.Current = 0;
        for (const Range &r : kRanges) {
            SCOPED_TRACE(testing::Message() << "sectors " << r.sector << " +" << r.count);
            // Ranges past the end expect short results. {670, 10} starts at byte 343,040 and gets
            // only the last 4 sectors (2,048 bytes). For {674, 1} and {1000, 4}, from is clamped
            // to raw.size(), so want is empty.
            const qsizetype from = std::min<qsizetype>(r.sector * 512, raw.size());
            const QByteArray want = raw.mid(from, qsizetype(r.count) * 512);
            // Reading with the drive argument -1 and with the drive's own index n must give the
            // same bytes.
            EXPECT_EQ(ReadVia(image, r.sector, r.count, -1), want);
            EXPECT_EQ(ReadVia(image, r.sector, r.count, n), want);
        }
    }
}

TEST_F(DriveImages, CompressedImageHoldsBothBlockForms)
{
    const QString image = SaveImage(true, "packed");
    EXPECT_TRUE(image.endsWith("packed.dsk"));
    const QByteArray bytes = plendor::test::readWholeFile(image);
    // The header is an 8-byte magic, the total byte count as LE64 at offset 8, and the block count
    // as LE64 at offset 16. After it comes one LE16 entry per block from offset 24, so the six
    // entries take 12 bytes.
    ASSERT_GE(bytes.size(), 24 + 12);
    EXPECT_EQ(bytes.left(8), QByteArray("DSK FILE"));
    EXPECT_EQ(plendor::GetLE64(bytes.constData() + 8), quint64(kImageBytes));
    EXPECT_EQ(plendor::GetLE64(bytes.constData() + 16), 6u);
    int rawBlocks = 0, packedBlocks = 0;
    for (int k = 0; k < 6; ++k) {
        // An entry of 0xFFFF marks a block stored raw, and any other nonzero value marks a
        // compressed block. Zero marks a block never written, so a finished save must have no zero
        // entry.
        const Word e = plendor::GetLE16(bytes.constData() + 24 + 2 * k);
        EXPECT_NE(e, 0);
        (e == 0xFFFF ? rawBlocks : packedBlocks)++;
    }
    EXPECT_GT(rawBlocks, 0);
    EXPECT_GT(packedBlocks, 0);
}

TEST_F(DriveImages, CancelledCompressedSaveLeavesZeroEntries)
{
    ASSERT_TRUE(Drives.Mount(rawPath));
    int blocksSeen = 0;
    Drives.CanSave = true;
    // The third progress call clears CanSave, and the test then expects Save to report Cancelled
    // with exactly three blocks written.
    Drives.OnSaveProgressChanged = [&](double) {
        if (++blocksSeen == 3)
            Drives.CanSave = false;
    };
    const TSaveResult r = Drives.Save(0, 0, kImageBytes / 512, dir.filePath("part.img"), true);
    EXPECT_EQ(r.Status, TSaveStatus::Cancelled);
    const QByteArray bytes = plendor::test::readWholeFile(r.FileName);
    ASSERT_GE(bytes.size(), 24 + 12);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(plendor::GetLE16(bytes.constData() + 24 + 2 * k) != 0, k < 3) << "block " << k;

    // The cancelled image mounts; its written blocks read back, the rest reads as absent.
    ASSERT_TRUE(Drives.Mount(r.FileName));
    const QString image = r.FileName;
    // Sectors 0 to 383 are the three written blocks. Sector 384, the first of block 3, reads back
    // empty instead of making the mount or the read fail.
    EXPECT_EQ(ReadVia(image, 0, 3 * 128), raw.left(3 * 65536));
    EXPECT_EQ(ReadVia(image, 3 * 128, 1), QByteArray());
}

TEST_F(DriveImages, SaveNamesTheFileDsk)
{
    // The extension is replaced with .dsk, or added when there is none. The dot in the directory
    // name "a.b" must not count as an extension. An uncompressed save of 4 sectors is exactly the
    // first 2,048 raw bytes, with no header.
    struct Case {
        const char *given;
        const char *written;
    } cases[] = {
        {"a.b/image", "a.b/image.dsk"},
        {"a.b/image.img", "a.b/image.dsk"},
        {"plain", "plain.dsk"},
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("a.b"));
    ASSERT_TRUE(Drives.Mount(rawPath));
    for (const Case &c : cases) {
        Drives.CanSave = true;
        const TSaveResult r = Drives.Save(0, 0, 4, dir.filePath(c.given), false);
        EXPECT_EQ(r.Status, TSaveStatus::Done);
        EXPECT_EQ(r.FileName, dir.filePath(c.written));
        EXPECT_EQ(plendor::test::readWholeFile(r.FileName), raw.left(4 * 512));
    }
}

TEST_F(DriveImages, SaveThenMountRoundTripsARange)
{
    ASSERT_TRUE(Drives.Mount(rawPath));
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "raw");
        Drives.CanSave = true;
        // A range that starts and ends inside blocks.
        const TSaveResult r = Drives.Save(0, 77, 300, dir.filePath(compressed ? "c.x" : "r.x"), compressed);
        ASSERT_EQ(r.Status, TSaveStatus::Done) << r.Message.toStdString();
        ASSERT_TRUE(Drives.Mount(r.FileName));
        // Each pass of the loop mounts one more drive, so the image just saved is the last one.
        const int n = Drives.Count() - 1;
        EXPECT_EQ(Drives.List[n].SectorsCount, 300);
        // The drive letter is the saved file's base name: "c.x" is saved as "c.dsk" and shows as
        // "c".
        EXPECT_EQ(Drives.List[n].DriveLetter, compressed ? "c" : "r");
        EXPECT_EQ(ReadVia(r.FileName, 0, 300, n), raw.mid(77 * 512, 300 * 512));
    }
}

TEST_F(DriveImages, FailedSaveLeavesNoFile)
{
    ASSERT_TRUE(Drives.Mount(rawPath));
    // Past the end of the source: the read comes up short, nothing may be written.
    Drives.CanSave = true;
    // Sectors 600 to 799 run past sector 673, the last one. The save must fail and leave no
    // partial or temporary file, so the directory holds only disk.img.
    const TSaveResult r = Drives.Save(0, 600, 200, dir.filePath("short.img"), false);
    EXPECT_EQ(r.Status, TSaveStatus::Failed);
    EXPECT_FALSE(r.Message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("short.dsk")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // only disk.img
}

TEST_F(DriveImages, SaveRefusesToOverwriteItsSource)
{
    const QString dsk = dir.filePath("self.dsk");
    ASSERT_TRUE(WriteFile(dsk, raw));
    ASSERT_TRUE(Drives.Mount(dsk));
    Drives.CanSave = true;
    // "self.img" would be saved as "self.dsk", which is the mounted source. Save must fail and
    // leave the source's bytes unchanged.
    const TSaveResult r = Drives.Save(0, 0, 10, dir.filePath("self.img"), true);
    EXPECT_EQ(r.Status, TSaveStatus::Failed);
    EXPECT_EQ(plendor::test::readWholeFile(dsk), raw);
}

TEST_F(DriveImages, MountRecognisesKinds)
{
    MessageRecorder messages;
    // A partition image: a FAT boot sector at sector 0.
    QByteArray part = FloppyBootSector();
    // The boot sector plus 2,879 zero sectors makes 2,880 sectors, the size of a 1.44 MB floppy.
    part.append(QByteArray(2879 * 512, '\0'));
    const QString partPath = dir.filePath("floppy.dsk");
    ASSERT_TRUE(WriteFile(partPath, part));
    ASSERT_TRUE(WriteFile(dir.filePath("tiny.img"), QByteArray(300, 'x')));

    int added = -1, shown = -1;
    Drives.OnAdded = [&](int n) { added = n; };
    Drives.OnShowMounted = [&](int n) { shown = n; };

    ASSERT_TRUE(Drives.Mount(rawPath));
    EXPECT_EQ(added, 0);
    EXPECT_EQ(Drives.List[0].DriveType, dkDiskImage);
    EXPECT_EQ(Drives.List[0].SectorsCount, kImageBytes / 512);
    EXPECT_EQ(Drives.List[0].BytesPerSector, 512);
    // A whole-disk image keeps its full file name as its letter. The partition image's letter
    // drops the extension, and its SectorsCount stays 0.
    EXPECT_EQ(Drives.List[0].DriveLetter, "disk.img");

    ASSERT_TRUE(Drives.Mount(partPath));
    EXPECT_EQ(Drives.List[1].DriveType, dkPartitionImage);
    EXPECT_EQ(Drives.List[1].DriveSystem, dsFAT12);
    EXPECT_EQ(Drives.List[1].DefaultSystem, dsFAT12);
    EXPECT_EQ(Drives.List[1].SectorsCount, 0);
    EXPECT_EQ(Drives.List[1].DriveLetter, "floppy");

    EXPECT_TRUE(messages.Texts.isEmpty());
    // Mounting the same path again fails and shows the existing drive 0 through OnShowMounted.
    // Together with the too-small file this leaves two messages, and the missing file adds a third
    // that names it. None of these failures adds a drive.
    EXPECT_FALSE(Drives.Mount(rawPath));  // already mounted
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(Drives.Mount(dir.filePath("tiny.img")));  // too small
    EXPECT_EQ(messages.Texts.size(), 2);
    EXPECT_FALSE(Drives.Mount(dir.filePath("missing.img")));  // says why
    ASSERT_EQ(messages.Texts.size(), 3);
    EXPECT_TRUE(messages.Texts.back().contains(QLatin1String("missing.img"))) << messages.Texts.back().toStdString();
    EXPECT_EQ(Drives.Count(), 2);
}

// Bytes of a compressed image built by hand: each block LZNT1-compressed or raw.
QByteArray BuildDsk(const QByteArray &data, const std::vector<bool> &rawBlocks)
{
    // n rounds up to whole 64 KiB blocks, so 100,000 bytes give 2. rawBlocks needs an entry for
    // each block. Blocks follow the table in order, so a block's offset is 24 + 2 * n plus the
    // stored sizes of the blocks before it.
    const qsizetype n = (data.size() + 65535) / 65536;
    QByteArray out(24 + 2 * n, '\0');
    memcpy(out.data(), "DSK FILE", 8);
    plendor::PutLE64(out.data() + 8, quint64(data.size()));
    plendor::PutLE64(out.data() + 16, quint64(n));
    for (qsizetype k = 0; k < n; ++k) {
        const QByteArray block = data.mid(k * 65536, 65536);
        if (rawBlocks[k]) {
            plendor::PutLE16(out.data() + 24 + 2 * k, 0xFFFF);
            out += block;
        } else {
            // The output buffer is larger than a block, which leaves the compressor room when a
            // block does not shrink. The table entry records the compressed length c.size.
            std::vector<std::uint8_t> packed(70000);
            const auto c = plendor::Lznt1Compress(
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(block.constData()), block.size()),
                packed);
            plendor::PutLE16(out.data() + 24 + 2 * k, Word(c.size));
            out += QByteArray(reinterpret_cast<const char *>(packed.data()), qsizetype(c.size));
        }
    }
    return out;
}

TEST_F(DriveImages, HandMadeCompressedImageLayout)
{
    // 100,000 bytes: two blocks, the second holding 34,464 bytes, stored raw.
    const QByteArray data = MixedBytes(100000, 3).replace(0, 40000, QByteArray(40000, 'z'));
    // The header plus the table is 24 + 2 * 2 = 28 bytes. Table[0] is block 0's file offset.
    // Table[1] is negated for the raw block, and its magnitude is the offset just after block 0's
    // compressed bytes.
    const QByteArray dsk = BuildDsk(data, {false, true});
    const QString path = dir.filePath("hand.dsk");
    ASSERT_TRUE(WriteFile(path, dsk));
    ASSERT_TRUE(Drives.Mount(path));
    const TDiskImage &img = Drives.List[0].DiskImage;
    ASSERT_EQ(img.Table.size(), 2u);
    EXPECT_EQ(img.Table[0], 24 + 4);
    EXPECT_EQ(-img.Table[1], 28 + plendor::GetLE16(dsk.constData() + 24));
    EXPECT_EQ(img.CompressedFileSize, dsk.size());
    // SectorsCount rounds down: 100,000 / 512 gives 195 sectors, which is 99,840 bytes.
    EXPECT_EQ(Drives.List[0].SectorsCount, 100000 / 512);
    EXPECT_EQ(ReadVia(path, 120, 16), data.mid(120 * 512, 16 * 512));
    // Reading 100 sectors from sector 128 runs past the end. It returns all 34,464 bytes of block
    // 1, including the 160 bytes after the last whole sector.
    EXPECT_EQ(ReadVia(path, 128, 100), data.mid(65536));
}

TEST_F(DriveImages, DamagedBlockEndsTheReadWithoutShiftingData)
{
    const QByteArray data = QByteArray(3 * 65536, 'a') + MixedBytes(65536, 5);
    QByteArray dsk = BuildDsk(data, {false, false, false, true});
    // Make block 1's first chunk header claim more data than the block holds.
    const qsizetype block1 = 24 + 8 + plendor::GetLE16(dsk.constData() + 24);
    dsk[block1] = char(0xFF);
    dsk[block1 + 1] = char(0xBF);
    const QString path = dir.filePath("bad.dsk");
    ASSERT_TRUE(WriteFile(path, dsk));
    ASSERT_TRUE(Drives.Mount(path));

    QByteArray buf(4 * 65536, '\0');
    const Int64 got = ReadSectors(path, 0, 4 * 128, buf.data(), 512, 0);
    // The read stops at the damaged block and returns only block 0's 65,536 bytes with an error
    // set. It must not decode block 2 into block 1's place.
    EXPECT_EQ(got, 65536);  // block 0 only; block 2 must not move into block 1's place
    EXPECT_NE(ReadSectorsLastError(), 0);
    // A separate read starting at block 2 still returns blocks 2 and 3.
    EXPECT_EQ(ReadVia(path, 256, 256), data.mid(2 * 65536));
}

// Reading a block that does not decode sector by sector (as the partition search does past
// a failed read) reads and decodes it once, not once per sector.
TEST_F(DriveImages, DamagedBlockIsDecodedOnce)
{
    // Wraps a MemorySource over the file bytes and counts the ReadAt calls, which measures how
    // often the image is read.
    struct CountingSource : plendor::DataSource {
        plendor::MemorySource Bytes;
        int Reads = 0;
        CountingSource(const void *data, std::size_t size) : Bytes(data, size) {}
        plendor::ReadResult ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override
        {
            ++Reads;
            return Bytes.ReadAt(offset, buffer, size);
        }
        std::int64_t Size() const override { return Bytes.Size(); }
    };
    const QByteArray data = QByteArray(3 * 65536, 'a');
    QByteArray dsk = BuildDsk(data, {false, false, true});
    // Three table entries put block 1 at offset 30 plus block 0's stored size.
    const qsizetype block1 = 24 + 6 + plendor::GetLE16(dsk.constData() + 24);
    dsk[block1] = char(0xFF);
    dsk[block1 + 1] = char(0xBF);
    CountingSource file(dsk.constData(), std::size_t(dsk.size()));
    TDiskImage image;
    ASSERT_EQ(DskImage::ReadTable(file, image).Status, DskImage::TOpenStatus::Ok);
    // Reads made by ReadTable are left out of the count.
    file.Reads = 0;
    DskImage::TBlockCache cache;
    char sector[512];
    for (int s = 128; s < 256; ++s) {
        const auto r = DskImage::Read(file, image, std::uint64_t(s) * 512, sector, 512, cache);
        EXPECT_EQ(r.Bytes, 0u);
        EXPECT_EQ(r.Error, EIO);
    }
    // All 128 sector reads in block 1 fail with EIO and zero bytes, yet the source is read only
    // once. The shared cache must therefore keep the failed block's outcome.
    EXPECT_EQ(file.Reads, 1);
    // The same cache still serves block 2, which is stored raw.
    const auto r = DskImage::Read(file, image, 2 * 65536, sector, 512, cache);
    EXPECT_EQ(r.Bytes, 512u);
    EXPECT_EQ(QByteArray(sector, 512), data.mid(2 * 65536, 512));
}

TEST_F(DriveImages, UnusableCompressedHeadersAreRefused)
{
    // 200,000 bytes make four blocks, since three full blocks hold only 196,608 bytes.
    const QByteArray good = BuildDsk(MixedBytes(200000, 9), {false, true, false, true});
    auto withBlocks = [&](quint64 n) {
        QByteArray b = good;
        plendor::PutLE64(b.data() + 16, n);
        return b;
    };
    auto withSize = [&](quint64 n) {
        QByteArray b = good;
        plendor::PutLE64(b.data() + 8, n);
        return b;
    };
    // A count of 2^20 needs a 2 MiB table, more than the file holds. A size of 1 implies one block
    // while the header says four. Cutting 70,000 bytes removes stored block data the table still
    // counts.
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"absurd block count", withBlocks(0x7FFFFFFFFFFFFFFFull)},
        {"count beyond file", withBlocks(1u << 20)},
        {"size and count disagree", withSize(1)},
        {"truncated", good.left(good.size() - 70000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty drive list with its own recorder. A refused header must
        // add no drive and exactly one message.
        DrivesReset::reset();
        MessageRecorder messages;
        const QString path = dir.filePath("hostile.dsk");
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_FALSE(Drives.Mount(path));
        EXPECT_EQ(Drives.Count(), 0);
        EXPECT_EQ(messages.Texts.size(), 1);
    }
}

}  // namespace
