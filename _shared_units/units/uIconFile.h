#pragma once
// The length of an icon file (ICO) from its directory, for the carver, which cuts icons out
// of raw sectors, and for the image preview.
#include <cstdint>
#include <span>

// Checks that an icon file starts at Offset of Data and gives its total length in Size: the
// directory must lie inside Data, name at least one image, and its images must follow it
// back to back in directory order (so the last one's end is the file's end). False, with
// Size unchanged, when the bytes are no such directory.
bool GetIcoFileSize(std::span<const std::uint8_t> Data, std::int64_t &Size, std::int64_t Offset);
