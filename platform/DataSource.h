#pragma once
// A byte source that can be read at any offset: a block device, a raw image file, a
// compressed image, a VMware image or a buffer in memory. Sources are read-only.
//
// ReadAt fills as much of the request as the source holds. A result with fewer bytes than
// asked and Error 0 means the source ended; a non-zero Error (an errno value) means reading
// failed after Bytes good bytes. Bytes past the result are not data, whatever the buffer holds.
//
// NextData tells where data may lie, so that a reader looking for structures (the partition
// search) skips stretches that were never written instead of reading them: holes of a sparse
// file, grains of a VMware sparse extent and blocks of a compressed image that hold nothing.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace plendor {

// A stretch [Start, End) of a source, in bytes.
struct DataRange {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
    bool empty() const { return End <= Start; }
};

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
    // The first stretch at or after offset that may hold data. Nothing between offset and
    // its Start holds data: it was never written and reads as zeros or fails to read
    // (blocks of a cancelled image save), its file is gone (an image's extent), or it lies
    // past the end. An empty range: nothing at or after offset holds data. A source may report a hole as data, never data as a hole; one without
    // holes (a device, memory) answers with everything from offset to its end.
    virtual DataRange NextData(std::uint64_t offset)
    {
        const std::int64_t size = Size();
        if (size < 0)
            return {offset, UINT64_MAX};
        if (offset >= static_cast<std::uint64_t>(size))
            return {};
        return {offset, static_cast<std::uint64_t>(size)};
    }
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
