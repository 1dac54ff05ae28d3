#include "platform/RawSource.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plendor {

std::unique_ptr<RawSource> RawSource::Open(const std::string &path, int *error)
{
    const auto fail = [error](int e, int fd) -> std::unique_ptr<RawSource> {
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = e;
        return nullptr;
    };
    // O_NONBLOCK: opening a pipe returns at once (and is then refused) instead of waiting
    // for a writer. It is cleared again for the files and devices that are kept.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno, -1);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno, fd);
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
        return fail(S_ISDIR(st.st_mode) ? EISDIR : NotFileOrDevice, fd);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(errno, fd);
    std::int64_t size = -1;
    int sectorSize = 512;
    const bool isBlock = S_ISBLK(st.st_mode);
    if (isBlock) {
        std::uint64_t bytes = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0)
            size = static_cast<std::int64_t>(bytes);
        int ss = 0;
        // A logical sector size outside 512..64 KiB would be a driver fault; keep 512 then.
        if (::ioctl(fd, BLKSSZGET, &ss) == 0 && ss >= 512 && ss <= 65536)
            sectorSize = ss;
    } else {
        size = st.st_size;
    }
    return std::unique_ptr<RawSource>(new RawSource(fd, size, sectorSize, isBlock));
}

RawSource::~RawSource()
{
    ::close(m_fd);
}

ReadResult RawSource::ReadAt(std::uint64_t offset, void *buffer, std::size_t size)
{
    ReadResult r;
    auto *out = static_cast<char *>(buffer);
    while (r.Bytes < size) {
        const std::uint64_t pos = offset + r.Bytes;
        if (pos > static_cast<std::uint64_t>(INT64_MAX))
            break;
        // Large requests go through in pieces the kernel accepts in one call.
        const std::size_t want = std::min<std::size_t>(size - r.Bytes, std::size_t(1) << 30);
        const ssize_t n = ::pread(m_fd, out + r.Bytes, want, static_cast<off_t>(pos));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.Error = errno;
            break;
        }
        if (n == 0)
            break;  // end of the source
        r.Bytes += static_cast<std::size_t>(n);
    }
    return r;
}

DataRange RawSource::NextData(std::uint64_t offset)
{
    if (m_isBlockDevice || offset > static_cast<std::uint64_t>(INT64_MAX))
        return DataSource::NextData(offset);
    const off_t data = ::lseek(m_fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO)
            return {};  // only holes (or the end) from offset on
        return DataSource::NextData(offset);  // a file system that cannot tell: all data
    }
    const off_t hole = ::lseek(m_fd, data, SEEK_HOLE);
    if (hole <= data)
        return DataSource::NextData(static_cast<std::uint64_t>(data));
    return {static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole)};
}

}  // namespace plendor
