// The hex viewer's search: byte patterns from hex text, text in code pages, blocks that
// overlap, only delivered bytes, 64-bit offsets and read failures, on in-memory sources.
#include "disktools/uHexSearch.h"
#include "disktools/uHexViewerSearch.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using Int64 = std::int64_t;

namespace {

constexpr Int64 k64K = 64 * 1024;

// A source over bytes in memory.
THexSearchSource MemorySource(const QByteArray &Bytes, int BytesPerSector = 512)
{
    THexSearchSource s;
    s.Size = Bytes.size();
    s.BytesPerSector = BytesPerSector;
    s.SectorsCount = Bytes.size() / BytesPerSector;
    s.Read = [Bytes](Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) {
        Got = std::clamp<Int64>(Bytes.size() - Offset, 0, Size);
        std::memcpy(Buffer, Bytes.constData() + Offset, size_t(Got));
        TReadEnd e;
        if (Got < Size)
            e.Status = TReadStatus::EndOfData;
        return e;
    };
    return s;
}

// Source, except that reads of the given 512-byte sectors fail with Message (after the bytes
// before the first of them that a read reaches).
THexSearchSource WithFailingSectors(THexSearchSource Source, std::vector<Int64> Sectors, QString Message)
{
    const THexSearchRead inner = Source.Read;
    Source.Read = [inner, Sectors, Message](Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) {
        for (Int64 sector : Sectors) {
            const Int64 bad = sector * 512;
            if (Offset < bad + 512 && Offset + Size > bad) {
                Got = 0;
                if (Offset < bad)
                    inner(Offset, Buffer, bad - Offset, Got);
                TReadEnd e;
                e.Status = TReadStatus::Failed;
                e.Message = Message;
                return e;
            }
        }
        return inner(Offset, Buffer, Size, Got);
    };
    return Source;
}

THexPattern Pattern(const QString &Text, bool Hex, TATEncoding Encoding = vEncANSI, bool CaseSensitive = true,
                    bool WholeWords = false)
{
    THexViewerFindOptions o;
    o.Text = Text;
    o.HexData = Hex;
    o.CaseSensitive = CaseSensitive;
    o.WholeWords = WholeWords;
    THexPattern p;
    EXPECT_EQ(p.Build(o, Encoding), THexPattern::TBuild::Ok) << Text.toStdString();
    return p;
}

Int64 Find(const THexSearchSource &S, const THexPattern &P, Int64 Start, bool Backward, Int64 Block = k64K)
{
    THexSearchProgress progress;
    const THexSearchResult r = HexSearch(S, P, Start, Backward, progress, Block);
    return r.Status == THexSearchResult::TStatus::Found ? r.Position : -1;
}

}  // namespace

TEST(HexSearch, HexTextToBytes)
{
    const struct {
        const char *text;
        bool valid;
        QByteArray bytes;
    } cases[] = {
        {"4D 5A", true, "MZ"},
        {"4d5a", true, "MZ"},
        {"  4D\t5A  ", true, "MZ"},
        {"FF", true, "\xFF"},
        {"4G", false, {}},
        {"4D 5", false, {}},   // a half byte is no byte
        {"4D5", false, {}},
        {"0x4D", false, {}},
        {"", false, {}},
        {"   ", false, {}},
    };
    for (const auto &c : cases) {
        QByteArray b;
        EXPECT_EQ(HexTextToBytes(QString::fromLatin1(c.text), b), c.valid) << c.text;
        if (c.valid)
            EXPECT_EQ(b, c.bytes) << c.text;
    }
    THexViewerFindOptions o;
    o.HexData = true;
    o.Text = QStringLiteral("4G");
    THexPattern p;
    EXPECT_EQ(p.Build(o, vEncANSI), THexPattern::TBuild::InvalidHex);
}

TEST(HexSearch, MatchesAcrossBlockBoundariesAndAtTheirEdges)
{
    QByteArray data(3 * k64K + 100, '\0');
    // "HELLO" straddles the first 64 KiB boundary; FF is the second block's last byte.
    data.replace(int(k64K - 2), 5, "HELLO");
    data[int(2 * k64K - 1)] = char(0xFF);
    const THexSearchSource s = MemorySource(data);
    const struct {
        const char *pattern;
        bool hex;
        Int64 start;
        bool backward;
        Int64 expected;
    } cases[] = {
        {"HELLO", false, 0, false, k64K - 2},
        {"HELLO", false, data.size() - 1, true, k64K - 2},
        {"HELLO", false, k64K - 1, false, -1},    // starts after the match
        {"HELLO", false, k64K - 3, true, -1},     // ends before it starts
        {"FF", true, 0, false, 2 * k64K - 1},
        {"FF", true, data.size() - 1, true, 2 * k64K - 1},
        {"FF", true, 2 * k64K - 1, true, 2 * k64K - 1},  // backward, the start itself may match
    };
    for (const auto &c : cases)
        for (Int64 block : {k64K, Int64(1) << 20})
            EXPECT_EQ(Find(s, Pattern(QString::fromLatin1(c.pattern), c.hex), c.start, c.backward, block), c.expected)
                << c.pattern << " from " << c.start << (c.backward ? " backward" : " forward") << " block " << block;
}

// A drive's search reads through two readers at once, whose blocks arrive in any order.
std::vector<std::pair<const char *, THexSearchSource>> OneAndTwoReaders(const THexSearchSource &S)
{
    THexSearchSource two = S;
    two.SecondRead = S.Read;
    return {{"one reader", S}, {"two readers", two}};
}

// The reads run a block ahead of the scan into a few buffers that are filled again and again:
// ten blocks, a match across each boundary and one in the last bytes of a source whose size is
// no whole number of sectors, found going either way and one after the other.
TEST(HexSearch, ReadAheadFindsMatchesAcrossEveryBlockAndAtTheEnd)
{
    const Int64 size = 10 * k64K + 300;
    QByteArray data(size, '.');
    std::vector<Int64> at;
    for (int k = 1; k < 10; ++k) {
        at.push_back(k * k64K - 3);
        data.replace(int(at.back()), 6, "MARK!!");
    }
    at.push_back(size - 6);
    data.replace(int(at.back()), 6, "MARK!!");
    const THexPattern p = Pattern(QStringLiteral("MARK!!"), false);
    for (const auto &[readers, s] : OneAndTwoReaders(MemorySource(data))) {
        SCOPED_TRACE(readers);
        for (Int64 block : {k64K, 3 * k64K}) {
            EXPECT_EQ(Find(s, p, 0, false, block), at.front()) << block;
            EXPECT_EQ(Find(s, p, size - 1, true, block), at.back()) << block;
            // Find next, forward and back: every match in its turn, and none past the last.
            for (size_t i = 0; i + 1 < at.size(); ++i) {
                EXPECT_EQ(Find(s, p, at[i] + 1, false, block), at[i + 1]) << block << " after " << at[i];
                EXPECT_EQ(Find(s, p, at[i + 1] - 1, true, block), at[i]) << block << " before " << at[i + 1];
            }
            EXPECT_EQ(Find(s, p, at.back() + 1, false, block), -1) << block;
            EXPECT_EQ(Find(s, p, at.front() - 1, true, block), -1) << block;
        }
    }
}

// A sector that fails to read where two blocks overlap is met by the reads of both: it is
// reported once, with the reader's message, and the search goes on after it.
TEST(HexSearch, AFailedSectorBetweenTwoBlocksIsReportedOnce)
{
    QByteArray data(4 * k64K, '\0');
    const Int64 bad = k64K;  // the first sector of the second block
    data.replace(int(bad + 512), 4, "NEXT");
    const THexSearchSource failing =
        WithFailingSectors(MemorySource(data), {bad / 512}, QStringLiteral("reading sector 128 failed: input/output error"));
    for (const auto &[readers, s] : OneAndTwoReaders(failing)) {
        SCOPED_TRACE(readers);
        for (bool backward : {false, true}) {
            THexSearchProgress progress;
            const THexSearchResult r = HexSearch(s, Pattern(QStringLiteral("NEXT"), false),
                                                 backward ? data.size() - 1 : 0, backward, progress, k64K);
            EXPECT_EQ(r.Status, THexSearchResult::TStatus::Found) << backward;
            EXPECT_EQ(r.Position, bad + 512) << backward;
            EXPECT_EQ(r.FailedSectors, 1) << backward;
            EXPECT_EQ(r.FirstError, QStringLiteral("reading sector 128 failed: input/output error")) << backward;
        }
        THexSearchProgress progress;
        const THexSearchResult none = HexSearch(s, Pattern(QStringLiteral("NONE"), false), 0, false, progress, k64K);
        EXPECT_EQ(none.Status, THexSearchResult::TStatus::NotFound);
        EXPECT_EQ(none.FailedSectors, 1);
    }
}

// Cancel stops the reads that run ahead too: a few more at most, never the rest of the source.
TEST(HexSearch, CancelStopsTheReadsAhead)
{
    THexSearchProgress progress;
    auto reads = std::make_shared<std::atomic<int>>(0);
    THexSearchSource s;
    s.Size = Int64(1) << 40;
    s.SectorsCount = s.Size / 512;
    s.Read = [reads, &progress](Int64, void *Buffer, Int64 Size, Int64 &Got) {
        if (++*reads == 5)
            progress.Cancelled = true;
        std::memset(Buffer, 0, size_t(Size));
        Got = Size;
        return TReadEnd{};
    };
    const THexSearchResult r = HexSearch(s, Pattern(QStringLiteral("FF"), true), 0, false, progress, k64K);
    EXPECT_EQ(r.Status, THexSearchResult::TStatus::Cancelled);
    EXPECT_LE(reads->load(), 8);
}

TEST(HexSearch, StartsAfterOrBeforeTheSelection)
{
    EXPECT_EQ(HexSearchStart(100, 10, 0, false), 110);
    EXPECT_EQ(HexSearchStart(100, 10, 0, true), 99);
    // Without a selection: the top line's sector, or the byte before it.
    EXPECT_EQ(HexSearchStart(5, 0, 256 * 512, false), 256 * 512);
    EXPECT_EQ(HexSearchStart(5, 0, 256 * 512, true), 256 * 512 - 1);

    QByteArray data(1000, '.');
    for (int at : {50, 100, 200})
        data.replace(at, 10, "0123456789");
    const THexSearchSource s = MemorySource(data);
    const THexPattern p = Pattern(QStringLiteral("0123456789"), false);
    EXPECT_EQ(Find(s, p, HexSearchStart(100, 10, 0, false), false), 200);
    EXPECT_EQ(Find(s, p, HexSearchStart(100, 10, 0, true), true), 50);
}

TEST(HexSearch, OnlyDeliveredBytesMatch)
{
    // The reader leaves the pattern in the buffer past what it delivered (bytes of an earlier
    // read, say): a file of 70,000 bytes, and one whose data ends before its size.
    const QByteArray needle("NEEDLE");
    for (const Int64 size : {Int64(70000), Int64(80000)}) {
        THexSearchSource s;
        s.Size = size;
        s.Read = [](Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) {
            char *b = static_cast<char *>(Buffer);
            for (Int64 i = 0; i + 6 <= Size; i += 6)
                std::memcpy(b + i, "NEEDLE", 6);
            Got = std::clamp<Int64>(70000 - Offset, 0, Size);
            std::memset(b, 'x', size_t(Got));
            TReadEnd e;
            if (Got < Size)
                e.Status = TReadStatus::EndOfData;
            return e;
        };
        const THexPattern p = Pattern(QString::fromLatin1(needle), false);
        EXPECT_EQ(Find(s, p, 0, false), -1) << size;
        EXPECT_EQ(Find(s, p, 65536, false), -1) << size;
        EXPECT_EQ(Find(s, p, size - 1, true), -1) << size;
    }
}

TEST(HexSearch, OffsetsAboveTwoTebibytes)
{
    // 3 TiB of zeros with "MZ" at 2 TiB + 12,345 and FF at 4 GiB + 1: nothing is truncated
    // to 32 bits and the progress counts the source's own sectors.
    const Int64 at = (Int64(2) << 40) + 12345;
    const Int64 ff = (Int64(4) << 30) + 1;
    THexSearchSource s;
    s.Size = Int64(3) << 40;
    s.BytesPerSector = 4096;
    s.SectorsCount = s.Size / 4096;
    s.Read = [at, ff](Int64 Offset, void *Buffer, Int64 Size, Int64 &Got) {
        std::memset(Buffer, 0, size_t(Size));
        auto put = [&](Int64 pos, char c) {
            if (pos >= Offset && pos < Offset + Size)
                static_cast<char *>(Buffer)[pos - Offset] = c;
        };
        put(at, 'M');
        put(at + 1, 'Z');
        put(ff, char(0xFF));
        Got = Size;
        return TReadEnd{};
    };
    EXPECT_EQ(Find(s, Pattern(QStringLiteral("4D 5A"), true), at - 3 * k64K, false), at);
    EXPECT_EQ(Find(s, Pattern(QStringLiteral("4D 5A"), true), at + 5 * k64K, true), at);
    EXPECT_EQ(Find(s, Pattern(QStringLiteral("FF"), true), ff + 2 * k64K, true), ff);
    THexSearchProgress progress;
    HexSearch(s, Pattern(QStringLiteral("4D 5A"), true), at - 10 * k64K, false, progress, k64K);
    EXPECT_EQ(progress.Sector.load(), at / 4096);
}

TEST(HexSearch, ReadFailuresAreSkippedCountedAndNeverMatch)
{
    // Sectors 3 and 200 of 512 bytes fail; the pattern lies after each.
    QByteArray data(400 * 512, '\0');
    data.replace(5 * 512, 4, "FIND");
    data.replace(300 * 512, 4, "LAST");
    const THexSearchSource s = WithFailingSectors(MemorySource(data), {3, 200}, QStringLiteral("input/output error"));
    THexSearchProgress progress;
    THexSearchResult r = HexSearch(s, Pattern(QStringLiteral("FIND"), false), 0, false, progress, k64K);
    EXPECT_EQ(r.Status, THexSearchResult::TStatus::Found);
    EXPECT_EQ(r.Position, 5 * 512);
    EXPECT_EQ(r.FailedSectors, 1);
    r = HexSearch(s, Pattern(QStringLiteral("LAST"), false), 0, false, progress, k64K);
    EXPECT_EQ(r.Position, 300 * 512);
    EXPECT_EQ(r.FailedSectors, 2);
    EXPECT_EQ(r.FirstError, QStringLiteral("input/output error"));
    r = HexSearch(s, Pattern(QStringLiteral("NONE"), false), data.size() - 1, true, progress, k64K);
    EXPECT_EQ(r.Status, THexSearchResult::TStatus::NotFound);
    EXPECT_EQ(r.FailedSectors, 2);
    // Unread bytes are no zeros: four zero bytes are found around the failed sector only
    // where they really are.
    EXPECT_EQ(Find(s, Pattern(QStringLiteral("00 00 00 00"), true), 3 * 512 - 2, false), 4 * 512);
}

TEST(HexSearch, TextInCodePages)
{
    auto bytes = [](std::initializer_list<int> b) {
        QByteArray a;
        for (int c : b)
            a.append(char(c));
        return a;
    };
    auto utf16le = [](const QString &s) {
        QByteArray a;
        for (QChar c : s) {
            a.append(char(c.unicode() & 0xFF));
            a.append(char(c.unicode() >> 8));
        }
        return a;
    };
    const QByteArray cp1251Upper = bytes({0xCF, 0xD0, 0xC8, 0xC2, 0xC5, 0xD2});  // ПРИВЕТ
    const QByteArray ebcdicUpper = bytes({0xC8, 0xC5, 0xD3, 0xD3, 0xD6});        // HELLO
    const struct {
        const char *name;
        TATEncoding encoding;
        QString text;
        QByteArray data;
        bool caseSensitive, wholeWords;
        Int64 expected;
    } cases[] = {
        {"cp1251 exact", vEncCyrWin, QStringLiteral("ПРИВЕТ"), "ab" + cp1251Upper, true, false, 2},
        {"cp1251 case", vEncCyrWin, QStringLiteral("привет"), "ab" + cp1251Upper, false, false, 2},
        {"cp1251 case kept", vEncCyrWin, QStringLiteral("привет"), "ab" + cp1251Upper, true, false, -1},
        {"ebcdic", vEncEBCDIC, QStringLiteral("HELLO"), "\x40" + ebcdicUpper, true, false, 1},
        {"ebcdic case", vEncEBCDIC, QStringLiteral("hello"), "\x40" + ebcdicUpper, false, false, 1},
        {"utf16 odd offset", vEncUnicodeLE, QStringLiteral("Hello"), "x" + utf16le(QStringLiteral("Hello")), true, false, 1},
        {"utf16 case", vEncUnicodeLE, QStringLiteral("HELLO"), "x" + utf16le(QStringLiteral("Hello")), false, false, 1},
        {"utf16 whole", vEncUnicodeLE, QStringLiteral("cat"), utf16le(QStringLiteral("concatenate cat")), true, true, 24},
        {"ansi whole", vEncANSI, QStringLiteral("cat"), "concatenate cat.", true, true, 12},
        {"ansi whole case", vEncANSI, QStringLiteral("CAT"), "cats Cat_ CAT", false, true, 10},
        {"ansi whole at the ends", vEncANSI, QStringLiteral("cat"), "cat", true, true, 0},
    };
    for (const auto &c : cases) {
        const THexSearchSource s = MemorySource(c.data);
        const THexPattern p = Pattern(c.text, false, c.encoding, c.caseSensitive, c.wholeWords);
        EXPECT_EQ(Find(s, p, 0, false), c.expected) << c.name;
        EXPECT_EQ(Find(s, p, c.data.size() - 1, true), c.expected) << c.name << " backward";
    }
    // A character the page lacks cannot be searched for in it.
    THexViewerFindOptions o;
    o.Text = QStringLiteral("ПРИВЕТ");
    THexPattern p;
    EXPECT_EQ(p.Build(o, vEncANSI), THexPattern::TBuild::NotEncodable);
}

TEST(HexSearch, WholeWordsLookPastTheBlock)
{
    // "cat" is the last word of the first block; the letter after it lies in the next one.
    QByteArray data(2 * k64K, ' ');
    data.replace(int(k64K - 3), 4, "cats");
    data.replace(int(k64K + 100), 3, "cat");
    const THexSearchSource s = MemorySource(data);
    const THexPattern p = Pattern(QStringLiteral("cat"), false, vEncANSI, true, true);
    EXPECT_EQ(Find(s, p, 0, false), k64K + 100);
}

TEST(HexSearchBox, CancelClosesTheBoxWhileAReadHangs)
{
    // A source whose read hangs until the box has been cancelled.
    auto release = std::make_shared<std::atomic<bool>>(false);
    THexSearchSource s;
    s.Size = Int64(1) << 30;
    s.SectorsCount = s.Size / 512;
    s.Read = [release](Int64, void *Buffer, Int64 Size, Int64 &Got) {
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::memset(Buffer, 0, size_t(Size));
        Got = Size;
        return TReadEnd{};
    };
    TfHexViewerSearch box;
    QTimer::singleShot(200, &box, [&] { box.btnCancel->click(); });
    const THexSearchResult r = box.Run(s, Pattern(QStringLiteral("FF"), true), 0, false);
    EXPECT_EQ(r.Status, THexSearchResult::TStatus::Cancelled);
    EXPECT_FALSE(box.isVisible());
    release->store(true);

    // The next search runs to its end in the same box.
    const THexSearchResult again = box.Run(MemorySource(QByteArray("xxMZ")), Pattern(QStringLiteral("4D 5A"), true), 0, false);
    EXPECT_EQ(again.Status, THexSearchResult::TStatus::Found);
    EXPECT_EQ(again.Position, 2);
}
