/*
 * Derives the hex view's page geometry from the source size, with every view position a byte
 * offset on a 16-byte line boundary. MaxTop is the scroll limit that LineDownPos and GoToBytePos
 * clamp to, and LastLinePos is the hard end. VScroll and ThumbToPos convert between byte positions
 * and scroll-bar steps.
 */
#include "_shared_units/units/widgets/uATBinHexLayout.h"

#include <algorithm>

namespace hexlayout {

int OffsetDigits(Int64 FileSize)
{
    if (FileSize <= 0)
        return 0;
    // Digits of the size itself, counted exactly instead of through a logarithm, whose
    // rounding misses powers of 16.
    int digits = 0;
    for (std::uint64_t v = std::uint64_t(FileSize); v; v >>= 4)
        ++digits;
    if (digits < 8)
        digits = 8;
    // Odd counts round up: a 2^32-byte source needs 9 digits and gets 10.
    return digits + (digits & 1);
}

int LinesPerSector(Int64 BytesPerSector, Int64 FileSize)
{
    if (BytesPerSector <= 0 || BytesPerSector % kBytesPerLine != 0 || FileSize < kNoMarksBelow)
        return 0;
    // Capped at 2^24 lines so the result fits an int.
    return int(std::min<Int64>(BytesPerSector / kBytesPerLine, 1 << 24));
}

Int64 LinesCount(Int64 FileSize)
{
    return FileSize <= 0 ? 0 : FileSize / kBytesPerLine + (FileSize % kBytesPerLine ? 1 : 0);
}

Int64 MaxTop(Int64 FileSize, int LinesPerPage)
{
    // Example: 100 lines at 30 per page gives 70 * 16 = 1120; a source shorter than a page gives
    // 0.
    return std::max<Int64>(0, (LinesCount(FileSize) - LinesPerPage) * kBytesPerLine);
}

Int64 LastLinePos(Int64 FileSize)
{
    const Int64 last = std::max<Int64>(0, FileSize - 1);
    return last - last % kBytesPerLine;
}

Int64 LineDownPos(Int64 ViewPos, Int64 N, Int64 FileSize, int LinesPerPage)
{
    if (ViewPos >= MaxTop(FileSize, LinesPerPage) || N <= 0)
        return ViewPos;
    const Int64 last = LastLinePos(FileSize);
    // Compares N with the lines left instead of forming N * 16, which could overflow for a large
    // N.
    if (N > (last - ViewPos) / kBytesPerLine)
        return last;
    return ViewPos + N * kBytesPerLine;
}

Int64 GoToBytePos(Int64 Byte, Int64 FileSize, int LinesPerPage)
{
    Int64 p = std::min(Byte, MaxTop(FileSize, LinesPerPage));
    p = std::max<Int64>(p, 0);
    return p - p % kBytesPerLine;
}

bool IsSectorEndLine(Int64 ViewPos, int k, int LinesPerSector)
{
    // Lines are counted from the source's start; with 32 lines per sector and the view at 0, line
    // k = 31 ends a sector.
    return LinesPerSector > 0 && (ViewPos / kBytesPerLine + k + 1) % LinesPerSector == 0;
}

TVScroll VScroll(Int64 FileSize, Int64 ViewPos, Int64 PageBytes)
{
    TVScroll s;
    if (FileSize <= 0)
        return s;
    s.Max = int(std::clamp<Int64>(FileSize / kBytesPerLine, 4, kScrollSteps));
    s.Position = int(std::min<__int128>(__int128(s.Max) * ViewPos / FileSize, s.Max));
    s.Page = int(std::max<__int128>(__int128(s.Max) * PageBytes / FileSize, 1));
    if (s.Page >= s.Max)
        s.Page = s.Max + 1;
    s.Page = std::min(s.Page, kScrollSteps);
    return s;
}

Int64 ThumbToPos(Int64 FileSize, int Position)
{
    if (FileSize <= 0 || Position <= 0)
        return 0;
    const Int64 max = std::clamp<Int64>(FileSize / kBytesPerLine, 1, kScrollSteps);
    return Int64(std::min<__int128>(__int128(FileSize) * Position / max, FileSize));
}

}  // namespace hexlayout
