#pragma once
// What a document or workbook session is told about its file: the extension it was found
// under, as a number in a request's Arg, and the shape of the sheet rows the helper answers.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace plendor::decode {

// The document extensions in Arg order (1-based; 0 is none).
inline constexpr std::array<const char *, 9> DocumentKeys = {"docx", "odt", "ods", "odp", "doc", "dot",
                                                             "wpd",  "wri", "pdb"};
// The workbook extensions; the first three go to the Excel 97-2003 reader.
inline constexpr std::array<const char *, 8> WorkbookKeys = {"xls",  "xla",  "xlt",  "xlsx",
                                                             "xlsm", "xltx", "xltm", "xlam"};

template <std::size_t N>
std::uint32_t KeyNumber(const std::array<const char *, N> &keys, const QString &key)
{
    for (std::size_t i = 0; i < N; ++i)
        if (key == QLatin1String(keys[i]))
            return std::uint32_t(i + 1);
    return 0;
}

template <std::size_t N>
QString KeyOfNumber(const std::array<const char *, N> &keys, std::uint32_t n)
{
    return n >= 1 && n <= N ? QString::fromLatin1(keys[n - 1]) : QString();
}

inline bool IsBiffWorkbookKey(std::uint32_t n)
{
    return n >= 1 && n <= 3;
}

// A failure whose Code is this is a password-protected file rather than a damaged one; with
// WrongPasswordCode the password given did not open it.
constexpr std::int32_t PasswordProtectedCode = 13;  // EACCES
constexpr std::int32_t WrongPasswordCode = 1;       // EPERM

// The answer to Sheets: the first row's caption is "active" with the 1-based active sheet as
// its value; then a row per sheet, its caption the name and its value "rows<TAB>columns".
// The answer to Cells: a row per sheet row asked, its caption the row number, its value the
// cells from column 0 to the last one holding text, separated by CellSeparator (a character
// no cell keeps).
inline constexpr char16_t CellSeparator = 0x1F;
// Rows per Cells request; the answer stays within the protocol's caps.
constexpr std::uint32_t MaxCellRows = 200;

}  // namespace plendor::decode
