// Every byte source answers ranges alike: the bytes it holds, short and without error at
// its end, nothing past it, and nothing for an empty request (into no buffer at all).
#include "DriveTestImages.h"

#include "engine/e_uCompressedImage.h"
#include "platform/DataSource.h"
#include "platform/RawSource.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drivetest;

namespace {

TEST(DataSourceContract, EverySourceReadsRangesAlike)
{
    DrivesReset reset;
    QTemporaryDir dir;
    const QByteArray bytes = MixedBytes(3 * 65536 + 1000, 21);
    const QString rawPath = dir.filePath("src.img");
    ASSERT_TRUE(WriteFile(rawPath, bytes));
    ASSERT_TRUE(Drives.Mount(rawPath));
    Drives.CanSave = true;
    // Whole 512-byte sectors only: the compressed image holds the data rounded down.
    const TSaveResult saved = Drives.Save(0, 0, bytes.size() / 512, dir.filePath("src"), true);
    ASSERT_EQ(saved.Status, TSaveStatus::Done);
    const QByteArray want = bytes.left(bytes.size() / 512 * 512);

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
    struct Range {
        std::uint64_t at;
        size_t size;
    } ranges[] = {{0, 1}, {100, 0}, {65535, 2}, {1000, 200000}, {std::uint64_t(want.size()) - 10, 100},
                  {std::uint64_t(want.size()), 10}, {std::uint64_t(1) << 40, 10}};
    for (auto &[name, src] : sources) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(src);
        const bool rawFile = std::string(name) == "raw file";
        const QByteArray &content = rawFile ? bytes : want;
        EXPECT_EQ(src->Size(), content.size());
        EXPECT_EQ(src->SectorSize(), 512);
        for (const Range &r : ranges) {
            std::vector<char> buf(r.size, '\x77');
            const auto got = src->ReadAt(r.at, buf.data(), r.size);
            EXPECT_EQ(got.Error, 0);
            const QByteArray expect = r.at >= std::uint64_t(content.size()) ? QByteArray()
                                                                             : content.mid(qsizetype(r.at), qsizetype(r.size));
            EXPECT_EQ(QByteArray(buf.data(), qsizetype(got.Bytes)), expect) << r.at << " +" << r.size;
        }
    }
}

}  // namespace
