#pragma once
// A byte source that can be read at any offset: a block device, a raw image file, a
// compressed image, a VMware image or a buffer in memory. Sources are read-only.
//
// ReadAt fills as much of the request as the source holds. A result with fewer bytes than
// asked and Error 0 means the source ended; a non-zero Error (an errno value) means reading
// failed after Bytes good bytes. Bytes past the result are not data, whatever the buffer holds.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace plendor {

struct ReadResult {
    std::size_t Bytes = 0;
    int Error = 0;  // errno value; 0 when the bytes are all the source had (or all asked)
    bool ok() const { return Error == 0; }
};

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual ReadResult ReadAt(std::uint64_t offset, void *buffer, std::size_t size) = 0;
    // Size in bytes; -1 when unknown.
    virtual std::int64_t Size() const = 0;
    // Logical sector size of the medium (512 for files).
    virtual int SectorSize() const { return 512; }
};

// A source over bytes held in memory (tests, fuzz targets, small decoded images).
class MemorySource final : public DataSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    MemorySource(const void *data, std::size_t size)
        : m_bytes(static_cast<const std::uint8_t *>(data), static_cast<const std::uint8_t *>(data) + size) {}

    ReadResult ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override
    {
        if (size == 0 || offset >= m_bytes.size())
            return {};
        const std::size_t n = std::min<std::uint64_t>(size, m_bytes.size() - offset);
        std::memcpy(buffer, m_bytes.data() + offset, n);
        return {n, 0};
    }
    std::int64_t Size() const override { return static_cast<std::int64_t>(m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace plendor
