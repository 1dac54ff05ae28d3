// The document readers of the decoding helper, called in-process on small byte fixtures, and
// the frame's text cleaning.
#include "preview/decode/documents/DocumentText.h"
#include "preview/decode/documents/PalmDocText.h"
#include "preview/decode/documents/WordBinaryText.h"
#include "preview/frames/uDocumentText.h"
#include "tests/preview/documents/OfficeZip.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plendor::decode::docs;

namespace {

// Built from a string_view of a C literal, so the bytes stop at the first NUL; the literals passed
// here contain none.
std::vector<std::uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

TEST(DocumentCleaning, ShrinksBlankRunsAndDropsPictureReferences)
{
    // Blank lines before the first text and after the last are dropped, and the three blanks
    // between "Hello" and "World" shrink to one. "Pictures/1000.png" is dropped, while
    // "Pictures/not a picture" is kept as text.
    struct Case {
        QStringList Lines;
        QString Shown;
    } cases[] = {
        {{"Pictures/1000.png", "", "Hello", "", "", "", "World", "", ""}, "Hello\n\nWorld"},
        {{"", "", "Text", "Pictures/not a picture"}, "Text\nPictures/not a picture"},
        {{"One", "Two"}, "One\nTwo"},
        // Nothing but blanks: the text stays as it was, and the frame shows no preview.
        {{"", "  ", ""}, "\n  \n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CleanDocumentText(c.Lines), c.Shown) << c.Lines.join('|').toStdString();
    // Although CleanDocumentText hands these blanks back unchanged, the thumbnail text of the same
    // lines is empty.
    EXPECT_TRUE(DocumentThumbnailText({"", "  ", ""}, 200).isEmpty());
}

TEST(DocumentCleaning, ThumbnailTakesTheFirstCharactersOfTheCleanedText)
{
    // The two leading blanks are cleaned away, so the cleaned text starts with the 49 'a's.
    QStringList lines{"", ""};
    for (int i = 0; i < 100; ++i)
        lines << QString(49, QChar('a' + i % 26));  // 100 lines of 49 + 1 = 5,000 characters
    const QString text = DocumentThumbnailText(lines, 200);
    // The 200th character ends a line; the text is trimmed after the cut.
    EXPECT_EQ(text, CleanDocumentText(lines).left(200).trimmed());
    // Four lines of 49 characters plus a break fill exactly 4 × 50 = 200 characters. The 200th is
    // the fourth line's break, which trimming removes, leaving 199.
    EXPECT_EQ(text.size(), 199);
    EXPECT_TRUE(text.startsWith(QString(49, 'a') + '\n'));
}

TEST(DocumentSignatures, EachKindChecksItsOwnBytes)
{
    // The fixture is a 0x90-byte block: fcMac at offset 14 ends the text at 0x90, "Hello
    // Write\r\n" sits at 0x80, and every other byte is zero.
    std::vector<std::uint8_t> write(0x90, 0);
    write[1] = 0xBE;
    write[14] = 0x90;  // fcMac
    std::memcpy(write.data() + 0x80, "Hello Write\r\n", 13);
    write[0] = 0x7A;   // any first byte

    // A program-database header under the same pdb key, padded to 4096 bytes so that its length is
    // not what makes the Palm reader turn it down.
    std::vector<std::uint8_t> msf = Bytes("Microsoft C/C++ MSF 7.00\r\n\x1a" "DS");
    msf.resize(4096);

    // The cases separate two failures. Bytes that do not start the way the key's format does give
    // WrongSignature: a zip given as "doc", plain text given as "docx", or an empty-zip end
    // record. A matching start with a broken or missing inside gives Damaged: a zip without the
    // document part, a wpd start followed by text, or a bare zip header given as "odt".
    struct Case {
        const char *Key;
        std::vector<std::uint8_t> Data;
        DocStatus Status;
    } cases[] = {
        {"wri", write, DocStatus::Ok},
        {"wri", {0x31, 0xBF, 0x00, 0x00, 'n', 'o'}, DocStatus::WrongSignature},
        {"pdb", msf, DocStatus::WrongSignature},
        {"docx", Bytes("PK\x05\x06 empty zip"), DocStatus::WrongSignature},
        {"docx", docstest::MakeZip({{"other.xml", "<a/>"}}), DocStatus::Damaged},
        {"docx", Bytes("not a zip at all"), DocStatus::WrongSignature},
        {"doc", Bytes("PK\x03\x04 zip as doc"), DocStatus::WrongSignature},
        {"wpd", Bytes("\xFFWPC damaged"), DocStatus::Damaged},
        {"odt", Bytes("PK\x03\x04"), DocStatus::Damaged},
    };
    for (const Case &c : cases) {
        const DocumentText t = ReadDocument(c.Data, QString::fromLatin1(c.Key));
        EXPECT_EQ(int(t.Status), int(c.Status)) << c.Key << " " << t.Message;
    }
    // The "\r\n" is not part of the line, and the zero bytes between the text's end and fcMac add
    // no line.
    const DocumentText t = ReadDocument(write, QStringLiteral("wri"));
    EXPECT_EQ(t.Lines, QStringList{"Hello Write"});
}

TEST(DocumentReaders, WritePicturesAreLeftOut)
{
    // Text, a picture paragraph of 8 bytes, text; the paragraph page (page 2) marks the
    // picture with fGraphics.
    const std::string before = "Before\r\n", picture = "\x01\x02PICT\r\n", after = "After\r\n";
    // Three 128-byte pages: the header, the text from 0x80, and the paragraph page at 2 × 128 =
    // 256.
    std::vector<std::uint8_t> w(0x80 + 128 + 128, 0);
    w[0] = 0x31;
    w[1] = 0xBE;
    // The text ends at 0x80 + 8 + 8 + 7 = 151.
    const std::uint32_t fcMac = std::uint32_t(0x80 + before.size() + picture.size() + after.size());
    std::memcpy(w.data() + 14, &fcMac, 4);
    w[18] = 2;  // pnPara
    w[20] = 3;  // pnFntb
    std::memcpy(w.data() + 0x80, (before + picture + after).data(), fcMac - 0x80);
    std::uint8_t *page = w.data() + 2 * 128;
    // The three runs end at 136, 144 and 151. Each entry on the page is a 4-byte limit followed by
    // a 2-byte property offset, starting at byte 4, after fcFirst.
    const std::uint32_t fcFirst = 0x80, lims[3] = {std::uint32_t(0x80 + before.size()),
                                                    std::uint32_t(0x80 + before.size() + picture.size()), fcMac};
    std::memcpy(page, &fcFirst, 4);
    // 0xFFFF leaves a run with no stored properties; only the middle entry points at the property
    // block.
    const std::uint16_t plain = 0xFFFF, graphic = 40;  // properties at byte 44 of the page
    for (int i = 0; i < 3; ++i) {
        std::memcpy(page + 4 + i * 6, &lims[i], 4);
        std::memcpy(page + 4 + i * 6 + 4, i == 1 ? &graphic : &plain, 2);
    }
    page[44] = 17;            // cch
    page[44 + 1 + 16] = 0x10;  // fGraphics
    // The page's last byte holds its entry count, 3.
    page[127] = 3;
    const DocumentText t = ReadDocument(w, QStringLiteral("wri"));
    ASSERT_EQ(int(t.Status), int(DocStatus::Ok));
    // The middle run, bytes 136 to 144 holding the picture, is skipped, and the text on both sides
    // remains.
    EXPECT_EQ(t.Lines, (QStringList{"Before", "After"}));
}

TEST(DocumentReaders, DocxAndOpenDocumentText)
{
    const auto docx = docstest::MakeZip({
        {"word/document.xml",
         R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
         R"(<w:p><w:r><w:t>Hello</w:t><w:tab/><w:t xml:space="preserve"> world</w:t></w:r></w:p>)"
         R"(<w:p><w:r><w:t>line</w:t><w:br/><w:t>break &amp; more</w:t></w:r></w:p></w:body></w:document>)"},
        {"docProps/core.xml",
         R"(<cp:coreProperties xmlns:cp="c" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>T</dc:title>)"
         R"(<dc:creator>Ada</dc:creator></cp:coreProperties>)"},
    });
    DocumentText t = ReadDocument(docx, QStringLiteral("docx"));
    ASSERT_EQ(int(t.Status), int(DocStatus::Ok)) << t.Message;
    EXPECT_EQ(t.Lines, (QStringList{"Hello\t world", "line", "break & more"}));
    EXPECT_TRUE(t.HasSummary);
    EXPECT_EQ(t.Summary[field::Title], "T");
    EXPECT_EQ(t.Summary[field::Author], "Ada");

    // Text inside the automatic styles is left out. text:h and text:p each give a line, text:s
    // with c="3" gives three spaces, text:tab gives a tab, and text:line-break starts a new line.
    const auto odt = docstest::MakeZip({
        {"content.xml",
         R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
         R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:automatic-styles>)"
         R"(<text:p>style text is no content</text:p></office:automatic-styles><office:body><office:text>)"
         R"(<text:h>Head</text:h><text:p>a<text:s text:c="3"/>b<text:tab/>c<text:line-break/>d</text:p>)"
         R"(</office:text></office:body></office:document-content>)"},
    });
    t = ReadDocument(odt, QStringLiteral("odt"));
    ASSERT_EQ(int(t.Status), int(DocStatus::Ok)) << t.Message;
    EXPECT_EQ(t.Lines, (QStringList{"Head", "a   b\tc", "d"}));
}

TEST(DocumentReaders, DocumentTypeDeclarationsAreRefused)
{
    // An entity that would expand a billion times is never looked at: the DTD ends the part.
    const auto docx = docstest::MakeZip({
        {"word/document.xml", R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;">]>)"
                              R"(<w:document xmlns:w="w"><w:p><w:t>&b;</w:t></w:p></w:document>)"},
    });
    const DocumentText t = ReadDocument(docx, QStringLiteral("docx"));
    // The result is Damaged rather than WrongSignature: the zip and its part are found, and the
    // refusal comes from reading the part.
    EXPECT_EQ(int(t.Status), int(DocStatus::Damaged));
}

// A WordDocument stream with its text at 0x400 and a piece table over it.
struct WordFixture {
    // Doc is 0x800 zero bytes and the text is written from 0x400 on, so all of a fixture's pieces
    // must fit below 0x800.
    std::vector<std::uint8_t> Doc = std::vector<std::uint8_t>(0x800, 0);
    std::vector<std::uint8_t> Table;

    // Little-endian writers, public so that the damage cases can rewrite the table.
    void Put16(std::vector<std::uint8_t> &b, size_t at, unsigned v) { b[at] = v & 0xFF; b[at + 1] = v >> 8; }
    void Put32(std::vector<std::uint8_t> &b, size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = (v >> (8 * i)) & 0xFF;
    }
    // Pieces: (text, 8-bit?) in order.
    WordFixture(std::vector<std::pair<std::u16string, bool>> pieces, std::uint16_t flags = 0x0200)
    {
        // The header's identifying word goes at 0 and the flags word at 0x0A; as the tests show,
        // 0x0200 reads back as Table1, and 0x0300 also sets Encrypted.
        Put16(Doc, 0, 0xA5EC);
        Put16(Doc, 0x0A, flags);
        size_t at = 0x400;
        std::vector<std::uint32_t> cps{0}, fcs;
        for (const auto &[text, narrow] : pieces) {
            // An 8-bit piece stores its byte offset doubled, with bit 0x40000000 set, and a UTF-16
            // piece stores its plain offset; a first 8-bit piece at 0x400 gives 0x40000800.
            fcs.push_back(narrow ? (0x40000000u | std::uint32_t(at * 2)) : std::uint32_t(at));
            for (char16_t c : text) {
                if (narrow)
                    Doc[at++] = std::uint8_t(c);
                else
                    Put16(Doc, at, c), at += 2;
            }
            // Character positions accumulate: "Café " (5), the second piece (4) and the field
            // piece (15) give 0, 5, 9 and 24.
            cps.push_back(cps.back() + std::uint32_t(text.size()));
        }
        // The total character count, 24 in the three-piece test, goes at 0x4C.
        Put32(Doc, 0x4C, cps.back());
        const size_t n = pieces.size();
        // Table layout: a type byte 0x02, a 32-bit length, n + 1 positions, then n 8-byte
        // descriptors with the offset at byte 2 of each. For three pieces that is 5 + 16 + 24 = 45
        // bytes, with a length of 40.
        Table.assign(5 + (n + 1) * 4 + n * 8, 0);
        Table[0] = 0x02;
        Put32(Table, 1, std::uint32_t((n + 1) * 4 + n * 8));
        for (size_t i = 0; i <= n; ++i)
            Put32(Table, 5 + i * 4, cps[i]);
        for (size_t i = 0; i < n; ++i)
            Put32(Table, 5 + (n + 1) * 4 + i * 8 + 2, fcs[i]);
        // The piece table's offset in the table stream (0) and its size go at 0x1A2 and 0x1A6.
        Put32(Doc, 0x1A2, 0);
        Put32(Doc, 0x1A6, std::uint32_t(Table.size()));
    }
};

TEST(WordPieceTable, EightBitAndUtf16PiecesMakeTheText)
{
    // Only "\r" ends a paragraph, so the first two pieces join into one line. In the third piece,
    // the field code between 0x13 and 0x14 drops out along with the marks, and the field result
    // "7" stays.
    WordFixture f({{u"Caf\xE9 ", true}, {u"\x041C\x0438\x0440\r", false}, {u"\x13 PAGE \x14" u"7\x15 end\r", true}});
    WordFib fib;
    // A null error pointer is accepted here.
    ASSERT_TRUE(ReadWordFib(f.Doc, fib, nullptr));
    EXPECT_TRUE(fib.Table1);
    EXPECT_FALSE(fib.Encrypted);
    QStringList lines;
    std::string error;
    ASSERT_TRUE(ReadWordPieces(f.Doc, f.Table, fib, lines, &error)) << error;
    EXPECT_EQ(lines, (QStringList{QString::fromUtf16(u"Caf\xE9 \x041C\x0438\x0440"), "7 end"}));
}

TEST(WordPieceTable, DamageIsReportedNotRead)
{
    WordFixture f({{u"Hello\r", true}});
    WordFib fib;
    ASSERT_TRUE(ReadWordFib(f.Doc, fib, nullptr));
    // In "piece beyond the stream", offset 5 + 8 + 2 is the single piece's offset field, behind
    // two 4-byte positions; 0x100000 with the 8-bit bit set points at byte 0x80000, far past the
    // 0x800-byte stream. In "odd piece table size", 13 cannot equal (n + 1) × 4 + n × 8 for any n.
    // In "no piece table", type byte 0x07 replaces 0x02.
    struct Case {
        const char *What;
        std::function<void(WordFixture &, WordFib &)> Damage;
    } cases[] = {
        {"piece beyond the stream", [](WordFixture &w, WordFib &) { w.Put32(w.Table, 5 + 8 + 2, 0x40000000u | 0x100000u); }},
        {"piece table beyond the table", [](WordFixture &, WordFib &b) { b.LcbClx = 4096; }},
        {"odd piece table size", [](WordFixture &w, WordFib &) { w.Put32(w.Table, 1, 13); }},
        {"no piece table", [](WordFixture &w, WordFib &) { w.Table[0] = 0x07; }},
    };
    for (const Case &c : cases) {
        // Each case damages its own copy of the fixture and the header, so the damage does not add
        // up from case to case.
        WordFixture w = f;
        WordFib b = fib;
        c.Damage(w, b);
        QStringList lines;
        std::string error;
        EXPECT_FALSE(ReadWordPieces(w.Doc, w.Table, b, lines, &error)) << c.What;
        EXPECT_FALSE(error.empty()) << c.What;
    }
    // These flags differ from the default only in 0x0100, and ReadWordFib reports the file as
    // encrypted.
    WordFixture locked({{u"Secret\r", true}}, 0x0300);
    ASSERT_TRUE(ReadWordFib(locked.Doc, fib, nullptr));
    EXPECT_TRUE(fib.Encrypted);
}

TEST(PalmDoc, DecompressionCases)
{
    struct Case {
        std::vector<std::uint8_t> In;
        std::string Out;
        bool Ok;
    } cases[] = {
        {Bytes("plain"), "plain", true},
        {{0x03, 0x00, 0x01, 0x02}, std::string("\x00\x01\x02", 3), true},  // a run of literals
        {{'a', 'b', 'c', 0x80, 0x1D}, "abcabcabcab", true},                 // distance 3, length 5 + 3
        {{0xE1}, " a", true},                                               // space and 0x61
        {{'a', 0x80, 0x28}, "", false},                                     // reaches before the start
    };
    // Every case decodes with a 4096-byte cap, and the output is compared only when decoding
    // succeeds.
    for (const Case &c : cases) {
        std::vector<std::uint8_t> out;
        EXPECT_EQ(PalmDocDecompress(c.In, out, 4096), c.Ok);
        if (c.Ok)
            EXPECT_EQ(std::string(out.begin(), out.end()), c.Out);
    }
    // The output stays within its cap however the references repeat.
    std::vector<std::uint8_t> bomb{'x'};
    // A thousand back-references after one 'x' would grow well past 4096 bytes; decoding still
    // reports success and fills exactly up to the cap.
    for (int i = 0; i < 1000; ++i)
        bomb.insert(bomb.end(), {0x80, 0x0F});
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(PalmDocDecompress(bomb, out, 4096));
    EXPECT_EQ(out.size(), 4096u);
}

}  // namespace
