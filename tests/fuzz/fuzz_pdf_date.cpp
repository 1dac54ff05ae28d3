// links: plendor_preview
// Reads arbitrary text as PDF dates and as the document information and layout rows a PDF
// helper sends: a date is 0 or a real day between the years 0 and 9999, the details never
// hold more rows than lines plus their two groups, and a layout never has more pages than
// its bound.
#include "preview/details/uDetailsBuilder.h"
#include "preview/frames/uPdfDocument.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TDateTime date = PDFDateToDateTime(text);
    // Days from 30 December 1899: year 0 lies about -693,960 days away, year 9999 +2,958,465.
    if (date != 0 && (date < -700000 || date > 2958466))
        std::abort();
    if (PDFDateToDateTime(text) != date)
        std::abort();

    const QStringList lines = text.split(u'\n');
    const TDetails details = PreviewDetails.GetPDFDetails(lines);
    if (details.size() > size_t(lines.size()) + 2)
        std::abort();

    TDecodeResult rows;
    rows.Status = TDecodeStatus::Done;
    for (const QString &line : lines) {
        const qsizetype sp = line.indexOf(u' ');
        rows.Rows.push_back({false, line.left(sp).toStdString(), sp < 0 ? std::string() : line.mid(sp + 1).toStdString()});
    }
    const TPdfLayout layout = ParsePdfLayout(rows);
    if (layout.Sizes.size() > 1000000 || (layout.Locked && !layout.Sizes.empty()))
        std::abort();
    for (const QSizeF &s : layout.Sizes)
        if (!(s.width() > 0 && s.height() > 0))
            std::abort();
    return 0;
}
