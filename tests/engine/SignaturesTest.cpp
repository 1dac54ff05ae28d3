// The signature catalogue against its transcription in data/signatures.golden, the
// pattern parser, the first-sector check and the begin-pattern index.
#include "engine/e_uSignatureIndex.h"
#include "engine/e_uSignatures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <random>

namespace {

// Pattern to text in the golden file's form, upper-cased: two hex digits per byte, "XX"
// per wildcard, "-" when empty. Written independently of the parser under test.
QString render(const TSignatureBytes &p)
{
    // An empty pattern renders as "-" so it compares with the golden file's marker for an empty
    // field; a non-empty pattern never gives "-".
    if (p.empty())
        return QStringLiteral("-");
    QString s;
    // A negative entry is a wildcard. Other entries are padded to two hex digits, so {0x4D, -1,
    // 0x0A} renders as "4DXX0A".
    for (int16_t v : p)
        s += v < 0 ? QStringLiteral("XX") : QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

// Letters are added in the fixed order D, T, S, so the golden flags column must list them in that
// order. A row with no flag set renders as "-".
QString flagsOf(const TSignature &row)
{
    QString f;
    if (row.CanDeepSearch)
        f += u'D';
    if (row.CanTruncate)
        f += u'T';
    if (row.CanSplitIfLastByteNotNil)
        f += u'S';
    return f.isEmpty() ? QStringLiteral("-") : f;
}

// Re-reads the golden file on each call and keeps the lines whose first tab-separated field equals
// kind, in file order. Blank lines and lines starting with '#' are skipped. QString::split always
// returns at least one element, so f[0] exists.
std::vector<QStringList> goldenLines(const QString &kind)
{
    const QByteArray text = plendor::test::readWholeFile(
        plendor::test::sourcePath(QStringLiteral("tests/engine/data/signatures.golden")));
    std::vector<QStringList> out;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList f = QString::fromUtf8(line).split(u'\t');
        if (f[0] == kind)
            out.push_back(f);
    }
    return out;
}

// Each int is narrowed to uint8_t, so the character literals and hex values in the cases become
// raw bytes.
std::vector<uint8_t> bytesOf(std::initializer_list<int> v)
{
    return std::vector<uint8_t>(v.begin(), v.end());
}

}  // namespace

TEST(SignatureCatalogue, RowsEqualTheGoldenTable)
{
    // A golden row line holds the kind, the row index, the extension, the begin pattern, the end
    // pattern, the flags and the minimum size, in that order.
    const auto rows = goldenLines(QStringLiteral("row"));
    // Pinning the count catches a golden file that lost lines, which the per-row loop alone would
    // not notice.
    ASSERT_EQ(rows.size(), 80u);
    ASSERT_EQ(Signatures.size(), rows.size());
    for (const QStringList &g : rows) {
        // The row is addressed by the index written in the golden line, not by the line's
        // position, so the order of row lines in the file does not matter.
        const int r = g[1].toInt();
        SCOPED_TRACE(qPrintable(g.join(u' ')));
        const TSignature &row = Signatures[r];
        EXPECT_EQ(row.Ext, g[2]);
        // The golden hex is upper-cased before comparing, so the file may use either case.
        EXPECT_EQ(render(row.Data), g[3].toUpper());
        EXPECT_EQ(render(row.EndData), g[4].toUpper());
        EXPECT_EQ(flagsOf(row), g[5]);
        EXPECT_EQ(row.MinSize, g[6].toLongLong());
    }
}

TEST(SignatureCatalogue, ExtraListsSitOnTheFirstRowOfTheirExtensionOnly)
{
    // There is one slot per catalogue row. GetSignatureRow maps each golden line's extension to
    // the first row with that extension, and pushes keep golden file order, so list order is
    // checked as well.
    std::vector<std::vector<QString>> dup(Signatures.size()), same(Signatures.size()), begin(Signatures.size());
    for (const QStringList &g : goldenLines(QStringLiteral("dup")))
        dup[GetSignatureRow(g[1])].push_back(g[2]);
    for (const QStringList &g : goldenLines(QStringLiteral("begin")))
        begin[GetSignatureRow(g[1])].push_back(g[2].toUpper());
    for (const QStringList &g : goldenLines(QStringLiteral("same")))
        same[GetSignatureRow(g[1])].push_back(g[2] + u' ' + g[3]);

    // Every row is checked, so a row that no golden line names must have all three lists empty.
    for (size_t r = 0; r < Signatures.size(); ++r) {
        SCOPED_TRACE(qPrintable(Signatures[r].Ext));
        std::vector<QString> gotDup, gotSame, gotBegin;
        for (const TSignatureBytes &p : Signatures[r].DuplicateBeginData)
            gotDup.push_back(render(p));
        for (const TSignatureBytes &p : Signatures[r].OtherBeginData)
            gotBegin.push_back(render(p));
        for (const TSameSignature &s : Signatures[r].SameSignatures)
            gotSame.push_back(s.Ext + u' ' + render(s.Data));
        EXPECT_EQ(gotDup, dup[r]);
        EXPECT_EQ(gotSame, same[r]);
        EXPECT_EQ(gotBegin, begin[r]);
    }
    // The lists went to rows 30 (.jpg), 15 (.doc), 16 (.docx) and 44 (.odp).
    EXPECT_EQ(Signatures[30].DuplicateBeginData.size(), 5u);
    EXPECT_EQ(Signatures[15].SameSignatures.size(), 3u);
    EXPECT_EQ(Signatures[16].SameSignatures.size(), 3u);
    EXPECT_EQ(Signatures[44].SameSignatures.size(), 4u);
}

TEST(SignatureCatalogue, CataloguesEqualTheGoldenTable)
{
    struct Case {
        const char *kind;
        const char *groupKind;
        const TMasterFileTypes &types;
        const std::vector<int> &groups;
        size_t count;
    };
    // The counts are pinned for the same reason as the 80 rows above.
    const Case cases[] = {
        {"master", "mastergroup", e_uSignatures::MasterFileTypes, e_uSignatures::MasterFileTypeGroups, 154},
        {"deep", "deepgroup", e_uSignatures::DeepFileTypes, e_uSignatures::DeepFileTypeGroups, 41},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const auto golden = goldenLines(QString::fromLatin1(c.kind));
        ASSERT_EQ(golden.size(), c.count);
        ASSERT_EQ(c.types.size(), golden.size());
        for (size_t i = 0; i < golden.size(); ++i) {
            SCOPED_TRACE(qPrintable(golden[i].join(u' ')));
            // Unlike the signature rows, catalogue entries are compared by position, so the golden
            // lines must be in catalogue order.
            EXPECT_EQ(c.types[i].Group, golden[i][1].toInt());
            EXPECT_EQ(c.types[i].Ext, golden[i][2]);
            EXPECT_EQ(c.types[i].Caption, golden[i][3]);
        }
        const auto groups = goldenLines(QString::fromLatin1(c.groupKind));
        ASSERT_EQ(c.groups.size(), groups.size());
        // A group line gives a group index in field 1 and its expected value in field 2.
        for (const QStringList &g : groups)
            EXPECT_EQ(c.groups[g[1].toInt()], g[2].toInt());
    }
}

TEST(SignatureCatalogue, HexToSignature)
{
    struct Case {
        const char *text;
        TSignatureBytes want;
    };
    // Characters are read in pairs. A pair holding an x in either case becomes a wildcard, and an
    // odd trailing character is dropped. A pair that is not hex, as in "4G", empties the whole
    // result instead of giving a partial pattern.
    const Case cases[] = {
        {"4D5Axx", {0x4D, 0x5A, -1}},
        {"ABC", {0xAB}},  // an odd last character is ignored
        {"ab", {0xAB}},
        {"xx", {-1}},
        {"Xx", {-1}},
        {"x1", {-1}},
        {"1X", {-1}},
        {"", {}},
        {"00ff", {0x00, 0xFF}},
        {"4G", {}},  // not a pattern at all
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFileSignatures::HexToSignature(QString::fromLatin1(c.text)), c.want) << c.text;
}

TEST(SignatureCatalogue, PatternMatch)
{
    const TSignatureBytes jpeg{0xFF, 0xD8, 0xFF};
    const TSignatureBytes gif{0x47, 0x49, 0x46, 0x38, -1, 0x61};
    struct Case {
        const char *what;
        const TSignatureBytes &pattern;
        std::vector<uint8_t> bytes;
        size_t offset;
        bool want;
    };
    // In "runs past the end", the pattern needs bytes 2 to 4, but the buffer has bytes 0 to 3
    // only, so it fails. An offset beyond the buffer also fails.
    const Case cases[] = {
        {"exact", jpeg, bytesOf({0xFF, 0xD8, 0xFF, 0xE0}), 0, true},
        {"one byte off", jpeg, bytesOf({0xFF, 0xD8, 0xFE, 0xE0}), 0, false},
        {"wildcard 7", gif, bytesOf({'G', 'I', 'F', '8', '7', 'a'}), 0, true},
        {"wildcard 9", gif, bytesOf({'G', 'I', 'F', '8', '9', 'a'}), 0, true},
        {"after wildcard", gif, bytesOf({'G', 'I', 'F', '8', '9', 'b'}), 0, false},
        {"at an offset", jpeg, bytesOf({0, 0xFF, 0xD8, 0xFF}), 1, true},
        {"runs past the end", jpeg, bytesOf({0, 0, 0xFF, 0xD8}), 2, false},
        {"offset past the end", jpeg, bytesOf({0xFF}), 5, false},
        {"shorter buffer", jpeg, bytesOf({0xFF, 0xD8}), 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SignatureMatches(c.pattern, c.bytes, c.offset), c.want) << c.what;
}

TEST(SignatureCatalogue, RowLookUp)
{
    struct Case {
        const char *name;
        bool isFileName;
        int want;
    };
    // GetSignatureRow needs the leading dot, ignores surrounding spaces and ignores case.
    // GetSignatureRowOfFileName uses the last extension, so "a.tar.gz" finds the ".gz" row. A name
    // that is empty after its dot, or has no dot, finds nothing.
    const Case cases[] = {
        {".mp3", false, 36},  // the first of the three MP3 rows
        {".JPG ", false, 30},
        {"jpg", false, -1},
        {"", false, -1},
        {".doc", false, 15},
        {"photo.JPG", true, 30},
        {"a.tar.gz", true, 23},
        {" song.mp3 ", true, 36},
        {"README", true, -1},
        {"trailing.", true, -1},
        {"notes.xyz", true, -1},
    };
    for (const Case &c : cases) {
        const QString n = QString::fromLatin1(c.name);
        EXPECT_EQ(c.isFileName ? GetSignatureRowOfFileName(n) : GetSignatureRow(n), c.want) << c.name;
    }
}

TEST(SignatureCatalogue, FirstSectorCheck)
{
    std::vector<uint8_t> jpegSector(512, 0), zeroSector(512, 0), oleSector(512, 0x11);
    jpegSector[0] = 0xFF, jpegSector[1] = 0xD8, jpegSector[2] = 0xFF, jpegSector[3] = 0xE1;
    const uint8_t ole[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(ole), std::end(ole), oleSector.begin());
    // Bitmaps: file header ("BM", size 1,234, reserved, pixel offset) and the size of the
    // information header that follows, one per header version.
    auto bitmapSector = [](uint8_t infoSize) {
        std::vector<uint8_t> s(512, 0x5A);
        // The size 1,234 is stored little-endian as D2 04. Byte 10 is the pixel offset, 14 plus
        // the info header size, so 54 for the 40-byte header. Byte 14 is the info header size. The
        // rest of the sector is filled with 0x5A.
        const uint8_t head[] = {'B', 'M', 0xD2, 0x04, 0, 0, 0, 0, 0, 0, uint8_t(14 + infoSize), 0, 0, 0, infoSize, 0, 0, 0};
        std::copy(std::begin(head), std::end(head), s.begin());
        return s;
    };
    const auto os2 = bitmapSector(12), v3 = bitmapSector(40), v4 = bitmapSector(108), v5 = bitmapSector(124);
    struct Case {
        const char *name;
        const std::vector<uint8_t> &sector;
        size_t size;
        TFirstSectorCheck want;
    };
    // The name's extension selects the row. With no row for ".txt" the result is NoType whatever
    // the bytes. A 2-byte view of a JPEG sector is too short for its 3-byte pattern, so it gives
    // Differs.
    const Case cases[] = {
        {"IMG_0001.JPG", jpegSector, 512, TFirstSectorCheck::Matches},
        {"IMG_0001.jpeg", jpegSector, 512, TFirstSectorCheck::Matches},
        {"IMG_0001.jpg", zeroSector, 512, TFirstSectorCheck::Differs},
        {"report.xls", oleSector, 512, TFirstSectorCheck::Matches},
        {"report.xls", jpegSector, 512, TFirstSectorCheck::Differs},
        {"notes.txt", jpegSector, 512, TFirstSectorCheck::NoType},
        {"short.jpg", jpegSector, 2, TFirstSectorCheck::Differs},
        {"os2.bmp", os2, 512, TFirstSectorCheck::Matches},
        {"v3.bmp", v3, 512, TFirstSectorCheck::Matches},
        {"v4.bmp", v4, 512, TFirstSectorCheck::Matches},
        {"v5.bmp", v5, 512, TFirstSectorCheck::Matches},
        {"v5.bmp", jpegSector, 512, TFirstSectorCheck::Differs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckFirstSector(QString::fromLatin1(c.name), std::span(c.sector.data(), c.size)), c.want)
            << c.name;
}

// The index must give exactly what trying every row in table order gives, for each begin
// pattern of every row.
TEST(SignatureIndex, AgreesWithTryingEveryRow)
{
    const TSignatureIndex index(Signatures);
    // This is the reference result: every row tried in table order, which yields ascending row
    // numbers.
    auto linear = [](std::span<const uint8_t> b) {
        std::vector<int> out;
        for (size_t r = 0; r < Signatures.size(); ++r)
            if (BeginMatches(Signatures[r], b))
                out.push_back(static_cast<int>(r));
        return out;
    };
    // A fixed seed keeps the random backgrounds the same on every run.
    std::mt19937 rng(7);
    std::vector<int> got;
    std::vector<uint8_t> sector(512);
    for (size_t r = 0; r < Signatures.size(); ++r) {
        std::vector<const TSignatureBytes *> patterns{&Signatures[r].Data};
        for (const TSignatureBytes &p : Signatures[r].OtherBeginData)
            patterns.push_back(&p);
        for (const TSignatureBytes *p : patterns) {
            // Round 0 uses a zero background and rounds 1 to 3 use random bytes. Only the
            // non-wildcard bytes of the pattern are planted from offset 0, so wildcard positions
            // keep the background byte.
            for (int round = 0; round < 4; ++round) {
                for (auto &b : sector)
                    b = round == 0 ? 0 : static_cast<uint8_t>(rng());
                for (size_t i = 0; i < p->size(); ++i)
                    if ((*p)[i] >= 0)
                        sector[i] = static_cast<uint8_t>((*p)[i]);
                // got is reused across calls, so the exact equality checks require Match to leave
                // only this call's rows in it.
                index.Match(sector, got);
                const auto want = linear(sector);
                EXPECT_EQ(got, want) << "row " << r << " round " << round;
                // The row whose pattern was planted must be among the matches, whatever the
                // background.
                EXPECT_NE(std::find(got.begin(), got.end(), static_cast<int>(r)), got.end());
            }
        }
    }
    // Rows anchored at different offsets come back merged in table order: an icon
    // directory start (anchored at 0) with a QuickTime atom name at offset 4.
    const auto iconAndMovie = bytesOf({0, 0, 1, 0, 'm', 'o', 'o', 'v'});
    index.Match(iconAndMovie, got);
    // Row 25 matches at offset 0 and row 35 at offset 4. They come back ascending, as the linear
    // scan gives them.
    EXPECT_EQ(got, (std::vector<int>{25, 35}));
    // Buffers too short for a pattern never match it.
    index.Match(std::span(iconAndMovie.data(), 4), got);
    EXPECT_EQ(got, std::vector<int>{25});
    // An empty buffer matches no row.
    index.Match({}, got);
    EXPECT_TRUE(got.empty());

    // A row that matches through two of its patterns, one anchored further in, is named once.
    TSignatures rows(2);
    rows[0].Data = TFileSignatures::HexToSignature(u"4142");
    // Against "ABC", all three of row 0's patterns match: "4142" on A B, "xx4243" on B C after
    // skipping A, and "41xx43" on A and C.
    rows[0].OtherBeginData = {TFileSignatures::HexToSignature(u"xx4243"), TFileSignatures::HexToSignature(u"41xx43")};
    rows[1].Data = TFileSignatures::HexToSignature(u"41");
    const TSignatureIndex small(rows);
    small.Match(bytesOf({'A', 'B', 'C'}), got);
    // Row 0 appears once although three of its patterns match, and rows stay ascending.
    EXPECT_EQ(got, (std::vector<int>{0, 1}));
}
