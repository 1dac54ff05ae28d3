// The burn pages' decisions without a drive: writability, speeds, fit, file systems, labels,
// the session tree, reselection after a rescan, and the volume descriptors of a session.
#include "recovery/burn/uBurnRules.h"
#include "recovery/burn/uDiscVolume.h"
#include "recovery/burn/uDiscWriter.h"
#include "recovery/uVolumeLabel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>

namespace {

// Builds a device with the given state, profile and free bytes. Role defaults to 1. Error,
// Erasable and the file-system flags keep their defaults, so each case sets only what it tests.
TBurnDevice Disc(TDiscState State, int Profile, std::int64_t Free, int Role = 1)
{
    TBurnDevice d;
    d.State = State;
    d.Profile = Profile;
    d.FreeBytes = Free;
    d.Role = Role;
    return d;
}

TEST(BurnRules, WhichDiscsMayBeWritten)
{
    struct Case { const char *What; TBurnDevice Device; TWritableCheck Want; };
    // Without its Error this would be the blank CD-R that passes, so the text set next is the only
    // reason the case is refused.
    TBurnDevice broken = Disc(TDiscState::Blank, 0x09, 700 << 20);
    broken.Error = QStringLiteral("gone");
    const Case cases[] = {
        {"blank CD-R", Disc(TDiscState::Blank, 0x09, 700 << 20), wcOk},
        {"appendable DVD+RW", Disc(TDiscState::Appendable, 0x1a, 1 << 30), wcOk},
        {"empty tray", Disc(TDiscState::Empty, 0, 0), wcNoMedia},
        {"pressed CD-ROM", Disc(TDiscState::Full, 0x08, 0), wcNotWritable},
        {"DVD-ROM reported appendable", Disc(TDiscState::Appendable, 0x10, 1 << 20), wcNotWritable},
        {"closed CD-R", Disc(TDiscState::Full, 0x09, 0), wcNotWritable},
        {"appendable without room", Disc(TDiscState::Appendable, 0x09, 0), wcNotWritable},
        {"drive that failed to open", broken, wcNotWritable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckWritable(&c.Device), c.Want) << c.What;
    // A null device is its own outcome, apart from an empty tray: no drive at all, not a drive
    // without a disc.
    EXPECT_EQ(CheckWritable(nullptr), wcNoDevice);
}

TEST(BurnRules, EraseIsOfferedOnlyForErasableDiscsWithData)
{
    // Erase needs both the Erasable flag and data on the disc. The same rewritable disc is offered
    // while appendable and refused once blank. A disc without Erasable is refused even with data.
    TBurnDevice rw = Disc(TDiscState::Appendable, 0x0a, 1 << 20);
    rw.Erasable = true;
    EXPECT_TRUE(CanErase(rw));
    rw.State = TDiscState::Blank;
    EXPECT_FALSE(CanErase(rw));
    TBurnDevice r = Disc(TDiscState::Appendable, 0x09, 1 << 20);
    EXPECT_FALSE(CanErase(r));
}

TEST(BurnRules, SpeedsReadAsMultiplesOfTheMediumsBaseSpeed)
{
    // Worked from the wanted texts: 7056/40 and 4234/24 both give about 176.4 kB/s per 1× for
    // 0x09, and 176 on 0x0a reads as 1×. 22160/16 and 3324/2.4 both give 1385 for 0x1b and 0x11,
    // and 17980/4 gives 4495 for 0x41. Only 2.4× keeps a decimal.
    struct Case { int KBps, Profile; const char16_t *Want; };
    const Case cases[] = {
        {7056, 0x09, u"40×"}, {4234, 0x09, u"24×"}, {176, 0x0a, u"1×"},
        {22160, 0x1b, u"16×"}, {3324, 0x11, u"2.4×"}, {17980, 0x41, u"4×"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpeedText(c.KBps, c.Profile), QString::fromUtf16(c.Want)) << c.KBps;
}

TEST(BurnRules, TheImageMustFitWithTheMargin)
{
    // With 700 MiB free (734003200 bytes), an image fits only while image plus kBurnMarginBytes
    // stays at or below the free space. Exactly free minus the margin fits; one byte more does
    // not.
    const std::int64_t free = 700ll << 20;
    EXPECT_TRUE(FitsOnDisc(free - kBurnMarginBytes, free));
    EXPECT_FALSE(FitsOnDisc(free - kBurnMarginBytes + 1, free));
    EXPECT_FALSE(FitsOnDisc(free, free));  // equal to the free space is too much
    // Free space below the margin leaves no room even for an empty image.
    EXPECT_FALSE(FitsOnDisc(0, kBurnMarginBytes - 1));
}

TEST(BurnRules, FileSystemItems)
{
    struct Case { int Item; bool Joliet; int Level; };
    // Item 0 is Joliet at level 1, item 1 is level 2 without Joliet, and item 2 is level 1 without
    // Joliet. An item past the list, such as 7, gives what item 0 gives.
    const Case cases[] = {{0, true, 1}, {1, false, 2}, {2, false, 1}, {7, true, 1}};
    for (const Case &c : cases) {
        const TFileSystemChoice f = FileSystemForItem(c.Item);
        EXPECT_EQ(f.Joliet, c.Joliet) << c.Item;
        EXPECT_EQ(f.Level, c.Level) << c.Item;
    }
    TBurnDevice d;
    EXPECT_EQ(FileSystemItemForDisc(d), -1);  // no ISO 9660: the page's choice stands
    d.HasISO9660 = true;
    EXPECT_EQ(FileSystemItemForDisc(d), 1);
    d.HasJoliet = true;
    EXPECT_EQ(FileSystemItemForDisc(d), 0);
    // With UDF on the disc none of the items matches, so -1 again leaves the page's own choice.
    d.HasUDF = true;
    EXPECT_EQ(FileSystemItemForDisc(d), -1);
}

TEST(BurnRules, MultisessionIsNotOfferedForDVDProfiles)
{
    // Each listed profile counts as DVD and so gets no multisession offer. 0x09, 0x0a, 0x41, 0x43
    // and a value outside any table do not count as DVD.
    for (int p : {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x1a, 0x1b, 0x2b})
        EXPECT_TRUE(IsDVDProfile(p)) << p;
    for (int p : {0x09, 0x0a, 0x41, 0x43, 0xffff})
        EXPECT_FALSE(IsDVDProfile(p)) << p;
}

TEST(BurnRules, LabelsOfBlanksAreRefused)
{
    // The label is judged after trimming: blanks around text pass, while blanks only and the null
    // string are refused.
    EXPECT_TRUE(IsDiscLabelAcceptable(QStringLiteral(" PHOTOS ")));
    EXPECT_FALSE(IsDiscLabelAcceptable(QStringLiteral("    ")));
    EXPECT_FALSE(IsDiscLabelAcceptable(QString()));
}

// The primary volume id holds 32 bytes of UTF-8: a label is cut there only where a character
// ends, never inside one, a surrogate pair or a letter with its accent.
TEST(BurnRules, ThePrimaryVolumeIdIsCutWhereACharacterEnds)
{
    // 31 ASCII bytes leave one byte free, so any character of two or more bytes that follows
    // cannot fit.
    const QString a31(31, u'A');
    const struct {
        const char *What;
        QString Label, Id;
    } cases[] = {
        {"a label that fits", QStringLiteral("Urlaub Sommer 2025 Nordsee"), QStringLiteral("Urlaub Sommer 2025 Nordsee")},
        {"blanks around it", QStringLiteral("  PHOTOS  "), QStringLiteral("PHOTOS")},
        {"ASCII past 32 bytes", QString(40, u'B'), QString(32, u'B')},
        // 16 characters of 3 bytes each: ten whole ones fit.
        {"Japanese", QStringLiteral("\u590F\u4F11\u307F\u306E\u5199\u771F\u3068\u52D5\u753B\u306E\u30D0\u30C3\u30AF\u30A2\u30C3\u30D7"),
         QStringLiteral("\u590F\u4F11\u307F\u306E\u5199\u771F\u3068\u52D5\u753B\u306E")},
        {"two bytes across the end", a31 + QStringLiteral("\u00E9"), a31},
        {"a surrogate pair across the end", QString(30, u'A') + QStringLiteral("\U0001F600"), QString(30, u'A')},
        {"an accent after the 32nd byte", a31 + QStringLiteral("e\u0301"), a31},
        {"a blank before the cut", QString(30, u'A') + QStringLiteral(" \u00E9\u00E9"), QString(30, u'A')},
    };
    // Worked: the Japanese label is 48 bytes, and ten characters make 30 while an eleventh would
    // make 33. a31 plus é is 33 bytes, so é goes. 30 A's plus the four-byte pair make 34. In a31 +
    // e + U+0301 the e would fit as byte 32 but its two-byte accent would not, so both go. 30 A's,
    // a blank and é é cut at 31 bytes leave a trailing blank, which is trimmed.
    for (const auto &c : cases) {
        const QByteArray id = PrimaryVolumeId(c.Label);
        EXPECT_LE(id.size(), 32) << c.What;
        EXPECT_EQ(QString::fromUtf8(id).toStdString(), c.Id.toStdString()) << c.What;
    }
}

TEST(BurnRules, TrackTree)
{
    // Makes a table entry in session s with all else default. The rows number tracks by their
    // 1-based position in the vector.
    auto track = [](int s) { TDiscTrack t; t.Session = s; return t; };
    struct Case {
        const char *What;
        std::vector<TDiscTrack> Tracks;
        // Row data code: -1000 is the disc row, 0 the new-session row, -s the row of session s,
        // and n > 0 the n-th track of the table.
        std::vector<int> Data;  // row data in order
        int Selected;           // data of the first selected row
    };
    const Case cases[] = {
        {"blank", {}, {-1000, 0}, 0},
        {"two sessions of one track", {track(1), track(2)}, {-1000, 0, -1, 1, -2, 2}, 2},
        {"a session of two tracks", {track(1), track(1)}, {-1000, 0, -1, 1, 2}, 2},
        {"a table listing a session apart", {track(1), track(2), track(1)}, {-1000, 0, -1, 1, 3, -2, 2}, 2},
    };
    // Worked, third case: tracks {1,2,1} give the disc row, the new-session row, session 1 with
    // tracks 1 and 3, then session 2 with track 2. Rows group by session and keep table order
    // within one. The preselected row is a track of the last session, or the new-session row on a
    // blank disc.
    for (const Case &c : cases) {
        const std::vector<TTrackRow> rows = TrackRows(c.Tracks);
        std::vector<int> data;
        for (const TTrackRow &r : rows)
            data.push_back(r.Data);
        EXPECT_EQ(data, c.Data) << c.What;
        // The result of InitialTrackRow indexes rows directly, so it must name a real row even for
        // a blank disc.
        EXPECT_EQ(rows[std::size_t(InitialTrackRow(rows))].Data, c.Selected) << c.What;
    }
    // Up and Down skip the disc and session rows; Up from the first track is the new session.
    const std::vector<TTrackRow> rows = TrackRows({track(1), track(2)});
    // These rows are disc, new session, session 1, track 1, session 2, track 2 at 0 to 5. Up from
    // 3 skips row 2 to the new-session row 1, and down from 3 skips row 4 to row 5. Down from the
    // last row and up from row 1 give -1, since the disc row is no target.
    EXPECT_EQ(StepTrackRow(rows, 3, -1), 1);
    EXPECT_EQ(StepTrackRow(rows, 3, +1), 5);
    EXPECT_EQ(StepTrackRow(rows, 5, +1), -1);
    EXPECT_EQ(StepTrackRow(rows, 1, -1), -1);
}

// A scanner whose order changes on every scan, as after a drive came or went.
struct TTurningScanner : TDiscScanner {
    // Returned in their current order, then rotated left by one, so a second scan of a, b, c
    // yields b, c, a.
    std::vector<std::string> Addresses;
    // The error string and the stop flag are ignored; each entry carries only its address.
    std::vector<TBurnScanEntry> Scan(QString &, const std::atomic_bool *) override
    {
        std::vector<TBurnScanEntry> r;
        for (const std::string &a : Addresses)
            r.push_back({a, {}, {}, {}});
        std::rotate(Addresses.begin(), Addresses.begin() + 1, Addresses.end());
        return r;
    }
};

TEST(BurnRules, TheSameDriveIsReselectedByAddressAfterARescan)
{
    QTemporaryDir tmp;
    auto scanner = std::make_unique<TTurningScanner>();
    for (const char *n : {"a.iso", "b.iso", "c.iso"})
        scanner->Addresses.push_back("stdio:" + tmp.filePath(QString::fromLatin1(n)).toStdString());
    // The middle drive: index 1 in the first scan and index 0 in the second.
    const std::string chosen = scanner->Addresses[1];
    // The writer owns the scanner from here on, so the test keeps the wanted address in chosen.
    DiscWriter w(std::move(scanner));
    QString err;
    std::vector<TBurnDevice> first = w.ScanDevices(err);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(ReselectDevice(first, chosen), 1);
    std::vector<TBurnDevice> second = w.ScanDevices(err);
    ASSERT_EQ(second[0].Address, chosen);  // the scan order did change
    EXPECT_EQ(ReselectDevice(second, chosen), 0);
    // An address no longer listed falls back to the first row. An empty list has no row at all,
    // hence -1.
    EXPECT_EQ(ReselectDevice(second, "stdio:/gone"), 0);
    EXPECT_EQ(ReselectDevice({}, chosen), -1);
}

// A session head: system area, then the descriptors from block 16.
struct THead {
    // 65536 bytes hold 32 blocks of 2048: the system area in blocks 0 to 15 and descriptors from
    // block 16 on. All bytes are zero until a test writes them.
    std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(65536, 0);
    std::uint8_t *Block(int n) { return Bytes.data() + n * 2048; }
    // Writes a descriptor's type byte and its five-byte standard identifier at the start of block
    // n; the rest of the block stays as the test left it.
    void Descriptor(int n, int Type, const char *Id = "CD001")
    {
        Block(n)[0] = std::uint8_t(Type);
        std::memcpy(Block(n) + 1, Id, 5);
    }
};

TEST(DiscVolume, DescriptorsTellLabelJolietAndUDF)
{
    THead h;
    // Type 1 is the primary descriptor. Its volume id is the 32 bytes at offset 40, padded with
    // blanks as ISO 9660 pads it, and the expected label shows the padding trimmed.
    h.Descriptor(16, 1);
    std::memset(h.Block(16) + 40, ' ', 32);
    std::memcpy(h.Block(16) + 40, "HOLIDAY 2025", 12);
    // Type 2 is a supplementary descriptor; the escape sequence "%/E" at offset 88 marks it as
    // Joliet.
    h.Descriptor(17, 2);
    std::memcpy(h.Block(17) + 88, "%/E", 3);
    // Type 255 ends the descriptor set.
    h.Descriptor(18, 255);
    TDiscVolumeInfo v = ParseVolumeDescriptors(h.Bytes.data(), h.Bytes.size());
    EXPECT_TRUE(v.HasISO9660);
    EXPECT_TRUE(v.HasJoliet);
    EXPECT_FALSE(v.HasUDF);
    EXPECT_EQ(v.VolumeId, QStringLiteral("HOLIDAY 2025"));

    // The UDF recognition entries sit after the terminator in block 18, and HasUDF is still
    // expected, so the parser must look past the terminator for them.
    h.Descriptor(19, 0, "BEA01");
    h.Descriptor(20, 0, "NSR02");
    EXPECT_TRUE(ParseVolumeDescriptors(h.Bytes.data(), h.Bytes.size()).HasUDF);

    // A supplementary descriptor without Joliet's escapes is not Joliet.
    std::memcpy(h.Block(17) + 88, "%/X", 3);
    EXPECT_FALSE(ParseVolumeDescriptors(h.Bytes.data(), h.Bytes.size()).HasJoliet);
}

// The label a disc shows: the Joliet descriptor's (UCS-2, big-endian) where there is one, else
// the primary one's, whose bytes are UTF-8 when a writer put a name of any characters there;
// the primary one's also where it is UTF-8 and goes on past Joliet's 16 characters.
TEST(DiscVolume, TheLabelIsJolietsElseThePrimaryOnesAsUtf8)
{
    // Encodes the first 16 characters of Text as big-endian UCS-2, padded with blanks to exactly
    // 32 bytes, the size of the volume id field.
    const auto ucs2 = [](const QString &Text) {
        QByteArray b;
        for (int i = 0; i < 16; ++i) {
            const char16_t c = i < Text.size() ? Text[i].unicode() : u' ';
            b.append(char(c >> 8)).append(char(c & 0xFF));
        }
        return b;
    };
    // 20 bytes of UTF-8, within the primary id's 32.
    const QByteArray urlaub = QStringLiteral("DISC\u00C4RGER \u00DC\u00D6 2025").toUtf8();
    const struct {
        const char *What;
        QByteArray Primary;
        QByteArray Joliet;  // empty: no Joliet descriptor
        QString Expected;
    } cases[] = {
        {"Joliet's label beside UTF-8 bytes in the primary one", urlaub, ucs2(QStringLiteral("Disc\u00C4rger \u00DC\u00D6 25")),
         QStringLiteral("Disc\u00C4rger \u00DC\u00D6 25")},
        {"Joliet padded with zeros", "PHOTOS", QByteArray("\0P\0h\0o\0t\0o\0s", 12) + QByteArray(20, '\0'),
         QStringLiteral("Photos")},
        {"no Joliet: the primary's UTF-8", urlaub, {}, QStringLiteral("DISC\u00C4RGER \u00DC\u00D6 2025")},
        {"no Joliet: a character cut at 32 bytes is left out", QByteArray(31, 'A') + "\xC3", {},
         QString(31, u'A')},
        {"no Joliet: bytes that are no UTF-8 are one character each", "CAF\xC9", {}, QStringLiteral("CAF\u00C9")},
        {"a label longer than Joliet's 16 characters: the primary's whole", QStringLiteral("Fotos \u00C4rger Sommer 2025").toUtf8(),
         ucs2(QStringLiteral("Fotos \u00C4rger Somm")), QStringLiteral("Fotos \u00C4rger Sommer 2025")},
        {"the Joliet id ends at its first run of blanks (junk after it)", QStringLiteral("\u5199\u771F").toUtf8(),
         ucs2(QStringLiteral("\u5199\u771F  \uE697\u85E8")), QStringLiteral("\u5199\u771F")},
        {"a primary id that is no UTF-8 never stands for the Joliet one", "Fotos \xC4rger Sommer 2025",
         ucs2(QStringLiteral("Fotos \u00C4rger Somm")), QStringLiteral("Fotos \u00C4rger Somm")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        THead h;
        // Each case builds a blank-padded primary descriptor, an optional Joliet descriptor right
        // after it, and a terminator.
        h.Descriptor(16, 1);
        std::memset(h.Block(16) + 40, ' ', 32);
        // At most 32 primary bytes are copied; a shorter label keeps the blank padding from the
        // memset.
        std::memcpy(h.Block(16) + 40, c.Primary.constData(), size_t(std::min<qsizetype>(32, c.Primary.size())));
        int next = 17;
        if (!c.Joliet.isEmpty()) {
            h.Descriptor(next, 2);
            std::memcpy(h.Block(next) + 88, "%/E", 3);
            // Exactly 32 bytes are copied, and each Joliet value in the table is 32 bytes long.
            std::memcpy(h.Block(next) + 40, c.Joliet.constData(), 32);
            ++next;
        }
        h.Descriptor(next, 255);
        const TDiscVolumeInfo v = ParseVolumeDescriptors(h.Bytes.data(), h.Bytes.size());
        // HasJoliet must follow the descriptor's presence alone, whichever label is chosen.
        EXPECT_EQ(v.HasJoliet, !c.Joliet.isEmpty());
        EXPECT_EQ(v.VolumeId.toStdString(), c.Expected.toStdString());
    }
}

TEST(DiscVolume, ShortOrForeignHeadsSayNothing)
{
    THead h;
    h.Descriptor(16, 1);
    std::memcpy(h.Block(16) + 40, "CUT", 3);
    // Cut inside the primary descriptor: nothing read.
    EXPECT_FALSE(ParseVolumeDescriptors(h.Bytes.data(), 16 * 2048 + 100).HasISO9660);
    EXPECT_FALSE(ParseVolumeDescriptors(nullptr, 65536).HasISO9660);
    // An all-zero head holds no "CD001" identifier, so nothing counts as ISO 9660 and no label is
    // read.
    THead zero;  // a blank disc
    const TDiscVolumeInfo v = ParseVolumeDescriptors(zero.Bytes.data(), zero.Bytes.size());
    EXPECT_FALSE(v.HasISO9660);
    EXPECT_TRUE(v.VolumeId.isEmpty());
}

}  // namespace
