#pragma once
// A found file's bytes in a sealed memory file: for preloaded bytes handed to the decoding
// helper, and for libraries that accept nothing but a path (they open /proc/self/fd/N).
//
// The file is filled once and then sealed with all four seals (no write, no shrink, no grow,
// no further seals), so whoever holds it reads exactly the bytes that were copied and can map
// it without fear of it changing under the mapping. Nothing touches a disk: the bytes live
// in memory, and runs of zeros are left as holes that take none.
#include "preview/source/FoundFileSource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plendor {

class SealedMemfd {
public:
    static constexpr unsigned AllSeals = 0x1u | 0x2u | 0x4u | 0x8u;  // F_SEAL_SEAL | SHRINK | GROW | WRITE

    struct Made;
    // Copies the source into a new sealed memory file. A source larger than limit (when
    // limit > 0) is refused with EFBIG before anything is read; a failed read (Cancelled
    // included) gives its error and no file. A source whose data end early gives a file
    // as long as the data.
    static Made FromSource(FoundFileSource &source, std::int64_t limit, const char *name = "plendor-found-file");

    ~SealedMemfd();
    SealedMemfd(const SealedMemfd &) = delete;
    SealedMemfd &operator=(const SealedMemfd &) = delete;

    int Fd() const { return m_fd; }
    std::int64_t Size() const { return m_size; }
    // The name a path-only library opens.
    std::string Path() const;

    // True when fd is a memory file carrying all four seals; its size in *size.
    static bool IsSealed(int fd, std::int64_t *size);

private:
    SealedMemfd(int fd, std::int64_t size) : m_fd(fd), m_size(size) {}
    int m_fd;
    std::int64_t m_size;
};

struct SealedMemfd::Made {
    std::unique_ptr<SealedMemfd> File;
    int Error = 0;
};

// Reads a sealed memory file that was handed over (the decoding helper's side). Takes the
// descriptor over; refuses one that is not fully sealed.
class MemfdSource final : public FoundFileSource {
public:
    static std::unique_ptr<MemfdSource> Adopt(int fd);
    ~MemfdSource() override;
    int Fd() const { return m_fd; }

protected:
    SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override;

private:
    MemfdSource(int fd, std::int64_t size) : FoundFileSource(size), m_fd(fd) {}
    int m_fd;
};

}  // namespace plendor
