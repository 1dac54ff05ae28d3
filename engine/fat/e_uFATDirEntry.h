#pragma once
// FAT directory entries: the 32-byte short entry and the long-name part.
//
// A directory is a run of 32-byte entries. A short entry holds an 8.3 name, attributes,
// times, the size and the first cluster (its high 16 bits at 20 on FAT32). A long name is
// stored just before its short entry as parts (attribute 0x0F) in reverse order, each
// holding 13 UTF-16 units and the checksum of the short name it belongs to.
// Deletion writes 0xE5 over the first byte of the short entry and of its long-name parts;
// the rest stays, so a deleted entry's name only lacks its first character, which we show
// as "?". An entry whose first byte is 0x00 marks the end of the directory; a non-zero
// entry after it is an older, deleted one.
#include "engine/e_uFileInfo.h"

#include <QString>
#include <span>
#include <vector>

struct TLFN {
    QString Name;
    int CheckSum = 0;
    // Its order number (1 for the part right before the short entry) and whether it is the
    // name's first part written (0x40): 0 and false for a deleted part, whose first byte is gone.
    int Seq = 0;
    bool Begins = false;
};
using TLFNs = std::vector<TLFN>;

enum class TDirEntryKind {
    AllZeros,      // rejected: 32 zero bytes
    Rejected,      // rejected: a dot entry or a blank name
    LongNamePart,  // accepted: a long-name part (in Part)
    Skipped,       // accepted, but not of the kind asked for (label vs. normal entry)
    Entry,         // accepted: the fields are in Info
};

struct TParsedDirEntry {
    TDirEntryKind Kind = TDirEntryKind::Rejected;
    TLFN Part;            // a long-name part
    bool FirstByteLost = false;  // byte 0 is 0xE5 or 0x00: shown as "?"
};

// Parses 32 bytes into Info (which the caller prepared with TFiles::ClearInfo).
// LabelMode takes only volume-label entries, normal mode only the others.
TParsedDirEntry ParseDirEntry(std::span<const Byte> entry, bool LabelMode, TFileInfo &Info);

// The checksum of an 11-byte short name that its long-name parts carry.
Byte ShortNameChecksum(std::span<const Byte> name11);

// The one first byte that gives a short name whose bytes 1 to 10 are those of name11 the
// checksum CheckSum (name11[0] is not read).
Byte ShortNameFirstByte(std::span<const Byte> name11, Byte CheckSum);

// The long name of a short entry from the parts collected before it (in the order they
// were met), or an empty text. Only parts whose checksum matches the short name are used.
// For a deleted entry the first byte of the short name is lost; the checksum then decides
// which first character it had, and the parts are taken when that is a character a short
// name may begin with. A live entry's name is taken only whole: its parts in order from the
// one that begins the name down to part 1; where parts of it are there but not all of them
// (a listing read in pieces), the result is empty and Cut, when given, is set.
QString LongNameFor(const TLFNs &parts, std::span<const Byte> entry, bool *Cut = nullptr);

// Whether a live short entry's name looks made from a long one: a "~" and a digit in its base
// name, from its first byte on (Windows and mtools write "BACKUP~1", fusefat "~19"). A user
// may name a file so too, so this shows only that its long name may have been lost.
bool ShortNameLooksMade(std::span<const Byte> entry);

// A directory date and time as days since 1899-12-30 (0 for a zero or invalid date;
// an invalid time leaves only the date).
TDateTime FATDateTime(Word date, Word time);

// The entry is a "." or ".." entry (name bytes only).
bool IsDotEntry(std::span<const Byte> entry);
bool IsDotDotEntry(std::span<const Byte> entry);

// Whether a cluster's bytes read as the listing of a folder that goes on from an earlier
// cluster: its first entry is not the end of a listing nor a "." entry (the first cluster of a
// folder of its own), and every 32 bytes up to the end of the listing (an entry of zeros) or of
// the cluster are a long-name part or a short entry, live or deleted, as a writer leaves them
// (name characters a short name may hold, no attribute bits past the archive bit, a first
// cluster no higher than LastCluster). File data passes this only by chance over a few entries.
bool HoldsFolderEntries(std::span<const Byte> cluster, Int64 LastCluster);
