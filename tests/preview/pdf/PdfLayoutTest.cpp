// What the program makes of a PDF helper's layout rows, which it does not trust: page sizes
// that make no sense become Letter, a page count without sizes takes the last size listed,
// a count past any real document is bounded, and a locked document has no pages.
#include "preview/frames/uPdfDocument.h"

#include <gtest/gtest.h>

using plendor::decode::Row;

namespace {

TDecodeResult Rows(std::vector<Row> rows)
{
    TDecodeResult r;
    r.Status = TDecodeStatus::Done;
    r.Rows = std::move(rows);
    return r;
}

TEST(PdfLayout, RowsBecomePagesWithinBounds)
{
    // Each case gives the helper's rows and the expected lock flag, the number of page sizes, and
    // the first and last sizes; a count of 99999999999 is expected to yield 1000000 sizes.
    const struct {
        const char *What;
        std::vector<Row> Rows;
        bool Locked;
        size_t Pages;
        QSizeF First, Last;
    } cases[] = {
        {"three A4 pages", {{false, "Locked", "0"}, {false, "Pages", "3"}, {false, "Page", "595.28 841.89"},
                            {false, "Page", "595.28 841.89"}, {false, "Page", "842 595"}},
         false, 3, QSizeF(595.28, 841.89), QSizeF(842, 595)},
        {"locked", {{false, "Locked", "1"}, {false, "Pages", "3"}, {false, "Page", "1 1"}}, true, 0, {}, {}},
        {"sizes beyond the listed ones", {{false, "Pages", "5"}, {false, "Page", "100 200"}}, false, 5,
         QSizeF(100, 200), QSizeF(100, 200)},
        {"no size at all", {{false, "Pages", "2"}}, false, 2, QSizeF(612, 792), QSizeF(612, 792)},
        {"absurd sizes", {{false, "Pages", "3"}, {false, "Page", "-5 10"}, {false, "Page", "nan nan"},
                          {false, "Page", "1e300 5"}},
         false, 3, QSizeF(612, 792), QSizeF(612, 792)},
        {"a count larger than any document", {{false, "Pages", "99999999999"}, {false, "Page", "10 10"}}, false,
         1000000, QSizeF(10, 10), QSizeF(10, 10)},
        {"a count that is no number", {{false, "Pages", "three"}, {false, "Page", "10 10"}}, false, 0, {}, {}},
        {"more sizes than pages", {{false, "Pages", "1"}, {false, "Page", "10 10"}, {false, "Page", "20 20"}},
         false, 1, QSizeF(10, 10), QSizeF(10, 10)},
    };
    for (const auto &c : cases) {
        // Labels any failure with the case's text, so a failing row of the table can be told apart
        // from the others.
        SCOPED_TRACE(c.What);
        const TPdfLayout l = ParsePdfLayout(Rows(c.Rows));
        EXPECT_TRUE(l.Ok);
        EXPECT_EQ(l.Locked, c.Locked);
        // A failed ASSERT ends the whole test, so the later cases and the crashed-helper check are
        // skipped too.
        ASSERT_EQ(l.Sizes.size(), c.Pages);
        // The locked case and the unreadable count both expect zero pages, and front() and back()
        // on an empty vector would be undefined.
        if (c.Pages) {
            EXPECT_EQ(l.Sizes.front(), c.First);
            EXPECT_EQ(l.Sizes.back(), c.Last);
        }
    }
    // The layout of a helper that crashed is expected to be not Ok and to carry the helper's
    // message as its error.
    TDecodeResult failed;
    failed.Status = TDecodeStatus::Crashed;
    failed.Message = QStringLiteral("the helper died");
    EXPECT_FALSE(ParsePdfLayout(failed).Ok);
    EXPECT_EQ(ParsePdfLayout(failed).Error, QStringLiteral("the helper died"));
}

TEST(PdfLayout, InformationRowsBecomeOneLineEach)
{
    // The newline in the title is expected to become a space, and an '=' inside a value stays
    // after the first '=' that joins caption and value.
    const QStringList lines = PdfInfoLines(Rows({{false, "Title", "Two\nlines"}, {false, "Author", "A=B"}}));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Title=Two lines"), QStringLiteral("Author=A=B")}));
}

}  // namespace
