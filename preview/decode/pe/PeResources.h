#pragma once
// The resources of a Windows program or library (exe, dll, scr) that the preview shows: its
// version block and its icons, found by following the headers to the resource directory and
// walking that tree, read through the found file's source in windows of 64 KiB or more.
//
// Headers: "MZ", the 32-bit pointer at 0x3C to "PE\0\0", the file header (section count,
// optional header size), the optional header (PE32 or PE32+) with the resource entry of its
// data directory, the section table that maps the entry's address to file offsets. The tree
// has three levels (type, name, language) of directories of 8-byte entries; every offset is
// checked against the resource section, each level's entries are capped and a directory
// visited twice is not walked again.
#include "preview/source/FoundFileSource.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plendor::pe {

enum class PeStatus {
    Ok,           // resources found (either may still be missing)
    NotProgram,   // no "MZ" or no "PE\0\0" where the header points
    NoResources,  // a program without a resource directory
    Damaged,      // headers or tree point outside the file or the section
    ReadFailed,   // the source failed (or was cancelled)
};

// One image of the chosen icon group.
struct PeIconEntry {
    unsigned Width = 0, Height = 0;  // pixels (256 for a stored 0)
    unsigned BitCount = 0;
    std::uint32_t Bytes = 0;
    std::uint16_t Id = 0;
};

struct PeResources {
    PeStatus Status = PeStatus::NotProgram;
    std::string Message;
    std::uint64_t SectionOffset = 0;     // the resource section's raw position and size
    std::uint64_t SectionSize = 0;
    std::vector<std::uint8_t> Version;   // the first version resource; empty when none
    std::vector<PeIconEntry> IconGroup;  // the first icon group's entries
    std::vector<std::uint8_t> Icon;      // the best entry's image (bitmap header or PNG)
    PeIconEntry IconEntry;               // which one it is
};

struct PeLimits {
    std::uint64_t MaxSection = 0;              // a larger resource section is not read; 0: any size
    std::uint32_t MaxVersionBytes = 64 << 10;  // a version block's length is 16 bits
    std::uint32_t MaxIconBytes = 4 << 20;
    std::uint32_t MaxEntries = 4096;           // per directory
};

// Reads what the preview shows. Progress (0..1) is told as the section is read.
PeResources ReadPeResources(FoundFileSource &source, const PeLimits &limits = {},
                            const std::function<void(double)> &progress = {});

// The entry nearest 48 pixels; among equally near ones the deepest, then the first.
int ChooseIcon(const std::vector<PeIconEntry> &group);

// An icon file (ICO) of one image: directory, entry, image; a PNG image is returned as it is.
std::vector<std::uint8_t> MakeIconFile(const PeIconEntry &entry, const std::vector<std::uint8_t> &image);

}  // namespace plendor::pe
