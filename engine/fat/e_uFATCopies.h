#pragma once
// The two copies of a FAT volume's allocation table.
//
// The table is the copy the file system keeps up to date: where FAT32's extended flags say
// that mirroring is off, the active copy, otherwise the first. The file system writes the
// copies one after the other, so the other copy shows the table as it was before the last
// write where a card was pulled or the system stopped in between, and older still where
// mirroring is off. It is never merged into the table: a cluster that only the other copy has
// in a chain is free (a delete that reached the table and not the other copy freed it), and
// every rule that asks whether a cluster is in use asks the table and the chains live files
// are read from. The other copy is read, a piece at a time, only where a chain needs it:
// - a live file or folder whose chain in the table breaks (a free entry, one that could not
//   be read, a reserved value, the bad-cluster mark, a value past the volume, or, for a file,
//   an end before its size is reached) goes on where the other copy's entry of that cluster
//   names a cluster, and the file is named for it (TFAT::LiveNext, TFAT::CopiesDifferDoubt);
//   where both copies break it, the entries between were lost, and the rest of the file is
//   read as contiguous and the file named for that (TFAT::BrokenChainDoubt); where both end
//   it before its size, its size is what is wrong, and its data ends there. A value of the
//   other copy that leads into a chain the table holds (the table's chains are the proof of
//   who holds a cluster, and a chain intact there is not given up for a copy that disagrees),
//   back into the chain walked so far, or into the chain the other copy holds for a deleted
//   file (free in the table, it begins where that file's entry does and its length fits the
//   file's size) is no way on: the chain breaks in both copies there;
// - a deleted file whose first cluster, free in the table, begins a chain in the other copy
//   (no entry of that copy names it) is read through that chain, its own as the file system
//   left it, as far as its clusters are free, and said so; where several deleted entries
//   begin there, the one whose size the chain fits is (e_uFATReadFrom.h).
// Neither a rest read as contiguous, nor a live chain where only the other copy holds it, nor a
// deleted file's chain in the other copy is proof that a cluster is taken; the files read from
// their clusters too are named (e_uFATReadFrom.h).
#include "engine/e_uTypes.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

struct TFATOtherCopy {
    // The table this copy goes with.
    const Cardinal *Table = nullptr;
    Int64 TableSize = 0;
    int TableCopy = 0;  // the copy the table was read from (0: the first, 1: the second)
    int Copy = 1;       // this copy
    // Sectors of the table's copy, counted from its first, that could not be read (their
    // entries are 0 in the table), ascending.
    std::vector<Int64> TableUnread;
    // Pieces of this copy read so far, by piece number; a piece that could not be read holds
    // no entries. Kept to a few megabytes.
    std::unordered_map<Int64, std::vector<Cardinal>> Pieces;
    // The clusters that an entry of this copy names, one bit each; made when first needed.
    std::vector<std::uint64_t> Named;
    bool NamedMade = false;

    bool IsOf(const std::vector<Cardinal> &t) const { return Table == t.data() && TableSize == Int64(t.size()); }
};

// Why a chain ends at a cluster: what the table (or both copies) hold in its entry.
enum class TChainEnd : std::uint8_t {
    None,      // it goes on
    Free,      // a free entry
    Unread,    // an entry of a sector of the table that could not be read
    Reserved,  // 1 or a reserved value
    Bad,       // the bad-cluster mark
    PastEnd,   // a cluster number past the data area
    EndMark,   // an end of chain (before a file's size is reached)
};

// Where a value of the other copy, read where the table breaks a live chain, leads: on, into
// the chain walked so far, into a chain the table holds, or into the chain the other copy
// holds for a deleted file (free in the table, it begins where a deleted entry does and its
// length fits that entry's size: it is that file's, not the rest of this one). Only On goes on.
enum class TOtherLead : std::uint8_t { On, OwnChain, LiveChain, DeletedChain };

// How far a live chain is wanted: a folder's to its end, a file's to its size (More while
// the size is not reached, Enough after).
enum class TChainWant : std::uint8_t { Folder, More, Enough };
