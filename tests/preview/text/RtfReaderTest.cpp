// Our RTF reader: code pages, Unicode with fallbacks, skipped destinations and binary data,
// damaged and hostile nesting, character formats and tables, and a document read on a worker
// thread that the user interface can show.
#include "preview/text/uRtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// The temporary document returned by ReadRtfDocument is freed at the end of the statement, after
// its plain text has been copied out.
QString PlainText(const QByteArray &rtf)
{
    return ReadRtfDocument(rtf)->toPlainText();
}

struct TTextCase {
    const char *Name;
    QByteArray Rtf;
    QString Expected;
};

TEST(RtfReaderTest, Text)
{
    const TTextCase cases[] = {
        {"paragraphs", R"({\rtf1\ansi Hello\par World})", QStringLiteral("Hello\nWorld")},
        {"line and tab", R"({\rtf1 a\line b\tab c})", QStringLiteral("a\nb\tc")},
        {"escapes", R"({\rtf1 a\\b\{c\}})", QStringLiteral("a\\b{c}")},
        {"named characters", R"({\rtf1 \emdash\lquote x\rquote\~})", QStringLiteral("\u2014\u2018x\u2019 ")},
        {"line breaks of the file", "{\\rtf1 ab\r\ncd\n}", QStringLiteral("abcd")},
        {"ansicpg 1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", QString::fromUtf8("При")},
        {"default 1252", R"({\rtf1\ansi caf\'e9})", QString::fromUtf8("café")},
        {"fcharset 204 over ansicpg 1252",
         R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f1 \'cf\'f0\f0 \'e9})",
         QString::fromUtf8("Прé")},
        {"fcharset 0 is Western also in a Cyrillic document",
         R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fnil\fcharset204 Arial;}{\f1\fnil\fcharset0 Calibri;}}\'cf\f1 \'e9})",
         QString::fromUtf8("Пé")},
        {"fcharset 1 follows ansicpg",
         R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fnil\fcharset1 Calibri;}}\f0 \'cf\'f0})", QString::fromUtf8("Пр")},
        {"double-byte code page", R"({\rtf1\ansi\ansicpg932 \'82\'a0})", QString::fromUtf8("あ")},
        {"\\u with a ? fallback", R"({\rtf1 \u1055?\u1088?\u1080?})", QString::fromUtf8("При")},
        {"\\uc2 skips a hex fallback", R"({\rtf1\uc2 \u1055\'3f\'3fA})", QString::fromUtf8("ПA")},
        {"\\uc0 skips nothing", R"({\rtf1\uc0\u1055 A})", QString::fromUtf8("ПA")},
        {"\\uc is kept per group", R"({\rtf1 {\uc2 \u1055??}\u1088?B})", QString::fromUtf8("ПрB")},
        {"negative \\u", R"({\rtf1 \u-3913?})", QString(QChar(0xF0B7))},
        {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", QString::fromUtf8("😀")},
        {"fallback ends at a brace", R"({\rtf1\uc3 \u1055?}X)", QString::fromUtf8("П")},
        {"skipped destinations",
         R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}}{\info{\title Secret}{\author Me}}{\*\generator Gen;}{\header Head}Body})",
         QStringLiteral("Body")},
        {"unknown \\* destination", R"({\rtf1 A{\*\futureword stuff {nested}}B})", QStringLiteral("AB")},
        {"field result shown, instruction not", R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt Link}}})",
         QStringLiteral("Link")},
        {"\\bin data with braces", "{\\rtf1 A{\\pict\\bin4 {{}\\}B}", QStringLiteral("AB")},
        {"\\bin in text", "{\\rtf1 A\\bin3 x}yB}", QStringLiteral("AB")},
        {"\\bin longer than the file", R"({\rtf1 A\bin999999999 xyz})", QStringLiteral("A")},
        {"\\bin in a fallback", "{\\rtf1 \\u1055\\bin2 ??B}", QString::fromUtf8("ПB")},
        {"missing closing braces", R"({\rtf1 Hello{\b bold)", QStringLiteral("Hellobold")},
        {"text after the document", R"({\rtf1 A}}}B{C})", QStringLiteral("A")},
        {"closing braces first", R"(}}{\rtf1 A})", QStringLiteral("A")},
        {"cut in a control word", R"({\rtf1 A\par)", QStringLiteral("A\n")},
        {"cut after a backslash", "{\\rtf1 A\\", QStringLiteral("A")},
        {"cut in a hex byte", "{\\rtf1 A\\'c", QStringLiteral("A")},
        {"bad hex", R"({\rtf1 \'zzok})", QStringLiteral("zzok")},
        {"overlong control word", QByteArray("{\\rtf1 A\\") + QByteArray(100, 'x') + " B}", QStringLiteral("AB")},
        {"huge parameter", R"({\rtf1 \fs99999999999999999999 A\u99999999999?B})", QStringLiteral("AB")},
        {"not RTF", "plain words", QStringLiteral("plain words")},
        {"empty", "", QString()},
    };
    // More worked cases: \bin4 skips four raw bytes after its delimiter, braces and backslashes
    // included, so they open or close no group; a \bin running past the end drops the rest; in a
    // fallback, \bin2 and its bytes count as a single unit, so B stays; an overlong word or an
    // overflowing number is dropped without emitting anything; input without the rtf header comes
    // back as it is.
    for (const TTextCase &c : cases)
        EXPECT_EQ(PlainText(c.Rtf), c.Expected) << c.Name;
}

TEST(RtfReaderTest, DeepNestingEndsCleanly)
{
    // Far more levels than the reader keeps group state for, so these cases run past its nesting
    // cap.
    const int depth = 10000;
    // The same count of opening and closing braces, so the balanced case ends back at the
    // outermost group.
    const QByteArray open(depth, '{'), close(depth, '}');
    struct TCase {
        const char *Name;
        QByteArray Rtf;
        QString Expected;
    } cases[] = {
        {"balanced", "{\\rtf1 " + open + "deep" + close + " tail}", QStringLiteral("deep tail")},
        {"never closed", "{\\rtf1 " + open + "deep", QStringLiteral("deep")},
        // Past the cap a group keeps only its destination: a skipped one deep down still
        // skips only until its own brace.
        {"skip below the cap", "{\\rtf1 " + open + "{\\*\\x hidden}shown" + close + "}", QStringLiteral("shown")},
        {"formats below the cap", "{\\rtf1 " + open + "{\\b B}N" + close + "}", QStringLiteral("BN")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(PlainText(c.Rtf), c.Expected) << c.Name;
}

// Each one-letter group checks one format against the defaults set outside it: \fs counts half
// points, so \fs20 is 10 points and \fs40 is 20.
TEST(RtfReaderTest, CharacterFormats)
{
    const auto doc = ReadRtfDocument(
        R"({\rtf1{\fonttbl{\f0 Times;}{\f1 Courier New;}}\f0\fs20 {\b B}{\i I}{\ul U}{\fs40 S}{\f1 C}{\b\plain P}N\b0})");
    ASSERT_EQ(doc->toPlainText(), QStringLiteral("BIUSCPN"));
    struct TCase {
        int Position;
        bool Bold, Italic, Underline;
        double Points;
        const char *Family;
    } cases[] = {
        {0, true, false, false, 10, "Times"},  {1, false, true, false, 10, "Times"},
        {2, false, false, true, 10, "Times"},  {3, false, false, false, 20, "Times"},
        {4, false, false, false, 10, "Courier New"}, {5, false, false, false, 12, "Times"},
        {6, false, false, false, 10, "Times"},
    };
    for (const TCase &c : cases) {
        QTextCursor cursor(doc.get());
        // QTextCursor::charFormat gives the format of the character before the cursor, hence
        // position + 1 to read the character at Position.
        cursor.setPosition(c.Position + 1);  // the format of the character before the cursor
        const QTextCharFormat f = cursor.charFormat();
        EXPECT_EQ(f.fontWeight() == QFont::Bold, c.Bold) << c.Position;
        EXPECT_EQ(f.fontItalic(), c.Italic) << c.Position;
        EXPECT_EQ(f.fontUnderline(), c.Underline) << c.Position;
        EXPECT_DOUBLE_EQ(f.fontPointSize(), c.Points) << c.Position;
        // fontFamilies is a variant; its first entry is compared, and an empty list gives an empty
        // string that no case expects.
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), QString::fromLatin1(c.Family)) << c.Position;
    }
}

// Text and background colours come from the colour table; the automatic entry, an index past
// the table and \plain leave the view's own colour.
TEST(RtfReaderTest, Colours)
{
    // Entry 0 is empty, the automatic colour; entries 1 to 3 are red, blue and yellow.
    const QByteArray table = R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;\red255\green255\blue0;})";
    // \highlight and \cb both give a background; \cf0, the out-of-range \cf9 and \cf1 followed by
    // \plain all leave the text colour unset; the last group checks that a hex character keeps its
    // group's colour.
    const auto doc = ReadRtfDocument("{\\rtf1" + table
                                     + R"(N{\cf1 R}{\cf2 B}{\cf1\highlight3 H}{\cf2\cb3 C}{\cf0 A}{\cf9 X}{\cf1\plain P}{\cf1 \'e9})");
    ASSERT_EQ(doc->toPlainText(), QString::fromUtf8("NRBHCAXPé"));
    const QColor none;
    const struct {
        int Position;
        QColor Text, Back;
    } cases[] = {
        {0, none, none},          {1, Qt::red, none},       {2, Qt::blue, none},
        {3, Qt::red, Qt::yellow}, {4, Qt::blue, Qt::yellow}, {5, none, none},
        {6, none, none},          {7, none, none},          {8, Qt::red, none},
    };
    for (const auto &c : cases) {
        QTextCursor cursor(doc.get());
        cursor.setPosition(c.Position + 1);
        const QTextCharFormat f = cursor.charFormat();
        // Only an explicit brush counts as a colour; a format without one means the view's own
        // colour, compared as an invalid QColor.
        const QColor text = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
        const QColor back = f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor();
        EXPECT_EQ(text, c.Text) << c.Position;
        EXPECT_EQ(back, c.Back) << c.Position;
    }
    // A colour table with a first entry of its own, a cut one, and one that claims the text.
    const struct {
        const char *Name;
        QByteArray Rtf;
        QString Text;
        QColor First;
    } tables[] = {
        {"entry 0 with a colour", R"({\rtf1{\colortbl\red0\green128\blue0;}\cf0 G})", QStringLiteral("G"), QColor(0, 128, 0)},
        {"cut table", R"({\rtf1{\colortbl;\red255)", QString(), none},
        {"text and symbols inside the table", R"({\rtf1{\colortbl;\red255 junk\'41\{;}\cf1 T})", QStringLiteral("T"), Qt::red},
    };
    // The cut table ends the document inside the table, so there is no text and no character whose
    // colour could be read.
    for (const auto &t : tables) {
        const auto d = ReadRtfDocument(t.Rtf);
        EXPECT_EQ(d->toPlainText(), t.Text) << t.Name;
        // Nothing to place a cursor after, so the colour check is skipped.
        if (t.Text.isEmpty())
            continue;
        QTextCursor cursor(d.get());
        cursor.setPosition(1);
        const QTextCharFormat f = cursor.charFormat();
        EXPECT_EQ(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(), t.First) << t.Name;
    }
}

TEST(RtfReaderTest, Alignment)
{
    // \pard resets the paragraph properties, so the third paragraph, with no alignment word, is
    // expected left-aligned.
    const auto doc = ReadRtfDocument(R"({\rtf1\pard\qc Centre\par\pard\qr Right\par\pard Left})");
    QTextBlock block = doc->begin();
    EXPECT_EQ(block.blockFormat().alignment(), Qt::AlignHCenter);
    block = block.next();
    EXPECT_EQ(block.blockFormat().alignment(), Qt::AlignRight);
    block = block.next();
    EXPECT_EQ(block.text(), QStringLiteral("Left"));
    // The mask keeps only the horizontal bits, so the check does not depend on vertical flags in
    // the block format.
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

// The tables of a document, each as rows of cell texts.
std::vector<std::vector<QStringList>> Tables(QTextDocument &doc)
{
    // Collects only tables that are direct children of the root frame, in document order.
    std::vector<std::vector<QStringList>> tables;
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        std::vector<QStringList> rows;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cursor = cell.firstCursorPosition();
                cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                cells << cursor.selectedText();
            }
            rows.push_back(cells);
        }
        tables.push_back(rows);
    }
    return tables;
}

TEST(RtfReaderTest, Tables)
{
    // Both rows define two cells with \cellx; row2 ends its second cell with nothing in it, giving
    // an empty string.
    const QByteArray row1 = R"(\trowd\cellx1000\cellx2000\pard\intbl A\cell B\cell\row)";
    const QByteArray row2 = R"(\trowd\cellx1000\cellx2000\pard\intbl C\cell\cell\row)";
    struct TCase {
        const char *Name;
        QByteArray Rtf;
        std::vector<std::vector<QStringList>> Expected;
        // A null After skips the last-block check, while an empty string would require an empty
        // last block.
        QString After;  // text of the last block
    } cases[] = {
        {"two rows and text after", "{\\rtf1 Before\\par " + row1 + row2 + "\\pard After\\par}",
         {{{"A", "B"}, {"C", ""}}}, QString()},
        {"two tables", "{\\rtf1 " + row1 + "\\pard Mid\\par " + row2 + "\\pard End}",
         {{{"A", "B"}}, {{"C", ""}}}, QStringLiteral("End")},
        {"more cells than defined", R"({\rtf1\trowd\cellx1000\pard\intbl A\cell B\cell C\cell\row\pard Z})",
         {{{"A", "B", "C"}}}, QStringLiteral("Z")},
        {"row never ended", R"({\rtf1\trowd\cellx1000\cellx2000\pard\intbl A\cell B)", {{{"A", "B"}}}, QString()},
        {"paragraphs in a cell", R"({\rtf1\trowd\cellx1000\pard\intbl A\par B\cell\row\pard Z})",
         {{{QStringLiteral("A\u2029B")}}}, QStringLiteral("Z")},
    };
    for (const TCase &c : cases) {
        // A row with more cells than \cellx words grows the table to three columns, and a row
        // never ended still keeps the cells read so far.
        const auto doc = ReadRtfDocument(c.Rtf);
        EXPECT_EQ(Tables(*doc), c.Expected) << c.Name;
        if (!c.After.isNull())
            EXPECT_EQ(doc->lastBlock().text(), c.After) << c.Name;
    }
}

// A document read on a worker thread must come back owned by the application thread and without a
// parent, or the user interface could not show it.
TEST(RtfReaderTest, ReadOnAWorkerTheDocumentBelongsToTheApplicationThread)
{
    std::unique_ptr<QTextDocument> doc;
    // doc is written only on the worker; wait() finishes before it is read here, so the two
    // threads never touch it at once.
    QThread *worker = QThread::create([&doc] { doc = ReadRtfDocument(R"({\rtf1 From a worker})"); });
    worker->start();
    // Thirty seconds is a bound against a hang; the thread object is deleted only once it has
    // finished.
    ASSERT_TRUE(worker->wait(30000));
    delete worker;
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(doc->parent(), nullptr);
    EXPECT_EQ(doc->toPlainText(), QStringLiteral("From a worker"));
}

}  // namespace
