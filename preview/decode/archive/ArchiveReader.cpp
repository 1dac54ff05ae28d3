#include "preview/decode/archive/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>

#include "preview/decode/archive/EntryName.h"

#include <cstring>

namespace plendor::decode {

namespace {

// Read and seek callbacks over a found-file source, in blocks large enough that libarchive
// asks rarely.
struct SourceCursor {
    FoundFileSource *Source = nullptr;
    std::int64_t Position = 0;
    std::vector<std::uint8_t> Block = std::vector<std::uint8_t>(128 * 1024);
};

la_ssize_t ReadSource(struct archive *a, void *data, const void **buffer)
{
    auto *c = static_cast<SourceCursor *>(data);
    const SourceRead r = c->Source->Read(std::uint64_t(c->Position), c->Block.data(), c->Block.size());
    if (!r.ok() && r.Bytes == 0) {
        archive_set_error(a, r.Error, "reading the file failed: %s", std::strerror(r.Error));
        return -1;
    }
    *buffer = c->Block.data();
    c->Position += std::int64_t(r.Bytes);
    return la_ssize_t(r.Bytes);
}

la_int64_t SeekSource(struct archive *, void *data, la_int64_t offset, int whence)
{
    auto *c = static_cast<SourceCursor *>(data);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = c->Position;
    else if (whence == SEEK_END)
        base = c->Source->Size();
    const std::int64_t to = base + offset;
    if (to < 0)
        return ARCHIVE_FATAL;
    c->Position = to;
    return to;
}

la_int64_t SkipSource(struct archive *, void *data, la_int64_t request)
{
    auto *c = static_cast<SourceCursor *>(data);
    const std::int64_t left = c->Source->Size() - c->Position;
    const std::int64_t n = request < left ? request : (left > 0 ? left : 0);
    c->Position += n;
    return n;
}

int CloseSource(struct archive *, void *data)
{
    delete static_cast<SourceCursor *>(data);
    return ARCHIVE_OK;
}

}  // namespace

std::unique_ptr<ArchiveReader> ArchiveReader::FromMemory(std::span<const std::uint8_t> bytes)
{
    std::unique_ptr<ArchiveReader> r(new ArchiveReader);
    r->m_memory = bytes;
    return r;
}

std::unique_ptr<ArchiveReader> ArchiveReader::FromSource(FoundFileSource &source)
{
    std::unique_ptr<ArchiveReader> r(new ArchiveReader);
    r->m_source = &source;
    return r;
}

ArchiveReader::~ArchiveReader() = default;

namespace {

// The formats and filters an archive browsed as a folder may have. Chosen one by one rather
// than "all": mtree is a text listing that names files of this machine (any text file would
// bid for it), and the filters that libarchive runs as outside programs cannot run here.
// Raw comes last: it takes a lone compressed stream no archive format claims.
void SupportBrowsedFormats(struct archive *a)
{
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_compress(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_lzip(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
    archive_read_support_filter_rpm(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_xar(a);
    // The central directory is the zip's listing; reading local headers from the start would
    // list a cut zip as if it were whole.
    archive_read_support_format_zip_seekable(a);
    archive_read_support_format_raw(a);
}

}  // namespace

struct archive *ArchiveReader::Start(bool browse, const std::string &password)
{
    struct archive *a = archive_read_new();
    if (!a) {
        m_error = "out of memory";
        return nullptr;
    }
    if (browse) {
        SupportBrowsedFormats(a);
    } else {
        archive_read_support_filter_all(a);
        archive_read_support_format_all(a);
    }
    if (!password.empty())
        archive_read_add_passphrase(a, password.c_str());
    int rc;
    if (m_source) {
        auto *cursor = new SourceCursor;
        cursor->Source = m_source;
        archive_read_set_callback_data(a, cursor);
        archive_read_set_read_callback(a, ReadSource);
        archive_read_set_seek_callback(a, SeekSource);
        archive_read_set_skip_callback(a, SkipSource);
        archive_read_set_close_callback(a, CloseSource);
        rc = archive_read_open1(a);
    } else {
        rc = archive_read_open_memory(a, m_memory.data(), m_memory.size());
    }
    if (rc != ARCHIVE_OK) {
        const char *e = archive_error_string(a);
        m_error = e ? e : "the archive cannot be opened";
        archive_read_free(a);
        return nullptr;
    }
    return a;
}

bool ArchiveReader::Names(std::vector<std::string> &out, std::size_t maxEntries)
{
    struct archive *a = Start();
    if (!a)
        return false;
    struct archive_entry *entry = nullptr;
    bool whole = true;
    for (;;) {
        const int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN || out.size() >= maxEntries) {
            const char *e = archive_error_string(a);
            m_error = e ? e : "too many entries";
            whole = false;
            break;
        }
        const char *name = archive_entry_pathname(entry);
        out.emplace_back(name ? name : "");
    }
    archive_read_free(a);
    return whole;
}

namespace {

// libarchive's words when the listing of a 7z or rar archive is itself encrypted.
bool SaysEncrypted(struct archive *a)
{
    const char *e = archive_error_string(a);
    return e && (std::strstr(e, "ncrypt") || std::strstr(e, "assphrase") || std::strstr(e, "assword"));
}

}  // namespace

ListStatus ArchiveReader::List(std::vector<ArchiveItem> &out, const std::string &password, std::size_t maxEntries,
                               std::size_t maxNameBytes)
{
    out.clear();
    struct archive *a = Start(true, password);
    if (!a)
        return ListStatus::Damaged;
    ListStatus status = ListStatus::Ok;
    std::size_t nameBytes = 0;
    struct archive_entry *entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN) {
            const char *e = archive_error_string(a);
            m_error = e ? e : "the archive is damaged";
            status = ListStatus::Damaged;
            if (out.empty() && SaysEncrypted(a))
                status = std::strstr(m_error.c_str(), "not supported") ? ListStatus::LockedForGood : ListStatus::Locked;
            break;
        }
        if (archive_entry_is_metadata_encrypted(entry)) {
            m_error = "the archive's listing is encrypted";
            status = ListStatus::Locked;
            break;
        }
        // Raw takes any bytes; only a compressed stream is an archive of one entry.
        if (archive_format(a) == ARCHIVE_FORMAT_RAW && archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE) {
            m_error = "no archive of a known format";
            status = ListStatus::Damaged;
            break;
        }
        if (out.size() >= maxEntries) {
            m_error = "too many entries";
            status = ListStatus::Damaged;
            break;
        }
        ArchiveItem item;
        if (archive_format(a) != ARCHIVE_FORMAT_RAW) {
            const char *name = archive_entry_pathname_utf8(entry);
            if (!name)
                name = archive_entry_pathname(entry);
            item.Name = CleanEntryName(name ? name : "");
        }
        item.IsFolder = archive_entry_filetype(entry) == AE_IFDIR;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0 && !item.IsFolder)
            item.Size = archive_entry_size(entry);
        else if (item.IsFolder)
            item.Size = 0;
        // A folder whose name cleans away is the archive's own root ("./", "/"): no entry.
        if (item.IsFolder && item.Name.empty() && archive_format(a) != ARCHIVE_FORMAT_RAW) {
            archive_read_data_skip(a);
            continue;
        }
        nameBytes += item.Name.size() + 1;
        if (nameBytes > maxNameBytes) {
            m_error = "the names of the entries are too long";
            status = ListStatus::Damaged;
            break;
        }
        out.push_back(std::move(item));
        // A listing needs no data; a seekable format jumps over it anyway. Data that ends
        // early is a cut archive.
        if (archive_read_data_skip(a) < ARCHIVE_WARN) {
            const char *e = archive_error_string(a);
            m_error = e ? e : "the archive ends early";
            status = ListStatus::Damaged;
            break;
        }
    }
    // A damaged end after entries is still damage: the pane says so instead of showing half.
    archive_read_free(a);
    return status;
}

ArchiveStatus ArchiveReader::Read(const std::string &name, std::string &out, std::size_t cap)
{
    out.clear();
    struct archive *a = Start();
    if (!a)
        return ArchiveStatus::Damaged;
    ArchiveStatus status = ArchiveStatus::NotFound;
    struct archive_entry *entry = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN) {
            const char *e = archive_error_string(a);
            m_error = e ? e : "the archive is damaged";
            status = ArchiveStatus::Damaged;
            break;
        }
        const char *entryName = archive_entry_pathname(entry);
        if (!entryName || name != entryName)
            continue;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > la_int64_t(cap)) {
            status = ArchiveStatus::TooLarge;
            break;
        }
        status = ArchiveStatus::Ok;
        char block[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(a, block, sizeof block);
            if (n == 0)
                break;
            if (n < 0) {
                const char *e = archive_error_string(a);
                m_error = e ? e : "the entry is damaged";
                status = ArchiveStatus::Damaged;
                break;
            }
            // The size in the header may lie; the cap holds over what actually unpacks.
            if (out.size() + std::size_t(n) > cap) {
                status = ArchiveStatus::TooLarge;
                break;
            }
            out.append(block, std::size_t(n));
        }
        break;
    }
    archive_read_free(a);
    if (status != ArchiveStatus::Ok)
        out.clear();
    return status;
}

}  // namespace plendor::decode
