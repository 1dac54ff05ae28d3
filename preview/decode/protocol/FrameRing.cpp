/*
 * Creates, hands over and uses a memory file of fixed-size frame slots that two processes map at
 * once. Make builds the file, seals its size and writes the header. Adopt maps a received
 * descriptor only after its size, its shrink seal and its header match the shape it was told. A
 * slot's state word carries the handoff: Put fills a free slot and then marks it written with
 * release order, Take checks a written slot's sequence and dimensions before exposing its pixels,
 * and Release marks it free again. Slot addresses are computed from the shape kept in this object,
 * not from the shared header.
 */
#include "preview/decode/protocol/FrameRing.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plendor::decode {

namespace {

// The two values of a slot's state word; any other value read from the ring counts as not free in
// Put and as not written in Take.
constexpr std::uint32_t kFree = 0;
constexpr std::uint32_t kWritten = 1;

// Slot header fields.
constexpr std::size_t kState = 0, kWidth = 4, kHeight = 8, kSequence = 16, kTime = 24;

// A slot begins 64-aligned in a page-aligned mapping, since the header and every stride are
// multiples of 64, so the state word has the alignment atomic_ref requires.
std::atomic_ref<std::uint32_t> StateOf(std::uint8_t *slot)
{
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t *>(slot + kState));
}

// Header fields are read and written through memcpy, in native byte order, so their alignment does
// not matter.
template <class T> T Load(const std::uint8_t *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void Store(std::uint8_t *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Both Make and Adopt check this before sizing or mapping: 1 to MaxSlots slots, and per slot at
// least 4 pixel bytes (one RGBA pixel) up to MaxSlotBytes.
bool ShapeOk(std::uint32_t slots, std::uint32_t slotBytes)
{
    return slots >= 1 && slots <= FrameRing::MaxSlots && slotBytes >= 4 && slotBytes <= FrameRing::MaxSlotBytes;
}

std::string Errno(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// Pixel bytes are rounded up to a multiple of 64 and the 64-byte slot header is added, so every
// slot starts 64-aligned: slotBytes 1000 gives 64 + 1024 = 1088.
std::size_t FrameRing::SlotStride(std::uint32_t slotBytes)
{
    return SlotHeaderSize + ((std::size_t(slotBytes) + 63) & ~std::size_t(63));
}

// For 3 slots of 1000 bytes this gives 64 + 3 * 1088 = 3328 bytes.
std::size_t FrameRing::TotalSize(std::uint32_t slots, std::uint32_t slotBytes)
{
    return HeaderSize + std::size_t(slots) * SlotStride(slotBytes);
}

FrameRing::FrameRing(int fd, std::uint8_t *base, std::size_t size, std::uint32_t slots, std::uint32_t slotBytes)
    : m_fd(fd), m_base(base), m_size(size), m_slots(slots), m_slotBytes(slotBytes)
{
}

// The object owns both the mapping and the descriptor, including one that Adopt took over.
FrameRing::~FrameRing()
{
    ::munmap(m_base, m_size);
    ::close(m_fd);
}

std::unique_ptr<FrameRing> FrameRing::Make(std::uint32_t slots, std::uint32_t slotBytes, std::string *error)
{
    if (!ShapeOk(slots, slotBytes)) {
        *error = "a frame ring of " + std::to_string(slots) + " slots of " + std::to_string(slotBytes) +
                 " bytes is out of bounds";
        return nullptr;
    }
    // MFD_ALLOW_SEALING is needed for the F_ADD_SEALS below. MFD_CLOEXEC closes the descriptor on
    // exec, so it reaches the helper only when sent on purpose.
    const int fd = ::memfd_create("plendor-frame-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        *error = Errno("cannot make the frame ring");
        return nullptr;
    }
    const std::size_t size = TotalSize(slots, slotBytes);
    // Sealed against shrinking and growing: a helper that could cut the file would make the
    // program's reads of its mapping fault.
    if (::ftruncate(fd, off_t(size)) != 0 ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        *error = Errno("cannot size the frame ring");
        ::close(fd);
        return nullptr;
    }
    // A shared mapping, so what the helper writes through its own mapping of the same file shows
    // here.
    void *base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        *error = Errno("cannot map the frame ring");
        ::close(fd);
        return nullptr;
    }
    auto *b = static_cast<std::uint8_t *>(base);
    // Adopt checks these three words against the shape it was told. The memory file starts zeroed,
    // so every slot begins free (state 0).
    Store<std::uint32_t>(b + 0, Magic);
    Store<std::uint32_t>(b + 4, slots);
    Store<std::uint32_t>(b + 8, slotBytes);
    return std::unique_ptr<FrameRing>(new FrameRing(fd, b, size, slots, slotBytes));
}

std::unique_ptr<FrameRing> FrameRing::Adopt(int fd, std::uint32_t slots, std::uint32_t slotBytes, std::string *error)
{
    // Every failure after this point goes through here, so the descriptor taken over is closed and
    // error is set in one place.
    auto refuse = [&](std::string why) -> std::unique_ptr<FrameRing> {
        if (fd >= 0)
            ::close(fd);
        *error = std::move(why);
        return nullptr;
    };
    if (fd < 0)
        return refuse("the frame ring did not arrive");
    if (!ShapeOk(slots, slotBytes))
        return refuse("a frame ring of a shape out of bounds");
    const std::size_t size = TotalSize(slots, slotBytes);
    struct stat st {};
    // Of the seals only F_SEAL_SHRINK is required: once the size matches, the file cannot drop
    // below the mapped length.
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (::fstat(fd, &st) != 0 || std::size_t(st.st_size) != size || seals < 0 || !(seals & F_SEAL_SHRINK))
        return refuse("the frame ring is not a sealed memory file of the size announced");
    void *base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
        return refuse(Errno("cannot map the frame ring"));
    auto *b = static_cast<std::uint8_t *>(base);
    // The header must echo the announced shape; if it does not, the mapping is undone before
    // refuse closes the descriptor.
    if (Load<std::uint32_t>(b) != Magic || Load<std::uint32_t>(b + 4) != slots ||
        Load<std::uint32_t>(b + 8) != slotBytes) {
        ::munmap(base, size);
        return refuse("the frame ring's header does not match its announcement");
    }
    return std::unique_ptr<FrameRing>(new FrameRing(fd, b, size, slots, slotBytes));
}

// No range check here. Take and Release check slot < m_slots first, and Put passes only indices
// reduced modulo m_slots.
std::uint8_t *FrameRing::SlotAt(std::uint32_t slot) const
{
    return m_base + HeaderSize + std::size_t(slot) * SlotStride(m_slotBytes);
}

bool FrameRing::Put(const std::uint8_t *rgba, std::size_t stride, std::uint32_t width, std::uint32_t height,
                    std::int64_t time, std::uint32_t &slot, std::uint64_t &sequence)
{
    // A slot stores pixels packed, 4 bytes each: a 1920 x 1080 frame needs 8294400 bytes, so a
    // ring with smaller slots refuses it.
    const std::size_t row = std::size_t(width) * 4;
    if (width == 0 || height == 0 || row * height > m_slotBytes)
        return false;
    // The next free slot after the one written last, so a slot the program still reads is
    // not the first one tried.
    for (std::uint32_t k = 0; k < m_slots; ++k) {
        // The search starts at m_nextSequence modulo the slot count. With 4 slots and next
        // sequence 6, slots 2, 3, 0, 1 are tried in that order.
        const std::uint32_t i = std::uint32_t((m_nextSequence + k) % m_slots);
        std::uint8_t *s = SlotAt(i);
        if (StateOf(s).load(std::memory_order_acquire) != kFree)
            continue;
        std::uint8_t *pixels = s + SlotHeaderSize;
        // A packed source is copied in one go. Otherwise each row is copied alone, leaving out
        // source padding beyond width * 4.
        if (stride == row) {
            std::memcpy(pixels, rgba, row * height);
        } else {
            for (std::uint32_t y = 0; y < height; ++y)
                std::memcpy(pixels + row * y, rgba + stride * y, row);
        }
        // Sequence numbers start at 1 and are used up only on success. The pixels and every header
        // field are written before the release store of the state, so a reader that acquires
        // kWritten sees them complete.
        sequence = m_nextSequence++;
        Store<std::uint32_t>(s + kWidth, width);
        Store<std::uint32_t>(s + kHeight, height);
        Store<std::uint64_t>(s + kSequence, sequence);
        Store<std::int64_t>(s + kTime, time);
        StateOf(s).store(kWritten, std::memory_order_release);
        slot = i;
        return true;
    }
    // Every slot is still held by the program; slot and sequence are left untouched.
    return false;
}

bool FrameRing::Take(std::uint32_t slot, std::uint64_t sequence, std::uint32_t maxWidth, std::uint32_t maxHeight,
                     RingFrame &out, std::string *error)
{
    // The slot number comes from the helper, so it is checked against this side's own count before
    // any address is formed from it.
    if (slot >= m_slots) {
        *error = "a frame in slot " + std::to_string(slot) + " of a ring of " + std::to_string(m_slots);
        return false;
    }
    std::uint8_t *s = SlotAt(slot);
    if (StateOf(s).load(std::memory_order_acquire) != kWritten) {
        *error = "a frame in a slot that holds none";
        return false;
    }
    // Each field is read once into a local: the helper may change the memory meanwhile,
    // and what is checked must be what is used.
    const auto width = Load<std::uint32_t>(s + kWidth);
    const auto height = Load<std::uint32_t>(s + kHeight);
    const auto written = Load<std::uint64_t>(s + kSequence);
    // Only the frame that the SLOT message names is accepted; a slot written again with a later
    // sequence is refused.
    if (written != sequence) {
        *error = "a frame whose sequence number does not match its slot";
        return false;
    }
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0 || width > maxWidth || height > maxHeight) {
        *error = "a frame of " + size + " pixels where at most " + std::to_string(maxWidth) + " x " +
                 std::to_string(maxHeight) + " fit";
        return false;
    }
    // Width and height have passed the caller's limits; this also bounds them by the slot, so
    // Width * Height * 4 bytes from Pixels stay inside the slot.
    if (std::uint64_t(width) * height * 4 > m_slotBytes) {
        *error = "a frame of " + size + " pixels in a slot of " + std::to_string(m_slotBytes) + " bytes";
        return false;
    }
    out.Width = width;
    out.Height = height;
    out.Time = Load<std::int64_t>(s + kTime);
    // Pixels points into the shared mapping, not into a copy. Put may overwrite it once Release
    // has marked the slot free.
    out.Pixels = s + SlotHeaderSize;
    return true;
}

// Out-of-range slots are ignored. The release store keeps the program's earlier reads of the
// pixels before the moment the helper can see the slot free.
void FrameRing::Release(std::uint32_t slot)
{
    if (slot < m_slots)
        StateOf(SlotAt(slot)).store(kFree, std::memory_order_release);
}

}  // namespace plendor::decode
