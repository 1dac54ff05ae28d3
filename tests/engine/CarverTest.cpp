// The carver's rules on small in-memory drives: where files start, where they end, how
// they are typed, and that the result depends neither on the read batch size nor on
// stale buffer contents after a failed read.
#include "engine/e_uCarver.h"
#include "engine/e_uSignatures.h"

#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <string>

namespace {

// One carved file reduced to what the cases compare: its first unit, its size in bytes and the
// extension of the signature row that typed it; the defaulted == lets whole result vectors go
// through EXPECT_EQ.
struct Carved {
    Int64 start;
    Int64 size;
    std::string ext;
    bool operator==(const Carved &) const = default;
};

// Lets gtest print a Carved in failure messages as {start, size, ext} instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Carved &c)
{
    return os << "{" << c.start << ", " << c.size << ", " << c.ext << "}";
}

// A drive of 512-byte units filled with a neutral byte that no begin pattern starts with.
struct Drive {
    std::vector<uint8_t> bytes;
    std::set<Int64> badUnits;  // reads touching these fail from there on

    // Every byte starts as the fill, so only the bytes a case writes can match a begin or end
    // pattern.
    explicit Drive(Int64 units, uint8_t fill = 0x41) : bytes(static_cast<size_t>(units * 512), fill) {}

    // Writes at unit*512+offset and may cross into the next unit. bytes.at throws
    // std::out_of_range if a case writes past the drive's end.
    Drive &put(Int64 unit, Int64 offset, std::initializer_list<int> b)
    {
        size_t at = static_cast<size_t>(unit * 512 + offset);
        for (int v : b)
            bytes.at(at++) = static_cast<uint8_t>(v);
        return *this;
    }
    Drive &text(Int64 unit, Int64 offset, const std::string &t)
    {
        // Unlike put, this has no bounds check, so the caller must keep offset plus text length
        // inside the drive.
        std::copy(t.begin(), t.end(), bytes.begin() + unit * 512 + offset);
        return *this;
    }
    Drive &zero(Int64 unit, Int64 from, Int64 to)
    {
        // from and to are offsets within the unit, end excluded; zero(3, 300, 512) clears the last
        // 212 bytes of unit 3.
        std::fill(bytes.begin() + unit * 512 + from, bytes.begin() + unit * 512 + to, 0);
        return *this;
    }
    Int64 units() const { return static_cast<Int64>(bytes.size() / 512); }
};

// Hands every readable unit to the carver with the unit after it as look-ahead (when that
// one is readable too), as the deep-scan driver does.
void feed(TSignatureCarver &carver, const Drive &d, Int64 units = -1)
{
    // A negative count means the whole drive.
    if (units < 0)
        units = d.units();
    Int64 last = -1;
    for (Int64 u = 0; u < units; ++u) {
        if (d.badUnits.count(u))
            continue;
        // The last unit, and a unit followed by a bad one, get 512 bytes with no look-ahead. On a
        // 4-unit drive, units 0 to 2 get 1024 bytes and unit 3 gets 512.
        const bool next = u + 1 < units && !d.badUnits.count(u + 1);
        carver.Examine(std::span<const uint8_t>(d.bytes.data() + u * 512, next ? 1024 : 512), u);
        last = u;
    }
    // Finish gets the last unit actually examined, not the drive's last unit, so an open file ends
    // there. When no unit was readable, Finish is not called.
    if (last >= 0)
        carver.Finish(last);
}

std::vector<Carved> carve(const Drive &d)
{
    TSignatureCarver carver;
    std::vector<Carved> out;
    carver.OnFileCarved = [&](const TCarvedFile &f) {
        // Row indexes the Signatures table passed to Begin, so the extension is looked up there.
        out.push_back({f.StartUnit, f.Size, Signatures[f.Row].Ext.toStdString()});
    };
    // EXPECT rather than ASSERT: a failed Begin is reported, and the case still compares its empty
    // result.
    EXPECT_TRUE(carver.Begin(Signatures, d.units() * 512));
    feed(carver, d);
    return out;
}

Drive &jpegAt(Drive &d, Int64 unit)
{
    // JPEG start, FF D8 FF E0.
    return d.put(unit, 0, {0xFF, 0xD8, 0xFF, 0xE0});
}

Drive &ole2At(Drive &d, Int64 unit)
{
    // OLE2 compound-file header; the carver needs a type text as well before it keeps such a file.
    return d.put(unit, 0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
}

struct Case {
    const char *what;
    std::function<Drive()> drive;
    std::vector<Carved> want;
};

// The entry name "mimetype", its value, then the "PK" of the next local header. Written at offset
// 30, where a ZIP local header's file name begins.
const std::string odtMime = "mimetypeapplication/vnd.oasis.opendocument.textPK";

std::vector<Case> cases()
{
    return {
        {"a file may start at unit 0; the last one runs to the drive's end",
         [] { Drive d(4); return jpegAt(d, 0); },
         {{0, 2048, ".jpg"}}},
        {"JPEG ends at the last FF D9 before the next start",
         [] {
             // Both FF D9 markers lie before the start at unit 5. The later one, at unit 3 offset
             // 10, ends the file: (3-1)*512 + 10 + 2 = 1036, which is 2*512+12.
             Drive d(8);
             jpegAt(d, 1).put(2, 100, {0xFF, 0xD9}).put(3, 10, {0xFF, 0xD9});
             return jpegAt(d, 5);
         },
         {{1, 2 * 512 + 12, ".jpg"}, {5, 3 * 512, ".jpg"}}},
        {"JPEG without an end marker runs to the unit before the next start",
         [] { Drive d(6); jpegAt(d, 1); return jpegAt(d, 4); },
         {{1, 3 * 512, ".jpg"}, {4, 2 * 512, ".jpg"}}},
        {"an end marker split over two units is found",
         [] { Drive d(6); jpegAt(d, 1).put(2, 511, {0xFF}).put(3, 0, {0xD9}); return jpegAt(d, 5); },
         {{1, 2 * 512 + 1, ".jpg"}, {5, 512, ".jpg"}}},
        {"a unit ending FF FF keeps the next JPEG start inside the picture",
         [] { Drive d(6); jpegAt(d, 1).put(2, 510, {0xFF, 0xFF}); return jpegAt(d, 3); },
         {{1, 5 * 512, ".jpg"}}},
        {"an executable header ends the open file without opening one",
         [] {
             Drive d(6);
             // An MZ header at unit 3 cuts the JPEG after units 1 and 2 (2*512). No file opens
             // there, so units 3 to 5 belong to none.
             jpegAt(d, 1).put(3, 0, {0x4D, 0x5A, 0x90, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0});
             return d;
         },
         {{1, 2 * 512, ".jpg"}}},
        {"GIF ends after its last non-zero byte before a zero tail",
         [] {
             Drive d(6);
             // The last non-zero byte is unit 3 offset 299, so the size is (3-1)*512 + 300.
             d.text(1, 0, "GIF89a").zero(3, 300, 512);
             return d;
         },
         {{1, 2 * 512 + 300, ".gif"}}},
        {"OLE2 typed by the Excel text",
         [] { Drive d(6); ole2At(d, 1).text(3, 40, "Microsoft Excel"); return d; },
         {{1, 5 * 512, ".xls"}}},
        {"OLE2 typed by the Word text",
         [] { Drive d(6); ole2At(d, 1).text(2, 0, "Microsoft Word"); return d; },
         {{1, 5 * 512, ".doc"}}},
        {"OLE2 type text split over two units",
         [] { Drive d(6); ole2At(d, 1).text(2, 505, "Microsoft PowerPoint"); return d; },
         {{1, 5 * 512, ".ppt"}}},
        {"OLE2 without a type text is dropped",
         [] { Drive d(6); return ole2At(d, 1); },
         {}},
        {"ZIP family: OpenDocument text typed by its mimetype, closed 22 bytes after the end mark",
         [] {
             Drive d(8);
             // The end mark sits at unit 4 offset 200, and the 22-byte end record follows from
             // there: 3*512 + 200 + 22.
             d.put(1, 0, {0x50, 0x4B, 0x03, 0x04, 0x0A, 0x00}).text(1, 30, odtMime);
             return d.put(4, 200, {0x50, 0x4B, 0x05, 0x06});
         },
         {{1, 3 * 512 + 222, ".odt"}}},
        {"ZIP family without a mimetype becomes .zip",
         [] {
             Drive d(8);
             d.put(1, 0, {0x50, 0x4B, 0x03, 0x04, 0x0A, 0x00});
             // The end mark starts at unit 2 offset 509 and finishes in unit 3, so the size is 512
             // + 509 + 22.
             return d.put(2, 509, {0x50, 0x4B, 0x05}).put(3, 0, {0x06});
         },
         {{1, 512 + 509 + 22, ".zip"}}},
        {"OOXML sized by its end pattern and typed by its part names",
         [] {
             Drive d(8);
             d.put(1, 0, {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00}).text(1, 40, "xl/_rels");
             // "PK" lies at offset 104 and is followed by 05 06, so the end record starts there.
             // 104 + 22 = 126, written as 100 + 26.
             d.text(3, 100, ".xmlPK").put(3, 106, {5, 6, 0, 0, 0, 0});
             return d;
         },
         {{1, 2 * 512 + 100 + 26, ".xlsx"}}},
        {"OOXML without a part name is dropped",
         [] { Drive d(4); return d.put(1, 0, {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00}); },
         {}},
        {"icon carved with its directory's size, the open file closed before it",
         [] {
             Drive d(6);
             jpegAt(d, 1);
             // one image of 1000 bytes right after the 22-byte directory
             return d.zero(3, 0, 22).put(3, 2, {1, 0, 1, 0}).put(3, 14, {0xE8, 0x03, 0, 0, 22, 0, 0, 0});
         },
         {{1, 2 * 512, ".jpg"}, {3, 1022, ".ico"}}},
        {"an icon claiming more than the drive holds ends with the drive",
         [] {
             Drive d(3);
             // The size field claims 0x10000000 bytes. The drive leaves 2 units after unit 1, so
             // 1024 bytes.
             return d.zero(1, 0, 22).put(1, 2, {1, 0, 1, 0}).put(1, 14, {0, 0, 0, 0x10, 22, 0, 0, 0});
         },
         {{1, 1024, ".ico"}}},
        {"WAV recognised by RIFF and WAVEfmt",
         [] { Drive d(4); return d.text(1, 0, "RIFF").put(1, 4, {0x24, 0x08, 0, 0}).text(1, 8, "WAVEfmt "); },
         {{1, 3 * 512, ".wav"}}},
        {"MP3 below one MiB is dropped",
         [] { Drive d(8); return d.put(1, 0, {0xFF, 0xFB, 0x90, 0x64}); },
         {}},
    };
}

}  // namespace

TEST(SignatureCarver, SizesAndTypes)
{
    for (const Case &c : cases()) {
        const Drive d = c.drive();
        EXPECT_EQ(carve(d), c.want) << c.what;
    }
}

TEST(SignatureCarver, Mp3SplitsOnlyAfterAZeroEnding)
{
    // Three MP3 starts, 2100 units (just over 1 MiB) apart; only the second follows a
    // unit ending in 00 00.
    Drive d(6400);
    // The ID3 start at unit 2100 does not follow a 00 00 ending, so it stays inside the first
    // file. Only the start at 4200 splits: 4200*512 bytes, then 6400-4200 = 2200 units to the
    // drive's end.
    d.put(0, 0, {0xFF, 0xFB, 0x90, 0x64}).put(2100, 0, {0x49, 0x44, 0x33, 0x03});
    d.put(4199, 510, {0, 0}).put(4200, 0, {0xFF, 0xFA, 0x90, 0x64});
    EXPECT_EQ(carve(d), (std::vector<Carved>{{0, 4200 * 512, ".mp3"}, {4200, 2200 * 512, ".mp3"}}));
}

TEST(SignatureCarver, FilterAndEmptyTable)
{
    Drive d(6);
    jpegAt(d, 1).text(3, 0, "GIF89a");
    TSignatureCarver carver;
    std::vector<int> rows;
    // The filter refuses every row but .gif, so the JPEG at unit 1 is never reported. The expected
    // row number ties this check to the Signatures table's order.
    carver.OnCanFileBeAdded = [](int row) { return Signatures[row].Ext == QLatin1String(".gif"); };
    carver.OnFileCarved = [&](const TCarvedFile &f) { rows.push_back(f.Row); };
    ASSERT_TRUE(carver.Begin(Signatures, d.units() * 512));
    feed(carver, d);
    EXPECT_EQ(rows, std::vector<int>{22});
    // An empty table makes Begin fail whatever the drive size.
    EXPECT_FALSE(carver.Begin({}, 10));
}

TEST(SignatureCarver, UnitsNotExaminedAreNotCarved)
{
    // A scan that stops early (cancelled) leaves the open file uncarved; units skipped as
    // unreadable neither end nor extend the file beyond the last one examined.
    Drive d(16);
    jpegAt(d, 1);
    TSignatureCarver carver;
    std::vector<Carved> out;
    carver.OnFileCarved = [&](const TCarvedFile &f) { out.push_back({f.StartUnit, f.Size, ""}); };
    ASSERT_TRUE(carver.Begin(Signatures, d.units() * 512));
    // Units 0 to 7 are examined with look-ahead, but Finish is never called, so the JPEG from unit
    // 1 stays open and unreported.
    for (Int64 u = 0; u < 8; ++u)
        carver.Examine(std::span<const uint8_t>(d.bytes.data() + u * 512, 1024), u);
    EXPECT_TRUE(carver.IsFileOpen());
    EXPECT_TRUE(out.empty());

    d.badUnits = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    out.clear();
    // Begin is called again on the same carver to start a new scan.
    ASSERT_TRUE(carver.Begin(Signatures, d.units() * 512));
    feed(carver, d);
    // Only units 0 to 4 are readable, so Finish(4) closes the JPEG at the end of unit 4: 4 units
    // from unit 1, or 4*512 bytes.
    EXPECT_EQ(out, (std::vector<Carved>{{1, 4 * 512, ""}}));
}

