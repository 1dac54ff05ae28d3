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

// One entry of an archive's listing, its name cleaned (see EntryName.h).
struct ArchiveItem {
    std::string Name;       // empty when the archive gives none
    std::int64_t Size = -1; // -1 when the archive does not give it
    bool IsFolder = false;  // by the entry's type, never guessed from the name
};

enum class ListStatus {
    Ok,
    Locked,   // the listing itself is encrypted: no password given, or not the right one
    LockedForGood,  // the listing is encrypted in a way libarchive cannot undo
    Damaged,  // no archive of a format read here, or damaged before its end
};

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
    // The listing of an archive of any format read here, found by content (a lone gz, bz2, xz,
    // lzma or Z stream lists its one unnamed entry). The password, when not empty, is offered
    // for encrypted listings. At most maxEntries entries and maxNameBytes bytes of names are
    // kept; more counts as damage (the entries so far stay).
    ListStatus List(std::vector<ArchiveItem> &out, const std::string &password, std::size_t maxEntries,
                    std::size_t maxNameBytes);
    // The unpacked bytes of the entry with exactly this name.
    ArchiveStatus Read(const std::string &name, std::string &out, std::size_t cap);
    const std::string &Error() const { return m_error; }

private:
    ArchiveReader() = default;
    // Opens the archive; for a listing with the browsed formats and filters, else with all.
    struct archive *Start(bool browse = false, const std::string &password = {});
    std::span<const std::uint8_t> m_memory;
    FoundFileSource *m_source = nullptr;
    std::string m_error;
};

}  // namespace plendor::decode
