#pragma once
// A file or a block device opened read-only (O_RDONLY | O_CLOEXEC), read with pread in the
// caller's block sizes. Interrupted and short reads are retried until the request is met,
// the source ends, or the system reports an error.
//
// Anything else is refused without waiting: a path naming a pipe would block open() until a
// writer appears, and a socket or a character device gives no stable bytes to recover from.
// Holes of a sparse file are found with SEEK_DATA/SEEK_HOLE.
#include "platform/DataSource.h"

#include <cerrno>
#include <memory>
#include <string>

namespace plendor {

class RawSource final : public DataSource {
public:
    // Opens path read-only. On failure returns nullptr and sets *error (an errno value;
    // NotFileOrDevice for a pipe, socket, character device or folder).
    static constexpr int NotFileOrDevice = ENODEV;
    static std::unique_ptr<RawSource> Open(const std::string &path, int *error = nullptr);
    ~RawSource() override;
    RawSource(const RawSource &) = delete;
    RawSource &operator=(const RawSource &) = delete;

    ReadResult ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override;
    std::int64_t Size() const override { return m_size; }
    int SectorSize() const override { return m_sectorSize; }
    DataRange NextData(std::uint64_t offset) override;
    bool IsBlockDevice() const { return m_isBlockDevice; }

private:
    RawSource(int fd, std::int64_t size, int sectorSize, bool isBlockDevice)
        : m_fd(fd), m_size(size), m_sectorSize(sectorSize), m_isBlockDevice(isBlockDevice) {}
    int m_fd;
    std::int64_t m_size;
    int m_sectorSize;
    bool m_isBlockDevice;
};

}  // namespace plendor
