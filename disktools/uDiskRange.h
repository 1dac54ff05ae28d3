#pragma once
// TDiskRange: the range of a drive a disk tool works on, as exact byte counts. The range
// frame's edits, unit box and bar are views of it: typing parses into it, a unit change only
// reformats it, and the result in 512-byte sectors is integer arithmetic on it, so a typed
// start is never moved by a change of unit or by the bar's pixel resolution.
#include <QString>
#include <cstdint>

enum TSizeUnit { suSectors, suBytes, suKB, suMB, suGB, suTB };
inline constexpr int SizeUnitCount = 6;

// Bytes per unit: 512, 1, 1,024, 2^20, 2^30, 2^40.
std::int64_t UnitMultiplier(TSizeUnit Unit);
// Sectors and bytes take whole numbers only; the others allow decimals.
bool IsWholeUnit(TSizeUnit Unit);

// The bytes a text means in a unit: thousands separators are dropped, the decimal separator
// is the one of the format settings; whole units and the bytes past the last whole byte are
// truncated. False for a text that is not a number (or is negative); values too large for
// 64 bits come back as INT64_MAX.
bool ParseUnitText(const QString &Text, TSizeUnit Unit, std::int64_t &Bytes);
// Bytes shown in a unit: thousands separators, at most two decimals (trailing zeros dropped),
// none for whole units (truncated: 1,000 bytes are sector 1).
QString FormatUnitText(std::int64_t Bytes, TSizeUnit Unit);

class TDiskRange {
public:
    std::int64_t DiskSize() const { return FDiskSize; }
    // A new drive: the range becomes the whole drive (a negative size counts as 0).
    void SetDiskSize(std::int64_t Bytes);

    TSizeUnit Unit() const { return FUnit; }
    void SetUnit(TSizeUnit Unit) { FUnit = Unit; }

    void SetFullData(bool Value) { FFullData = Value; }

    std::int64_t StartBytes() const { return FStart; }
    std::int64_t SizeBytes() const { return FSize; }

    // The start typed: clamped to the drive's end; a size that no longer fits is cut so that
    // the range ends at the drive's end. A text that does not parse counts as start 0 and
    // returns false (the edit keeps what the user typed).
    bool SetStartText(const QString &Text);
    // The size typed: clamped to the drive; when start + size passes the end the start moves
    // back. A text that does not parse counts as size 0 and returns false.
    bool SetSizeText(const QString &Text);
    // Exact bytes (the bar, or the owner giving sectors); the start is clamped to the drive
    // and the size to what is left after it.
    void SetRange(std::int64_t StartBytes, std::int64_t SizeBytes);

    QString StartText() const { return FormatUnitText(FStart, FUnit); }
    QString SizeText() const { return FormatUnitText(FSize, FUnit); }
    QString EndText() const { return FormatUnitText(FDiskSize, FUnit); }

    // The result in 512-byte sectors: the whole drive (its last partial sector left out)
    // with FullData, else the range with the start and the size truncated to whole sectors.
    std::int64_t FirstSector() const;
    std::int64_t SectorsCount() const;

private:
    std::int64_t FDiskSize = 0;
    std::int64_t FStart = 0;
    std::int64_t FSize = 0;
    TSizeUnit FUnit = suSectors;
    bool FFullData = true;
};
