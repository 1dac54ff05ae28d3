#pragma once
// Workbooks read for the preview inside the decoding helper: sheet names, the active sheet and
// each sheet's cells as the text a cell shows (cached values of formulas; formulas are never
// evaluated). Rows are kept sparse, so a sheet of 100,000 rows costs what its cells hold.
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace plendor::decode::sheets {

struct SheetRow {
    int Index = 0;                              // 0-based row number
    std::vector<std::pair<int, QString>> Cells;  // by column, ascending
};

struct Sheet {
    QString Name;
    int RowCount = 0;  // one past the last row that holds a cell
    int ColCount = 0;
    std::vector<SheetRow> Rows;  // ascending by Index
    bool HasContent() const { return !Rows.empty(); }
    // The row's cells, or nullptr for a row without any.
    const SheetRow *Row(int index) const;
};

struct Workbook {
    std::vector<Sheet> Sheets;
    int ActiveSheet = 1;  // 1-based as the file gives it; may lie outside the sheets
};

enum class BookStatus {
    Ok,
    WrongSignature,  // not a workbook of the kind the name says
    Encrypted,       // a password is needed
    WrongPassword,   // the password given does not open it
    Damaged,
};

struct BookResult {
    BookStatus Status = BookStatus::Damaged;
    Workbook Book;
    std::string Message;
};

// Bounds of what one workbook may hold in the helper: Excel's own grid, and a cell count past
// which the rest of a sheet is left out.
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetCols = 16384;
constexpr std::size_t MaxBookCells = 20u * 1000 * 1000;
constexpr int MaxSheets = 4096;

// Office Open XML workbooks (xlsx, xlsm, xltx, xltm, xlam) from the zip's bytes.
BookResult ReadXlsx(std::span<const std::uint8_t> bytes);
// Excel 97-2003 workbooks (xls, xla, xlt) through freexl, which opens only paths: fd must be a
// sealed memory file, opened as /proc/self/fd/N.
BookResult ReadXls(int fd);

// The cell text of an OOXML number under a number format: dates (serial days from 1900, or
// 1904 when date1904), percentages and plain numbers.
QString FormatXlsxNumber(double value, const QString &formatCode, int builtinId, bool date1904);

// "B12" -> column 1, row 11; false for a reference that is not one.
bool ParseCellRef(QStringView ref, int &col, int &row);

}  // namespace plendor::decode::sheets
