// The details rows of pictures, documents, spreadsheets, PDFs, web pages and texts: headings
// never stand alone, dates go to their own group, and meta tags are read in every form pages
// use (quoted, unquoted, charset alone or in a content type).
#include "_shared_units/units/uFormatSettings.h"
#include "core/uLanguage.h"
#include "preview/details/uDetailsBuilder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Rows as "# heading" and "caption=value".
QStringList Rows(const TDetails &details)
{
    // Each row becomes one string, so a whole list can be compared with one EXPECT_EQ; a data row
    // with an empty value still reads "Caption=", which is how the cases tell an empty row from a
    // missing one.
    QStringList rows;
    for (const TDetail &d : details)
        rows << (d.IsGroup ? QStringLiteral("# ") + d.Caption : d.Caption + u'=' + d.Value);
    return rows;
}

class DetailsBuilderTest : public ::testing::Test {
protected:
    // Runs once before the suite's cases. The captions come from the English texts in the source
    // tree's language folder, and the default format settings give the "12,345" and "3/15/2009
    // 10:15:00 AM" forms that the expectations are written in.
    static void SetUpTestSuite()
    {
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        SetLanguage(QStringLiteral("English"));
        SetFormatSettings(TFormatSettings{});
    }
    // Clearing the folder keeps later suites from loading texts out of this suite's folder.
    static void TearDownTestSuite() { SetLanguageFolder(QString()); }
};

TEST_F(DetailsBuilderTest, Text)
{
    // Only the last extension goes ("a.b.log" gives "a.b") and a leading dot stays (".profile").
    // Line breaks are not counted as characters: "ab\ncde" is 2 + 3 = 5. "\r\n" is one break, and
    // a final break opens no new line. In "x\r\r\n" the lone "\r" also ends a line, giving 1
    // character on 2 lines. Empty text has 0 lines, and 12,345 characters without a break make one
    // line.
    struct TCase {
        const char *FileName;
        QString Text;
        QStringList Expected;
    } cases[] = {
        {"notes.txt", QStringLiteral("ab\ncde"),
         {"# General", "File name=notes", "# Content", "Characters=5", "Lines=2"}},
        {"a.b.log", QStringLiteral("ab\r\ncde\r\n"), {"# General", "File name=a.b", "# Content", "Characters=5", "Lines=2"}},
        {".profile", QStringLiteral("x\r\r\n"), {"# General", "File name=.profile", "# Content", "Characters=1", "Lines=2"}},
        {"empty.txt", QString(), {"# General", "File name=empty", "# Content", "Characters=0", "Lines=0"}},
        {"big.log", QString(12345, QLatin1Char('x')), {"# General", "File name=big", "# Content", "Characters=12,345", "Lines=1"}},
    };
    // The file name in the message tells which case failed.
    for (const TCase &c : cases)
        EXPECT_EQ(Rows(PreviewDetails.GetTextDetails(QString::fromLatin1(c.FileName), c.Text)), c.Expected) << c.FileName;
}

TEST_F(DetailsBuilderTest, Picture)
{
    // Under a single Picture heading, with no General group, width and height each get their own
    // row besides the combined "4000 x 3000".
    EXPECT_EQ(Rows(PreviewDetails.GetImageDetails(4000, 3000)),
              (QStringList{"# Picture", "Dimensions=4000 x 3000", "Width=4000 pixels", "Height=3000 pixels"}));
}

TEST_F(DetailsBuilderTest, Document)
{
    // Case one gives the application only by argument and case two only in the summary; each
    // reaches the Application row. Title and Application rows appear even when empty, while
    // Author, Pages, Company and "Last saved by" appear only when the summary sets them.
    TDocumentSummary undated;
    undated.Title = QStringLiteral("Plan");
    undated.Author = QStringLiteral("Ann");
    undated.PageCount = 3;
    undated.LastPrinted = EncodeDateTime(2009, 3, 15, 10, 15, 0);
    undated.LastAuthor = QStringLiteral("Bob");
    TDocumentSummary dated;
    dated.AppName = QStringLiteral("Writer");
    dated.Company = QStringLiteral("Korvath");
    dated.Created = EncodeDateTime(2009, 3, 15, 10, 15, 0);
    // The two lines "ab" and "cde" count 5 characters in every case, because the break between
    // them is not counted.
    const QStringList text{QStringLiteral("ab"), QStringLiteral("cde")};
    struct TCase {
        const char *Name;
        // std::nullopt stands for a document without a summary: General and Content still appear,
        // and the content holds only the character count.
        std::optional<TDocumentSummary> Summary;
        QString AppName;
        QStringList Expected;
    } cases[] = {
        // Without a creation or save date there is no print date, though the document has one.
        {"no dates", undated, QStringLiteral("Word"),
         {"# General", "Title=Plan", "Author=Ann", "Application=Word", "# Content", "Characters=5", "Pages=3",
          "# Dates and people", "Last saved by=Bob"}},
        {"dated, print date empty", dated, QString(),
         {"# General", "Title=", "Application=Writer", "# Content", "Characters=5", "# Dates and people",
          "Company=Korvath", "Created=3/15/2009 10:15:00 AM", "Last printed="}},
        // Nothing for the third group: its heading goes.
        {"no summary", std::nullopt, QString(), {"# General", "Title=", "Application=", "# Content", "Characters=5"}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Rows(PreviewDetails.GetDocumentDetails(c.Summary, text, c.AppName)), c.Expected) << c.Name;
}

TEST_F(DetailsBuilderTest, Spreadsheet)
{
    // The sheet count sits under General, and the current sheet's name and size under Content;
    // 1048576 rows show with separators as "1,048,576".
    EXPECT_EQ(Rows(PreviewDetails.GetSpreadsheetDetails(QStringLiteral("Calc"), 2, QStringLiteral("Sheet1"), 1048576, 16)),
              (QStringList{"# General", "Application=Calc", "Sheets=2", "# Content", "Sheet name=Sheet1",
                           "Rows=1,048,576", "Columns=16"}));
}

TEST_F(DetailsBuilderTest, PDF)
{
    // Each line is "key=value", and the key becomes the caption as written. Spaces around key and
    // value are trimmed (" Author = Ann "), and a line without '=' gives an empty value. A value
    // that parses as "D:" or "d:" plus date and time moves to the dates group, showing the time as
    // written whatever the zone ("+01'00'" or "Z"). A month of 13 or a cut-short date stays raw
    // under General. No lines give no rows, not even a heading.
    struct TCase {
        const char *Name;
        QStringList Lines;
        QStringList Expected;
    } cases[] = {
        {"dates in their own group",
         {"CreationDate=D:20090315101500+01'00'", "Title=Report"},
         {"# General", "Title=Report", "# Dates and people", "CreationDate=3/15/2009 10:15:00 AM"}},
        {"empty value and no equals sign",
         {" Author = Ann ", "Producer=", "Keywords"},
         {"# General", "Author=Ann", "Producer=", "Keywords="}},
        {"a date that does not parse stays raw",
         {"ModDate=D:20091399101500", "CreationDate=d:2009031510"},
         {"# General", "ModDate=D:20091399101500", "CreationDate=d:2009031510"}},
        // A blank line adds nothing, so the dates' heading takes the place of the empty first one.
        {"only dates", {"  ", "ModDate=d:20090315101500Z"}, {"# Dates and people", "ModDate=3/15/2009 10:15:00 AM"}},
        {"no lines", {}, {}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Rows(PreviewDetails.GetPDFDetails(c.Lines)), c.Expected) << c.Name;
}

TEST_F(DetailsBuilderTest, WebPage)
{
    // The title row always shows the argument "T", even where the source has its own title tag,
    // and all seven rows appear in every case, empty where the head gives nothing. Tag and
    // attribute names match in any letter case, and single and double quotes both work. An
    // unquoted value ends at the tag's '>', keeping the slash in "Ann/". The charset comes either
    // from a content type or from a charset attribute, and an unclosed quote or an unclosed tag
    // yields no value.
    struct TCase {
        const char *Name;
        QString Source;
        QStringList Expected;
    } cases[] = {
        {"quoted keywords and content type",
         QStringLiteral("<html><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                        "<META NAME=\"keywords\" CONTENT=\"a, b\"><meta name='author' content='Ann Lee'>"
                        "</head><body></body></html>"),
         {"# General", "Title=T", "Author=Ann Lee", "Character set=utf-8", "# Content", "Description=",
          "Keywords=a, b"}},
        {"short charset and unquoted values",
         QStringLiteral("<head><meta charset=\"windows-1251\"><meta name=description content=Plain>"
                        "<meta name=author content=Ann/></head>"),
         {"# General", "Title=T", "Author=Ann/", "Character set=windows-1251", "# Content", "Description=Plain",
          "Keywords="}},
        {"content without a closing mark",
         QStringLiteral("<head><meta name=\"keywords\" content=\"a, b></head>"),
         {"# General", "Title=T", "Author=", "Character set=", "# Content", "Description=", "Keywords="}},
        // "authorship" is not "author"; the later tag that is gives the value.
        {"a longer name is another name",
         QStringLiteral("<head><meta name=\"authorship\" content=\"no\"><meta name=\"author\" content=\"yes\"></head>"),
         {"# General", "Title=T", "Author=yes", "Character set=", "# Content", "Description=", "Keywords="}},
        {"tags outside the head are not read",
         QStringLiteral("<head><title>T</title></head><body><meta name=\"keywords\" content=\"x\"></body>"),
         {"# General", "Title=T", "Author=", "Character set=", "# Content", "Description=", "Keywords="}},
        {"a meta tag cut off", QStringLiteral("<meta name=\"keywords\" content=\"x\""),
         {"# General", "Title=T", "Author=", "Character set=", "# Content", "Description=", "Keywords="}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Rows(PreviewDetails.GetHTMLDetails(QStringLiteral("T"), c.Source)), c.Expected) << c.Name;
}

TEST_F(DetailsBuilderTest, HeadingsFollowTheLanguage)
{
    // Every heading, the web page's content group included, is a language text.
    s_PreviewDetails.Set(1, QStringLiteral("Inhalt"));
    // With an empty title and source the builder still gives seven rows: General, Title, Author,
    // Character set, the content heading at index 4, Description and Keywords.
    const TDetails rows = PreviewDetails.GetHTMLDetails(QString(), QString());
    // English is reloaded before the assertions, so replaced text 1 is undone even when an ASSERT
    // below ends the test early, and later tests see the usual heading.
    SetLanguage(QStringLiteral("English"));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_TRUE(rows[4].IsGroup);
    EXPECT_EQ(rows[4].Caption, QStringLiteral("Inhalt"));
}

}  // namespace
