/*
 * Copies a found file's bytes into an anonymous memory file and seals it against writes, growth,
 * shrinking and further seals; the receiving side accepts only a descriptor that carries all those
 * seals. FromSource sets the full size first and reads the source in blocks. It writes only blocks
 * that hold a nonzero byte, so zero runs stay holes, trims the file when the data end early, and
 * then seals it. Every failure closes the descriptor and returns only an error. MemfdSource wraps
 * an adopted descriptor as a FoundFileSource whose reads use pread at absolute offsets.
 */
#include "preview/source/SealedMemfd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plendor {

// Ties the header's numeric mask to the system's seal flags; if they ever differ, the build fails.
static_assert(SealedMemfd::AllSeals == (F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE));

namespace {

// Copy block: large enough that the copy is a few reads per megabyte.
constexpr std::size_t kBlock = 1 << 20;

bool AllZero(const std::uint8_t *p, std::size_t n)
{
    // Compare words first; zero runs are common (sparse and cleared files) and skipping
    // their pages keeps the memory file small.
    std::size_t i = 0;
    // memcpy into a word reads eight bytes at any alignment; the tail loop checks the last n mod 8
    // bytes.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w)
            return false;
    }
    for (; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

int WriteAll(int fd, const std::uint8_t *p, std::size_t n, std::uint64_t at)
{
    // pwrite may write fewer bytes than asked or be interrupted, so the loop resumes at the
    // advanced offset until all n bytes are written.
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        at += static_cast<std::uint64_t>(w);
    }
    return 0;
}

}  // namespace

SealedMemfd::Made SealedMemfd::FromSource(FoundFileSource &source, std::int64_t limit, const char *name)
{
    const std::int64_t size = source.Size();
    if (limit > 0 && size > limit)
        return {nullptr, EFBIG};
    if (source.IsCancelled())
        return {nullptr, FoundFileSource::Cancelled};
    const int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return {nullptr, errno};
    auto fail = [fd](int error) {
        ::close(fd);
        return Made{nullptr, error};
    };
    // The size is set before any write, so the all-zero blocks that are skipped read back as
    // zeros.
    if (::ftruncate(fd, size) != 0)
        return fail(errno);

    // One buffer is reused for every block; a file smaller than a block allocates only its size,
    // and an empty file allocates nothing.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::int64_t>(size, kBlock)));
    std::uint64_t at = 0;
    while (at < static_cast<std::uint64_t>(size)) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - at));
        const SourceRead r = source.Read(at, block.data(), want);
        if (!r.ok())
            return fail(r.Error);
        if (r.Bytes > 0 && !AllZero(block.data(), r.Bytes)) {
            if (const int e = WriteAll(fd, block.data(), r.Bytes, at))
                return fail(e);
        }
        at += r.Bytes;
        if (r.Bytes < want)
            break;  // the data ended before the size
    }
    // Trims the file to the bytes actually read: a 3 MiB source whose data end after 2.5 MiB reads
    // 1, 1 and then 0.5 MiB, stops, and gives a 2.5 MiB file.
    if (at < static_cast<std::uint64_t>(size) && ::ftruncate(fd, static_cast<off_t>(at)) != 0)
        return fail(errno);
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return fail(errno);
    return {std::unique_ptr<SealedMemfd>(new SealedMemfd(fd, static_cast<std::int64_t>(at))), 0};
}

SealedMemfd::~SealedMemfd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string SealedMemfd::Path() const
{
    return "/proc/self/fd/" + std::to_string(m_fd);
}

bool SealedMemfd::IsSealed(int fd, std::int64_t *size)
{
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (static_cast<unsigned>(seals) & AllSeals) != AllSeals)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (size)
        *size = st.st_size;
    return true;
}

std::unique_ptr<MemfdSource> MemfdSource::Adopt(int fd)
{
    std::int64_t size = 0;
    if (fd < 0 || !SealedMemfd::IsSealed(fd, &size)) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<MemfdSource>(new MemfdSource(fd, size));
}

MemfdSource::~MemfdSource()
{
    ::close(m_fd);
}

SourceRead MemfdSource::ReadAt(std::uint64_t offset, void *buffer, std::size_t length)
{
    auto *out = static_cast<std::uint8_t *>(buffer);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(m_fd, out + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The bytes read before the error are returned with it, so Read can pass both on.
            return {got, errno};
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return {got, 0};
}

}  // namespace plendor
