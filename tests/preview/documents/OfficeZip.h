/*
 * Builds a zip archive in memory from (name, body) pairs, so the office reader tests can make
 * packages without files on disk. Each pair becomes a regular entry with mode 0644. Entries are
 * written in the given order into a fixed 1 MiB buffer, which is then trimmed to the length
 * libarchive reports.
 */
#pragma once
// Small zip packages for the tests of the office readers, written with libarchive in memory.
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

namespace docstest {

inline std::vector<std::uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::vector<std::uint8_t> out(1 << 20);
    size_t used = 0;
    struct archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const auto &[name, body] : entries) {
        struct archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_size(e, la_int64_t(body.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, body.data(), body.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    // used holds the archive's full length only once the close above has written the zip's closing
    // directory.
    out.resize(used);
    return out;
}

}  // namespace docstest
