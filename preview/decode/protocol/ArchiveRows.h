#pragma once
// The answer of an archive session (DecodeKind::Archive) to Details: a row per entry in the
// archive's order, IsGroup set for a folder, the caption its cleaned path ("/" between parts,
// empty when the archive names it not), the value its unpacked size in decimal or empty when
// the archive does not give it.
#include "preview/decode/protocol/DecodeMessages.h"

#include <cstddef>
#include <cstdint>

namespace plendor::decode {

// A failure with this Code is a listing encrypted in a way no password opens here (7z
// archives with encrypted headers); PasswordProtectedCode and WrongPasswordCode as for
// documents.
constexpr std::int32_t LockedForGoodCode = 95;  // EOPNOTSUPP

// Bounds that keep a listing within one answer of the protocol.
constexpr std::size_t MaxArchiveEntries = MaxRows;
constexpr std::size_t MaxArchiveNameBytes = 12u << 20;

}  // namespace plendor::decode
