#pragma once
// The signature carver's rules, apart from the found-file list.
//
// A deep scan hands every 512-byte unit of a drive, in ascending order, to Examine. The
// carver keeps at most one open file (a start unit and a signature row) and closes it at
// the next recognised start, at a run of zero bytes for types that end that way, at a ZIP
// end record for the OpenDocument family, or at the end of the scan; an end pattern seen
// inside the open file fixes its size. Containers that share one begin pattern (OLE2,
// OOXML, OpenDocument and plain ZIP) are retyped by a text found inside the file. Each
// finished file goes to OnFileCarved with its start, size and row.
//
// Units are always 512 bytes, whatever the drive's sector size: a drive with 4096-byte
// sectors is examined unit by unit, so a carved file's start is a 512-byte unit number
// relative to the drive's first byte. A file may start at unit 0.
//
// Examine looks at the bytes after the unit too (an end pattern or a type text may run on
// into the next unit). The caller passes the next unit as well whenever the drive has one
// (and exactly that much), so results never depend on how the drive is read in batches.
#include "engine/e_uSignatureIndex.h"
#include "engine/e_uSignatures.h"
#include "engine/e_uTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

constexpr Int64 kCarveUnit = 512;
// Bytes after a unit that Examine may look at; the driver passes this many when the drive
// has them.
constexpr Int64 kCarveLookahead = 512;
// A carved file is at most 2 GiB.
constexpr Int64 kMaxCarvedSize = 0x200000LL * 1024;

struct TCarvedFile {
    Int64 StartUnit = 0;  // 512-byte unit number relative to the drive's first byte
    Int64 Size = 0;       // bytes, above 0, at most kMaxCarvedSize
    int Row = 0;          // the first signature row of the file's extension
};

class TSignatureCarver {
public:
    // Asked before a file is carved, with the row of its type; false drops the file.
    std::function<bool(int Row)> OnCanFileBeAdded;
    // Told of every carved file.
    std::function<void(const TCarvedFile &)> OnFileCarved;

    // Prepares a scan over the rows of a drive of totalBytes bytes (no carved file runs past
    // its last byte, also where that lies inside the last unit); false when there are no rows.
    bool Begin(const TSignatures &rows, Int64 totalBytes);
    // Examines unit U: unit.size() bytes of which the first 512 are the unit and the rest
    // (up to kCarveLookahead) the bytes that follow it on the drive. Units shorter than 512
    // bytes are ignored: a partial last unit is passed with zeros after the drive's end.
    void Examine(std::span<const uint8_t> unit, Int64 U);
    // Closes the scan after the last examined unit: an open file runs to its end.
    void Finish(Int64 LastUnit);

    bool IsFileOpen() const { return FOpen; }

private:
    struct TAlternative {
        std::vector<uint8_t> Text;
        int Row = -1;  // first row of the alternative's extension; -1 when none
    };
    struct TRow {
        int FirstRow = 0;  // first row of the same extension
        bool IsIcon = false;
        bool IsOpenDocument = false;
        bool CanDeepSearch = false;
        bool CanTruncate = false;
        bool CanSplitIfLastByteNotNil = false;
        Int64 MinSize = 0;
        TSignatureBytes EndData;
        std::vector<TSignatureBytes> DuplicateBeginData;
        std::vector<TAlternative> Alternatives;  // those with a text, in order
        bool HasAlternatives = false;
        int FallbackRow = -1;  // row taken when no text was found; -1 = drop the file
    };

    void Close(Int64 size);
    void Add(Int64 start, Int64 size, int row);
    void CheckAlternatives(std::span<const uint8_t> unit);
    void CheckEndPattern(std::span<const uint8_t> unit, Int64 U);

    std::vector<TRow> FRows;
    Int64 FTotalBytes = 0;
    TSignatureIndex FIndex;
    std::vector<int> FMatches;

    // The open file.
    bool FOpen = false;
    Int64 FStart = 0;
    int FPredRow = 0;              // row of the open file (of the last file once closed)
    bool FSameSignaturesFound = false;
    bool FCheckedForHalfFile = false;
    Int64 FEOFSize = 0;
    bool FLastByteIsNil = false;
};
