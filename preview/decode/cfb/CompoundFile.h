#pragma once
// Compound files (the OLE2 container of Word, Excel and encrypted Office Open XML files) read
// through libgsf inside the decoding helper, from bytes in memory. Streams are found by name
// at the root or by a path of storages, and read whole with a cap.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace plendor::decode {

// The first eight bytes of every compound file.
bool HasCompoundSignature(std::span<const std::uint8_t> bytes);

class CompoundFile {
public:
    // Bytes that must outlive the file; nullptr with *error when it is no compound file.
    static std::unique_ptr<CompoundFile> Open(std::span<const std::uint8_t> bytes, std::string *error);
    ~CompoundFile();

    bool HasStream(const std::string &name) const;
    // The stream's bytes; false when it is missing, larger than cap or unreadable.
    bool ReadStream(const std::string &name, std::vector<std::uint8_t> &out, std::size_t cap) const;

    // The summary information of the file ("\005SummaryInformation" and
    // "\005DocumentSummaryInformation") by libgsf's names (dc:title, meta:initial-creator,
    // gsf:company, ...), each value as text; dates as ISO 8601 in UTC.
    std::map<std::string, std::string> Summary() const;

    // Every storage and stream below the root, parents before their children, each as its
    // path ("/" between names) with its size (-1 for a storage). At most maxEntries, and no
    // deeper than maxDepth storages.
    struct Member {
        std::string Path;
        std::int64_t Size = -1;
        bool IsStorage = false;
    };
    std::vector<Member> Members(std::size_t maxEntries, int maxDepth = 32) const;

private:
    struct State;
    explicit CompoundFile(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

}  // namespace plendor::decode
