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
    // The Joliet descriptor's volume id where there is one, else the primary one's; trimmed;
    // empty when there is no primary descriptor.
    QString VolumeId;
};

// Head: the session's first Size bytes (blocks 0 to 31 when read whole); a shorter head
// is read as far as it goes.
TDiscVolumeInfo ParseVolumeDescriptors(const std::uint8_t *Head, std::size_t Size);
