#pragma once
// How the drive map lays out one disk's band: its volumes in band order, stacked on lines so
// that volumes overlapping on the disk (a found partition over a volume, a virtual partition)
// never share a line, each volume's share of its line's width, the column widths, and where
// the arrow keys move the selection. Pure functions over the drive records, so the window,
// its painting and the tests use the same arithmetic.
#include "engine/e_uTypes.h"

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

// Pixel sizes of a band.
constexpr int DiskCellWidth = 160;  // the disk's own cell at the left of every line
constexpr int LineHeight = 70;
constexpr int BandMarginX = 2, BandMarginTop = 4, BandMarginBottom = 4;
constexpr int BandSpacing = 1;      // above and below every band
constexpr int HeaderHeight = 23, LegendShowHeight = 7, LegendHeight = 26, BandsBottomMargin = 2;

// A text of a cell that did not fit, with the area where it was drawn (cell coordinates).
struct TCellHintInfo {
    QRect aRect;
    QString Hint;
};
using TCellHints = std::vector<TCellHintInfo>;

struct TCell {
    double rSize = 0;       // share of the line's width right of the disk cell
    int aDriveNumber = -1;  // the disk's own number in cell 0
};

struct TLine {
    std::vector<TCell> Cells;  // cell 0: the disk; then volumes from the left
};

// A volume of the disk: its drive number, its place on the disk, and the drive's Drive text
// (only volumes read through the same Drive are ordered against each other).
struct TItem {
    int aDriveNumber = -1;
    Int64 StartingSector = 0;
    Int64 SectorsCount = 0;
    QString Drive;
};
using TItems = std::vector<TItem>;

// Puts Item into band order: before the run of items at the end of the list with the same
// Drive that start after it.
void InsertItem(TItems &Items, const TItem &Item);

// The lines of a band: every item goes to the first line whose last volume ends at or before
// the item's start, else to a new line. A disk without volumes has one line, its own cell.
std::vector<TLine> BuildLines(int DiskNumber, const TItems &Items);

// Each volume's share of its line: the mean of its share of the disk and an even share, so
// small volumes stay readable. Shares of the disk are held to 0 .. 1 and a line's shares
// never sum to more than 1, whatever a damaged partition table claims; a disk of unknown
// size gives even shares.
void SetShares(std::vector<TLine> &Lines, Int64 DiskSize, const std::function<Int64(int aDriveNumber)> &VolumeSize);

// The widths of a line's columns in a grid of GridWidth pixels: the disk cell 160 and the
// volumes their share of the rest (truncated), the last taking what is left; a line with the
// disk cell alone takes the whole width. Never negative.
std::vector<int> ColumnWidths(const TLine &Line, int GridWidth);

int BandHeight(int LineCount);
// Height of the header and every band: what the map needs to show every band whole.
int BandsMaxHeight(const std::vector<int> &BandHeights);

// Where an arrow key moves the selection from column Col of line Line.
struct TKeyMove {
    enum TKind { kmNone, kmCell, kmPreviousBand, kmNextBand } Kind = kmNone;
    int Line = -1, Col = -1;       // kmCell
    bool SelectFirstCell = false;  // kmPreviousBand, kmNextBand: the disk cell, else a volume
};
// Key is Qt::Key_Left, Key_Right, Key_Up or Key_Down; ColumnCounts holds the columns of each
// line of the band. A move to a column that does not exist is no move.
TKeyMove MoveSelection(int Key, int Line, int Col, const std::vector<int> &ColumnCounts);
