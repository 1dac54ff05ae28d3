// Excel 97-2003 workbooks through freexl. freexl opens only a path, so it is given the sealed
// memory file of the preload as /proc/self/fd/N and never any other file. Whether the bytes are
// a workbook at all is decided first by the compound file: a Workbook (BIFF8) or Book (BIFF5)
// stream, whether or not a summary stream is there. freexl reads no active sheet: the first
// sheet opens.
#include "preview/decode/cfb/CompoundFile.h"
#include "preview/decode/sheets/Workbook.h"
#include "preview/source/SealedMemfd.h"

#include <freexl.h>

#include <sys/mman.h>

namespace plendor::decode::sheets {

namespace {

struct XlsHandle {
    const void *Handle = nullptr;
    ~XlsHandle()
    {
        if (Handle)
            freexl_close(Handle);
    }
};

QString CellText(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return QString::number(v.value.double_value, 'g', 15);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    default:
        return {};
    }
}

// The compound file's streams decide what the bytes are, before freexl sees them.
BookStatus CheckContainer(int fd, std::int64_t size, std::string &message)
{
    void *map = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        message = "the workbook's bytes cannot be mapped";
        return BookStatus::Damaged;
    }
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t *>(map), std::size_t(size));
    BookStatus status = BookStatus::Ok;
    if (!HasCompoundSignature(bytes)) {
        message = "no compound file";
        status = BookStatus::WrongSignature;
    } else if (const std::unique_ptr<CompoundFile> cf = CompoundFile::Open(bytes, &message); !cf) {
        status = BookStatus::Damaged;
    } else if (!cf->HasStream("Workbook") && !cf->HasStream("Book")) {
        message = "the compound file holds no workbook stream";
        status = BookStatus::WrongSignature;
    }
    ::munmap(map, std::size_t(size));
    return status;
}

}  // namespace

BookResult ReadXls(int fd)
{
    BookResult out;
    std::int64_t size = 0;
    if (!SealedMemfd::IsSealed(fd, &size)) {
        out.Message = "the workbook is not in a sealed memory file";
        return out;
    }
    if (size <= 0) {
        out.Message = "the workbook is empty";
        return out;
    }
    out.Status = CheckContainer(fd, size, out.Message);
    if (out.Status != BookStatus::Ok)
        return out;
    out.Status = BookStatus::Damaged;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    XlsHandle xls;
    const int rc = freexl_open(path.c_str(), &xls.Handle);
    if (rc != FREEXL_OK) {
        out.Message = "freexl cannot read the workbook (error " + std::to_string(rc) + ")";
        return out;
    }
    unsigned int info = 0;
    // freexl cannot decrypt: a protected workbook shows its lock, with no password to try.
    if (freexl_get_info(xls.Handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        out.Status = BookStatus::Encrypted;
        return out;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(xls.Handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        out.Message = "the workbook's sheets cannot be counted";
        return out;
    }
    std::size_t cells = 0;
    for (unsigned short s = 0; s < sheets && s < MaxSheets; ++s) {
        Sheet sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(xls.Handle, s, &name) == FREEXL_OK && name)
            sheet.Name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(xls.Handle, s) == FREEXL_OK &&
            freexl_worksheet_dimensions(xls.Handle, &rows, &cols) == FREEXL_OK) {
            rows = std::min<unsigned>(rows, MaxSheetRows);
            for (unsigned r = 0; r < rows && cells <= MaxBookCells; ++r) {
                SheetRow row;
                row.Index = int(r);
                for (unsigned short c = 0; c < cols; ++c) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(xls.Handle, r, c, &v) != FREEXL_OK)
                        continue;
                    QString text = CellText(v);
                    if (text.isEmpty())
                        continue;
                    ++cells;
                    sheet.ColCount = std::max(sheet.ColCount, int(c) + 1);
                    row.Cells.emplace_back(int(c), std::move(text));
                }
                if (!row.Cells.empty()) {
                    sheet.RowCount = int(r) + 1;
                    sheet.Rows.push_back(std::move(row));
                }
            }
        }
        out.Book.Sheets.push_back(std::move(sheet));
    }
    out.Book.ActiveSheet = 1;
    out.Status = BookStatus::Ok;
    return out;
}

}  // namespace plendor::decode::sheets
