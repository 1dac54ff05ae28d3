#pragma once
// What a decoder inside the helper may do once the helper is confined (an allow list of the
// calls the decoders make; everything else fails): read files, use the
// socket and the memory files it was given, think and allocate up to a limit. It may not make
// sockets, run programs, trace processes, write, create, remove, rename or change files, or
// leave core dumps. Refused calls fail with EPERM, so a library that only probes (a cache it
// would like to write) goes on, and one that tries to get out gets nowhere.
#include <string>

namespace plendor::decode {

// Address space of a confined helper: room for a decoded picture at Qt's allocation limit
// and the decoder's own tables, not enough to push the machine into swapping.
constexpr unsigned long long HelperAddressSpace = 3ull << 30;

// Applies no-new-privileges, the resource limits and the system-call filter to the calling
// process. False, with *error, when any of them could not be applied.
bool Confine(std::string *error);

}  // namespace plendor::decode
