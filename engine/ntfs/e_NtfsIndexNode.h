#pragma once
// Folder indexes ($I30): a folder names its children in a B-tree of $FILE_NAME keys. The
// top node lies in the resident $INDEX_ROOT; larger folders continue in index blocks
// ("INDX", fix-ups as in MFT records) of the non-resident $INDEX_ALLOCATION, of which the
// $BITMAP named $I30 marks those in use. Every node starts with the same node header:
//   0 offset of the first entry (4), 4 end of the entries in use (4), 8 bytes allocated (4),
//   12 flags (1; 1 = entries have sub-nodes), offsets relative to the node header.
// An entry: 0 file reference (8; record number in the low 48 bits, sequence above), 8 entry
// length (2), 10 key length (2), 12 flags (2; 1 = sub-node, 2 = last entry), 16 the key.
// Only the entries before the end marker are read: the slack after it holds stale copies
// of entries that are no longer in the folder.
#include "engine/ntfs/e_NtfsBytes.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace ntfs {

struct TIndexEntry {
    Int64 Record = 0;    // 0, low 48 bits of the file reference
    Word Sequence = 0;   // 6
    Byte NameSpace = 0;  // key + 65: 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS
    QString Name;        // key + 66, UTF-16
    // The rest of the key, a copy of the file's $FILE_NAME as the folder last saw it.
    std::uint64_t Created = 0, Modified = 0, Accessed = 0;  // key + 8, + 16, + 32 (FILETIME)
    Int64 Size = 0;      // key + 48, the data's real size
    Cardinal Flags = 0;  // key + 56: 1 read-only, 2 hidden, 4 system, 0x20 archive, 0x10000000 folder
};

enum class TIndexResult { Ok, NotIndex, Damaged };

// $INDEX_ROOT value: 0 indexed attribute type (4; 0x30 for folders), 8 bytes per index
// block (4), 16 the node header.
struct TIndexRoot {
    Cardinal IndexedType = 0;
    Cardinal BlockBytes = 0;
    bool HasSubNodes = false;
};

// Reads the root value and appends its entries. Damaged when the node or an entry does not
// fit the value; the entries before the damage are kept.
TIndexResult ParseIndexRoot(Bytes value, TIndexRoot &root, std::vector<TIndexEntry> &entries);

// Undoes the fix-ups of one index block in place and appends its entries. NotIndex when
// the block does not start with "INDX" (a block never written); Damaged when its fix-ups
// do not match (a torn write) or a node or entry does not fit the block.
TIndexResult ParseIndexBlock(std::span<Byte> block, std::vector<TIndexEntry> &entries);

}  // namespace ntfs
