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
};

// A checksum that notices a byte changed or moved: the sum of each byte times one more than
// its offset (modulo 2^64), added to acc for bytes that start at offset start.
inline std::uint64_t WeightedSum(std::uint64_t acc, std::uint64_t start, const unsigned char *bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc += std::uint64_t(bytes[i]) * (start + i + 1);
    return acc;
}

// Where the file-creating kind tries to create its file.
inline std::string ProbePath(long programPid)
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/plendor-decode-probe-" + std::to_string(programPid);
}

}  // namespace plendor::decode
