// The hex view's page arithmetic, the go-to text rule and the code-page tables.
#include "_shared_units/units/uCodePages.h"
#include "_shared_units/units/uNumbers.h"
#include "_shared_units/units/widgets/uATBinHexLayout.h"
#include "_shared_units/units/widgets/uHexGoTo.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace hexlayout;

TEST(HexLayout, OffsetDigits)
{
    const struct {
        Int64 size;
        int digits;
    } cases[] = {{0, 0}, {16, 8}, {1 << 20, 8}, {Int64(5) << 30, 10}, {Int64(1) << 32, 10}, {Int64(1) << 41, 12},
                 {Int64(1) << 36, 10}, {Int64(8) << 40, 12}};
    for (const auto &c : cases)
        EXPECT_EQ(OffsetDigits(c.size), c.digits) << c.size;
}

TEST(HexLayout, SectorMarks)
{
    const struct {
        Int64 bps, size;
        int lines;
    } cases[] = {
        {512, 699, 0}, {512, 700, 32}, {520, 1 << 20, 0}, {4096, 1 << 20, 256}, {0, 1 << 20, 0}, {-512, 1 << 20, 0},
        {8, 1 << 20, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LinesPerSector(c.bps, c.size), c.lines) << c.bps << " " << c.size;
    // With 512-byte sectors the mark is under the 32nd line (the one at 0x1F0), and under
    // every 256th line with 4096-byte sectors.
    EXPECT_FALSE(IsSectorEndLine(0, 30, 32));
    EXPECT_TRUE(IsSectorEndLine(0, 31, 32));
    EXPECT_TRUE(IsSectorEndLine(16 * 20, 11, 32));
    EXPECT_TRUE(IsSectorEndLine(0, 255, 256));
    EXPECT_FALSE(IsSectorEndLine(0, 31, 256));
    EXPECT_FALSE(IsSectorEndLine(0, 31, 0));
}

TEST(HexLayout, LineCountsAndScrolling)
{
    EXPECT_EQ(LinesCount(16), 1);
    EXPECT_EQ(LinesCount(17), 2);
    const Int64 size = 100000;  // 6250 lines
    const int page = 30;
    const Int64 maxTop = MaxTop(size, page);
    EXPECT_EQ(maxTop, (6250 - 30) * 16);
    EXPECT_EQ(MaxTop(160, 30), 0);
    // At MaxTop one line down does nothing; just above it moves one line, or three lines
    // beyond MaxTop.
    EXPECT_EQ(LineDownPos(maxTop, 1, size, page), maxTop);
    EXPECT_EQ(LineDownPos(maxTop - 16, 1, size, page), maxTop);
    EXPECT_EQ(LineDownPos(maxTop - 16, 3, size, page), maxTop + 32);
    // A step never passes the last line, even a huge one.
    EXPECT_EQ(LineDownPos(0, Int64(1) << 60, size, page), size - 16);
    // Go to a byte: its line on top; the last page for a byte in it; the top for a negative.
    EXPECT_EQ(GoToBytePos(1000, size, page), 992);
    EXPECT_EQ(GoToBytePos(size - 5, size, page), maxTop);
    EXPECT_EQ(GoToBytePos(-7, size, page), 0);
}

TEST(HexLayout, ScrollBarStaysWithin32767StepsAt8TiB)
{
    const Int64 size = Int64(8) << 40;
    const TVScroll top = VScroll(size, 0, 30 * 16);
    EXPECT_EQ(top.Max, 32767);
    EXPECT_EQ(top.Position, 0);
    EXPECT_EQ(top.Page, 1);
    // Products of the position and the steps pass 64 bits at this size.
    const TVScroll end = VScroll(size, size - 16, 30 * 16);
    EXPECT_EQ(end.Position, 32766);
    EXPECT_EQ(ThumbToPos(size, 32767), size);
    EXPECT_EQ(ThumbToPos(size, 16384), Int64(__int128(size) * 16384 / 32767));
    // A small source: the whole of it on one page.
    const TVScroll small = VScroll(100, 0, 30 * 16);
    EXPECT_EQ(small.Max, 6 > 4 ? 6 : 4);
    EXPECT_EQ(small.Page, small.Max + 1);
}

TEST(GotoText, ParsesInEitherBase)
{
    const struct {
        const char *text;
        bool hex, ok;
        std::int64_t value;
    } cases[] = {
        {"ff", true, true, 255},
        {"FF", true, true, 255},
        {"0x1A", true, true, 26},
        {"0x1A", false, true, 26},
        {"$1A", false, true, 26},
        {"1A", false, false, 0},
        {"1A", true, true, 26},
        {"-7", false, true, -7},
        {"  42 ", false, true, 42},
        {"", false, true, 0},
        {"", true, true, 0},
        {"7FFFFFFFFFFFFFFF", true, true, INT64_MAX},
        {"8000000000000000", true, false, 0},
        {"10000000000000000", true, false, 0},  // 17 digits
        {"00000000000000001", true, false, 0},  // 17 digits, even with leading zeros
        {"9223372036854775807", false, true, INT64_MAX},
        {"9223372036854775808", false, false, 0},
        {"-9223372036854775808", false, true, INT64_MIN},
        {"99999999999999999999", false, false, 0},
        {"12 3", false, false, 0},
        {"-", false, false, 0},
        {"0x", false, false, 0},
    };
    for (const auto &c : cases) {
        std::int64_t v = 0;
        EXPECT_EQ(ParseGotoPosition(QString::fromLatin1(c.text), c.hex, v), c.ok) << c.text << " hex " << c.hex;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(GotoPositionText(255, true), QStringLiteral("FF"));
    EXPECT_EQ(GotoPositionText(255, false), QStringLiteral("255"));
}

TEST(CodePages, EveryOfferedPageHasAllBytes)
{
    QString offered, missing;
    int count = 0;
    for (int i = 0; i < kEncodingsCount; ++i) {
        const auto e = TATEncoding(i);
        const QString name = EncodingDisplayName(e);
        EXPECT_FALSE(name.isEmpty());
        if (!IsEncodingInstalled(e)) {
            missing += name + QStringLiteral("; ");
            continue;
        }
        ++count;
        offered += name + QStringLiteral("; ");
        if (IsUnicodeEncoding(e)) {
            EXPECT_EQ(CodePageTable(e), nullptr);
            continue;
        }
        const TCodePageTable *t = CodePageTable(e);
        ASSERT_NE(t, nullptr) << name.toStdString();
        // Every page gives the letters of its own alphabet somewhere, and most bytes a
        // character: a table of zeros would be a converter that failed silently.
        int defined = 0;
        for (char16_t c : *t)
            defined += c != 0;
        EXPECT_GE(defined, 128) << name.toStdString();
    }
    std::printf("Offered %d of %d code pages: %s\nNot offered: %s\n", count, kEncodingsCount,
                offered.toUtf8().constData(), missing.toUtf8().constData());
    EXPECT_EQ(kEncodingsCount, 74);
    // The entries every system must offer.
    for (TATEncoding e : {vEncANSI, vEncOEM, vEncEBCDIC, vEncKOI8, vEncISO, vEncMac, vEncUSOEM, vEncUnicodeLE})
        EXPECT_TRUE(IsEncodingInstalled(e)) << EncodingDisplayName(e).toStdString();
}

TEST(CodePages, KnownCharacters)
{
    const struct {
        TATEncoding e;
        unsigned char b;
        char16_t c;
    } cases[] = {
        {vEncEBCDIC, 0xC1, u'A'},   {vEncEBUSCanada, 0xC1, u'A'}, {vEncUSOEM, 0xB0, u'░'},
        {vEncANSI, 0x80, u'€'},     {vEncOEM, 0x9C, u'£'},       {vEncMac, 0xA5, u'•'},
        {vEncISO, 0xE9, u'é'},      {vEncKOI8, 0xC1, u'а'},      {vEncCyrWin, 0xC0, u'А'},
        {vEncWEuroISO2, 0xA4, u'€'},
    };
    for (const auto &c : cases) {
        const TCodePageTable *t = CodePageTable(c.e);
        ASSERT_NE(t, nullptr) << EncodingDisplayName(c.e).toStdString();
        EXPECT_EQ((*t)[c.b], c.c) << EncodingDisplayName(c.e).toStdString() << " byte " << int(c.b);
    }
    EXPECT_EQ(EncodingDisplayName(vEncCEuroDOS), QStringLiteral("Central European (IBM-852)"));
    EXPECT_EQ(EncodingDisplayName(vEncANSI), QStringLiteral("ANSI (Windows)"));
}

TEST(TryHexToInt64Checked, RefusesWhatWouldWrap)
{
    std::int64_t v = 1;
    EXPECT_FALSE(TryHexToInt64Checked(QStringLiteral("FFFFFFFFFFFFFFFF"), v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(TryHexToInt64Checked(QStringLiteral(" 0x7fffffffffffffff "), v));
    EXPECT_EQ(v, INT64_MAX);
}
