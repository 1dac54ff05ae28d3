#pragma once
// Found-file sources for the preview's tests: bytes made from their offset, so any range of
// a file of any size can be checked without holding it, with a read error, a delay or a
// count of reads when a case needs one.
#include "preview/source/FoundFileSource.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <algorithm>

namespace previewtest {

// A byte that depends on all 64 bits of its offset, so a position cut to 32 bits reads
// other bytes.
inline std::uint8_t PatternByte(std::uint64_t offset)
{
    return static_cast<std::uint8_t>((offset * 0x9E3779B97F4A7C15ull) >> 56);
}

class PatternSource final : public plendor::FoundFileSource {
public:
    // Files up to 1 MiB hold the pattern throughout; larger ones only in their first and
    // last 64 KiB and zeros between (so a copy of a huge one takes no memory).
    explicit PatternSource(std::int64_t size) : FoundFileSource(size) {}

    std::int64_t ErrorAt = -1;  // reads reaching this offset fail with EIO there
    int DelayMs = 0;            // each read waits this long first
    std::atomic<int> Reads{0};

    std::uint8_t ByteAt(std::uint64_t o) const
    {
        const std::uint64_t size = std::uint64_t(Size());
        const std::uint64_t edge = 64 * 1024;
        if (size <= (1u << 20) || o < edge || o >= size - edge)
            return PatternByte(o);
        return 0;
    }
    QByteArray Expected(std::uint64_t at, std::size_t n) const
    {
        QByteArray b;
        for (std::uint64_t o = at; o < at + n && o < std::uint64_t(Size()); ++o)
            b.append(char(ByteAt(o)));
        return b;
    }

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        ++Reads;
        if (DelayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
        std::size_t n = length;
        int error = 0;
        if (ErrorAt >= 0 && offset + length > std::uint64_t(ErrorAt)) {
            n = offset >= std::uint64_t(ErrorAt) ? 0 : std::size_t(std::uint64_t(ErrorAt) - offset);
            error = EIO;
        }
        auto *out = static_cast<std::uint8_t *>(buffer);
        const std::uint64_t size = std::uint64_t(Size());
        const std::uint64_t edge = 64 * 1024;
        if (size > (1u << 20)) {
            // Zeros, then the pattern where the range meets the first or the last 64 KiB.
            std::memset(out, 0, n);
            const std::uint64_t end = offset + n;
            for (const auto &[from, to] : {std::pair{std::uint64_t(0), edge}, std::pair{size - edge, size}})
                for (std::uint64_t o = std::max(offset, from); o < std::min(end, to); ++o)
                    out[o - offset] = PatternByte(o);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                out[i] = PatternByte(offset + i);
        }
        return {n, error};
    }
};

// A source over bytes in memory (pictures made by a test).
class BytesSource final : public plendor::FoundFileSource {
public:
    explicit BytesSource(QByteArray bytes) : FoundFileSource(bytes.size()), m_bytes(std::move(bytes)) {}
    std::atomic<int> Reads{0};

protected:
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        ++Reads;
        std::memcpy(buffer, m_bytes.constData() + offset, length);
        return {length, 0};
    }

private:
    QByteArray m_bytes;
};

}  // namespace previewtest
