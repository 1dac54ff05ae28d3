#pragma once
// Palm documents: a Palm database ("pdb") of type "TEXt" and creator "REAd". Most "pdb" files
// on a PC are program databases of a compiler instead, so the type is checked first.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plendor::decode::docs {

// The PalmDoc compression (type 2): literals, runs of literals, back references of 3 to 10
// bytes and space-prefixed characters. Output stops at cap; false on a reference that points
// before the start.
bool PalmDocDecompress(std::span<const std::uint8_t> in, std::vector<std::uint8_t> &out, std::size_t cap);

}  // namespace plendor::decode::docs
