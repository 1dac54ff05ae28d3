#pragma once
// A found file's bytes as the preview's decoders read them: a fixed size and reads at any
// offset, from any one thread at a time.
//
// Read answers a range the way every adapter passes on to a library:
// - inside [0, size): the bytes, shorter only where the data ended early;
// - at or past the end, or an empty request: nothing and no error (end of data);
// - a failed read: the error (an errno value) and the good bytes before it. A read error is
//   never turned into end of data, so a library sees a damaged file as damaged.
// Once the cancel token is set every further read fails with Cancelled.
//
// Progress is the furthest position any read reached over the size, so it never falls when
// a library seeks back and reads again.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace plendor {

struct SourceRead {
    std::size_t Bytes = 0;
    int Error = 0;  // errno value; 0: the bytes are all there is (or all asked)
    bool ok() const { return Error == 0; }
};

// Shared between whoever may abandon the work and the reads that serve it.
class CancelToken {
public:
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};

class FoundFileSource {
public:
    static constexpr int Cancelled = ECANCELED;

    explicit FoundFileSource(std::int64_t size) : m_size(size < 0 ? 0 : size) {}
    virtual ~FoundFileSource() = default;
    FoundFileSource(const FoundFileSource &) = delete;
    FoundFileSource &operator=(const FoundFileSource &) = delete;

    std::int64_t Size() const { return m_size; }
    SourceRead Read(std::uint64_t offset, void *buffer, std::size_t length);

    const std::shared_ptr<CancelToken> &Token() const { return m_token; }
    void Cancel() { m_token->Cancel(); }
    bool IsCancelled() const { return m_token->Cancelled(); }

    // 0 .. 1; 1 for an empty file.
    double Progress() const;
    std::uint64_t Furthest() const { return m_furthest.load(std::memory_order_relaxed); }

    // Why a read failed although the file's place is known: bytes of it stand for data that
    // does not decode (a compression unit). Empty while no read met such data. Any thread.
    std::string DamageNote() const;

protected:
    // Called only for 0 < length and offset + length <= Size().
    virtual SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) = 0;
    // Keeps the first such reason a read met.
    void NoteDamage(const std::string &Note);

private:
    mutable std::mutex m_noteLock;
    std::string m_damageNote;
    const std::int64_t m_size;
    std::shared_ptr<CancelToken> m_token = std::make_shared<CancelToken>();
    std::atomic<std::uint64_t> m_furthest{0};
};

}  // namespace plendor
