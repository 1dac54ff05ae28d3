// links: plendor_decode_core
// The program's reading of a frame the helper says it wrote into the frame ring: arbitrary
// bytes are written over the ring's memory through a second mapping, as a hostile helper
// would, and the slot, sequence and box come from the input too. Whatever frame is taken must
// lie inside its slot and within the box.
#include "preview/decode/protocol/FrameRing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/mman.h>

using namespace plendor::decode;

namespace {

constexpr std::uint32_t kSlots = 3;
constexpr std::uint32_t kSlotBytes = 16 * 16 * 4;

struct Ring {
    std::unique_ptr<FrameRing> Program;
    std::uint8_t *Helper = nullptr;  // the same memory, as the helper maps it
    std::size_t Size = 0;
};

Ring &Shared()
{
    static Ring ring = [] {
        Ring r;
        std::string error;
        r.Program = FrameRing::Make(kSlots, kSlotBytes, &error);
        if (!r.Program)
            std::abort();
        r.Size = FrameRing::TotalSize(kSlots, kSlotBytes);
        void *map = ::mmap(nullptr, r.Size, PROT_READ | PROT_WRITE, MAP_SHARED, r.Program->Fd(), 0);
        if (map == MAP_FAILED)
            std::abort();
        r.Helper = static_cast<std::uint8_t *>(map);
        return r;
    }();
    return ring;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr std::size_t head = 4 + 8 + 2 + 2;
    if (size < head)
        return 0;
    Ring &ring = Shared();
    std::uint32_t slot;
    std::uint64_t sequence;
    std::uint16_t maxWidth, maxHeight;
    std::memcpy(&slot, data, 4);
    std::memcpy(&sequence, data + 4, 8);
    std::memcpy(&maxWidth, data + 12, 2);
    std::memcpy(&maxHeight, data + 14, 2);
    // Small slot numbers most of the time, so that the slots' headers are reached.
    if (slot & 0x80000000u)
        slot &= 3;
    std::memset(ring.Helper, 0, ring.Size);
    // The rest becomes every slot's header, where the program reads what the helper claims.
    const std::size_t n = std::min<std::size_t>(size - head, FrameRing::SlotHeaderSize);
    for (std::uint32_t s = 0; s < kSlots; ++s)
        std::memcpy(ring.Helper + FrameRing::HeaderSize + s * FrameRing::SlotStride(kSlotBytes), data + head, n);
    RingFrame frame;
    std::string error;
    if (ring.Program->Take(slot, sequence, maxWidth, maxHeight, frame, &error)) {
        const std::size_t bytes = std::size_t(frame.Width) * frame.Height * 4;
        if (slot >= kSlots || frame.Width == 0 || frame.Height == 0 || frame.Width > maxWidth ||
            frame.Height > maxHeight || bytes > kSlotBytes)
            std::abort();
        ring.Program->Release(slot);
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
