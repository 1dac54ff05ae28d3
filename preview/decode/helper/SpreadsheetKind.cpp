// Workbooks from the preload's sealed memory file, read once per session and kept for its
// requests: Sheets gives names, sizes and the active sheet, Cells a window of rows of one
// sheet (the pane's table asks as it scrolls), Thumbnail the sheet drawn as a grid.
#include "preview/decode/cfb/CompoundFile.h"
#include "preview/decode/crypto/EncryptedPackage.h"
#include "preview/decode/documents/DocumentText.h"
#include "preview/decode/helper/DecodeKinds.h"
#include "preview/decode/protocol/OfficeKeys.h"
#include "preview/decode/protocol/ThumbnailBox.h"
#include "preview/decode/sheets/SheetThumbnail.h"
#include "preview/decode/sheets/Workbook.h"
#include "preview/source/SealedMemfd.h"

namespace plendor::decode {

namespace {

using namespace sheets;

// A row's value in the protocol: its cells up to the last with text, each cut so the row
// stays within one field.
std::string RowValue(const SheetRow &row)
{
    // Cell c is preceded by exactly c separators: a cell at column 0 adds none, one at column 2
    // pads the gap, so cells at columns 0 and 2 give "a", separator, separator, "b".
    QString value;
    int col = 0;
    // The share per cell is counted in characters, four bytes each as the most one can take in
    // UTF-8; with four cells each keeps at most a sixteenth of MaxRowField characters, but never
    // fewer than 16.
    const qsizetype cellCap = qsizetype(MaxRowField / 4 / std::max<std::size_t>(row.Cells.size(), 1));
    for (const auto &[c, text] : row.Cells) {
        for (; col < c; ++col)
            value += QChar(CellSeparator);
        QString cell = text.left(std::max<qsizetype>(cellCap, 16));
        // A separator inside a cell's text would split it into two columns, so it becomes a space.
        cell.replace(QChar(CellSeparator), QLatin1Char(' '));
        value += cell;
    }
    std::string out = value.toStdString();
    // The floor of 16 characters per cell can still overrun the field, so the bytes are cut here
    // as well.
    if (out.size() > MaxRowField) {
        std::size_t end = MaxRowField;
        // Bytes of the form 10xxxxxx continue a character; stepping back over them puts the cut at
        // the start of a character, so no partial character is sent.
        while (end > 0 && (std::uint8_t(out[end]) & 0xC0) == 0x80)
            --end;
        out.resize(end);
    }
    return out;
}

class SpreadsheetSession final : public DecodeSession {
public:
    explicit SpreadsheetSession(std::shared_ptr<FoundFileSource> source) : m_source(std::move(source)) {}

    // Sheets must come first: it alone carries the workbook key in Arg and reads the workbook;
    // Cells and Thumbnail work on what it read.
    Outcome Run(const RequestMsg &request) override
    {
        const auto op = static_cast<DecodeOp>(request.Op);
        if (op == DecodeOp::Sheets) {
            if (Outcome failed; !Load(request.Arg, failed))
                return failed;
            RowsMsg out;
            // The first row is not a sheet; it gives the index of the active sheet, and the sheet
            // rows follow in workbook order as "rows<TAB>columns".
            out.Rows.push_back({false, "active", std::to_string(m_book.Book.ActiveSheet)});
            for (const Sheet &s : m_book.Book.Sheets)
                out.Rows.push_back({false, s.Name.left(1024).toStdString(),
                                    std::to_string(s.RowCount) + "\t" + std::to_string(s.ColCount)});
            return out;
        }
        if (!m_loaded)
            return Failure("the workbook's sheets were not asked for first");
        // A workbook that failed to read stays failed for these operations; only another Sheets
        // request reports why.
        if (m_book.Status != BookStatus::Ok)
            return Failure("the workbook could not be read");
        // Arg names the sheet, Width the first row and Height how many rows, at most MaxCellRows.
        if (op == DecodeOp::Cells) {
            if (request.Arg >= m_book.Book.Sheets.size())
                return Failure("no such sheet");
            const Sheet &sheet = m_book.Book.Sheets[request.Arg];
            RowsMsg out;
            const std::uint32_t count = std::min(request.Height, MaxCellRows);
            // Counted in 64 bits so Width plus count cannot wrap. With Width 100, Height 50 and a
            // sheet of 120 rows, rows 100 to 119 come back. A row with no cells still comes back,
            // captioned, with an empty value.
            for (std::uint64_t r = request.Width; r < std::uint64_t(request.Width) + count && r < std::uint64_t(sheet.RowCount); ++r) {
                Row row;
                row.Caption = std::to_string(r);
                if (const SheetRow *cells = sheet.Row(int(r)))
                    row.Value = RowValue(*cells);
                out.Rows.push_back(std::move(row));
            }
            return out;
        }
        if (op == DecodeOp::Thumbnail) {
            if (request.Width == 0 || request.Height == 0 || request.Width > MaxPixelSide / 2 ||
                request.Height > MaxPixelSide / 2)
                return Failure("a thumbnail box out of bounds");
            // A negative index means the workbook has no sheet to draw.
            const int n = ThumbnailSheet(m_book.Book);
            if (n < 0)
                return Failure("the workbook has no sheets");
            return PixelsOf(DrawSheetThumbnail(m_book.Book.Sheets[std::size_t(n)], int(request.Width),
                                               int(request.Height), request.Arg != 0));
        }
        return Failure("workbooks give sheets, cells and thumbnails only");
    }

    void SetPassword(const std::string &password) override
    {
        // Another password: the workbook is read again with it at the next request.
        if (password != m_password) {
            m_password = password;
            // Only a workbook held back by its lock is read again; one that opened or was damaged
            // keeps its result. After the reset, Cells and Thumbnail fail until Sheets reads it
            // again.
            if (m_loaded && (m_book.Status == BookStatus::Encrypted || m_book.Status == BookStatus::WrongPassword))
                m_loaded = false;
        }
    }

private:
    bool Load(std::uint32_t key, Outcome &failed)
    {
        if (!m_loaded) {
            // Set before the read, so a failed read is kept and not repeated on each request.
            m_loaded = true;
            m_book = Read(key);
        }
        switch (m_book.Status) {
        case BookStatus::Ok:
            return true;
        case BookStatus::Encrypted:
            failed = Failure("the workbook is password protected", PasswordProtectedCode);
            return false;
        case BookStatus::WrongPassword:
            failed = Failure("the password does not open the workbook", WrongPasswordCode);
            return false;
        default:
            failed = Failure(m_book.Message.empty() ? "the workbook is damaged" : m_book.Message);
            return false;
        }
    }

    // The key decides the reader: Excel 97-2003 keys go straight to the sealed memory file's
    // descriptor. Other keys have the whole file read into memory, where a compound file is either
    // an encrypted Office Open XML package or an older workbook under a newer name.
    BookResult Read(std::uint32_t key)
    {
        BookResult r;
        if (KeyOfNumber(WorkbookKeys, key).isEmpty()) {
            r.Message = "no workbook kind given";
            return r;
        }
        auto *memfd = dynamic_cast<MemfdSource *>(m_source.get());
        if (IsBiffWorkbookKey(key)) {
            if (!memfd) {
                r.Message = "an Excel 97-2003 workbook is read only from a sealed memory file";
                return r;
            }
            return ReadXls(memfd->Fd());
        }
        std::vector<std::uint8_t> bytes(std::size_t(m_source->Size()));
        const SourceRead read = m_source->Read(0, bytes.data(), bytes.size());
        if (!read.ok()) {
            r.Message = "reading the workbook failed";
            return r;
        }
        // The read may return fewer bytes than the size reported; only those are kept.
        bytes.resize(read.Bytes);
        if (HasCompoundSignature(bytes)) {
            if (docs::IsEncryptedOoxml(bytes)) {
                r.Status = BookStatus::Encrypted;
                // With no password the status stays Encrypted, which Load reports as password
                // protected.
                if (m_password.empty())
                    return r;
                std::vector<std::uint8_t> package;
                switch (crypto::OpenEncryptedPackage(bytes, QString::fromStdString(m_password), package, &r.Message)) {
                case crypto::CryptoStatus::Ok:
                    return ReadXlsx(package);
                case crypto::CryptoStatus::WrongPassword:
                    r.Status = BookStatus::WrongPassword;
                    return r;
                case crypto::CryptoStatus::Unsupported:
                    return r;  // a lock no password of ours opens
                case crypto::CryptoStatus::Damaged:
                    r.Status = BookStatus::Damaged;
                    return r;
                }
            }
            // An Excel 97-2003 workbook saved under a newer name opens as what it is.
            if (memfd)
                return ReadXls(memfd->Fd());
            r.Status = BookStatus::WrongSignature;
            r.Message = "an Excel 97-2003 workbook under an Office Open XML name";
            return r;
        }
        // Bytes without a compound signature are taken as an Office Open XML package.
        return ReadXlsx(bytes);
    }

    std::shared_ptr<FoundFileSource> m_source;
    std::string m_password;
    BookResult m_book;
    // True once m_book holds a result, whether success or failure.
    bool m_loaded = false;
};

std::unique_ptr<DecodeSession> MakeSpreadsheet(SessionContext &context)
{
    return std::make_unique<SpreadsheetSession>(context.Source);
}

}  // namespace

void RegisterSpreadsheetKind()
{
    RegisterKind(static_cast<std::uint32_t>(DecodeKind::Spreadsheet), &MakeSpreadsheet);
}

}  // namespace plendor::decode
