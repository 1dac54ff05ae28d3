// FAT on-disk records from a few bytes: directory entries and long names, boot sectors,
// table entries; and the engine's byte helpers and safe names.
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"

#include <gtest/gtest.h>

#include <QDate>
#include <array>
#include <cstring>

namespace {

using Entry = std::array<Byte, 32>;

Entry shortEntry(const char name11[12], Byte attr, Cardinal cluster = 0, Cardinal size = 0)
{
    Entry e{};
    std::memcpy(e.data(), name11, 11);
    e[11] = attr;
    e[26] = Byte(cluster);
    e[27] = Byte(cluster >> 8);
    e[20] = Byte(cluster >> 16);
    e[21] = Byte(cluster >> 24);
    for (int i = 0; i < 4; ++i)
        e[28 + i] = Byte(size >> (8 * i));
    return e;
}

// The long-name parts of text for a short name, in disk order (last part first).
std::vector<Entry> longNameParts(const QString &text, const char name11[12], bool deleted = false)
{
    const Byte sum = ShortNameChecksum(std::span<const Byte>(reinterpret_cast<const Byte *>(name11), 11));
    std::vector<char16_t> units(text.utf16(), text.utf16() + text.size());
    units.push_back(0);
    while (units.size() % 13)
        units.push_back(0xFFFF);
    const int parts = int(units.size() / 13);
    static constexpr int offsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::vector<Entry> out;
    for (int p = parts; p >= 1; --p) {
        Entry e{};
        e[0] = deleted ? 0xE5 : Byte(p | (p == parts ? 0x40 : 0));
        e[11] = 0x0F;
        e[13] = sum;
        for (int i = 0; i < 13; ++i) {
            const char16_t u = units[size_t((p - 1) * 13 + i)];
            e[size_t(offsets[i])] = Byte(u);
            e[size_t(offsets[i] + 1)] = Byte(u >> 8);
        }
        out.push_back(e);
    }
    return out;
}

struct Parsed {
    TParsedDirEntry entry;
    TFileInfo info;
};

Parsed parse(const Entry &e, bool labelMode = false)
{
    Parsed p;
    TFiles::ClearInfo(p.info, 0);
    p.entry = ParseDirEntry(e, labelMode, p.info);
    return p;
}

TEST(FatDirEntry, ShortEntriesAndWhatIsRejected)
{
    Entry deleted = shortEntry("\xE5OO     TXT", 0x20, 7, 10);
    Parsed p = parse(deleted);
    EXPECT_EQ(p.entry.Kind, TDirEntryKind::Entry);
    EXPECT_EQ(p.info.strName, QStringLiteral("?OO.txt"));
    EXPECT_TRUE(p.info.blnDeleted);
    EXPECT_FALSE(p.info.blnFolder);
    EXPECT_EQ(p.info.FirstCluster, 7);
    EXPECT_EQ(p.info.aSize, 10);

    p = parse(shortEntry("DIR        ", 0x10, 0x12345));
    EXPECT_TRUE(p.info.blnFolder);
    EXPECT_EQ(p.info.FirstCluster, 0x12345);  // the high half at 20
    EXPECT_EQ(p.info.strName, QStringLiteral("DIR"));

    EXPECT_EQ(parse(Entry{}).entry.Kind, TDirEntryKind::AllZeros);
    EXPECT_EQ(parse(shortEntry(".          ", 0x10)).entry.Kind, TDirEntryKind::Rejected);
    EXPECT_EQ(parse(shortEntry("..         ", 0x10)).entry.Kind, TDirEntryKind::Rejected);
    EXPECT_EQ(parse(shortEntry("           ", 0x20)).entry.Kind, TDirEntryKind::Rejected);
    EXPECT_EQ(parse(shortEntry("LABEL      ", 0x08)).entry.Kind, TDirEntryKind::Skipped);
    Parsed label = parse(shortEntry("MY DISK    ", 0x08), true);
    EXPECT_EQ(label.info.strName, QStringLiteral("MY DISK"));
    // OEM characters: 0x8E is an umlaut A in code page 850.
    EXPECT_EQ(parse(shortEntry("\x8E" "BC     TXT", 0x20)).info.strName, QStringLiteral("\u00C4BC.txt"));
}

// Byte 12 says which half of an 8.3 name its writer had in lower case; the extension is
// shown lower-cased in any case. A long name, where there is one, is the name.
TEST(FatDirEntry, LowerCaseFlagsOfShortNames)
{
    const char *name = "FILE_1  TXT";
    struct Case {
        const char *what;
        Byte flags;
        bool deleted;
        QString longName;
        QString expected;
    } cases[] = {
        {"both flags", 0x18, false, {}, QStringLiteral("file_1.txt")},
        {"base flag", 0x08, false, {}, QStringLiteral("file_1.txt")},
        {"extension flag", 0x10, false, {}, QStringLiteral("FILE_1.txt")},
        {"no flag", 0x00, false, {}, QStringLiteral("FILE_1.txt")},
        {"other bits only", 0xE7, false, {}, QStringLiteral("FILE_1.txt")},
        {"deleted, both flags", 0x18, true, {}, QStringLiteral("?ile_1.txt")},
        {"long name beside both flags", 0x18, false, QStringLiteral("File_1.TXT"), QStringLiteral("File_1.TXT")},
    };
    for (const Case &c : cases) {
        Entry e = shortEntry(name, 0x20, 9, 100);
        e[12] = c.flags;
        if (c.deleted)
            e[0] = 0xE5;
        const Parsed p = parse(e);
        ASSERT_EQ(p.entry.Kind, TDirEntryKind::Entry) << c.what;
        QString shown = p.info.strName;
        if (!c.longName.isEmpty()) {
            TLFNs parts;
            for (const Entry &part : longNameParts(c.longName, name))
                parts.push_back(parse(part).entry.Part);
            const QString longName = LongNameFor(parts, e);
            EXPECT_EQ(longName, c.longName) << c.what;
            shown = longName.isEmpty() ? shown : longName;
        }
        EXPECT_EQ(shown, c.expected) << c.what;
    }
    // A volume label is shown as stored.
    Entry label = shortEntry("MY DISK    ", 0x08);
    label[12] = 0x18;
    EXPECT_EQ(parse(label, true).info.strName, QStringLiteral("MY DISK"));
}

TEST(FatDirEntry, TimeStamps)
{
    Entry e = shortEntry("A       TXT", 0x20);
    e[24] = 0x21, e[25] = 0x4A;  // 2017-01-01
    e[22] = 0x00, e[23] = 0x6C;  // 13:32:00
    e[18] = 0x21, e[19] = 0x4A;
    e[16] = 0xFF, e[17] = 0xFF;  // month 15: invalid
    const Parsed p = parse(e);
    const double day = QDate(1899, 12, 30).daysTo(QDate(2017, 1, 1));
    EXPECT_DOUBLE_EQ(p.info.TimeStamp.dtModified, day + (13 * 3600 + 32 * 60) / 86400.0);
    EXPECT_DOUBLE_EQ(p.info.TimeStamp.dtAccessed, day);
    EXPECT_EQ(p.info.TimeStamp.dtCreated, 0);
    EXPECT_EQ(FATDateTime(0x4A21, 0xFFFF), day);  // invalid time: the date only
}

// A short name made from a long one holds "~" and a digit in its base name: Windows and mtools
// write them after the first letters ("BACKUP~1"), fusefat from the first byte on ("~19").
TEST(FatDirEntry, ShortNamesMadeFromLongOnesAreToldFromTheFirstByteOn)
{
    const struct {
        const char *name11;
        bool made;
    } cases[] = {
        {"BACKUP~1ZIP", true}, {"2023-~14   ", true}, {"~19        ", true}, {"~1      JPG", true},
        {"IMG_20~5JPG", true}, {"REPORT  TXT", false}, {"~WRL0001TMP", false}, {"A~B     TXT", false},
        {"ABCDEFG~TXT", false},  // "~" last in the base: no digit after it in the base
        {"\xE5~19       ", false},  // a deleted entry: its first byte is gone
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortNameLooksMade(shortEntry(c.name11, 0x20)), c.made) << c.name11;
}

TEST(FatDirEntry, LongNamesAreGluedOnlyToTheirShortEntry)
{
    const char *shortName = "FOOFIL~1TXT";
    Entry live = shortEntry(shortName, 0x20, 5, 3);
    Entry deletedEntry = live;
    deletedEntry[0] = 0xE5;
    const char *otherName = "OTHER   TXT";

    struct Case {
        const char *what;
        std::vector<Entry> parts;
        Entry entry;
        QString expected;
    } cases[] = {
        {"live, own parts", longNameParts(QStringLiteral("Foo file.txt"), shortName), live, QStringLiteral("Foo file.txt")},
        {"deleted, own parts", longNameParts(QStringLiteral("Foo file.txt"), shortName, true), deletedEntry,
         QStringLiteral("Foo file.txt")},
        {"live, parts of another entry", longNameParts(QStringLiteral("Other name.txt"), otherName), live, QString()},
        {"non-Latin", longNameParts(QStringLiteral("Отчёт 会议.txt"), shortName), live, QStringLiteral("Отчёт 会议.txt")},
    };
    for (const Case &c : cases) {
        TLFNs collected;
        for (const Entry &part : c.parts) {
            const Parsed p = parse(part);
            ASSERT_EQ(p.entry.Kind, TDirEntryKind::LongNamePart) << c.what;
            collected.push_back(p.entry.Part);
        }
        EXPECT_EQ(LongNameFor(collected, c.entry), c.expected) << c.what;
    }

    // A live entry's name is taken only whole: the parts that begin it, or its last ones,
    // lost where a listing was read in pieces, leave the short name, and say so.
    const std::vector<Entry> three = longNameParts(QStringLiteral("2023-06-24 Fireworks at the lake"), shortName);
    ASSERT_EQ(three.size(), 3u);
    struct CutCase {
        const char *what;
        std::vector<size_t> kept;  // which of the three parts, in the order met
        QString expected;
        bool cut;
    } cuts[] = {
        {"whole", {0, 1, 2}, QStringLiteral("2023-06-24 Fireworks at the lake"), false},
        {"its beginning lost", {1, 2}, QString(), true},
        {"its end lost", {0, 1}, QString(), true},
        {"a part between lost", {0, 2}, QString(), true},
        {"a stale beginning before the whole name", {0, 0, 1, 2}, QStringLiteral("2023-06-24 Fireworks at the lake"), false},
    };
    for (const CutCase &c : cuts) {
        TLFNs collected;
        for (const size_t k : c.kept)
            collected.push_back(parse(three[k]).entry.Part);
        bool cut = !c.cut;
        EXPECT_EQ(LongNameFor(collected, live, &cut), c.expected) << c.what;
        EXPECT_EQ(cut, c.cut) << c.what;
    }

    // Orphan parts in front of another entry's parts: only the matching ones are used.
    TLFNs mixed;
    for (const Entry &part : longNameParts(QStringLiteral("Stale"), otherName))
        mixed.push_back(parse(part).entry.Part);
    for (const Entry &part : longNameParts(QStringLiteral("Foo file.txt"), shortName))
        mixed.push_back(parse(part).entry.Part);
    EXPECT_EQ(LongNameFor(mixed, live), QStringLiteral("Foo file.txt"));
}

// A deleted entry has lost its first byte; the checksum its long-name parts carry names it.
// The parts are taken only where that byte is one a short name can begin with, and only
// the parts with the checksum of the last part met before the entry.
TEST(FatDirEntry, DeletedEntryTakesTheFirstByteItsPartsName)
{
    const char *rest = "OOFIL~1TXT";  // bytes 1 to 10 of every short name below
    const auto named = [&](Byte first) {
        std::array<char, 12> n{};
        n[0] = char(first);
        std::memcpy(n.data() + 1, rest, 11);
        return n;
    };
    const QString text = QStringLiteral("Foo file.txt");

    struct Case {
        const char *what;
        Byte first;  // the byte the short name had when its parts were written
        bool taken;
    } cases[] = {
        {"a capital", 'F', true},
        {"a digit", '1', true},
        {"an underscore", '_', true},
        {"a tilde", '~', true},
        {"an OEM letter (0x8E)", 0x8E, true},
        {"0xFF", 0xFF, true},
        {"a lower-case letter", 'f', false},
        {"0xE5, the deletion mark", 0xE5, false},
        {"0x05, the mark of a name beginning with 0xE5", 0x05, false},
        {"0x00", 0x00, false},
        {"a space", ' ', false},
        {"a plus", '+', false},
        {"a dot", '.', false},
        {"DEL (0x7F)", 0x7F, false},
    };
    for (const Case &c : cases) {
        const auto name = named(c.first);
        TLFNs parts;
        for (const Entry &part : longNameParts(text, name.data(), true))
            parts.push_back(parse(part).entry.Part);
        for (const Byte mark : {Byte(0xE5), Byte(0x00)}) {
            Entry e = shortEntry(name.data(), 0x20, 5, 3);
            e[0] = mark;
            EXPECT_EQ(LongNameFor(parts, e), c.taken ? text : QString()) << c.what << ", first byte now " << int(mark);
        }
    }

    // Parts whose checksums disagree: the last part met decides. Beside "?OOFIL~1TXT" the
    // checksum of "B       TXT" names 0x0E (no character a name begins with), that of
    // "OTHER   TXT" names 'P' (so those parts are taken, as the entry's own would be).
    const auto own = longNameParts(text, named('F').data(), true);
    const auto noName = longNameParts(QStringLiteral("B name.txt"), "B       TXT", true);
    const auto other = longNameParts(QStringLiteral("Other name.txt"), "OTHER   TXT", true);
    struct Mixed {
        const char *what;
        std::vector<std::vector<Entry>> met;
        QString expected;
    } mixed[] = {
        {"stale parts, then its own", {noName, own}, text},
        {"its own, then parts naming 0x0E", {own, noName}, QString()},
        {"its own, then parts naming 'P'", {own, other}, QStringLiteral("Other name.txt")},
    };
    Entry deleted = shortEntry(named('F').data(), 0x20, 5, 3);
    deleted[0] = 0xE5;
    for (const Mixed &m : mixed) {
        TLFNs parts;
        for (const auto &run : m.met)
            for (const Entry &part : run)
                parts.push_back(parse(part).entry.Part);
        EXPECT_EQ(LongNameFor(parts, deleted), m.expected) << m.what;
    }

    // The first byte is worked out from the checksum, for every byte and names of any bytes.
    for (const char *other11 : {"FOOFIL~1TXT", "\x01\xFF\x80 \x7F" "ABCDEF", "IMG_0001JPG"}) {
        Byte name11[11];
        std::memcpy(name11, other11, 11);
        for (int first = 0; first < 256; ++first) {
            name11[0] = Byte(first);
            EXPECT_EQ(ShortNameFirstByte(name11, ShortNameChecksum(name11)), first) << other11;
        }
    }
}

TEST(FatBootSector, ChecksEveryValueBeforeUse)
{
    // A FAT16 volume: 512-byte sectors, 4 per cluster, 1 reserved, 2 FATs of 40 sectors
    // (room for the 9971 clusters), 512 root entries, 40000 sectors.
    auto good = [] {
        TFATBootFields b;
        b.BytesPerSector = 512;
        b.SectorsPerCluster = 4;
        b.ReservedSectors = 1;
        b.NumberOfFATs = 2;
        b.RootEntries = 512;
        b.TotalSectors16 = 40000;
        b.FATSize16 = 40;
        b.HasSignature = true;
        return b;
    };
    struct Case {
        const char *what;
        std::function<void(TFATBootFields &)> change;
        TFATBootStatus status;
    } cases[] = {
        {"good", [](TFATBootFields &) {}, TFATBootStatus::Ok},
        {"no 55 AA", [](TFATBootFields &b) { b.HasSignature = false; }, TFATBootStatus::NotFAT},
        {"sector size 0", [](TFATBootFields &b) { b.BytesPerSector = 0; }, TFATBootStatus::NotFAT},
        {"sector size 520", [](TFATBootFields &b) { b.BytesPerSector = 520; }, TFATBootStatus::NotFAT},
        {"3 sectors per cluster", [](TFATBootFields &b) { b.SectorsPerCluster = 3; }, TFATBootStatus::NotFAT},
        {"no sectors", [](TFATBootFields &b) { b.TotalSectors16 = 0; }, TFATBootStatus::Damaged},
        {"nothing reserved", [](TFATBootFields &b) { b.ReservedSectors = 0; }, TFATBootStatus::Damaged},
        {"FAT of 0 sectors", [](TFATBootFields &b) { b.FATSize16 = 0; }, TFATBootStatus::Damaged},
        {"FAT beyond the volume", [](TFATBootFields &b) { b.FATSize16 = 30000; }, TFATBootStatus::Damaged},
        {"FAT too small for the clusters", [](TFATBootFields &b) { b.FATSize16 = 38; }, TFATBootStatus::Damaged},
        {"FAT32's FAT size of 0 beside a fixed root",
         [](TFATBootFields &b) { b.FATSize16 = 0; b.FATSize32 = 200; }, TFATBootStatus::Damaged},
        {"too many clusters", [](TFATBootFields &b) { b.SectorsPerCluster = 1; b.TotalSectors32 = 0xFFFFFFFF; },
         TFATBootStatus::Damaged},
    };
    for (const Case &c : cases) {
        TFATBootFields b = good();
        c.change(b);
        TDriveInfo d;
        // The drive list takes a 16-bit FAT size of 0 beside a 32-bit one for FAT32.
        d.DriveSystem = b.FATSize16 == 0 && b.FATSize32 != 0 ? dsFAT32 : dsFAT16;
        const TFATBootResult r = ApplyFATBootSector(b, d);
        EXPECT_EQ(r.Status, c.status) << c.what;
        if (r.ok()) {
            EXPECT_EQ(d.FATInfo.RootDirFirstSector, 81u);
            EXPECT_EQ(d.FATInfo.DataFirstSector, 113u);
            EXPECT_EQ(FATLastDataCluster(d), (40000 - 113) / 4 + 1);
        } else {
            EXPECT_FALSE(r.Message.isEmpty()) << c.what;
            EXPECT_EQ(d.FATInfo.SectorsPerCluster, 0) << c.what << ": the record stays as it was";
        }
    }
}

TEST(FatBootSector, ClusterCountDecidesBetweenFat12AndFat16)
{
    // Data clusters = (sectors - 1 reserved - 2 x 16 FAT - 32 root) / 1; 16 sectors hold the
    // entries of either.
    for (auto [clusters, system] : {std::pair{4084, dsFAT12}, std::pair{4085, dsFAT16}}) {
        TFATBootFields b;
        b.BytesPerSector = 512;
        b.SectorsPerCluster = 1;
        b.ReservedSectors = 1;
        b.NumberOfFATs = 2;
        b.RootEntries = 512;
        b.FATSize16 = 16;
        b.TotalSectors16 = Word(clusters + 1 + 32 + 32);
        b.HasSignature = true;
        TDriveInfo d;
        ASSERT_TRUE(ApplyFATBootSector(b, d).ok());
        EXPECT_EQ(d.DriveSystem, system) << clusters;
    }
}

TEST(FatTable, DecodesEachWidth)
{
    // FAT12: clusters 2 and 3 share three bytes: 0x123 and 0x456.
    const Byte fat12[] = {0xF8, 0xFF, 0xFF, 0x23, 0x61, 0x45};
    std::vector<Cardinal> t(4, 0);
    DecodeFATEntries(dsFAT12, fat12, sizeof fat12, 0, t);
    EXPECT_EQ(t, (std::vector<Cardinal>{0, 0, 0x123, 0x456}));
    EXPECT_EQ(GetFAT12Entry(0x23, 0x61, true), 0x123);
    EXPECT_EQ(GetFAT12Entry(0x61, 0x45, false), 0x456);

    // FAT32 in two pieces: the second piece starts at byte 12 (cluster 3).
    const Byte first[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0, 0, 0};
    const Byte second[] = {0xFF, 0xFF, 0xFF, 0x0F};
    std::vector<Cardinal> t32(4, 0);
    DecodeFATEntries(dsFAT32, first, sizeof first, 0, t32);
    DecodeFATEntries(dsFAT32, second, sizeof second, 12, t32);
    EXPECT_EQ(t32, (std::vector<Cardinal>{0, 0, 3, 0x0FFFFFFF}));
}

TEST(ByteHelpers, NumbersFromBytes)
{
    const QByteArray b = QByteArray::fromHex("12348000000080ffffff");
    EXPECT_EQ(GetNumber(b, false, 2, 0), 0x1234u);
    EXPECT_EQ(GetNumber(b, true, 2, 0), 0x3412u);
    EXPECT_EQ(GetNumber(b, true, 2, 9), 0u);   // past the end
    EXPECT_EQ(GetNumber(b, true, 2, -1), 0u);
    EXPECT_EQ(GetNumber(b, true, 0, 0), 0u);
    EXPECT_EQ(GetSignedNumber(b, 1, 2), -128);
    EXPECT_EQ(GetSignedNumber(b, 3, 7), -1);
    EXPECT_EQ(GetSignedNumber(b, 4, 3), -2147483648LL);
    EXPECT_EQ(GetSignedNumber(b, 2, 0), 0x3412);
    QByteArray out(4, '\0');
    SetNumber(out, 0x0A0B0C, 3, 1);
    EXPECT_EQ(out.toHex(), QByteArray("000c0b0a"));
    SetNumber(out, 1, 2, 3);  // would run past the end: nothing
    EXPECT_EQ(out.toHex(), QByteArray("000c0b0a"));
    EXPECT_EQ(MakeWord(0x34, 0x12), 0x1234);
    EXPECT_EQ(MakeDWord(1, 2, 3, 4), 0x04030201u);
}

TEST(SafeNames, NamesFromTheDiskStayOneComponent)
{
    const QString longName = QString(300, QLatin1Char('a')) + QStringLiteral(".txt");
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("report.txt"), QStringLiteral("report.txt")},
        {QStringLiteral("."), QStringLiteral("_.")},
        {QStringLiteral(".."), QStringLiteral("_..")},
        {QString(), QStringLiteral("_")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("a\\b"), QStringLiteral("a_b")},
        {QStringLiteral("tab\there\x01"), QStringLiteral("tab_here_")},
        {longName, QString(251, QLatin1Char('a')) + QStringLiteral(".txt")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeFileName(c.in), c.out) << c.in.toStdString();
    // Cutting never splits a character.
    const QString wide = QString(200, QChar(0x4F1A));
    EXPECT_LE(SafeFileName(wide).toUtf8().size(), 255);
    EXPECT_EQ(SafeFileName(wide).toUtf8().size() % 3, 0);
}

}  // namespace
