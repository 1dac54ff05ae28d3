// The lost-partition search on sparse disk images whose partition tables are gone: boot
// sectors planted at known sectors, backups and too-small volumes that must be refused, the
// quick pass and the question that follows it, and reads that come up short.
#include "DriveTestImages.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <cerrno>
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

namespace {

using namespace drivetest;

constexpr Int64 kSector = 512;

void put16(QByteArray &s, int at, unsigned v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray &s, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}
void put64(QByteArray &s, int at, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray fat16Boot(quint32 totalSectors)
{
    QByteArray s(512, '\0');
    s[0] = char(0xEB);
    put16(s, 11, 512);
    s[13] = 4;
    put16(s, 14, 4);
    s[16] = 2;
    put16(s, 17, 512);
    s[21] = char(0xF8);
    put16(s, 22, 40);
    put32(s, 32, totalSectors);
    s[510] = 0x55;
    s[511] = char(0xAA);
    return s;
}

QByteArray fat32Boot(quint32 totalSectors)
{
    QByteArray s(512, '\0');
    s[0] = char(0xEB);
    put16(s, 11, 512);
    s[13] = 8;
    put16(s, 14, 32);
    s[16] = 2;
    s[21] = char(0xF8);
    put32(s, 32, totalSectors);
    put32(s, 36, 64);
    put32(s, 44, 2);
    s[510] = 0x55;
    s[511] = char(0xAA);
    return s;
}

QByteArray ntfsBoot(quint64 totalSectors, quint64 mftCluster)
{
    QByteArray s(512, '\0');
    s[0] = char(0xEB);
    s.replace(3, 8, "NTFS    ");
    put16(s, 11, 512);
    s[13] = 8;
    s[21] = char(0xF8);
    put64(s, 40, totalSectors);
    put64(s, 48, mftCluster);
    s[510] = 0x55;
    s[511] = char(0xAA);
    return s;
}

// The first sector of a FAT: the media byte, then ones.
QByteArray fatStart()
{
    QByteArray s(512, '\0');
    s[0] = char(0xF8);
    for (int i = 1; i < 8; ++i)
        s[i] = char(i == 3 || i == 7 ? 0x0F : 0xFF);
    return s;
}

// A FAT volume as a disk holds it: its boot sector at At, its first FAT after the reserved
// sectors.
void putFATVolume(std::map<Int64, QByteArray> &sectors, Int64 At, const QByteArray &Boot)
{
    sectors[At] = Boot;
    sectors[At + (quint8(Boot[14]) | quint8(Boot[15]) << 8)] = fatStart();
}

QByteArray mftRecord()
{
    QByteArray s(512, '\0');
    s.replace(0, 4, "FILE");
    return s;
}

// A sparse image of SizeSectors sectors with the given sectors written.
QString makeImage(const QTemporaryDir &dir, Int64 sizeSectors, const std::map<Int64, QByteArray> &sectors)
{
    const QString path = dir.filePath(QStringLiteral("disk.img"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(f.resize(sizeSectors * kSector));
    for (const auto &[sector, bytes] : sectors) {
        EXPECT_TRUE(f.seek(sector * kSector));
        EXPECT_EQ(f.write(bytes), bytes.size());
    }
    f.close();
    return path;
}

struct Found {
    Int64 FirstSector;
    TDriveSystem System;
    bool operator==(const Found &o) const { return FirstSector == o.FirstSector && System == o.System; }
};

std::vector<Found> foundDrives()
{
    std::vector<Found> out;
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.IsFound(i))
            out.push_back({Drives.List[i].FirstSector, Drives.List[i].DriveSystem});
    return out;
}

const TDriveSystems kAll = {dsFAT12, dsFAT16, dsFAT32, dsNTFS};

struct SearchRun {
    MessageRecorder Messages;
    std::vector<int> Reported;
    explicit SearchRun(TMsgButton answer) : Messages(answer)
    {
        Drives.OnFound = [this](int n) { Reported.push_back(n); };
    }
    ~SearchRun() { Drives.OnFound = nullptr; }
};

}  // namespace

// Partitions scattered over the disk, with the copies and leftovers a real disk holds.
TEST(DriveSearch, FullPassFindsPartitionsAndRefusesCopies)
{
    DrivesReset reset;
    QTemporaryDir dir;
    std::map<Int64, QByteArray> sectors = {
        {100006, fat32Boot(65536)},         // the backup boot sector of the FAT32 volume below
        {200000, ntfsBoot(99999, 4)},       // NTFS, MFT at cluster 4 ...
        {200032, mftRecord()},
        {299999, ntfsBoot(99999, 4)},       // ... and its backup at the volume's last sector
        {350000, fat16Boot(16384)},         // 8 MiB: too small
        {370000, ntfsBoot(30000, 2)},       // NTFS whose MFT holds no record
        {390000, ntfsBoot(30000, 1u << 30)} // NTFS whose MFT lies beyond the disk
    };
    putFATVolume(sectors, 2048, fat16Boot(40960));    // 20 MiB FAT16
    putFATVolume(sectors, 100000, fat32Boot(65536));  // 32 MiB FAT32
    ASSERT_TRUE(Drives.Mount(makeImage(dir, 409600, sectors)));
    const int disk = 0;
    ASSERT_EQ(Drives.List[disk].DriveType, dkDiskImage);

    SearchRun run(mbYes);
    std::vector<double> progress;
    Drives.OnFindProgressChanged = [&](double f) { progress.push_back(f); };
    Drives.Find(disk, 0, Drives.List[disk].SectorsCount, kAll);
    Drives.OnFindProgressChanged = nullptr;

    const std::vector<Found> expected = {{2048, dsFAT16}, {100000, dsFAT32}, {200000, dsNTFS}};
    EXPECT_EQ(foundDrives(), expected);
    EXPECT_TRUE(run.Messages.Texts.isEmpty()) << "the quick pass found nothing, so nothing is asked";
    EXPECT_FALSE(Drives.CanSearch);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0.0);
    EXPECT_EQ(Drives.FoundCount, 3);
    for (int i = 1; i < Drives.Count(); ++i) {
        const TDriveInfo &d = Drives.List[i];
        EXPECT_EQ(d.DriveType, dkFoundOnImage);
        EXPECT_EQ(d.Drive, Drives.List[disk].Drive);
        EXPECT_EQ(d.DefaultFirstSector, d.FirstSector);
        EXPECT_EQ(d.DefaultSystem, d.DriveSystem);
        EXPECT_EQ(d.DriveLetter, QStringLiteral("$%1").arg(i - 1));
    }
    EXPECT_EQ(run.Reported, (std::vector<int>{1, 2, 3}));

    // Searching again adds nothing and reports the partitions already in the list.
    run.Reported.clear();
    Drives.Find(disk, 0, Drives.List[disk].SectorsCount, kAll);
    EXPECT_EQ(foundDrives(), expected);
    EXPECT_EQ(Drives.FoundCount, 3);
    EXPECT_EQ(run.Reported, (std::vector<int>{1, 2, 3}));
}

TEST(DriveSearch, SystemsNotAskedForAreLeftAlone)
{
    DrivesReset reset;
    QTemporaryDir dir;
    ASSERT_TRUE(Drives.Mount(makeImage(dir, 204800, {{2048, fat16Boot(40960)}, {60000, ntfsBoot(99999, 4)}, {60032, mftRecord()}})));
    SearchRun run(mbYes);
    Drives.Find(0, 0, Drives.List[0].SectorsCount, {dsNTFS});
    EXPECT_EQ(foundDrives(), (std::vector<Found>{{60000, dsNTFS}}));
}

// Partitions that follow one another are found by the quick pass; the user then decides
// whether the whole disk is searched too.
TEST(DriveSearch, QuickPassFollowsChainedPartitions)
{
    // FAT16 at 256 (40960 sectors), NTFS 64 sectors after its end, FAT32 right after the NTFS
    // volume and its backup; a lone FAT16 far away only the full pass finds.
    const Int64 ntfs = 256 + 40960 + 64;
    const Int64 fat32 = ntfs + 100000;
    std::map<Int64, QByteArray> sectors = {
        {ntfs, ntfsBoot(99999, 4)},
        {ntfs + 32, mftRecord()},
        {ntfs + 99999, ntfsBoot(99999, 4)},
        {fat32 + 6, fat32Boot(65536)},
    };
    putFATVolume(sectors, 256, fat16Boot(40960));
    putFATVolume(sectors, fat32, fat32Boot(65536));
    putFATVolume(sectors, 300000, fat16Boot(40960));
    struct Case {
        TMsgButton answer;
        std::vector<Found> expected;
    } cases[] = {
        {mbNo, {{256, dsFAT16}, {ntfs, dsNTFS}, {fat32, dsFAT32}}},
        {mbYes, {{256, dsFAT16}, {ntfs, dsNTFS}, {fat32, dsFAT32}, {300000, dsFAT16}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        DrivesReset reset;
        QTemporaryDir dir;
        ASSERT_TRUE(Drives.Mount(makeImage(dir, 409600, sectors)));
        SearchRun run(c.answer);
        Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
        EXPECT_EQ(run.Messages.Texts.size(), 1);
        EXPECT_EQ(foundDrives(), c.expected);
    }
}

// Copies of one boot sector (stray backups, a boot sector saved in a file) that overlap a
// volume found before are that volume's and are neither added nor reported; a boot sector of
// another volume there, or a copy whose volume lies apart, is a partition of its own.
TEST(DriveSearch, CopiesOfABootSectorOverlappingItsVolumeAreNoPartitions)
{
    const QByteArray fat32 = fat32Boot(65536);  // 2048 .. 67583
    QByteArray other = fat32;
    put32(other, 67, 0x1234ABCD);  // another volume's serial number
    std::map<Int64, QByteArray> copiesInside = {{2048, fat32}};
    for (Int64 k = 0; k < 50; ++k)
        copiesInside[3000 + 8 * k] = fat32;
    struct Case {
        const char *What;
        std::map<Int64, QByteArray> Sectors;
        std::vector<Found> Expected;
    } cases[] = {
        {"copies inside the volume", copiesInside, {{2048, dsFAT32}}},
        {"two copies whose volumes overlap",
         {{40000, fat32}, {60000, fat32}},
         {{40000, dsFAT32}}},
        {"another volume's boot sector inside", {{2048, fat32}, {10000, other}}, {{2048, dsFAT32}, {10000, dsFAT32}}},
        {"a copy whose volume lies apart", {{2048, fat32}, {200000, fat32}}, {{2048, dsFAT32}, {200000, dsFAT32}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        DrivesReset reset;
        QTemporaryDir dir;
        ASSERT_TRUE(Drives.Mount(makeImage(dir, 409600, c.Sectors)));
        SearchRun run(mbYes);
        Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
        EXPECT_EQ(foundDrives(), c.Expected);
        std::vector<int> reported = run.Reported;
        std::sort(reported.begin(), reported.end());
        reported.erase(std::unique(reported.begin(), reported.end()), reported.end());
        EXPECT_EQ(reported.size(), c.Expected.size()) << "a copy was reported";
    }
}

// A copy of a volume's boot sector kept as a file (a backup of the sector, an image of the
// volume's start) inside another volume, or lying in free space, is met before the volume
// itself: the copy that lies where the volume is (its FAT there, or its hidden sectors naming
// the place) stands for it, and a copy inside another volume never hides it. A copy whose
// volume is gone is still offered, after the volumes that lie where they say.
TEST(DriveSearch, CopiesKeptAsFilesNeverHideTheirVolume)
{
    QByteArray holder = fat32Boot(65536);  // P1: 32 MiB at 2048, another volume
    put32(holder, 67, 0x1234ABCD);
    const QByteArray volume = fat32Boot(245760);  // P2: 120 MiB
    constexpr Int64 kHolder = 2048, kCopy = 3000, kVolume = 2048 + 65536 + 20480;
    QByteArray named = volume;  // copies whose hidden sectors name the volume's start
    put32(named, 28, quint32(kVolume));
    QByteArray ntfs = ntfsBoot(245759, 4);
    put32(ntfs, 28, quint32(kVolume));

    struct Case {
        const char *What;
        std::function<void(std::map<Int64, QByteArray> &)> Lay;
        std::vector<Found> Expected;
    } cases[] = {
        {"a boot sector kept in another volume, its volume after it",
         [&](auto &s) {
             s[kCopy] = volume;
             putFATVolume(s, kVolume, volume);
         },
         {{kHolder, dsFAT32}, {kVolume, dsFAT32}}},
        {"the same, the volume right after the one holding the copy",
         [&](auto &s) {
             s[kCopy] = volume;
             putFATVolume(s, kHolder + 65536, volume);
         },
         {{kHolder, dsFAT32}, {kHolder + 65536, dsFAT32}}},
        {"an image of the volume's start kept in another volume",
         [&](auto &s) {
             putFATVolume(s, kCopy, volume);
             putFATVolume(s, kVolume, volume);
         },
         {{kHolder, dsFAT32}, {kVolume, dsFAT32}}},
        {"copies and the volume whose hidden sectors name its start, no FAT read",
         [&](auto &s) {
             s[kCopy] = named;
             s[kVolume] = named;
         },
         {{kHolder, dsFAT32}, {kVolume, dsFAT32}}},
        {"a copy in free space before the volume",
         [&](auto &s) {
             s[kVolume - 1000] = volume;
             putFATVolume(s, kVolume, volume);
         },
         {{kHolder, dsFAT32}, {kVolume, dsFAT32}}},
        {"an NTFS boot sector kept in another volume, its volume after it",
         [&](auto &s) {
             s[kCopy] = ntfs;
             s[kVolume] = ntfs;
             s[kVolume + 32] = mftRecord();
         },
         {{kHolder, dsFAT32}, {kVolume, dsNTFS}}},
        {"an old volume spanning the disk holds the image and the volume alike",
         [&](auto &s) {
             QByteArray old = fat32Boot(400000);
             put32(old, 67, 0x0BAD0BAD);
             putFATVolume(s, 63, old);
             putFATVolume(s, kCopy, volume);
             putFATVolume(s, kVolume, volume);
         },
         {{63, dsFAT32}, {kHolder, dsFAT32}, {kVolume, dsFAT32}}},
        {"an image kept whose volume is gone",
         [&](auto &s) { putFATVolume(s, kCopy, volume); },
         {{kHolder, dsFAT32}, {kCopy, dsFAT32}}},
        {"a boot sector kept whose volume is gone",
         [&](auto &s) { s[kCopy] = volume; },
         {{kHolder, dsFAT32}, {kCopy, dsFAT32}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        std::map<Int64, QByteArray> sectors;
        putFATVolume(sectors, kHolder, holder);
        c.Lay(sectors);
        DrivesReset reset;
        QTemporaryDir dir;
        ASSERT_TRUE(Drives.Mount(makeImage(dir, 409600, sectors)));
        SearchRun run(mbYes);
        Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
        EXPECT_EQ(foundDrives(), c.Expected);
        std::vector<int> reported = run.Reported;
        std::sort(reported.begin(), reported.end());
        reported.erase(std::unique(reported.begin(), reported.end()), reported.end());
        EXPECT_EQ(reported.size(), c.Expected.size()) << "a copy was reported";
    }
}

TEST(DriveSearch, CancelDuringQuickPassEndsWithoutQuestion)
{
    DrivesReset reset;
    QTemporaryDir dir;
    ASSERT_TRUE(Drives.Mount(makeImage(dir, 204800, {{256, fat16Boot(40960)}, {100000, fat16Boot(40960)}})));
    SearchRun run(mbYes);
    Drives.OnFound = [&](int n) {
        run.Reported.push_back(n);
        Drives.CanSearch = false;
    };
    Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
    EXPECT_TRUE(run.Messages.Texts.isEmpty());
    EXPECT_EQ(foundDrives(), (std::vector<Found>{{256, dsFAT16}}));
    EXPECT_FALSE(Drives.CanSearch);
}

// The image ends before the sector count the drive record claims: the last read comes up
// short, and what is left in the buffer from the read before must not be taken for data.
TEST(DriveSearch, ShortReadNeverYieldsAPartition)
{
    DrivesReset reset;
    QTemporaryDir dir;
    const QString path = makeImage(dir, 2048 + 200, {{500, fat16Boot(40960)}});
    ASSERT_TRUE(Drives.Mount(path));
    Drives.List[0].SectorsCount = 409600;
    SearchRun run(mbYes);
    Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
    EXPECT_EQ(foundDrives(), (std::vector<Found>{{500, dsFAT16}}));
}

// A drive that cannot be opened any more (its image gone, as a disk the user has no right to
// read) fails every read: the search ends at once with one message that says why, instead of
// trying every sector of the range.
TEST(DriveSearch, DriveThatCannotBeOpenedEndsTheSearchWithAMessage)
{
    DrivesReset reset;
    QTemporaryDir dir;
    const QString path = makeImage(dir, 2048 + 200, {{500, fat16Boot(40960)}});
    ASSERT_TRUE(Drives.Mount(path));
    Drives.List[0].SectorsCount = Int64(1) << 31;  // a terabyte disk
    CloseDriveHandle();
    ASSERT_TRUE(QFile::remove(path));
    SearchRun run(mbYes);
    int reports = 0;
    Drives.OnFindProgressChanged = [&](double) { ++reports; };
    Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
    Drives.OnFindProgressChanged = nullptr;
    EXPECT_TRUE(foundDrives().empty());
    ASSERT_EQ(run.Messages.Texts.size(), 1) << run.Messages.Texts.join(u'|').toStdString();
    EXPECT_TRUE(run.Messages.Texts.first().contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
        << run.Messages.Texts.first().toStdString();
    EXPECT_LT(reports, 100);
    EXPECT_FALSE(Drives.CanSearch);
}

// The disk fixture with its partition table wiped: the search finds its FAT and NTFS
// partitions where mmls listed them before the wipe.
TEST(DriveSearch, WipedDiskFixture)
{
    using namespace plendor::test;
    if (!haveFixture(QStringLiteral("disk.img")))
        GTEST_SKIP() << "disk.img fixture not built";
    const QByteArray mmls = readWholeFile(sourcePath(QStringLiteral("tests/fixtures/disk.mmls")));
    std::vector<Found> expected;
    static const QRegularExpression row(QStringLiteral(R"(^\s*\d+:\s+\S+\s+(\d+)\s+(\d+)\s+(\d+)\s+(.*)$)"));
    for (const QString &line : QString::fromUtf8(mmls).split(u'\n')) {
        const auto m = row.match(line);
        if (!m.hasMatch())
            continue;
        const QString what = m.captured(4);
        const Int64 start = m.captured(1).toLongLong();
        if (what.contains(QLatin1String("NTFS")))
            expected.push_back({start, dsNTFS});
        else if (what.contains(QLatin1String("FAT32")) || what.contains(QLatin1String("0x0b")) || what.contains(QLatin1String("0x0c")))
            expected.push_back({start, dsFAT32});
        else if (what.contains(QLatin1String("FAT")))
            expected.push_back({start, dsFAT16});
    }
    ASSERT_FALSE(expected.empty()) << "no FAT or NTFS partition in disk.mmls";

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("wiped.img"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("disk.img")), copy));
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(QByteArray(512, '\0')), 512);
    }
    DrivesReset reset;
    ASSERT_TRUE(Drives.Mount(copy));
    SearchRun run(mbYes);
    Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
    std::vector<Found> got = foundDrives();
    // FAT12 and FAT16 are told apart by cluster count; mmls names the partition type only.
    for (Found &f : got)
        if (f.System == dsFAT12)
            f.System = dsFAT16;
    EXPECT_EQ(got, expected);
}

namespace {

// A compressed image of Blocks blocks of which only the two from First on were written
// (stored raw), the first of them starting with Sector; every other block is empty, as a
// save cancelled and resumed would leave it.
QByteArray compressedWithEmptyBlocks(quint64 blocks, quint64 first, const QByteArray &sector)
{
    QByteArray f(int(24 + 2 * blocks + 2 * 65536), '\0');
    f.replace(0, 8, "DSK FILE");
    put64(f, 8, blocks * 65536);
    put64(f, 16, blocks);
    put16(f, int(24 + 2 * first), 0xFFFF);
    put16(f, int(24 + 2 * (first + 1)), 0xFFFF);
    f.replace(int(24 + 2 * blocks), sector.size(), sector);
    return f;
}

}  // namespace

// Images that declare far more than they hold: the search skips what holds no data and
// still finds the volume behind it. Each read of the full pass reports progress once, so the
// count of reports bounds the reads; past a bound the search is cancelled, so that a search
// reading the empty stretches ends with the failure instead of running for hours.
TEST(DriveSearch, StretchesWithoutDataAreSkipped)
{
    constexpr int kMaxReports = 2000;
    constexpr Int64 kPiB = Int64(1) << 41;  // sectors
    struct Case {
        const char *What;
        std::function<QString(const QTemporaryDir &)> Make;
        Int64 Expected;
        const char *GoneAfterMounting = nullptr;  // a file deleted once the image is mounted
    };
    const Case cases[] = {
        {"a descriptor of a petabyte of zero extents before a flat one",
         [](const QTemporaryDir &dir) {
             QFile vol(dir.filePath("vol.bin"));
             vol.open(QIODevice::WriteOnly);
             vol.resize(81920 * kSector);
             vol.write(fat16Boot(40960));
             vol.close();
             const QString desc = dir.filePath("huge.vmdk");
             WriteFile(desc, QStringLiteral("# Extent description\nRW %1 ZERO\nRW 81920 FLAT \"vol.bin\" 0\n")
                                 .arg(kPiB)
                                 .toUtf8());
             return desc;
         },
         kPiB},
        {"a sparse extent of 2 TiB with one grain written",
         [](const QTemporaryDir &dir) {
             const QString path = dir.filePath("sparse.vmdk");
             WriteFile(path, SparseExtent(quint64(1) << 32, {{quint64(3000) * 512, fat16Boot(40960)}}));
             return path;
         },
         Int64(3000) * 512 * 128},
        {"a raw file of 1 TiB with holes",
         [](const QTemporaryDir &dir) {
             return makeImage(dir, Int64(1) << 31, {{(Int64(1) << 31) - 81920, fat16Boot(40960)}});
         },
         (Int64(1) << 31) - 81920},
        {"a descriptor whose first extent of a terabyte is gone since mounting",
         [](const QTemporaryDir &dir) {
             for (const auto &[name, sectors] : {std::pair<const char *, Int64>{"gone.bin", Int64(1) << 31},
                                                 std::pair<const char *, Int64>{"vol.bin", 81920}}) {
                 QFile f(dir.filePath(name));
                 f.open(QIODevice::WriteOnly);
                 f.write(std::string(name) == "vol.bin" ? fat16Boot(40960) : QByteArray(512, 'x'));
                 f.resize(sectors * kSector);
             }
             const QString desc = dir.filePath("two.vmdk");
             WriteFile(desc, QStringLiteral("# Extent description\nRW %1 FLAT \"gone.bin\" 0\n"
                                            "RW 81920 FLAT \"vol.bin\" 0\n")
                                 .arg(Int64(1) << 31)
                                 .toUtf8());
             return desc;
         },
         Int64(1) << 31, "gone.bin"},
        {"a compressed image of 64 GiB whose blocks were mostly never written",
         [](const QTemporaryDir &dir) {
             const QString path = dir.filePath("cancelled.dsk");
             WriteFile(path, compressedWithEmptyBlocks(quint64(1) << 20, quint64(1) << 19, fat16Boot(40960)));
             return path;
         },
         (Int64(1) << 19) * 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        DrivesReset reset;
        QTemporaryDir dir;
        ASSERT_TRUE(Drives.Mount(c.Make(dir)));
        ASSERT_TRUE(Drives.IsPhysical(0));
        if (c.GoneAfterMounting) {
            ASSERT_TRUE(QFile::remove(dir.filePath(QLatin1String(c.GoneAfterMounting))));
            // Mounting another image lets go of the extent files held open so far.
            ASSERT_TRUE(WriteFile(dir.filePath("other.vmdk"), "RW 8 ZERO\n"));
            ASSERT_TRUE(Drives.Mount(dir.filePath("other.vmdk")));
        }
        SearchRun run(mbYes);
        int reports = 0;
        double last = -1;
        Drives.OnFindProgressChanged = [&](double f) {
            last = f;
            if (++reports > kMaxReports)
                Drives.CanSearch = false;
        };
        Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
        Drives.OnFindProgressChanged = nullptr;
        EXPECT_LE(reports, kMaxReports);
        EXPECT_EQ(foundDrives(), (std::vector<Found>{{c.Expected, dsFAT16}}));
        EXPECT_EQ(last, 0.0);
    }
}

// Cancelling in the full pass stops it at the next read, also where it skips stretches.
TEST(DriveSearch, CancelStopsTheFullPassAtOnce)
{
    DrivesReset reset;
    QTemporaryDir dir;
    // Data in every other MiB: reads and skips alternate.
    std::map<Int64, QByteArray> sectors;
    for (Int64 s = 0; s < 409600; s += 4096)
        sectors[s + 1] = QByteArray(512, 'x');
    ASSERT_TRUE(Drives.Mount(makeImage(dir, 409600, sectors)));
    SearchRun run(mbYes);
    std::vector<double> reports;
    Drives.OnFindProgressChanged = [&](double f) {
        reports.push_back(f);
        Drives.CanSearch = false;
    };
    Drives.Find(0, 0, Drives.List[0].SectorsCount, kAll);
    Drives.OnFindProgressChanged = nullptr;
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_GT(reports[0], 0.0);
    EXPECT_LT(reports[0], 0.1);
    EXPECT_EQ(reports[1], 0.0);
}
