#pragma once
// The arithmetic of the hex view's page: how many offset digits a source needs, where sector
// marks go, how far the view may scroll and how 64-bit positions map to the 32,767 steps of a
// scroll bar. Pure functions, so that the view, the window around it and the tests agree.
#include <cstdint>

namespace hexlayout {

using Int64 = std::int64_t;

constexpr int kBytesPerLine = 16;        // W
constexpr int kMaxLines = 200;           // lines drawn per page at most
constexpr int kNoMarksBelow = 700;       // sources smaller than this get no sector marks
constexpr int kScrollSteps = 32767;      // the largest scroll-bar range
constexpr int kMargin = 2;               // M: left margin in pixels

// Hex digits of the offset column: enough for the largest offset, at least 8, even. 0 for an
// empty source.
int OffsetDigits(Int64 FileSize);

// Lines per sector for sector marks and sector go-to: 0 (no sectors) when BytesPerSector is
// not a positive multiple of the line width or the source is under 700 bytes.
int LinesPerSector(Int64 BytesPerSector, Int64 FileSize);

// Lines needed for the whole source (the last one may be partial).
Int64 LinesCount(Int64 FileSize);

// The view position that shows the last line at the bottom of a full page.
Int64 MaxTop(Int64 FileSize, int LinesPerPage);

// Where LineDown(N) moves the view from ViewPos: nowhere once the view is at MaxTop or past
// it; otherwise N lines on, which may pass MaxTop but never the last line.
Int64 LineDownPos(Int64 ViewPos, Int64 N, Int64 FileSize, int LinesPerPage);

// Where GoToByte(Byte) puts the view: the byte's line on top, the last page for a byte in it,
// the top for a negative byte.
Int64 GoToBytePos(Int64 Byte, Int64 FileSize, int LinesPerPage);

// Line k of a page starting at ViewPos is the last line of a sector.
bool IsSectorEndLine(Int64 ViewPos, int k, int LinesPerSector);

// The vertical scroll bar in at most 32,767 steps: a thumb at Position of a range 0..Max
// whose page is Page steps. Products are formed in 128 bits: positions reach 2^63.
struct TVScroll {
    int Max = 0;
    int Position = 0;
    int Page = 1;
};
TVScroll VScroll(Int64 FileSize, Int64 ViewPos, Int64 PageBytes);
// The source position a thumb at Position stands for.
Int64 ThumbToPos(Int64 FileSize, int Position);

}  // namespace hexlayout
