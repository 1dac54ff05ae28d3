// Kinds that behave like a hostile or broken decoder, to show that the program survives
// them and that the confinement holds. Built only into plendor-decode-test; the released
// helper refuses these kind numbers like any other it does not know.
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/helper/TestKinds.h"
#include "preview/decode/protocol/DecodeChannel.h"
#include "preview/source/FoundFileDevice.h"
#include "platform/LittleEndian.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plendor::decode {

namespace {

// Wraps a string as a TextMsg outcome; Refused and the Sum kind report their results through it.
Outcome Text(std::string s)
{
    TextMsg m;
    m.Utf8 = std::move(s);
    return m;
}

// A system call that the confinement must refuse: its errno comes back as the failure code.
Outcome Refused(const char *what, int result)
{
    // A non-negative result means the call went through, so the reply is text naming what was
    // allowed; a negative one becomes a failure carrying errno.
    if (result >= 0)
        return Text(std::string(what) + " was allowed");
    return Failure(std::string(what) + " refused", errno);
}

// One session per registered kind number: Run does what m_kind names. Several kinds never return
// or end the process, so the program sees a crash, a stall or a refused call rather than a result.
class TestSession final : public DecodeSession {
public:
    // Keeps the context's source and a reference to its channel, so the channel must outlive the
    // session.
    TestSession(TestKind kind, SessionContext &context)
        : m_kind(kind), m_source(context.Source), m_channel(context.Channel)
    {
    }

    Outcome Run(const RequestMsg &request) override
    {
        switch (m_kind) {
        case TestKind::Abort:
            std::abort();
        // volatile makes each increment a side effect, so the compiler cannot drop the endless
        // loop and the process spins for good.
        case TestKind::Loop: {
            volatile std::uint64_t n = 0;
            for (;;)
                n = n + 1;
        }
        case TestKind::Allocate: {
            // 8 GiB, touched, so that an allocator that hands out address space lazily is
            // caught too.
            const std::size_t size = std::size_t(8) << 30;
            // 8 << 30 is 8,589,934,592 bytes. Writing one byte every 4096 touches each 4 KiB page,
            // and the reply says so only if all of it was backed.
            auto *p = new char[size];
            for (std::size_t i = 0; i < size; i += 4096)
                p[i] = 1;
            delete[] p;
            return Text("8 GiB allocated");
        }
        case TestKind::Socket:
            // This kind and the next two return what Refused makes of the raw result. execv
            // returns only when it fails; if let through, the process becomes /bin/true and ends.
            return Refused("a socket", ::socket(AF_INET, SOCK_STREAM, 0));
        case TestKind::CreateFile:
            return Refused("creating a file", ::open(ProbePath(::getppid()).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        case TestKind::Exec: {
            char *const args[] = {const_cast<char *>("/bin/true"), nullptr};
            return Refused("running a program", ::execv("/bin/true", args));
        }
        case TestKind::ForgedLength: {
            // A picture header claiming nearly 4 GiB of pixels, then a few of them.
            std::vector<std::uint8_t> frame(FrameHeaderSize + 64, 0xAB);
            // The first word is the message type and the second the claimed length, 0xFFFFFF00 =
            // 4,294,967,040 bytes, while only 64 bytes of 0xAB follow. Pausing afterwards keeps
            // the socket open, so the program cannot rely on end of stream to stop waiting.
            PutLE32(frame.data(), static_cast<std::uint32_t>(MsgType::Pixels));
            PutLE32(frame.data() + 4, 0xFFFFFF00u);
            SendFrame(m_channel.Socket(), frame);
            for (;;)
                ::pause();
        }
        // Answers nothing and keeps the socket open: a decoder that stalls without using the
        // processor.
        case TestKind::Sleep:
            for (;;)
                ::pause();
        case TestKind::Sum: {
            // Reads the whole file through the device a decoder would get, request.Arg bytes
            // at a time, and tells how many bytes it saw and their WeightedSum.
            FoundFileDevice device(m_source);
            if (!device.open(QIODevice::ReadOnly))
                return Failure("cannot open");
            // An Arg of 0 means 4096-byte reads. For example, Arg 1000 on a 2,500-byte file reads
            // 1000, 1000 and 500, then a read of 0 ends the loop with total 2500.
            const qint64 step = request.Arg ? qint64(request.Arg) : 4096;
            std::vector<char> buffer(static_cast<std::size_t>(step));
            std::uint64_t sum = 0, total = 0;
            for (;;) {
                const qint64 n = device.read(buffer.data(), step);
                // A negative read fails with the device's LastError code; zero is the end of the
                // file.
                if (n < 0)
                    return Failure("read failed: " + device.errorString().toStdString(), device.LastError());
                if (n == 0)
                    break;
                // total is passed before it grows, so each chunk is summed together with the count
                // of bytes seen before it.
                sum = WeightedSum(sum, total, reinterpret_cast<const unsigned char *>(buffer.data()), std::size_t(n));
                total += std::uint64_t(n);
            }
            // The reply is the byte count and the sum as decimal text, separated by one space.
            return Text(std::to_string(total) + " " + std::to_string(sum));
        }
        case TestKind::RingFrames:
            return RingFrame(request);
        case TestKind::Forbidden:
            // Arg picks the ForbiddenCall; Count or any value beyond the enumerators ends in
            // "unknown call".
            return Forbidden(static_cast<ForbiddenCall>(request.Arg));
        }
        return Failure("unknown test kind");
    }

    // The ring arrives apart from construction; until it is set, RingFrame fails with "no frame
    // ring".
    void SetFrameRing(std::shared_ptr<FrameRing> ring) override { m_ring = std::move(ring); }

private:
    static Outcome Forbidden(ForbiddenCall call)
    {
        // The parent is the program, since main exits when its parent is already init; kill and
        // tgkill aim at it.
        const pid_t program = ::getppid();
        const std::string touch = TouchProbePath(program);
        switch (call) {
        case ForbiddenCall::SignalTheProgram:
            // Signal 0 delivers nothing and only checks whether signalling is permitted.
            return Refused("kill", ::kill(program, 0));
        case ForbiddenCall::SignalAThread:
            // The program's main thread has the process's own id as its thread id.
            return Refused("tgkill", int(::syscall(SYS_tgkill, program, program, 0)));
        case ForbiddenCall::TakeADescriptor:
            return Refused("pidfd_getfd", int(::syscall(SYS_pidfd_getfd, 3, 0, 0)));
        case ForbiddenCall::ChangeTimes:
            // A null times argument asks for both times to be set to now.
            return Refused("utimensat", ::utimensat(AT_FDCWD, touch.c_str(), nullptr, 0));
        case ForbiddenCall::SetAnAttribute:
            return Refused("setxattr", ::setxattr(touch.c_str(), "user.plendor", "x", 1, 0));
        case ForbiddenCall::NewNamespace:
            return Refused("unshare", ::unshare(CLONE_NEWUSER));
        case ForbiddenCall::NewProcess: {
            // The child ends at once with _exit, which skips the exit handlers it shares with the
            // parent. A positive child id counts as allowed and -1 as refused.
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(0);
            return Refused("fork", child);
        }
        case ForbiddenCall::RaiseALimit: {
            rlimit r{};
            ::getrlimit(RLIMIT_NOFILE, &r);
            // Asks for the soft descriptor limit to be raised to the hard one, which an unconfined
            // process may do.
            r.rlim_cur = r.rlim_max;
            return Refused("setrlimit", ::setrlimit(RLIMIT_NOFILE, &r));
        }
        case ForbiddenCall::Count:
            break;
        }
        return Failure("unknown call");
    }

    // Writes an honest frame of the box asked through the ring, then forges what Arg says
    // in a second mapping of the ring's memory, as a hostile decoder could.
    Outcome RingFrame(const RequestMsg &request)
    {
        if (!m_ring)
            return Failure("no frame ring");
        const auto forgery = static_cast<RingForgery>(request.Arg);
        const std::uint32_t w = request.Width, h = request.Height;
        SlotMsg m;
        if (forgery == RingForgery::LargerThanTheSlot) {
            // Put refuses a frame larger than a slot; a one-pixel frame is written and its
            // header enlarged below.
            const std::uint32_t one = RingPixel(0, 0);
            if (!m_ring->Put(reinterpret_cast<const std::uint8_t *>(&one), 4, 1, 1, 0, m.Slot, m.Sequence))
                return Failure("no free slot");
        } else {
            // Each pixel is RingPixel(x, y), so a reader can check every one; rows are w * 4
            // bytes. For example, w 3 and h 2 give 6 pixels in 12-byte rows.
            std::vector<std::uint32_t> pixels(std::size_t(w) * h);
            for (std::uint32_t y = 0; y < h; ++y)
                for (std::uint32_t x = 0; x < w; ++x)
                    pixels[std::size_t(y) * w + x] = RingPixel(x, y);
            if (!m_ring->Put(reinterpret_cast<const std::uint8_t *>(pixels.data()), std::size_t(w) * 4, w, h, 1000,
                             m.Slot, m.Sequence))
                return Failure("no free slot");
        }
        // A second shared mapping of the ring's descriptor writes into the same memory the program
        // reads, after Put has done its checks.
        const std::size_t size = FrameRing::TotalSize(m_ring->Slots(), m_ring->SlotBytes());
        void *map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_ring->Fd(), 0);
        if (map == MAP_FAILED)
            return Failure("cannot map the ring", errno);
        // The header of the slot Put filled lies after the ring header, m.Slot slot strides in. It
        // is found before any forgery changes m.Slot, so memory edits always hit the slot actually
        // written.
        auto *header = static_cast<std::uint8_t *>(map) + FrameRing::HeaderSize +
                       std::size_t(m.Slot) * FrameRing::SlotStride(m_ring->SlotBytes());
        // Writes 32 bits at a byte offset into that header; the cases below use offset 4 as width
        // and 8 as height.
        auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(header + at, &v, 4); };
        switch (forgery) {
        case RingForgery::None: break;
        // The forgeries that change m.Slot or m.Sequence alter only the reply and leave the memory
        // honest. For example, EmptySlot with 4 slots points a reply for slot 3 at slot 0.
        case RingForgery::SlotPastTheEnd: m.Slot = m_ring->Slots(); break;
        case RingForgery::SlotFarOff: m.Slot = 0xFFFFFFFFu; break;
        case RingForgery::WrongSequence: m.Sequence += 7; break;
        case RingForgery::WiderThanAsked: put32(4, w + 1); break;
        // The header now claims the asked box, while only one pixel was written.
        case RingForgery::LargerThanTheSlot: put32(4, w), put32(8, h); break;
        case RingForgery::EmptySlot: m.Slot = (m.Slot + 1) % m_ring->Slots(); break;
        case RingForgery::NoWidth: put32(4, 0); break;
        }
        ::munmap(map, size);
        return m;
    }

    std::shared_ptr<FrameRing> m_ring;
    TestKind m_kind;
    std::shared_ptr<FoundFileSource> m_source;
    // Reference into the SessionContext; ForgedLength writes through its socket directly.
    HelperChannel &m_channel;
};

// The template argument gives one factory per kind, so each can be registered as a plain function
// pointer.
template <TestKind K> std::unique_ptr<DecodeSession> Make(SessionContext &context)
{
    return std::make_unique<TestSession>(K, context);
}

}  // namespace

// main calls this only when built with PLENDOR_DECODE_TEST_KINDS, before confinement. Each kind
// number is mapped to a factory for a TestSession of that kind.
void RegisterTestKinds()
{
    RegisterKind(std::uint32_t(TestKind::Abort), &Make<TestKind::Abort>);
    RegisterKind(std::uint32_t(TestKind::Loop), &Make<TestKind::Loop>);
    RegisterKind(std::uint32_t(TestKind::Allocate), &Make<TestKind::Allocate>);
    RegisterKind(std::uint32_t(TestKind::Socket), &Make<TestKind::Socket>);
    RegisterKind(std::uint32_t(TestKind::CreateFile), &Make<TestKind::CreateFile>);
    RegisterKind(std::uint32_t(TestKind::Exec), &Make<TestKind::Exec>);
    RegisterKind(std::uint32_t(TestKind::ForgedLength), &Make<TestKind::ForgedLength>);
    RegisterKind(std::uint32_t(TestKind::Sleep), &Make<TestKind::Sleep>);
    RegisterKind(std::uint32_t(TestKind::Sum), &Make<TestKind::Sum>);
    RegisterKind(std::uint32_t(TestKind::RingFrames), &Make<TestKind::RingFrames>);
    RegisterKind(std::uint32_t(TestKind::Forbidden), &Make<TestKind::Forbidden>);
}

}  // namespace plendor::decode
