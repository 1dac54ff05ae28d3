// The decoding helper's archive reading, from memory and through a found-file source's reads
// and seeks: the same entries, the cap on what an entry may unpack to, and damage reported.
#include "preview/decode/archive/ArchiveReader.h"
#include "preview/source/FoundFileSource.h"
#include "tests/preview/documents/OfficeZip.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plendor::decode;

namespace {

class VectorSource final : public plendor::FoundFileSource {
public:
    explicit VectorSource(const std::vector<std::uint8_t> &b) : FoundFileSource(std::int64_t(b.size())), m_b(b) {}

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        std::memcpy(buffer, m_b.data() + offset, length);
        return {length, 0};
    }

private:
    const std::vector<std::uint8_t> &m_b;
};

TEST(ArchiveReader, MemoryAndSourceReadTheSame)
{
    // 1 MiB of one byte packs into a few KiB: the cap must hold over what unpacks.
    const std::string big(1 << 20, 'z');
    const auto zip = docstest::MakeZip({{"a.txt", "alpha"}, {"dir/b.xml", "<b/>"}, {"big.bin", big}});
    VectorSource source(zip);
    std::vector<std::uint8_t> damaged = zip;
    // The first entry's data overwritten: its stored checksum no longer matches.
    std::memset(damaged.data() + 30 + 5, 0xEE, 5);
    VectorSource damagedSource(damaged);

    struct Road {
        const char *Name;
        std::unique_ptr<ArchiveReader> Reader, Damaged;
    } roads[] = {
        {"memory", ArchiveReader::FromMemory(zip), ArchiveReader::FromMemory(damaged)},
        {"source", ArchiveReader::FromSource(source), ArchiveReader::FromSource(damagedSource)},
    };
    for (Road &road : roads) {
        SCOPED_TRACE(road.Name);
        std::vector<std::string> names;
        EXPECT_TRUE(road.Reader->Names(names));
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "dir/b.xml", "big.bin"}));
        std::string out;
        EXPECT_EQ(int(road.Reader->Read("dir/b.xml", out, 1024)), int(ArchiveStatus::Ok));
        EXPECT_EQ(out, "<b/>");
        EXPECT_EQ(int(road.Reader->Read("missing", out, 1024)), int(ArchiveStatus::NotFound));
        EXPECT_EQ(int(road.Reader->Read("big.bin", out, 64 * 1024)), int(ArchiveStatus::TooLarge));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(int(road.Reader->Read("big.bin", out, 2 << 20)), int(ArchiveStatus::Ok));
        EXPECT_EQ(out.size(), big.size());
        EXPECT_NE(int(road.Damaged->Read("a.txt", out, 1024)), int(ArchiveStatus::Ok));
    }
}

}  // namespace
