#pragma once
// Archives read through libarchive inside the decoding helper: from bytes in memory (the
// preload's memory file, mapped or copied) or from a found-file source through its reads and
// seeks. Office containers (docx, xlsx, OpenDocument) are zip files read this way, and so are
// the archives browsed as folders.
//
// Every entry is read with a cap on its unpacked size, so a zip bomb costs at most the cap.
#include "preview/source/FoundFileSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct archive;

namespace plendor::decode {

enum class ArchiveStatus {
    Ok,
    NotFound,   // no entry of that name
    TooLarge,   // the entry unpacks to more than the cap
    Damaged,    // the archive or the entry cannot be read
};

class ArchiveReader {
public:
    // Bytes that must outlive the reader.
    static std::unique_ptr<ArchiveReader> FromMemory(std::span<const std::uint8_t> bytes);
    // Reads through the source, seeking where the format needs it.
    static std::unique_ptr<ArchiveReader> FromSource(FoundFileSource &source);
    ~ArchiveReader();

    // The names of the entries in their order in the archive; false when the archive is damaged
    // before its end (the names read so far stay).
    bool Names(std::vector<std::string> &out, std::size_t maxEntries = 100000);
    // The unpacked bytes of the entry with exactly this name.
    ArchiveStatus Read(const std::string &name, std::string &out, std::size_t cap);
    const std::string &Error() const { return m_error; }

private:
    ArchiveReader() = default;
    struct archive *Start();
    std::span<const std::uint8_t> m_memory;
    FoundFileSource *m_source = nullptr;
    std::string m_error;
};

}  // namespace plendor::decode
