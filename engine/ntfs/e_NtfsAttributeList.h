#pragma once
// $ATTRIBUTE_LIST entries: when a file's attributes do not fit one record, the base record
// lists every attribute with the record that holds it.
#include "engine/ntfs/e_NtfsBytes.h"

#include <vector>

namespace ntfs {

struct TAttributeListEntry {
    Cardinal Type = 0;        // 0
    Word Length = 0;          // 4
    Byte NameLength = 0;      // 6
    Byte NameOffset = 0;      // 7
    Int64 FirstVCN = 0;       // 8
    Int64 Record = 0;         // 16, record number (48 bits)
    Word Sequence = 0;        // 22
};

// Decodes the entries of a list's data (resident value or the non-resident data cut to its
// real size). Ends at an entry of length 0 or one that runs past the data, or after 4096
// entries (a list never holds more than a file's attributes).
std::vector<TAttributeListEntry> ParseAttributeList(Bytes data);

}  // namespace ntfs
