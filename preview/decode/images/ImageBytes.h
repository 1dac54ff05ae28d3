#pragma once
// Bounded access to a picture file's bytes for our own decoders, and the limits every one of
// them applies before it allocates: a header's width and height are claims, not facts.
#include <cstddef>
#include <cstdint>
#include <span>

namespace plendor::images {

// The longest side and the most pixels a decoder accepts. 128 megapixels of 32-bit pixels
// are 512 MiB, well inside the helper's address space together with a scaled copy.
constexpr std::uint32_t MaxSide = 32768;
constexpr std::uint64_t MaxPixels = 128ull << 20;

inline bool SizeAcceptable(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide && width * height <= MaxPixels;
}

// Reads past the end give 0 and mark the reader short, so a decoder checks once per record
// instead of before every field.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> data, std::size_t at = 0) : m_data(data), m_at(at) {}

    std::size_t Position() const { return m_at; }
    std::size_t Remaining() const { return m_at < m_data.size() ? m_data.size() - m_at : 0; }
    bool Short() const { return m_short; }
    void Seek(std::size_t at) { m_at = at; }
    bool Skip(std::uint64_t n)
    {
        if (n > Remaining()) {
            m_at = m_data.size();
            m_short = true;
            return false;
        }
        m_at += std::size_t(n);
        return true;
    }
    std::uint8_t U8()
    {
        if (m_at >= m_data.size()) {
            m_short = true;
            return 0;
        }
        return m_data[m_at++];
    }
    std::uint16_t BE16()
    {
        const std::uint16_t hi = U8();
        return std::uint16_t((hi << 8) | U8());
    }
    std::uint32_t BE32()
    {
        const std::uint32_t hi = BE16();
        return (hi << 16) | BE16();
    }
    std::uint64_t BE64()
    {
        const std::uint64_t hi = BE32();
        return (hi << 32) | BE32();
    }
    std::uint16_t LE16()
    {
        const std::uint16_t lo = U8();
        return std::uint16_t(lo | (U8() << 8));
    }
    std::span<const std::uint8_t> Take(std::size_t n)
    {
        if (n > Remaining()) {
            m_short = true;
            m_at = m_data.size();
            return {};
        }
        const auto out = m_data.subspan(m_at, n);
        m_at += n;
        return out;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_at = 0;
    bool m_short = false;
};

}  // namespace plendor::images
