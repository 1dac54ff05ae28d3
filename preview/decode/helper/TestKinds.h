#pragma once
// Kind numbers of the misbehaving kinds built into plendor-decode-test (and known to the
// tests that start it). The released helper decodes none of them.
#include "preview/decode/protocol/DecodeMessages.h"

#include <cstdlib>
#include <string>

namespace plendor::decode {

enum class TestKind : std::uint32_t {
    Abort = std::uint32_t(DecodeKind::TestFirst),  // dies of SIGABRT
    Loop,          // spins for ever
    Allocate,      // asks for 8 GiB
    Socket,        // makes an Internet socket
    CreateFile,    // creates ProbePath(program's pid) for writing
    Exec,          // runs /bin/true
    ForgedLength,  // sends a frame claiming nearly 4 GiB, then waits
    Sleep,         // waits for ever without using the processor
    Sum,           // reads the whole file Arg bytes at a time: text "<bytes> <WeightedSum>"
    RingFrames,    // answers with a frame in its frame ring, forged as RingForgery Arg says
    Forbidden,     // makes the call ForbiddenCall Arg names: failure code errno, or text when allowed
};

// Calls no decoder makes, which the confined helper must refuse (a request's Arg).
enum class ForbiddenCall : std::uint32_t {
    SignalTheProgram,    // kill(program, 0)
    SignalAThread,       // tgkill(program, program, 0)
    TakeADescriptor,     // pidfd_getfd on descriptor 3
    ChangeTimes,         // utimensat on TouchProbePath(program)
    SetAnAttribute,      // setxattr on TouchProbePath(program)
    NewNamespace,        // unshare(CLONE_NEWUSER)
    NewProcess,          // fork
    RaiseALimit,         // setrlimit(RLIMIT_NOFILE) to its hard limit
    Count,
};

// What the RingFrames kind does to the frame it writes (a request's Arg). Its pixels are
// RingPixel(x, y) of a Width x Height frame.
enum class RingForgery : std::uint32_t {
    None,               // an honest frame
    SlotPastTheEnd,     // names the slot after the last
    SlotFarOff,         // names slot 0xFFFFFFFF
    WrongSequence,      // names its slot with a sequence number it did not write
    WiderThanAsked,     // the slot's header claims one column more than the box
    LargerThanTheSlot,  // header and box agree on a frame larger than a slot holds
    EmptySlot,          // names a slot it never wrote
    NoWidth,            // the slot's header claims width 0
};

inline std::uint32_t RingPixel(std::uint32_t x, std::uint32_t y)
{
    return (x * 2654435761u) ^ (y * 40503u) ^ 0xFF000000u;
}

// A checksum that notices a byte changed or moved: the sum of each byte times one more than
// its offset (modulo 2^64), added to acc for bytes that start at offset start.
inline std::uint64_t WeightedSum(std::uint64_t acc, std::uint64_t start, const unsigned char *bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc += std::uint64_t(bytes[i]) * (start + i + 1);
    return acc;
}

// A file the program makes, whose times and attributes the helper must not change.
inline std::string TouchProbePath(long programPid)
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/plendor-decode-touch-" + std::to_string(programPid);
}

// Where the file-creating kind tries to create its file.
inline std::string ProbePath(long programPid)
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/plendor-decode-probe-" + std::to_string(programPid);
}

}  // namespace plendor::decode
