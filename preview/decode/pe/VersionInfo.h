#pragma once
// A program's version resource (VS_VERSIONINFO) read from its bytes: the twelve texts the
// preview lists, from the string table that the first entry of the block's Translation names.
//
// The block is a tree of nodes, each: length (16), value length (16), type (16), a UTF-16 key
// ending in 0, padding to 32 bits, the value, padding, and the children up to the length.
// Offsets of padding are counted from the block's start, which a resource keeps aligned.
#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace plendor::pe {

constexpr std::array<const char *, 12> VersionKeys = {
    "CompanyName",      "FileDescription", "FileVersion",  "InternalName", "LegalCopyright", "LegalTrademarks",
    "OriginalFileName", "ProductName",     "ProductVersion", "Comments",   "PrivateBuild",   "SpecialBuild"};

struct VersionValues {
    bool Found = false;  // the bytes hold a VS_VERSIONINFO block
    std::array<QString, 12> Values;  // in the order of VersionKeys; empty when absent
};

// The whole block is read (its full 16-bit length, cut to the bytes present). Damaged nodes end
// the walk of their parent; what was read before them stays.
VersionValues ReadVersionInfo(std::span<const std::uint8_t> block);

}  // namespace plendor::pe
