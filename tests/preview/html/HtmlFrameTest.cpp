// A web page larger than one part goes into the pane's browser part by part: once all parts
// are in, the shown page holds the same text and the same tables as the page built whole,
// and a new preview or a clear while parts still go in stops them. Under a dark desktop
// palette a page still shows dark text on white where it sets no colours of its own.
#include "engine/e_uFiles.h"
#include "preview/frames/uPreviewHtml.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "preview/text/uBoundedDocument.h"
#include "preview/text/uNoLinkBrowser.h"
#include "preview/uPreviewLink.h"
#include "tests/preview/PreviewTestSources.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

using previewtest::BytesSource;

namespace {

// Pumps events until Done holds; the failure names the condition and the bound.
::testing::AssertionResult WaitFor(const std::function<bool()> &Done, int Ms = 60000)
{
    return plendor::test::WaitFor("the condition", Done, Ms);
}

int Tables(QTextDocument *doc)
{
    int n = 0;
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        n += qobject_cast<QTextTable *>(f) != nullptr;
    return n;
}

// Paragraphs with a table after every third, tables first and last too.
QByteArray Page(int Sections)
{
    QByteArray html = "<html><head><title>Parts</title></head><body><table><tr><td>first</td></tr></table>";
    for (int i = 0; i < Sections; ++i) {
        html += "<h3>Section " + QByteArray::number(i) + "</h3><p>";
        for (int k = 0; k < 6; ++k)
            html += "Paragraph text \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 that fills the page. ";
        html += "</p>";
        if (i % 3 == 0)
            html += "<table border=1><tr><td>" + QByteArray::number(i) + "</td><td>b</td></tr></table>";
    }
    html += "<table><tr><td>last</td></tr></table></body></html>";
    return html;
}

class HtmlFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Files.Clear(-1, true);
        PreviewLink.ResetToDefaults();
        PreviewLink.OnOpenReader = [this](int n) -> std::shared_ptr<plendor::FoundFileSource> {
            return std::make_shared<BytesSource>(Bytes.at(size_t(n)));
        };
        Pane.resize(400, 600);
        Pane.show();
        Pane.OnPreviewFinish = [this](int n) { Finished = n; };
    }
    void TearDown() override
    {
        Pane.Controller()->WaitForWorkers();
        PreviewLink.ResetToDefaults();
        Files.Clear(-1, true);
    }
    int Add(const QByteArray &Html)
    {
        TFileInfo f;
        f.strName = QStringLiteral("page%1.html").arg(Bytes.size());
        f.blnFolder = false;
        f.aSize = Html.size();
        Bytes.push_back(Html);
        return Files.Add(f, 0, false);
    }
    void Preview(int n)
    {
        Finished = -1;
        Pane.PreviewFile(n, false);
        ASSERT_TRUE(WaitFor([&] { return Finished == n; }));
        ASSERT_EQ(Pane.Controller()->PreviewType(), ptHtml);
    }
    TfrPreviewHtml *Frame() { return Pane.frPreview_main->frPreviewHtml; }

    std::vector<QByteArray> Bytes;
    TfrPreview Pane;
    int Finished = -1;
};

TEST_F(HtmlFrameTest, ALargePageArrivesWholeByParts)
{
    const QByteArray html = Page(600);
    QTextDocument whole;
    whole.setHtml(TfrPreviewHtml::DecodePage(html));
    ASSERT_GT(whole.characterCount(), 3 * TfrPreviewHtml::ChunkChars);

    Preview(Add(html));
    QTextDocument *shown = Frame()->hvMain->document();
    EXPECT_TRUE(Frame()->IsFeeding()) << "a page of several parts went in at once";
    EXPECT_GT(shown->characterCount(), 0) << "the first part shows at once";
    ASSERT_TRUE(WaitFor([&] { return !Frame()->IsFeeding(); }));
    EXPECT_EQ(shown->toPlainText(), whole.toPlainText());
    EXPECT_EQ(shown->characterCount(), whole.characterCount());
    EXPECT_EQ(Tables(shown), Tables(&whole));
    EXPECT_EQ(shown->metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Parts"));
}

TEST_F(HtmlFrameTest, ANewPreviewOrAClearStopsTheParts)
{
    const int large = Add(Page(2000));
    const int small = Add("<html><body><p>small page</p></body></html>");
    Preview(large);
    ASSERT_TRUE(Frame()->IsFeeding());
    Preview(small);
    EXPECT_FALSE(Frame()->IsFeeding());
    EXPECT_EQ(Frame()->hvMain->toPlainText(), QStringLiteral("small page"));

    Preview(large);
    ASSERT_TRUE(Frame()->IsFeeding());
    Pane.ClearPreview(true);
    EXPECT_FALSE(Frame()->IsFeeding());
    EXPECT_TRUE(Frame()->hvMain->toPlainText().isEmpty());
}

// The colours of the shown page under a dark palette (as qt6ct's "darker" scheme gives the
// desktop): the page's own colours where it sets them, else dark text on white as a browser
// shows a page; never the palette's light text on a white the page asked for.
TEST_F(HtmlFrameTest, ADarkPaletteLeavesThePageReadable)
{
    const QPalette previous = QApplication::palette();
    QPalette dark;
    for (const auto &[role, colour] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
             {QPalette::Window, QColor(0x30, 0x30, 0x30)}, {QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0)},
             {QPalette::Base, QColor(0x24, 0x24, 0x24)}, {QPalette::Text, QColor(0xE6, 0xE6, 0xE6)},
             {QPalette::Button, QColor(0x3A, 0x3A, 0x3A)}, {QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0)}})
        dark.setColor(role, colour);
    QApplication::setPalette(dark);
    const QByteArray text = "<p style=\"font-size:48px\">MMMMMMMM</p>";
    const struct {
        const char *Name;
        QByteArray Html;
        bool DarkPage;  // the page's background is dark, its text light
    } cases[] = {
        {"white page, no text colour", "<html><body bgcolor=\"white\">" + text + "</body></html>", false},
        {"white by style", "<html><body style=\"background:#ffffff\">" + text + "</body></html>", false},
        {"no colours at all", "<html><body>" + text + "</body></html>", false},
        {"its own dark colours", "<html><body style=\"background:#101010; color:#f0f0f0\">" + text + "</body></html>", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Preview(Add(c.Html));
        ASSERT_TRUE(WaitFor([&] { return !Frame()->IsFeeding(); }));
        const QImage shown = Frame()->hvMain->viewport()->grab().toImage();
        ASSERT_FALSE(shown.isNull());
        int darkest = 255, lightest = 0;
        for (int y = 0; y < std::min(shown.height(), 120); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int g = qGray(shown.pixel(x, y));
                darkest = std::min(darkest, g);
                lightest = std::max(lightest, g);
            }
        const int background = qGray(shown.pixel(shown.width() - 4, shown.height() - 4));
        if (c.DarkPage) {
            EXPECT_LT(background, 40);
            EXPECT_GT(lightest, 200);
        } else {
            EXPECT_GT(background, 240);
            EXPECT_LT(darkest, 60) << "the text is not dark";
        }
    }
    QApplication::setPalette(previous);
}

// A page that was cut says so in a note above it. The note is the program's: it is drawn in the
// program's window colours, on a dark page as on a light one, not in a grey over the page.
TEST_F(HtmlFrameTest, TheNoteAboveACutPageIsInTheProgramsColours)
{
    // A paragraph longer than a line may be is broken, and the note says so.
    const QByteArray longLine = QByteArray("word ").repeated(kMaxLineChars / 5 + 100);
    const QPalette own = QApplication::palette();
    const QColor back = own.color(QPalette::Active, QPalette::Window), text = own.color(QPalette::Active, QPalette::WindowText);
    const struct {
        const char *Name;
        QByteArray Html;
    } cases[] = {
        {"dark page", "<html><body style=\"background:#101010; color:#f0f0f0\"><p>" + longLine + "</p></body></html>"},
        {"light page", "<html><body bgcolor=\"white\"><p>" + longLine + "</p></body></html>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Preview(Add(c.Html));
        ASSERT_TRUE(WaitFor([&] { return !Frame()->IsFeeding(); }));
        QTextDocument *shown = Frame()->hvMain->document();
        const QTextBlock note = shown->begin();
        ASSERT_EQ(note.text(), LayoutCutNote());
        EXPECT_EQ(note.blockFormat().background().color(), back);
        ASSERT_FALSE(note.textFormats().isEmpty());
        EXPECT_EQ(note.textFormats().front().format.foreground().color(), text);
        // Under the note's first letters the window colour and the window's text colour are
        // drawn, whatever the page's background.
        const QRect line = Frame()->hvMain->cursorRect(QTextCursor(note)).united(
            Frame()->hvMain->cursorRect([&] {
                QTextCursor end(note);
                end.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 8);
                return end;
            }()));
        const QImage shownPixels = Frame()->hvMain->viewport()->grab(line).toImage();
        ASSERT_FALSE(shownPixels.isNull());
        bool windowColour = false, textColour = false;
        for (int y = 0; y < shownPixels.height(); ++y)
            for (int x = 0; x < shownPixels.width(); ++x) {
                const QColor p = shownPixels.pixelColor(x, y);
                windowColour = windowColour || p == back;
                textColour = textColour || qAbs(qGray(p.rgb()) - qGray(text.rgb())) < 24;
            }
        EXPECT_TRUE(windowColour) << "the note is not on the window's colour";
        EXPECT_TRUE(textColour) << "the note is not in the window's text colour";
    }
}

}  // namespace
