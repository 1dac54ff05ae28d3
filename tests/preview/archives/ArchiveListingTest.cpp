// The helper's listing of an archive read through a source, on archives made in memory: the
// bounds that keep a hostile listing within one answer, a cut compressed stream, bytes of no
// archive format, and an archive's own root folder.
#include "preview/decode/archive/ArchiveReader.h"
#include "preview/source/ByteArraySource.h"
#include "tests/preview/documents/OfficeZip.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstring>
#include <zlib.h>

using namespace plendor::decode;

namespace {

ListStatus List(const QByteArray &bytes, std::vector<ArchiveItem> &items, std::size_t maxEntries = 1000,
                std::size_t maxNameBytes = 1 << 20)
{
    plendor::ByteArraySource source(bytes);
    return ArchiveReader::FromSource(source)->List(items, std::string(), maxEntries, maxNameBytes);
}

QByteArray Bytes(const std::vector<std::uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// A gzip stream of the text, without a stored name.
QByteArray Gzip(const QByteArray &text)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(text.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

}  // namespace

TEST(ArchiveListing, ListingsPastTheirBoundsAreDamagedNotCut)
{
    const QByteArray zip = Bytes(docstest::MakeZip({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    std::vector<ArchiveItem> items;
    EXPECT_EQ(List(zip, items), ListStatus::Ok);
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(List(zip, items, 2), ListStatus::Damaged);
    EXPECT_EQ(List(zip, items, 1000, 4), ListStatus::Damaged);
}

TEST(ArchiveListing, ALoneStreamListsOneUnnamedEntryUnlessItIsCut)
{
    const QByteArray text = QByteArray("words of a note\n").repeated(4000);
    const QByteArray gz = Gzip(text);
    std::vector<ArchiveItem> items;
    ASSERT_EQ(List(gz, items), ListStatus::Ok);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].Name.empty());
    EXPECT_FALSE(items[0].IsFolder);
    EXPECT_EQ(List(gz.left(gz.size() / 2), items), ListStatus::Damaged);
}

TEST(ArchiveListing, BytesOfNoArchiveFormatAreNotAnArchive)
{
    // Text would pass for an mtree listing or a raw stream if either were allowed.
    for (const QByteArray &bytes : {QByteArray("hello\n"), QByteArray("/etc/passwd type=file contents=/etc/passwd\n")}) {
        std::vector<ArchiveItem> items;
        EXPECT_EQ(List(bytes, items), ListStatus::Damaged) << bytes.toStdString();
    }
    // Zeros are an empty tar and nothing an empty file: no entries (the pane says it cannot
    // read them).
    for (const QByteArray &bytes : {QByteArray(4096, '\0'), QByteArray()}) {
        std::vector<ArchiveItem> items;
        List(bytes, items);
        EXPECT_TRUE(items.empty());
    }
}

TEST(ArchiveListing, TheArchivesOwnRootFolderIsNoEntry)
{
    std::vector<std::uint8_t> out(1 << 16);
    size_t used = 0;
    struct archive *a = archive_write_new();
    archive_write_set_format_ustar(a);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const char *name : {"./", "./x.txt"}) {
        struct archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        const bool dir = name[std::strlen(name) - 1] == '/';
        archive_entry_set_filetype(e, dir ? AE_IFDIR : AE_IFREG);
        archive_entry_set_size(e, dir ? 0 : 2);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        if (!dir)
            archive_write_data(a, "hi", 2);
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    std::vector<ArchiveItem> items;
    ASSERT_EQ(List(Bytes(out), items), ListStatus::Ok);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Name, "x.txt");
    EXPECT_EQ(items[0].Size, 2);
}
