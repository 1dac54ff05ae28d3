#pragma once
// A ring of frame slots in shared memory between the program and its decoding helper, so that
// a playing video's frames do not travel through the socket.
//
// The program makes the ring (a memory file of a fixed size, sealed against shrinking and
// growing, so neither side can cut it under the other's mapping) and passes it with a RING
// message. The helper writes a frame into a free slot and answers the request with a SLOT
// message naming the slot and the sequence number it wrote; the program copies the slot's
// frame out and gives the slot back. The helper has no say over where the program reads: the
// program keeps the ring's shape to itself and checks the slot number, the sequence and the
// frame's size read from the slot against it before it touches a pixel.
//
// Layout (native byte order, both ends run on the same machine):
//   0  magic "PFRR"      4  slot count      8  pixel bytes per slot      12..63 reserved
//   each slot at 64 + i * SlotStride: a 64-byte header, then its pixels (RGBA rows packed)
//     0  state (0 free, 1 written by the helper)   4  width   8  height   12 reserved
//     16 sequence (u64)   24 presentation time in microseconds (i64)
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plendor::decode {

struct RingFrame {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::int64_t Time = 0;
    const std::uint8_t *Pixels = nullptr;  // Width * Height * 4 bytes inside the ring
};

class FrameRing {
public:
    static constexpr std::uint32_t Magic = 0x52524650;  // "PFRR"
    static constexpr std::size_t HeaderSize = 64;
    static constexpr std::size_t SlotHeaderSize = 64;
    static constexpr std::uint32_t MaxSlots = 8;
    // As much as the socket road would carry for one picture.
    static constexpr std::uint32_t MaxSlotBytes = 64u << 20;

    // The program's side: a new ring of slots slots holding slotBytes of pixels each; null
    // with *error when the memory file cannot be made or mapped.
    static std::unique_ptr<FrameRing> Make(std::uint32_t slots, std::uint32_t slotBytes, std::string *error);
    // The helper's side: maps a ring that was handed over (taking fd over) after checking
    // that it is a memory file of exactly the size the RING message announced, sealed
    // against shrinking.
    static std::unique_ptr<FrameRing> Adopt(int fd, std::uint32_t slots, std::uint32_t slotBytes, std::string *error);

    ~FrameRing();
    FrameRing(const FrameRing &) = delete;
    FrameRing &operator=(const FrameRing &) = delete;

    int Fd() const { return m_fd; }
    std::uint32_t Slots() const { return m_slots; }
    std::uint32_t SlotBytes() const { return m_slotBytes; }
    static std::size_t SlotStride(std::uint32_t slotBytes);
    static std::size_t TotalSize(std::uint32_t slots, std::uint32_t slotBytes);

    // The helper's side: writes width x height RGBA pixels (rows stride bytes apart) into
    // a free slot. False when none is free or the frame does not fit a slot.
    bool Put(const std::uint8_t *rgba, std::size_t stride, std::uint32_t width, std::uint32_t height,
             std::int64_t time, std::uint32_t &slot, std::uint64_t &sequence);

    // The program's side: the frame the helper says it wrote into slot with sequence, no
    // larger than maxWidth x maxHeight. False with *error when anything of it is out of
    // bounds or does not match. The frame's pixels stay valid until Release(slot).
    bool Take(std::uint32_t slot, std::uint64_t sequence, std::uint32_t maxWidth, std::uint32_t maxHeight,
              RingFrame &out, std::string *error);
    void Release(std::uint32_t slot);

private:
    FrameRing(int fd, std::uint8_t *base, std::size_t size, std::uint32_t slots, std::uint32_t slotBytes);
    std::uint8_t *SlotAt(std::uint32_t slot) const;
    int m_fd;
    std::uint8_t *m_base;
    std::size_t m_size;
    std::uint32_t m_slots;
    std::uint32_t m_slotBytes;
    std::uint64_t m_nextSequence = 1;
};

}  // namespace plendor::decode
