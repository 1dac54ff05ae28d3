#pragma once
// Finding a text or a byte pattern in the bytes the hex viewer shows (a drive from its first
// sector, or a found file's data), forward or backward from a byte offset.
//
// The source is read in large blocks through a reader that is safe on any thread, so the
// search runs on a worker while the busy box stays responsive; a thread of the search's own
// reads the next blocks while it scans one (uHexBlockReader.h). Consecutive blocks overlap by
// the pattern's length less one byte, so a match that straddles two blocks is found. Only the
// bytes a read delivered are searched: a short read at the end of the data, or a read that
// failed part way, never lets bytes of an earlier block (or zeros) take part in a match. A
// sector that cannot be read is skipped and counted, and the search goes on after it.
//
// Offsets are 64-bit bytes; progress is given in the source's own sectors.
#include "_shared_units/units/uCodePages.h"
#include "disktools/uBytePatternScan.h"
#include "engine/e_uFoundFileReader.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

struct THexViewerFindOptions {
    QString Text;  // the text, or the hex digits of a byte pattern
    bool HexData = false;
    bool CaseSensitive = false;
    bool WholeWords = false;
    bool Backward = false;
};

// Hex digits to bytes. Blanks (spaces and tabs) separate bytes: "4D 5A" and "4D5A" are both
// "MZ"; within a group the digits pair from the left, and a group of odd length, a character
// that is neither a hex digit nor a blank, or no digit at all makes the text invalid.
bool HexTextToBytes(const QString &Text, QByteArray &Bytes);

// What the search looks for, made from the options and the view's code page.
class THexPattern {
public:
    enum class TBuild { Ok, Empty, InvalidHex, NotEncodable };
    TBuild Build(const THexViewerFindOptions &Options, TATEncoding Encoding);

    const QByteArray &Bytes() const { return FBytes; }
    int Length() const { return int(FBytes.size()); }
    // Byte units of one character: 2 for UTF-16, else 1 (whole words look at one unit on
    // each side; matches of a text start on any byte).
    int UnitSize() const { return FUnit; }

    // Offset of the first match that starts in [From, To) of Data[0, Size) and ends inside it
    // (Backward: of the last), -1 for none. NeighbourBefore / NeighbourAfter tell whether the
    // character just outside Data at each end is part of a word (for whole words), and are
    // asked only when a match touches that end.
    std::int64_t Find(const unsigned char *Data, std::int64_t Size, std::int64_t From, std::int64_t To, bool Backward,
                      const std::function<bool(bool Before)> &IsWordOutside) const;
    // Whether the unit of bytes at P (UnitSize bytes) is a letter, digit or underscore.
    bool IsWordUnit(const unsigned char *P) const;

private:
    TBuild BuildBytes(const THexViewerFindOptions &Options, TATEncoding Encoding);
    // The bytes each offset of a match accepts, for the fast scan.
    void BuildScan();
    // The search without the fast scan: also where the scan gives up on data full of near matches.
    std::int64_t PlainFind(const unsigned char *Data, std::int64_t Size, std::int64_t From, std::int64_t To,
                           bool Backward, const std::function<bool(bool Before)> &IsWordOutside) const;
    static bool ConfirmAt(const void *Context, std::int64_t At);
    bool MatchesAt(const unsigned char *P) const;
    bool WholeWordAt(const unsigned char *Data, std::int64_t Size, std::int64_t At,
                     const std::function<bool(bool Before)> &IsWordOutside) const;

    QByteArray FBytes;     // the pattern; folded when the search ignores case
    bool FFolded = false;  // single-byte page, case ignored: compare through FFold
    bool FUnicodeFold = false;
    bool FBigEndian = false;
    bool FWholeWords = false;
    int FUnit = 1;
    TATEncoding FEncoding = vEncANSI;
    std::array<unsigned char, 256> FFold{};
    TBytePatternScan FScan;
};

// Reads the source: up to Size bytes at Offset into Buffer, Got set to what arrived.
using THexSearchRead = std::function<TReadEnd(std::int64_t Offset, void *Buffer, std::int64_t Size, std::int64_t &Got)>;

struct THexSearchSource {
    THexSearchRead Read;
    // The same bytes through a source opened apart (empty when there is none): two reads then
    // go at once, each copying from the disk or the page cache on a processor of its own.
    THexSearchRead SecondRead;
    std::int64_t Size = 0;         // bytes of the source
    int BytesPerSector = 512;      // the source's sectors: progress and failures count in them
    std::int64_t SectorsCount = 0; // what the progress line counts to
};

struct THexSearchProgress {
    std::atomic<bool> Cancelled{false};
    std::atomic<std::int64_t> Sector{0};  // sector the search is in
};

struct THexSearchResult {
    enum class TStatus { Found, NotFound, Cancelled };
    TStatus Status = TStatus::NotFound;
    std::int64_t Position = 0;  // first byte of the match
    std::int64_t Length = 0;
    std::int64_t FailedSectors = 0;  // sectors that could not be read
    QString FirstError;              // the reader's message for the first of them
};

// Searches Source for Pattern. Forward, matches start at Start or after; backward, at Start or
// before (a Start below 0 finds nothing backward). BlockSize is the bytes read at a time
// (at least 64 KiB).
THexSearchResult HexSearch(const THexSearchSource &Source, const THexPattern &Pattern, std::int64_t Start,
                           bool Backward, THexSearchProgress &Progress, std::int64_t BlockSize = 1 << 20);

// Where a search starts: after the selection (forward) or just before it (backward); without
// a selection, at the first byte of the top line's sector, or (backward) the byte before it.
std::int64_t HexSearchStart(std::int64_t SelStart, std::int64_t SelLength, std::int64_t TopSectorByte, bool Backward);
