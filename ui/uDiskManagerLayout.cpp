/*
 * Implements the band layout: InsertItem keeps volumes in band order, BuildLines stacks them on
 * lines, SetShares gives each volume a width share, ColumnWidths turns those shares into pixels,
 * and MoveSelection walks the resulting column counts. BuildLines expects items already in band
 * order. SetShares and ColumnWidths rely on cell 0 of each line being the disk.
 */
#include "ui/uDiskManagerLayout.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

void InsertItem(TItems &Items, const TItem &Item)
{
    std::size_t at = Items.size();
    // Only the trailing run with the same Drive is scanned back over, and an item with an equal
    // start goes after its peers. Example: [X 10, X 30] plus X 20 stops at index 1, giving [X 10,
    // X 20, X 30].
    while (at > 0 && Items[at - 1].Drive == Item.Drive && Items[at - 1].StartingSector > Item.StartingSector)
        --at;
    Items.insert(Items.begin() + std::ptrdiff_t(at), Item);
}

std::vector<TLine> BuildLines(int DiskNumber, const TItems &Items)
{
    std::vector<TLine> lines;
    // The end of the last volume of each line.
    std::vector<Int64> ends;
    for (const TItem &item : Items) {
        std::size_t line = 0;
        while (line < lines.size() && ends[line] > item.StartingSector)
            ++line;
        if (line == lines.size()) {
            lines.push_back(TLine{{TCell{0, DiskNumber}}});
            ends.push_back(0);
        }
        lines[line].Cells.push_back(TCell{0, item.aDriveNumber});
        // A count beyond what 64 bits hold ends at the disk's end of the world.
        Int64 end = 0;
        ends[line] = __builtin_add_overflow(item.StartingSector, std::max<Int64>(0, item.SectorsCount), &end)
                         ? INT64_MAX : end;
    }
    if (lines.empty())
        lines.push_back(TLine{{TCell{0, DiskNumber}}});
    return lines;
}

void SetShares(std::vector<TLine> &Lines, Int64 DiskSize, const std::function<Int64(int aDriveNumber)> &VolumeSize)
{
    for (TLine &line : Lines) {
        // n counts only the volumes, so a line holding just the disk cell gets no shares.
        const std::size_t n = line.Cells.size() - 1;
        if (n == 0)
            continue;
        double sum = 0;
        for (std::size_t i = 1; i < line.Cells.size(); ++i) {
            double share = 0.5 / double(n);
            if (DiskSize > 0) {
                const Int64 size = VolumeSize ? VolumeSize(line.Cells[i].aDriveNumber) : 0;
                const double ofDisk = std::clamp(double(size) / double(DiskSize), 0.0, 1.0);
                // Example: a disk of 1000 with volumes of 100 and 900 on one line (n 2) gives (0.1
                // + 0.5) / 2 = 0.3 and (0.9 + 0.5) / 2 = 0.7.
                share = (ofDisk + 1.0 / double(n)) / 2;
            }
            line.Cells[i].rSize = share;
            sum += share;
        }
        // Volumes of one line do not overlap, so only a table that claims more than the
        // disk holds gets here: the line is shared out in proportion.
        if (sum > 1)
            for (std::size_t i = 1; i < line.Cells.size(); ++i)
                line.Cells[i].rSize /= sum;
    }
}

std::vector<int> ColumnWidths(const TLine &Line, int GridWidth)
{
    GridWidth = std::max(0, GridWidth);
    const std::size_t count = Line.Cells.size();
    if (count <= 1)
        return {GridWidth};
    std::vector<int> widths(count, 0);
    widths[0] = DiskCellWidth;
    const int rest = std::max(0, GridWidth - DiskCellWidth);
    int used = 0;
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const double share = std::clamp(Line.Cells[i].rSize, 0.0, 1.0);
        // Example: a grid of 560 leaves rest 400, and shares 0.25, 0.25, 0.5 give 100 and 100,
        // with the last column taking 400 - 200 = 200. Truncation loss lands in the last column,
        // and the min keeps the sum from passing rest.
        widths[i] = std::min(rest - used, int(std::trunc(rest * share)));
        used += widths[i];
    }
    widths[count - 1] = rest - used;
    return widths;
}

int BandHeight(int LineCount)
{
    // A band with no lines is still sized as one line: 70 + 4 + 4 = 78.
    return LineHeight * std::max(1, LineCount) + BandMarginTop + BandMarginBottom;
}

int BandsMaxHeight(const std::vector<int> &BandHeights)
{
    if (BandHeights.empty())
        return 0;
    int height = HeaderHeight;
    for (int h : BandHeights)
        height += h + BandSpacing;
    // The bottom margin of every band but the last.
    return height + BandSpacing * int(BandHeights.size() - 1);
}

TKeyMove MoveSelection(int Key, int Line, int Col, const std::vector<int> &ColumnCounts)
{
    const int lines = int(ColumnCounts.size());
    if (Line < 0 || Line >= lines || Col < 0)
        return {};
    const int last = ColumnCounts[std::size_t(Line)] - 1;
    auto cell = [&](int l, int c) {
        TKeyMove m;
        if (l >= 0 && l < lines && c >= 0 && c < ColumnCounts[std::size_t(l)]) {
            m.Kind = TKeyMove::kmCell;
            m.Line = l;
            m.Col = c;
        }
        return m;
    };
    auto band = [](TKeyMove::TKind kind, bool firstCell) {
        TKeyMove m;
        m.Kind = kind;
        m.SelectFirstCell = firstCell;
        return m;
    };
    switch (Key) {
    case Qt::Key_Left:
        if (Col > 1)
            return cell(Line, Col - 1);
        if (Col == 1)
            return Line > 0 ? cell(Line - 1, ColumnCounts[std::size_t(Line - 1)] - 1) : cell(Line, 0);
        return {};
    case Qt::Key_Right:
        if (Col == 0)
            return cell(0, 1);
        if (Col == last)
            return Line < lines - 1 ? cell(Line + 1, 1) : TKeyMove{};
        return cell(Line, Col + 1);
    case Qt::Key_Up:
        // From the disk cell, Up and Down leave the band for the neighbouring band's disk cell.
        // From a volume they leave the band only when moving past the first or last line.
        if (Col == 0)
            return band(TKeyMove::kmPreviousBand, true);
        return Line > 0 ? cell(Line - 1, 1) : band(TKeyMove::kmPreviousBand, false);
    case Qt::Key_Down:
        if (Col == 0)
            return band(TKeyMove::kmNextBand, true);
        return Line < lines - 1 ? cell(Line + 1, 1) : band(TKeyMove::kmNextBand, false);
    default:
        return {};
    }
}
