#pragma once
// What a disc session's first 64 KiB say about its file systems. The volume descriptors of
// ISO 9660 start at block 16 of the session, one per 2,048-byte block: the primary one
// (type 1) carries the volume id, a supplementary one (type 2) whose escape sequences are
// "%/@", "%/C" or "%/E" is Joliet, and the set ends with a terminator (type 255). UDF adds
// its "BEA01"/"NSR02"/"NSR03" descriptors in the blocks after the terminator.
#include <QString>

#include <cstddef>
#include <cstdint>

struct TDiscVolumeInfo {
    bool HasISO9660 = false;
    bool HasJoliet = false;
    bool HasUDF = false;
    // The disc's label, trimmed; empty when there is no primary descriptor. The primary
    // descriptor's volume id where it is UTF-8 and begins as the Joliet one does (a label
    // longer than Joliet's 16 characters), else the Joliet id up to its first run of blanks,
    // else (no Joliet) the primary id.
    QString VolumeId;
};

// Head: the session's first Size bytes (blocks 0 to 31 when read whole); a shorter head
// is read as far as it goes.
TDiscVolumeInfo ParseVolumeDescriptors(const std::uint8_t *Head, std::size_t Size);
