#pragma once
// MFT record header and its update-sequence fix-ups.
//
// Every 512-byte stride of a multi-sector record ends with a copy of the update-sequence
// number; the real two bytes are kept in the update-sequence array. The stride is 512 bytes
// whatever the medium's sector size. A stride whose end does not match was not written with
// the others: a write torn by a power cut. Its bytes are kept as they lie, so the strides
// that were written still give what they hold, but for its last two bytes: the writer of
// that stride put a sequence number there too, so they are taken from the array as for the
// other strides. The caller says that the record is torn.
#include "engine/ntfs/e_NtfsBytes.h"

#include <span>
#include <utility>
#include <vector>

namespace ntfs {

constexpr int FixupStride = 512;

enum TRecordFlag : Word { rfInUse = 0x0001, rfDirectory = 0x0002 };

struct TRecordHeader {
    bool Baad = false;          // 0 "BAAD" instead of "FILE"
    Word UsaOffset = 0;         // 4
    Word UsaCount = 0;          // 6
    Word Sequence = 0;          // 16
    Word FirstAttribute = 0;    // 20
    Word Flags = 0;             // 22
    Cardinal BytesInUse = 0;    // 24
    Int64 BaseRecord = 0;       // 32, record number of the base (48 bits); 0 = base record
    Word BaseSequence = 0;      // 38
    Int64 Number = -1;          // 44, the record's own number (32 bits); -1: not kept (below)
    bool InUse() const { return Flags & rfInUse; }
    bool IsDirectory() const { return Flags & rfDirectory; }
};

// True when the four bytes at offset are "FILE" or "BAAD".
bool IsMFT(Bytes buf, Int64 offset);

enum class TFixupResult { Ok, Mismatch, BadLayout };

// Checks and undoes the fix-ups of a record in place. Mismatch: a stride's end does not
// match; every stride's end is restored from the array all the same, and FirstTorn (when
// given) is set to the number of the first stride that did not match, from 1 (its bytes are
// (FirstTorn - 1) * 512 to FirstTorn * 512 - 1). BadLayout, and nothing is changed: the
// array does not fit the record, starts before MinArrayOffset (inside the header: 42 for MFT
// records, 40 for index blocks) or its count does not match the record's size.
TFixupResult ApplyFixups(std::span<Byte> record, int MinArrayOffset = 42, int *FirstTorn = nullptr);

// What undoing an MFT record's fix-ups found (ApplyRecordFixups).
struct TFixupState {
    int FirstTorn = 0;          // the first stride not written with the others, from 1; 0: none
    bool BrokenHeader = false;  // the update-sequence offset or count is impossible
    Word UsaOffset = 0;         // as the header gives them
    Word UsaCount = 0;
    bool Restored = false;      // (broken header) the stride ends came from the array
    bool Damaged() const { return FirstTorn > 0 || BrokenHeader; }
};

// Undoes an MFT record's fix-ups as ApplyFixups does; Ok or Mismatch as it says. A record
// whose update-sequence offset or count is impossible (BadLayout) is still read, its header
// being the only part known to be wrong: the array is looked for where NTFS keeps it (offset
// 48; 42 on volumes made by NTFS 3.0; the offset given, when it can hold one) and taken where
// its first word ends every stride, so the record reads as written; else the bytes stay as
// they lie. State says which.
TFixupResult ApplyRecordFixups(std::span<Byte> record, TFixupState &State);

enum class TRecordResult { Ok, NotRecord, Damaged };

// Reads the header of a record whose fix-ups are already applied. Damaged when the
// signature is right but the first attribute lies outside the record.
TRecordResult ParseRecordHeader(Bytes record, TRecordHeader &out);

// The number a record keeps of itself, or -1. NTFS 3.1 keeps it at 44 and begins the
// update-sequence array at 48; records of NTFS 3.0 begin the array at 42, over that field,
// and keep none. The field lies before the first stride's end: fixed up or not, it reads
// the same.
Int64 OwnRecordNumber(Bytes record);

// What lies where the MFT's runs put record Number, from the bytes read there:
//   Own      a record that is Number's, or may be (one that keeps no number, or an unused
//            one that keeps 0, as mkntfs leaves its reserved records, where Number is free);
//   Empty    no record, and the MFT's bitmap marks Number free (InUse false): a record
//            never written, or zeroed when it was freed;
//   Another  a record that keeps another number, or no record where the bitmap marks Number
//            in use: the runs do not place Number there, and what lies there is not its.
enum class TRecordPlace { Own, Empty, Another };
TRecordPlace PlaceOfRecord(Bytes record, Int64 Number, bool InUse);

// Whether the records beside one in its cluster of the MFT confirm that it lies at its own
// place, where its own number alone disagrees (a damaged number field). Neighbours: each
// one's place in the MFT and its bytes as they lie. One of them at least keeps the number of
// its place, and none keeps another; a record of NTFS 3.0 (no number), an unused one that
// keeps 0 (as mkntfs leaves its reserved records) and bytes that are no record say nothing.
bool NeighboursConfirmPlace(const std::vector<std::pair<Int64, Bytes>> &Neighbours);

// Whether the number Said that a record's header gives, where the record lies at another
// place, is accounted for there, so that the record may be read as the record of its place
// with a damaged number: Said's own place holds Said's own record (AtSaid: the bytes there as
// they lie; empty where they cannot be read), or the MFT's bitmap does not have Said in use
// (SaidInUse false). Where Said is in use and its place holds another record (one that names
// this record's place: the two exchanged; or one of a longer round), or none, the record is
// Said's, lost from its own place.
bool SaidNumberAccountedFor(Bytes AtSaid, Int64 Said, bool SaidInUse);

}  // namespace ntfs
