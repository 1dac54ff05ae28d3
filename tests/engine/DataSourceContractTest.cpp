// Every byte source answers ranges alike: the bytes it holds, short and without error at
// its end, nothing past it, and nothing for an empty request (into no buffer at all). Every
// source tells where its data lie alike: stretches in order, holes skipped, nothing that
// holds data left out.
#include "DriveTestImages.h"

#include "engine/e_uCompressedImage.h"
#include "engine/e_uVMware.h"
#include "platform/DataSource.h"
#include "platform/RawSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drivetest;

namespace {

// The same 197,120 bytes are read through memory, the raw file and the compressed image, and each
// source must answer every range below identically, apart from the raw file's extra tail.
TEST(DataSourceContract, EverySourceReadsRangesAlike)
{
    DrivesReset reset;
    QTemporaryDir dir;
    // 3 * 65536 + 1000 = 197,608 bytes, not a multiple of 512, so the saved image drops the last
    // 488 bytes (197,608 - 385 * 512).
    const QByteArray bytes = MixedBytes(3 * 65536 + 1000, 21);
    const QString rawPath = dir.filePath("src.img");
    ASSERT_TRUE(WriteFile(rawPath, bytes));
    ASSERT_TRUE(Drives.Mount(rawPath));
    Drives.CanSave = true;
    // Whole 512-byte sectors only: the compressed image holds the data rounded down.
    const TSaveResult saved = Drives.Save(0, 0, bytes.size() / 512, dir.filePath("src"), true);
    ASSERT_EQ(saved.Status, TSaveStatus::Done);
    const QByteArray want = bytes.left(bytes.size() / 512 * 512);

    // The saved file is read back as raw bytes so its table can be parsed; the same shared handle
    // then feeds the compressed-image source, which reads its blocks through it.
    std::shared_ptr<plendor::DataSource> packedFile(plendor::RawSource::Open(saved.FileName.toStdString()));
    ASSERT_TRUE(packedFile);
    TDiskImage table;
    const auto opened = DskImage::ReadTable(*packedFile, table);
    ASSERT_EQ(opened.Status, DskImage::TOpenStatus::Ok);

    std::vector<std::pair<const char *, std::shared_ptr<plendor::DataSource>>> sources = {
        {"memory", std::make_shared<plendor::MemorySource>(want.constData(), size_t(want.size()))},
        {"raw file", std::shared_ptr<plendor::DataSource>(plendor::RawSource::Open(rawPath.toStdString()))},
        {"compressed image", std::make_shared<DskImage::Source>(packedFile, table, opened.DataSize)},
    };
    // The ranges cover the first byte, an empty request, a read across the 64 KiB boundary, a read
    // running past the end (1,000 + 200,000 > 197,120, so 196,120 bytes come back), the last 10
    // bytes, a read at the exact end, and one far beyond it.
    struct Range {
        std::uint64_t at;
        size_t size;
    } ranges[] = {{0, 1}, {100, 0}, {65535, 2}, {1000, 200000}, {std::uint64_t(want.size()) - 10, 100},
                  {std::uint64_t(want.size()), 10}, {std::uint64_t(1) << 40, 10}};
    for (auto &[name, src] : sources) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(src);
        // Only the raw file still holds the unrounded 197,608 bytes, so its size and its reads are
        // checked against the original.
        const bool rawFile = std::string(name) == "raw file";
        const QByteArray &content = rawFile ? bytes : want;
        EXPECT_EQ(src->Size(), content.size());
        EXPECT_EQ(src->SectorSize(), 512);
        for (const Range &r : ranges) {
            // The 0x77 fill would show any byte claimed but not written; a zero-sized vector may
            // hand over a null pointer, which the empty request must accept.
            std::vector<char> buf(r.size, '\x77');
            const auto got = src->ReadAt(r.at, buf.data(), r.size);
            EXPECT_EQ(got.Error, 0);
            // mid() clips at the end, so a read at size - 10 asking 100 expects 10 bytes, and any
            // start at or past the end expects nothing, still with error 0.
            const QByteArray expect = r.at >= std::uint64_t(content.size()) ? QByteArray()
                                                                             : content.mid(qsizetype(r.at), qsizetype(r.size));
            EXPECT_EQ(QByteArray(buf.data(), qsizetype(got.Bytes)), expect) << r.at << " +" << r.size;
        }
    }
}

// The stretches a source reports from offset 0 on, adjacent ones joined.
std::vector<std::pair<std::uint64_t, std::uint64_t>> WalkData(plendor::DataSource &src)
{
    // The guard stops a source whose NextData never advances; the failure below reports it instead
    // of hanging.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    std::uint64_t pos = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        const plendor::DataRange r = src.NextData(pos);
        if (r.empty())
            return out;
        EXPECT_GE(r.Start, pos);
        // A stretch starting where the last ended is merged, so blocks 2 and 3 of the compressed
        // image compare as one range [131072, 262144).
        if (!out.empty() && out.back().second == r.Start)
            out.back().second = r.End;
        else
            out.emplace_back(r.Start, r.End);
        pos = r.End;
    }
    ADD_FAILURE() << "the walk does not end";
    return out;
}

// One 64 KiB block, the unit every case below is laid out in.
constexpr std::uint64_t KiB64 = 65536;

TEST(DataSourceContract, EverySourceTellsWhereItsDataLie)
{
    QTemporaryDir dir;
    // Zero bytes are replaced so no stretch of data reads as all zeros, which the check after the
    // walk relies on.
    const QByteArray chunk = MixedBytes(KiB64, 5).replace('\0', 'z');

    // A sparse raw file: data in its first 64 KiB, at 8 MiB and in its last 64 KiB.
    const std::uint64_t rawSize = 16 << 20;
    const QString rawPath = dir.filePath("sparse.img");
    {
        QFile f(rawPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize extends the file to 16 MiB without writing the space between the three chunks
        // written next.
        ASSERT_TRUE(f.resize(qint64(rawSize)));
        for (const std::uint64_t at : {std::uint64_t(0), std::uint64_t(8) << 20, rawSize - KiB64}) {
            ASSERT_TRUE(f.seek(qint64(at)));
            ASSERT_EQ(f.write(chunk), chunk.size());
        }
    }
    // A compressed image of 8 blocks of which blocks 2, 3 and 6 were written.
    QByteArray packed(int(24 + 2 * 8), '\0');
    // Header: the text at 0, the data size 8 * 65536 = 524,288 at 8, the block count 8 at 16, then
    // 8 two-byte table entries from 24.
    packed.replace(0, 8, "DSK FILE");
    plendor::PutLE64(reinterpret_cast<std::uint8_t *>(packed.data()) + 8, 8 * KiB64);
    plendor::PutLE64(reinterpret_cast<std::uint8_t *>(packed.data()) + 16, 8);
    for (const int k : {2, 3, 6}) {
        // Blocks 2, 3 and 6 get 0xFFFF and their chunks follow the table in that order; the other
        // entries stay zero, and the case below expects no data from those blocks.
        plendor::PutLE16(reinterpret_cast<std::uint8_t *>(packed.data()) + 24 + 2 * k, 0xFFFF);
        packed += chunk;
    }
    auto packedFile = std::make_shared<plendor::MemorySource>(packed.constData(), size_t(packed.size()));
    TDiskImage table;
    const auto opened = DskImage::ReadTable(*packedFile, table);
    ASSERT_EQ(opened.Status, DskImage::TOpenStatus::Ok) << opened.Error.toStdString();

    // A sparse extent of 4 grain tables (8192 grains) with grains 1, 2 and 700 written.
    const QByteArray sparse = SparseExtent(4 * 512 * 128, {{1, chunk}, {2, chunk}, {700, chunk}});
    plendor::MemorySource sparseFile(sparse.constData(), size_t(sparse.size()));
    TVMwareInfo sparseInfo;
    {
        // The header and grain runs are built by hand into the only extent, so the source below
        // asks for index 0 and gets the in-memory file.
        VMware::TSparseHeader h;
        ASSERT_TRUE(VMware::ReadSparseHeader(sparseFile, h));
        TVMwareFile ext;
        ext.SectorsCount = h.Capacity;
        ASSERT_TRUE(VMware::BuildSparseRuns(sparseFile, h, h.Capacity, ext.Grains));
        sparseInfo.Files.push_back(ext);
    }
    // A descriptor: a zero extent of 1 MiB, then the sparse raw file as a flat extent.
    const QString desc = dir.filePath("d.vmdk");
    // 2048 zero sectors are 1 MiB, and the flat extent is 16 MiB / 512 = 32,768 sectors, so the
    // image totals 17 MiB as checked next.
    ASSERT_TRUE(WriteFile(desc, QStringLiteral("# Extent description\nRW 2048 ZERO\nRW %1 FLAT \"sparse.img\" 0\n")
                                    .arg(rawSize / 512)
                                    .toUtf8()));
    TVMwareInfo descInfo;
    ASSERT_EQ(VMware::OpenImage(desc, descInfo), Int64(rawSize + (1 << 20)));
    std::shared_ptr<plendor::DataSource> flat(plendor::RawSource::Open(rawPath.toStdString()));
    ASSERT_TRUE(flat);

    using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    const std::uint64_t MiB = 1 << 20;
    struct Case {
        const char *What;
        std::shared_ptr<plendor::DataSource> Source;
        Ranges Data;
    };
    const Case cases[] = {
        {"memory", std::make_shared<plendor::MemorySource>(chunk.constData(), size_t(chunk.size())), {{0, KiB64}}},
        {"raw file", std::shared_ptr<plendor::DataSource>(plendor::RawSource::Open(rawPath.toStdString())),
         {{0, KiB64}, {8 * MiB, 8 * MiB + KiB64}, {rawSize - KiB64, rawSize}}},
        {"compressed image", std::make_shared<DskImage::Source>(packedFile, table, opened.DataSize),
         {{2 * KiB64, 4 * KiB64}, {6 * KiB64, 7 * KiB64}}},
        {"VMware sparse extent",
         std::make_shared<VMware::Source>(sparseInfo, [&](std::size_t) { return &sparseFile; }),
         {{KiB64, 3 * KiB64}, {700 * KiB64, 701 * KiB64}}},
        {"VMware descriptor", std::make_shared<VMware::Source>(descInfo, [&](std::size_t e) {
             // Extent 0 is the zero extent and gets no file; only extent 1, the flat one, is read
             // from disk.
             return e == 1 ? flat.get() : nullptr;
         }),
         {{MiB, MiB + KiB64}, {9 * MiB, 9 * MiB + KiB64}, {MiB + rawSize - KiB64, MiB + rawSize}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(c.Source);
        plendor::DataSource &src = *c.Source;
        EXPECT_EQ(WalkData(src), c.Data);
        // Asked inside a stretch, the answer starts there; asked in a hole, at the next one;
        // at or past the end, nothing.
        const auto [start, end] = c.Data.front();
        // Every first stretch is at least 64 KiB long, so start + 1000 lies inside it and the
        // answer must begin there, not at the stretch's start.
        const plendor::DataRange inside = src.NextData(start + 1000);
        EXPECT_EQ(inside.Start, start + 1000);
        EXPECT_EQ(inside.End, end);
        if (c.Data.size() > 1) {
            // One byte past the first stretch is in a hole, for example 65,537 in the raw file,
            // whose next stretch begins at 8 MiB.
            const plendor::DataRange next = src.NextData(end + 1);
            EXPECT_EQ(next.Start, c.Data[1].first);
        }
        EXPECT_TRUE(src.NextData(std::uint64_t(src.Size())).empty());
        EXPECT_TRUE(src.NextData(std::uint64_t(1) << 60).empty());
        // Nothing outside the stretches holds data: it reads as zeros or fails.
        std::vector<char> all(size_t(src.Size()), '\x77');
        for (std::uint64_t at = 0; at < all.size(); at += KiB64) {
            // The last piece is cut to what remains; whatever a read did not return is zeroed
            // next, so a short or failed read counts as no data.
            const auto got = src.ReadAt(at, all.data() + at, std::min<std::size_t>(KiB64, all.size() - at));
            std::fill(all.begin() + std::ptrdiff_t(at + got.Bytes),
                      all.begin() + std::ptrdiff_t(std::min<std::uint64_t>(at + KiB64, all.size())), '\0');
        }
        std::uint64_t pos = 0;
        for (const auto &[from, to] : c.Data) {
            // Each gap before a stretch must be all zeros, and each stretch must not be, since the
            // chunk holds no zero byte.
            EXPECT_TRUE(std::all_of(all.begin() + std::ptrdiff_t(pos), all.begin() + std::ptrdiff_t(from),
                                    [](char b) { return b == 0; }));
            EXPECT_FALSE(std::all_of(all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(to),
                                     [](char b) { return b == 0; }));
            pos = to;
        }
        EXPECT_TRUE(std::all_of(all.begin() + std::ptrdiff_t(pos), all.end(), [](char b) { return b == 0; }));
    }
}

}  // namespace
