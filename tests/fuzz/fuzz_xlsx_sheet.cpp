// links: plendor_decode_formats
// Arbitrary bytes cut in three (at the first two 0xFF bytes) as a worksheet, the shared
// strings and the styles of a workbook: the reader must end on every input, keep rows in
// order and cells inside the grid.
#include "preview/decode/sheets/Workbook.h"
#include "tests/preview/documents/OfficeZip.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string parts[3];
    int n = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && n < 2)
            ++n;
        else
            parts[n] += char(data[i]);
    }
    const auto zip = docstest::MakeZip(
        {{"xl/workbook.xml", R"(<workbook><bookViews><workbookView activeTab="0"/></bookViews><sheets>)"
                             R"(<sheet name="S" r:id="rId1" xmlns:r="r"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
         {"xl/worksheets/sheet1.xml", parts[0]},
         {"xl/sharedStrings.xml", parts[1]},
         {"xl/styles.xml", parts[2]}});
    const auto r = plendor::decode::sheets::ReadXlsx(zip);
    for (const auto &sheet : r.Book.Sheets) {
        int last = -1;
        for (const auto &row : sheet.Rows) {
            if (row.Index <= last || row.Index >= plendor::decode::sheets::MaxSheetRows)
                std::abort();
            last = row.Index;
            for (const auto &[col, text] : row.Cells)
                if (col < 0 || col >= plendor::decode::sheets::MaxSheetCols)
                    std::abort();
        }
    }
    return 0;
}
