// The workbook readers of the decoding helper in-process, the sheet table's naming and the
// tab a workbook opens on.
#include "preview/decode/sheets/SheetThumbnail.h"
#include "preview/decode/sheets/Workbook.h"
#include "preview/frames/uPreviewSpreadsheet.h"
#include "preview/frames/uSheetModel.h"
#include "preview/source/FoundFileSource.h"
#include "preview/source/SealedMemfd.h"
#include "tests/preview/documents/OfficeZip.h"

#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

using namespace plendor::decode::sheets;

namespace {

// %1 is filled by QString::arg with the zero-based activeTab; the two sheets reach their parts
// only through their relationship ids.
const char *kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<workbookPr/><bookViews><workbookView activeTab="%1"/></bookViews><sheets>)"
    R"(<sheet name="First" sheetId="1" r:id="rId1"/><sheet name="Second" sheetId="2" r:id="rId2"/></sheets></workbook>)";
// One target is relative to xl/ and the other is absolute from the package root, so both ways of
// naming a part must land on the zip entries Book writes.
const char *kRels =
    R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Target="/xl/worksheets/other.xml"/></Relationships>)";
// Entry 0 is plain; entry 1 is two rich runs joined as "rich text", and its phonetic rPh text must
// not show.
const char *kStrings =
    R"(<sst><si><t>plain</t></si><si><r><t>rich </t></r><r><t>text</t></r><rPh><t>PHONETIC</t></rPh></si></sst>)";
// Style indices 0 to 3 select General, the custom date 164, built-in 10 and the colour-tagged 165;
// the backslashes escape the date's literal hyphens.
const char *kStyles =
    R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/>)"
    R"(<numFmt numFmtId="165" formatCode="[Red]0.00"/></numFmts><cellXfs>)"
    R"(<xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="10"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
// Row 2 is absent and row 3 reaches column L, giving 3 rows by 12 columns. H3 points at shared
// string 99, which the table lacks, and E3 carries a formula whose cached value is what shows.
const char *kSheet1 =
    R"(<worksheet><sheetData>)"
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row>)"
    R"(<row r="3"><c r="A3" s="1"><v>45244</v></c><c r="B3" s="2"><v>0.125</v></c><c r="C3" s="3"><v>2.5</v></c>)"
    R"(<c r="D3" t="b"><v>1</v></c><c r="E3" t="str"><f>A1&amp;"x"</f><v>plainx</v></c>)"
    R"(<c r="F3" t="inlineStr"><is><t>inline</t></is></c><c r="G3" t="e"><v>#DIV/0!</v></c>)"
    R"(<c r="H3" t="s"><v>99</v></c><c r="I3"><v>1234.5</v></c>)"
    R"(<c r="J3"><v>0.30000000000000004</v></c><c r="K3"><v>1.50</v></c><c r="L3"><v>1E3</v></c></row>)"
    R"(</sheetData></worksheet>)";

// Builds an xlsx package whose second sheet body is passed in, by default an empty worksheet.
std::vector<std::uint8_t> Book(int activeTab, const std::string &sheet2 = "<worksheet/>")
{
    return docstest::MakeZip({{"xl/workbook.xml", QString::fromUtf8(kWorkbook).arg(activeTab).toStdString()},
                              {"xl/_rels/workbook.xml.rels", kRels},
                              {"xl/sharedStrings.xml", kStrings},
                              {"xl/styles.xml", kStyles},
                              {"xl/worksheets/sheet1.xml", kSheet1},
                              {"xl/worksheets/other.xml", sheet2}});
}

// Searches the row's cells by column. A missing row or cell gives an empty string, so an expected
// "" does not tell an absent cell from an empty one.
QString Cell(const Sheet &s, int row, int col)
{
    if (const SheetRow *r = s.Row(row))
        for (const auto &[c, text] : r->Cells)
            if (c == col)
                return text;
    return {};
}

TEST(XlsxReader, CellsShowTheirCachedValues)
{
    const BookResult r = ReadXlsx(Book(1));
    ASSERT_EQ(int(r.Status), int(BookStatus::Ok)) << r.Message;
    ASSERT_EQ(r.Book.Sheets.size(), 2u);
    EXPECT_EQ(r.Book.Sheets[0].Name, "First");
    EXPECT_EQ(r.Book.Sheets[1].Name, "Second");
    // activeTab 1 in the XML comes back as ActiveSheet 2, so the book counts the active sheet from
    // 1.
    EXPECT_EQ(r.Book.ActiveSheet, 2);
    const Sheet &s = r.Book.Sheets[0];
    EXPECT_EQ(s.RowCount, 3);
    EXPECT_EQ(s.ColCount, 12);
    // A3 45244 with the date style shows 2023-11-14, B3 0.125 with built-in 10 shows 12.50%, and
    // C3 keeps 0.00 but drops [Red].
    const struct {
        int Row, Col;
        const char *Text;
    } cells[] = {
        {0, 0, "plain"}, {0, 2, "rich text"}, {0, 1, ""},  {2, 0, "2023-11-14"}, {2, 1, "12.50%"},
        {2, 2, "2.50"},  {2, 3, "TRUE"},      {2, 4, "plainx"}, {2, 5, "inline"}, {2, 6, "#DIV/0!"},
        {2, 7, ""},      {2, 8, "1234.5"},  // a shared string index past the table shows nothing
        {2, 9, "0.3"},   {2, 10, "1.5"},    {2, 11, "1000"},  // general numbers as the format shows them
    };
    for (const auto &c : cells)
        EXPECT_EQ(Cell(s, c.Row, c.Col), QString::fromUtf8(c.Text)) << c.Row << "," << c.Col;
    // An empty worksheet counts as having no content.
    EXPECT_FALSE(r.Book.Sheets[1].HasContent());
}

TEST(XlsxReader, PrefixedSheetsReadAsPlainOnes)
{
    // Some writers put the spreadsheet namespace on a prefix.
    const BookResult r = ReadXlsx(Book(0, R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                          R"(<x:sheetData><x:row r="2"><x:c r="B2" t="inlineStr"><x:is><x:t>prefixed</x:t>)"
                                          R"(</x:is></x:c><x:c r="C2"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)"));
    ASSERT_EQ(int(r.Status), int(BookStatus::Ok));
    const Sheet &s = r.Book.Sheets[1];
    EXPECT_EQ(Cell(s, 1, 1), "prefixed");
    EXPECT_EQ(Cell(s, 1, 2), "7");
    // The extents come from the largest row and column seen: row 2 and column C give 2 by 3.
    EXPECT_EQ(s.RowCount, 2);
    EXPECT_EQ(s.ColCount, 3);
}

// XFE is one column past XFD, the last name in the name table tested below.
TEST(XlsxReader, DamagedAndHostileParts)
{
    // Rows out of order and cells past the grid do not move what was read before them.
    const BookResult r = ReadXlsx(Book(0, R"(<worksheet><sheetData><row r="5"><c r="A5"><v>1</v></c></row>)"
                                          R"(<row r="2"><c r="XFE2"><v>2</v></c><c r="B2"><v>3</v></c></row>)"
                                          R"(</sheetData></worksheet>)"));
    ASSERT_EQ(int(r.Status), int(BookStatus::Ok));
    const Sheet &s = r.Book.Sheets[1];
    // Both rows are kept and ordered by index, though the part lists row 5 before row 2.
    ASSERT_EQ(s.Rows.size(), 2u);
    EXPECT_LT(s.Rows[0].Index, s.Rows[1].Index);

    // No workbook part: not previewed.
    EXPECT_NE(int(ReadXlsx(docstest::MakeZip({{"xl/other.xml", "<a/>"}})).Status), int(BookStatus::Ok));
    const std::vector<std::uint8_t> junk(100, 0x41);
    // 100 bytes of 'A' are no zip at all.
    EXPECT_NE(int(ReadXlsx(junk).Status), int(BookStatus::Ok));
}

// FormatXlsxNumber takes the value, the custom format code, the number format id and whether the
// book counts dates from 1904. Worked case: 45351.354166667 has a fraction of about 0.354167 days,
// which is 8.5 hours, so it shows 08:30.
TEST(XlsxNumbers, FormatsByStyle)
{
    const struct {
        double Value;
        const char *Code;
        int Id;
        bool Date1904;
        const char *Text;
    } cases[] = {
        {45244, "", 14, false, "2023-11-14"},
        {45351.354166667, "yyyy-mm-dd hh:mm", 164, false, "2024-02-29 08:30"},
        {59, "", 14, false, "1900-02-28"},   // the leap day 1900 never had lies after it
        {61, "", 14, false, "1900-03-01"},
        {0, "", 14, true, "1904-01-01"},
        {0.25, "", 9, false, "25%"},
        {0.125, "0.0%", 170, false, "12.5%"},
        {3.14159, "[Red]0.00", 165, false, "3.14"},
        {1e20, "", 0, false, "1e+20"},
        {42, "\"d\"0", 166, false, "42"},    // a quoted d is no date
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatXlsxNumber(c.Value, QString::fromUtf8(c.Code), c.Id, c.Date1904), QString::fromUtf8(c.Text))
            << c.Value << " " << c.Code;
}

// FirstTab takes the active sheet counted from 1, so 3 of 3 opens tab 2. Anything outside 1 to
// Count, or a book with no sheets, opens tab 0.
TEST(WorkbookTabs, ActiveSheetOrTheFirstTab)
{
    const struct {
        int Active, Count, Tab;
    } cases[] = {{1, 3, 0}, {3, 3, 2}, {4, 3, 0}, {0, 3, 0}, {-2, 3, 0}, {1, 0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TfrPreviewSpreadsheet::FirstTab(c.Active, c.Count), c.Tab) << c.Active << "/" << c.Count;

    // Column names count in letters without a zero. The 26 one-letter names cover 0 to 25 and the
    // 676 two-letter names cover 26 to 701, so 702 is AAA and 16383 is XFD.
    const struct {
        int Column;
        const char *Name;
    } names[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto &n : names)
        EXPECT_EQ(TSheetModel::ColumnName(n.Column), QString::fromLatin1(n.Name));
}

// ThumbnailSheet prefers a sheet with cells. With only sheet 2 filled it gives 2, both for
// ActiveSheet 1 and for an out-of-range 9. It gives 0 once no sheet has cells, and -1 for a book
// with no sheets.
TEST(WorkbookThumbnail, EmptyActiveSheetGivesWayToOneWithCells)
{
    Workbook book;
    book.Sheets.resize(3);
    // One row at index 0 holding a single cell in column 0.
    book.Sheets[2].Rows.push_back({0, {{0, QStringLiteral("x")}}});
    book.ActiveSheet = 1;
    EXPECT_EQ(ThumbnailSheet(book), 2);
    book.ActiveSheet = 9;  // out of range: the first sheet stands for it
    EXPECT_EQ(ThumbnailSheet(book), 2);
    book.Sheets[2].Rows.clear();
    EXPECT_EQ(ThumbnailSheet(book), 0);
    EXPECT_EQ(ThumbnailSheet(Workbook{}), -1);
}

// A FoundFileSource that serves its reads from a byte vector, so a sealed memory file can be made
// without a file on disk.
class BytesOnly final : public plendor::FoundFileSource {
public:
    explicit BytesOnly(std::vector<std::uint8_t> b) : FoundFileSource(std::int64_t(b.size())), m_b(std::move(b)) {}

protected:
    // Copies the requested range out of the vector and reports all length bytes as read.
    plendor::SourceRead ReadAt(std::uint64_t offset, void *buffer, std::size_t length) override
    {
        std::memcpy(buffer, m_b.data() + offset, length);
        return {length, 0};
    }

private:
    std::vector<std::uint8_t> m_b;
};

// The first check writes the four signature bytes of a compound file into an ordinary temporary
// file, and ReadXls must refuse it with Damaged and an error mentioning sealed. The second passes
// a zip through a sealed memory file, which gets as far as the signature check.
TEST(XlsReader, FreexlIsGivenOnlyASealedMemoryFile)
{
    // A descriptor of an ordinary file is refused before freexl sees a path.
    char name[] = "/tmp/plendor-xls-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    ASSERT_EQ(::write(fd, "\xD0\xCF\x11\xE0", 4), 4);
    BookResult r = ReadXls(fd);
    ::close(fd);
    EXPECT_EQ(int(r.Status), int(BookStatus::Damaged));
    EXPECT_NE(r.Message.find("sealed"), std::string::npos);

    // A sealed memory file that is no compound file is no workbook.
    BytesOnly zip(docstest::MakeZip({{"a", "b"}}));
    auto made = plendor::SealedMemfd::FromSource(zip, 0);
    ASSERT_TRUE(made.File);
    r = ReadXls(made.File->Fd());
    EXPECT_EQ(int(r.Status), int(BookStatus::WrongSignature));
}

}  // namespace
