// A found file reads alike through the source and through every way a decoder gets it: a
// QIODevice, a sealed memory file opened by path, and the helper's READ requests over the
// socket. Positions are 64-bit, the end of the file is end of data wherever a read lands,
// and a read error or a cancel reaches the decoder as an error, never as the end.
#include "PreviewTestSources.h"

#include "preview/decode/protocol/DecodeChannel.h"
#include "preview/decode/protocol/HelperChannel.h"
#include "preview/source/FoundFileDevice.h"
#include "preview/source/SealedMemfd.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace plendor;
using previewtest::PatternSource;

namespace {

// Kept 64-bit so that 5 * GiB and 4 * GiB + 5 do not overflow int.
constexpr std::int64_t GiB = std::int64_t(1) << 30;

// One read's outcome. Error 0 with empty Bytes is end of data; a non-zero Error is a failure,
// never an end.
struct Got {
    QByteArray Bytes;
    int Error = 0;
};

// The common interface lets every case run unchanged through every adapter. A Read carries on from
// where the previous one ended, unless Seek moved it.
class Reader {
public:
    virtual ~Reader() = default;
    virtual void Seek(std::uint64_t pos) = 0;
    virtual Got Read(std::size_t n) = 0;
};

// The source reads at explicit positions, so this wrapper keeps its own and advances it by the
// bytes actually returned.
class SourceReader final : public Reader {
public:
    explicit SourceReader(std::shared_ptr<FoundFileSource> s) : m_s(std::move(s)) {}
    void Seek(std::uint64_t pos) override { m_pos = pos; }
    Got Read(std::size_t n) override
    {
        QByteArray b(qsizetype(n), '\0');
        const SourceRead r = m_s->Read(m_pos, b.data(), n);
        m_pos += r.Bytes;
        // Trims the buffer to the count returned. Any error is passed on alongside those bytes.
        return {b.left(qsizetype(r.Bytes)), r.Error};
    }

private:
    std::shared_ptr<FoundFileSource> m_s;
    std::uint64_t m_pos = 0;
};

class DeviceReader final : public Reader {
public:
    // Opened once here. Every Seek and Read below goes through the QIODevice interface.
    explicit DeviceReader(std::shared_ptr<FoundFileSource> s) : m_d(std::move(s)) { EXPECT_TRUE(m_d.open(QIODevice::ReadOnly)); }
    void Seek(std::uint64_t pos) override { EXPECT_TRUE(m_d.seek(qint64(pos))); }
    Got Read(std::size_t n) override
    {
        QByteArray b(qsizetype(n), '\0');
        const qint64 got = m_d.read(b.data(), qint64(n));
        // A negative count is the QIODevice error signal. The numeric code comes from LastError,
        // and the test also requires a non-empty errorString.
        if (got < 0) {
            EXPECT_FALSE(m_d.errorString().isEmpty());
            return {{}, m_d.LastError()};
        }
        return {b.left(got), 0};
    }

private:
    FoundFileDevice m_d;
};

// What a library that takes only a path sees: /proc/self/fd/N opened, seeked and read.
class MemfdReader final : public Reader {
public:
    explicit MemfdReader(std::unique_ptr<SealedMemfd> m) : m_m(std::move(m))
    {
        // A fresh descriptor opened by path has its own file offset, as a path-only library would
        // get.
        m_fd = ::open(m_m->Path().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(m_fd, 0);
    }
    ~MemfdReader() override { ::close(m_fd); }
    void Seek(std::uint64_t pos) override { EXPECT_EQ(::lseek(m_fd, off_t(pos), SEEK_SET), off_t(pos)); }
    Got Read(std::size_t n) override
    {
        QByteArray b(qsizetype(n), '\0');
        const ssize_t got = ::read(m_fd, b.data(), n);
        // errno carries the failure from read.
        if (got < 0)
            return {{}, errno};
        return {b.left(got), 0};
    }

private:
    std::unique_ptr<SealedMemfd> m_m;
    int m_fd = -1;
};

// The helper's end of the socket reading through READ; a thread plays the program,
// answering each READ from the source.
class RemoteReader final : public Reader {
public:
    explicit RemoteReader(std::shared_ptr<FoundFileSource> s)
    {
        // m_sv[0] is the helper's end, driven by HelperChannel. m_sv[1] is served by the thread
        // playing the program.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_sv), 0);
        // The lambda captures the shared_ptr, keeping the source alive for the thread. The loop
        // ends when ReceiveFrame fails, which happens once the destructor shuts the socket down.
        m_program = std::thread([s, fd = m_sv[1]] {
            decode::FrameReader reader(&decode::MaxHelperPayload);
            decode::Frame frame;
            std::vector<std::uint8_t> buffer;
            while (decode::ReceiveFrame(fd, reader, frame, nullptr)) {
                decode::HelperMessage m;
                ASSERT_TRUE(decode::ParseHelperMessage(frame, m, nullptr));
                const auto &read = std::get<decode::ReadMsg>(m);
                buffer.resize(read.Length);
                // The buffer is sized to the request. The reply echoes the session and offset and
                // carries the error with only r.Bytes bytes, so a read near the end comes back
                // short rather than padded.
                const SourceRead r = s->Read(read.Offset, buffer.data(), read.Length);
                decode::SendFrame(fd, decode::EncodeReadReply(read.Session, read.Offset, r.Error, {buffer.data(), r.Bytes}));
            }
        });
        m_channel = std::make_unique<decode::HelperChannel>(m_sv[0]);
        // A RemoteSource for session 7 of the source's size, wrapped in a SourceReader so
        // positions are tracked the same way as for the plain source.
        m_inner = std::make_unique<SourceReader>(std::make_shared<decode::RemoteSource>(*m_channel, 7, s->Size()));
    }
    // The order matters. The remote source is dropped, then the socket is shut down so the
    // thread's ReceiveFrame returns false. The thread is joined before either descriptor is
    // closed, so it never touches a closed one.
    ~RemoteReader() override
    {
        m_inner.reset();
        ::shutdown(m_sv[0], SHUT_RDWR);
        m_program.join();
        ::close(m_sv[0]);
        ::close(m_sv[1]);
    }
    void Seek(std::uint64_t pos) override { m_inner->Seek(pos); }
    Got Read(std::size_t n) override { return m_inner->Read(n); }

private:
    int m_sv[2] = {-1, -1};
    std::thread m_program;
    std::unique_ptr<decode::HelperChannel> m_channel;
    std::unique_ptr<SourceReader> m_inner;
};

struct Adapter {
    const char *Name;
    // The reader, or the error that kept it from being made (the memory file copies the
    // whole source when it is made, so that is where its reads fail).
    std::function<std::pair<std::unique_ptr<Reader>, int>(std::shared_ptr<PatternSource>)> Open;
    // Set for an adapter that reads the whole source in Open. Its read errors and cancels
    // therefore surface as Open's error, with no reader.
    bool CopiesWhenMade = false;
};

const std::vector<Adapter> &Adapters()
{
    // Built once. Each entry's Open makes a fresh reader over the source it is given.
    static const std::vector<Adapter> adapters = {
        {"source", [](auto s) { return std::pair{std::unique_ptr<Reader>(new SourceReader(s)), 0}; }},
        {"QIODevice", [](auto s) { return std::pair{std::unique_ptr<Reader>(new DeviceReader(s)), 0}; }},
        {"sealed memory file",
         [](auto s) {
             SealedMemfd::Made made = SealedMemfd::FromSource(*s, 0);
             if (!made.File)
                 return std::pair{std::unique_ptr<Reader>(), made.Error};
             return std::pair{std::unique_ptr<Reader>(new MemfdReader(std::move(made.File))), 0};
         },
         true},
        {"helper READ", [](auto s) { return std::pair{std::unique_ptr<Reader>(new RemoteReader(s)), 0}; }},
    };
    return adapters;
}

struct Step {
    std::optional<std::uint64_t> Seek;  // none: read on from where the last read ended
    std::size_t Read;
    std::size_t Expect;                 // bytes that must come back
};

TEST(FoundFileSourceContract, EveryAdapterReadsRangesAlike)
{
    const struct {
        const char *What;
        std::int64_t Size;
        std::vector<Step> Steps;
    } cases[] = {
        {"16 bytes before the end of 100 are bytes 84 to 99", 100, {{100 - 16, 16, 16}}},
        {"4096 bytes at 98 of 100 give 2, then 0", 100, {{98, 4096, 2}, {std::nullopt, 4096, 0}}},
        {"past the end is end of data and a seek back reads again", 100, {{150, 10, 0}, {10, 5, 5}, {99, 1, 1}}},
        {"an empty file reads nothing", 0, {{0, 10, 0}}},
        {"a 5 GiB file is read at 64-bit positions",
         5 * GiB,
         {{5 * GiB - 16, 16, 16}, {4 * GiB + 5, 8, 8}, {GiB - 16, 32, 32}, {std::nullopt, 100, 100}}},
    };
    for (const Adapter &adapter : Adapters()) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(adapter.Name) + ": " + c.What);
            auto source = std::make_shared<PatternSource>(c.Size);
            // Example for the 98, 4096 step: the reader returns 2 bytes, pos becomes 100, and the
            // next unseeked read must return 0.
            auto [reader, error] = adapter.Open(source);
            ASSERT_TRUE(reader) << "error " << error;
            std::uint64_t pos = 0;
            for (const Step &step : c.Steps) {
                if (step.Seek) {
                    pos = *step.Seek;
                    reader->Seek(pos);
                }
                const Got got = reader->Read(step.Read);
                EXPECT_EQ(got.Error, 0);
                EXPECT_EQ(got.Bytes.size(), qsizetype(step.Expect)) << "at " << pos;
                // The bytes are compared with the pattern at that position, not only counted.
                EXPECT_EQ(got.Bytes, source->Expected(pos, step.Expect)) << "at " << pos;
                // pos tracks where the reader now stands, so a step without a seek is checked at
                // the right place.
                pos += std::uint64_t(got.Bytes.size());
            }
        }
    }
}

TEST(FoundFileSourceContract, ProgressNeverFallsWhenADecoderSeeksBack)
{
    for (const Adapter &adapter : Adapters()) {
        SCOPED_TRACE(adapter.Name);
        auto source = std::make_shared<PatternSource>(100);
        auto [reader, error] = adapter.Open(source);
        ASSERT_TRUE(reader);
        reader->Seek(50);
        // Bytes 50 to 59 of 100 are read, so progress must reach at least 0.6.
        ASSERT_EQ(reader->Read(10).Bytes.size(), 10);
        const double after = source->Progress();
        EXPECT_GE(after, 0.6);
        reader->Seek(0);
        ASSERT_EQ(reader->Read(10).Bytes.size(), 10);
        // Reading bytes 0 to 9 after the seek back must not lower the progress already reported.
        EXPECT_GE(source->Progress(), after);
    }
}

TEST(FoundFileSourceContract, CancelAndReadErrorsReachTheDecoderAsErrors)
{
    const struct {
        const char *What;
        bool Cancel;
        std::int64_t ErrorAt;
        int Expect;
    } cases[] = {
        {"a cancelled source fails the next read", true, -1, FoundFileSource::Cancelled},
        {"a read error is an error, not the end of the file", false, 50, EIO},
    };
    for (const Adapter &adapter : Adapters()) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(adapter.Name) + ": " + c.What);
            auto source = std::make_shared<PatternSource>(100);
            source->ErrorAt = c.ErrorAt;
            // A copying adapter reads everything in Open. The cancel is therefore applied first,
            // and the failure is expected as Open's error.
            if (adapter.CopiesWhenMade) {
                if (c.Cancel)
                    source->Cancel();
                auto [reader, error] = adapter.Open(source);
                EXPECT_FALSE(reader);
                EXPECT_EQ(error, c.Expect);
                continue;
            }
            auto [reader, error] = adapter.Open(source);
            ASSERT_TRUE(reader);
            if (c.Cancel)
                source->Cancel();
            // Reading bytes 40 to 59 spans position 50, so the read-error case must reach its
            // error. In the cancel case, the cancel already precedes the read.
            reader->Seek(40);
            EXPECT_EQ(reader->Read(20).Error, c.Expect);
        }
    }
}

TEST(SealedMemfd, RefusesEveryChangeOnceMade)
{
    PatternSource source(4096);
    SealedMemfd::Made made = SealedMemfd::FromSource(source, 0);
    ASSERT_TRUE(made.File) << made.Error;
    const int fd = made.File->Fd();
    std::int64_t size = 0;
    // IsSealed also reports the file's size, which must equal the source's 4096 bytes.
    ASSERT_TRUE(SealedMemfd::IsSealed(fd, &size));
    EXPECT_EQ(size, 4096);

    // errno is cleared so the EPERM checked next can only come from pwrite.
    errno = 0;
    EXPECT_EQ(::pwrite(fd, "x", 1, 0), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(::ftruncate(fd, 10), 0) << "shrinking";
    EXPECT_NE(::ftruncate(fd, 1 << 20), 0) << "growing";
    EXPECT_EQ(::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
    // Adding no seals still fails once the seal set is itself sealed.
    EXPECT_NE(::fcntl(fd, F_ADD_SEALS, 0), 0) << "the seals themselves are sealed";
    const int again = ::open(made.File->Path().c_str(), O_WRONLY | O_CLOEXEC);
    // Opening the path for writing may itself be refused. If it is not, a write through it must
    // still fail.
    if (again >= 0) {
        EXPECT_EQ(::write(again, "x", 1), -1);
        ::close(again);
    }
    // The bytes are the source's.
    char b[16];
    // Reads the last 16 bytes, 4080 to 4095, straight from the descriptor.
    ASSERT_EQ(::pread(fd, b, sizeof b, 4080), 16);
    EXPECT_EQ(QByteArray(b, 16), source.Expected(4080, 16));
}

TEST(SealedMemfd, RefusesASourceOverItsLimitBeforeReading)
{
    PatternSource source(5000);
    const SealedMemfd::Made made = SealedMemfd::FromSource(source, 4999);
    EXPECT_FALSE(made.File);
    EXPECT_EQ(made.Error, EFBIG);
    // No read at all: the 5000-byte size is refused against the 4999 limit before any copying
    // starts.
    EXPECT_EQ(source.Reads, 0);
}

}  // namespace
