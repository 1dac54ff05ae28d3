/*
 * Read refuses requests once cancelled, clamps the rest to the size before calling the subclass's
 * ReadAt, and raises the furthest offset reached, which Progress divides by the size. The damage
 * note keeps only the first reason given, under its own mutex.
 */
#include "preview/source/FoundFileSource.h"

#include <algorithm>

namespace plendor {

SourceRead FoundFileSource::Read(std::uint64_t offset, void *buffer, std::size_t length)
{
    if (IsCancelled())
        return {0, Cancelled};
    const auto size = static_cast<std::uint64_t>(m_size);
    if (length == 0 || offset >= size)
        return {};
    // With offset 90, length 50 and size 100, ReadAt is asked for 10 bytes, which keeps its
    // precondition.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
    SourceRead r = ReadAt(offset, buffer, n);
    r.Bytes = std::min(r.Bytes, n);
    const std::uint64_t reached = offset + r.Bytes;
    std::uint64_t seen = m_furthest.load(std::memory_order_relaxed);
    // The furthest offset only ever rises: a failed exchange reloads seen, and the loop stops once
    // the stored value is already at least reached.
    while (reached > seen && !m_furthest.compare_exchange_weak(seen, reached, std::memory_order_relaxed)) {
    }
    return r;
}

double FoundFileSource::Progress() const
{
    if (m_size <= 0)
        return 1.0;
    return std::min(1.0, static_cast<double>(Furthest()) / static_cast<double>(m_size));
}

std::string FoundFileSource::DamageNote() const
{
    const std::lock_guard<std::mutex> lock(m_noteLock);
    return m_damageNote;
}

void FoundFileSource::NoteDamage(const std::string &Note)
{
    const std::lock_guard<std::mutex> lock(m_noteLock);
    if (m_damageNote.empty())
        m_damageNote = Note;
}

}  // namespace plendor
