/*
 * Chooses which sheet of a workbook a thumbnail shows, and paints that sheet's first cells into an
 * image laid out like an on-screen grid. The painting draws light grid lines, then each cell's
 * first text line clipped to its cell. The image is flipped for right-to-left sheets. The index
 * ThumbnailSheet returns is a position in book.Sheets.
 */
#include "preview/decode/sheets/SheetThumbnail.h"

#include "_shared_units/units/gui/uOutsideText.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace plendor::decode::sheets {

int ThumbnailSheet(const Workbook &book)
{
    const int count = int(book.Sheets.size());
    if (count == 0)
        return -1;
    // ActiveSheet is 1-based and may lie outside the sheets, so an out-of-range value falls back
    // to index 0: ActiveSheet 5 with 3 sheets gives 0.
    const int active = book.ActiveSheet >= 1 && book.ActiveSheet <= count ? book.ActiveSheet - 1 : 0;
    if (book.Sheets[std::size_t(active)].HasContent())
        return active;
    for (int i = 0; i < count; ++i)
        if (book.Sheets[std::size_t(i)].HasContent())
            return i;
    return active;
}

QImage DrawSheetThumbnail(const Sheet &sheet, int width, int height, bool rightToLeft)
{
    // Clamped to 8..2048, so a zero or huge request still gives a drawable image of bounded size.
    const int w = std::clamp(width, 8, 2048);
    const int h = std::clamp(height, 8, 2048);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    p.setFont(font);
    const QFontMetrics fm(font);
    const int rowHeight = fm.height() + 4;
    // Ten digit advances plus 6 pixels; the cell rectangle below keeps 3 pixels of padding on each
    // side.
    const int colWidth = fm.horizontalAdvance(QLatin1Char('0')) * 10 + 6;
    // One extra row and column, so a partly visible last cell is still drawn.
    const int rows = h / rowHeight + 1;
    const int cols = w / colWidth + 1;
    p.setPen(QColor(0xD4, 0xD4, 0xD4));
    for (int c = 0; c <= cols; ++c)
        p.drawLine(c * colWidth, 0, c * colWidth, h);
    for (int r = 0; r <= rows; ++r)
        p.drawLine(0, r * rowHeight, w, r * rowHeight);
    p.setPen(Qt::black);
    for (const SheetRow &row : sheet.Rows) {
        // Rows ascend by Index, so the first row below the image ends the loop.
        if (row.Index >= rows)
            break;
        for (const auto &[col, text] : row.Cells) {
            // Cells ascend by column, so the first column past the image ends this row.
            if (col >= cols)
                break;
            const QRect cell(col * colWidth + 3, row.Index * rowHeight, colWidth - 6, rowHeight);
            // A cell's text comes from the file: its first line, cut at the cell's edge.
            DrawOutsideText(p, cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                            text.section(QLatin1Char('\n'), 0, 0), TOutsideTextForm::RunningText);
        }
    }
    p.end();
    // Flipped left to right so the first column lies at the right edge.
    return rightToLeft ? image.mirrored(true, false) : image;
}

}  // namespace plendor::decode::sheets
