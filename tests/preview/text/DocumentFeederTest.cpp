// A document of many parts goes into the browser part by part without moving the view: it
// opens at its top, and a reader who scrolled or put the cursor somewhere while the parts
// go in stays there.
#include "preview/text/uDocumentFeeder.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/text/uNoResourceDocument.h"
#include "tests/support/Wait.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// Numbered paragraphs, many parts long.
TNoResourceDocument *LongDocument()
{
    QString html = QStringLiteral("<h1>Top of the page</h1>");
    for (int i = 0; i < 1500; ++i)
        html += QStringLiteral("<p>Paragraph %1 of a page that goes in by parts, long enough to wrap.</p>").arg(i);
    html += QStringLiteral("<p>End of the page</p>");
    auto *doc = new TNoResourceDocument;
    doc->setHtml(html);
    return doc;
}

TEST(DocumentFeederTest, TheViewStaysWhereTheReaderLeftIt)
{
    enum TReader { rNothing, rScrolls, rClicksAtTheEnd };
    const struct {
        const char *Name;
        TReader Reader;
    } cases[] = {
        {"untouched: the top", rNothing},
        {"scrolled while the parts go in", rScrolls},
        {"cursor at the end of what is shown", rClicksAtTheEnd},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TNoLinkBrowser browser;
        browser.resize(400, 300);
        browser.show();
        auto *feeder = new TDocumentFeeder(&browser);
        TNoResourceDocument *doc = LongDocument();
        const int whole = doc->characterCount();
        ASSERT_GT(whole, 10 * TDocumentFeeder::PartChars);
        feeder->Show(doc);
        ASSERT_TRUE(feeder->IsFeeding());
        // The first part laid out, as the window does before it paints.
        browser.document()->documentLayout()->documentSize();
        QScrollBar *bar = browser.verticalScrollBar();
        ASSERT_GT(bar->maximum(), 200) << "the first part is taller than the view";
        EXPECT_EQ(bar->value(), 0) << "the first part moved the view";
        int at = 0, cursor = 0;
        if (c.Reader == rScrolls) {
            at = bar->maximum() / 2;
            bar->setValue(at);
        } else if (c.Reader == rClicksAtTheEnd) {
            QTextCursor end(browser.document());
            end.movePosition(QTextCursor::End);
            cursor = end.position();
            browser.setTextCursor(end);
            at = bar->value();
        }
        ASSERT_TRUE(plendor::test::WaitFor("the last part", [&] { return !feeder->IsFeeding(); }));
        EXPECT_EQ(browser.document()->characterCount(), whole);
        EXPECT_EQ(bar->value(), at);
        EXPECT_EQ(browser.textCursor().position(), cursor);
    }
}

}  // namespace
