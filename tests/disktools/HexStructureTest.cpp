// The hex viewer's structure panel: file runs by the three rules, MFT runs, boot sectors,
// FAT copies read on demand, on fake geometries and on fixture images.
#include "_shared_units/units/widgets/uATBinHex.h"
#include "disktools/uHexStructure.h"
#include "disktools/uHexStructureModel.h"
#include "disktools/uHexViewer.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "core/uSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <malloc.h>
#include <map>

using namespace plendor::test;

namespace {

// Sectors of each run, in file order; guessed runs marked with a '?' after their sectors.
std::vector<Int64> Rows(const std::vector<THexFileRun> &Runs)
{
    // Each run adds one entry per sector, so {SectorInDrive 112, Count 3} followed by a sparse run
    // of Count 2 gives 112, 113, 114, -1, -1. A sparse run yields -1 whatever its SectorInDrive
    // holds.
    std::vector<Int64> rows;
    for (const THexFileRun &r : Runs)
        for (Int64 i = 0; i < r.Count; ++i)
            rows.push_back(r.Sparse ? -1 : r.SectorInDrive + i);
    return rows;
}

// A chain given as cluster -> next; a cluster missing from it ends the chain, where the
// engine guesses the cluster after it.
std::function<TNextCluster(Int64)> Chain(std::map<Int64, Int64> Next)
{
    // The map is captured by value, so the returned function outlives the temporary map each test
    // case passes in.
    return [Next](Int64 c) {
        auto it = Next.find(c);
        if (it != Next.end())
            return TNextCluster{it->second, false};
        // With {5→6}, asking for 6 finds nothing and yields 7 with the flag set. Asking for 7 then
        // yields 8, also flagged, so a walk past the break keeps going one cluster at a time.
        return TNextCluster{c + 1, true};
    };
}

// Drives of a fake geometry in the drive list, for the length of a test.
struct FakeDrive {
    // Clearing the global list first makes the indices returned by Add start at 0.
    FakeDrive() { Drives.Clear(); }
    // Clearing again on the way out keeps the fake drives out of the tests that run afterwards.
    ~FakeDrive() { Drives.Clear(); }
    int Add(const TDriveInfo &d)
    {
        Drives.List.push_back(d);
        // The returned index is the drive number that FillMFTStructure and FillFATStructure take.
        // A second Add in the same test appends, so it returns 1 and leaves drive 0 in the list.
        return int(Drives.List.size()) - 1;
    }
};

}  // namespace

// Cluster c starts at sector 100 + (c - 2) * 4. For example, cluster 5 is at 112 and cluster 9 is
// at 128. Clusters 5 and 6 touch, so they make one 8-sector run, and 12 sectors leave 4 for
// cluster 9. With LastCluster 50, a walk from 49 stops at 51. In the broken chain, 6 has no entry,
// so clusters 7 and 8 (sectors 120 to 127) form one guessed run that fills the 16 sectors.
TEST(HexStructure, FATFileRuns)
{
    TFATChainGeometry g;
    g.DataFirstSector = 100;
    g.SectorsPerCluster = 4;
    g.LastCluster = 50;
    g.BytesPerSector = 512;
    const struct {
        const char *name;
        int spc;
        Int64 first, size;
        std::map<Int64, Int64> chain;
        std::vector<std::pair<Int64, Int64>> runs;  // (first sector, sectors)
        std::vector<bool> guessed;
    } cases[] = {
        {"clusters 5, 6, 9", 4, 5, 12 * 512, {{5, 6}, {6, 9}}, {{112, 8}, {128, 4}}, {false, false}},
        {"3 sectors inside one cluster", 4, 5, 3 * 512, {}, {{112, 3}}, {false}},
        {"no cluster size", 0, 5, 4096, {{5, 6}}, {}, {}},
        {"a loop ends the walk", 4, 5, 40 * 512, {{5, 6}, {6, 5}}, {{112, 8}}, {false}},
        {"a cluster past the volume ends it", 4, 49, 40 * 512, {{49, 50}, {50, 51}}, {{288, 8}}, {false}},
        {"a first cluster outside the data area", 4, 1, 512, {}, {}, {}},
        {"after a broken chain the rest is a guess", 4, 5, 16 * 512, {{5, 6}}, {{112, 8}, {120, 8}}, {false, true}},
    };
    // g is shared by all cases, and only SectorsPerCluster changes per case. The other geometry
    // fields are the same for every row of the table.
    for (const auto &c : cases) {
        g.SectorsPerCluster = c.spc;
        const std::vector<THexFileRun> runs = FATFileRuns(g, c.first, c.size, Chain(c.chain));
        // ASSERT returns from the test on a count mismatch, before c.runs[i] or c.guessed[i] could
        // be indexed past their ends.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
        // Runs must follow each other in the file, so each SectorInFile equals the sum of the
        // counts before it.
        Int64 inFile = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].SectorInDrive, c.runs[i].first) << c.name << " run " << i;
            EXPECT_EQ(runs[i].Count, c.runs[i].second) << c.name << " run " << i;
            EXPECT_EQ(runs[i].SectorInFile, inFile) << c.name << " run " << i;
            EXPECT_EQ(runs[i].Guessed, c.guessed[i]) << c.name << " run " << i;
            inFile += runs[i].Count;
        }
    }
}

TEST(HexStructure, SectorListsDeepScanAndBootSectors)
{
    // NTFS: a new run where a sector does not follow; sparse sectors stay together.
    const std::vector<THexFileRun> runs = SectorListRuns({10, 11, 12, 40, 41, -8, -7, -1, -8, 50});
    // Tracing the list: 10, 11 and 12 make run 0 of 3. Then 40 and 41 make run 1 at file sector 3.
    // The four negative values make one sparse run even though they are not consecutive. Finally
    // 50 makes run 3 at file sector 3 + 2 + 4 = 9.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].Count, 3);
    EXPECT_EQ(runs[1].SectorInDrive, 40);
    EXPECT_EQ(runs[1].SectorInFile, 3);
    EXPECT_TRUE(runs[2].Sparse);
    EXPECT_EQ(runs[2].Count, 4);
    EXPECT_EQ(runs[3].SectorInFile, 9);
    EXPECT_TRUE(SectorListRuns({}).empty());

    // A carved file counts the drive's own sectors.
    const struct {
        Int64 size;
        int bps;
        Int64 rows;
    } deep[] = {{1000, 512, 2}, {1024, 512, 2}, {10000, 4096, 3}, {0, 512, 0}, {100, 0, 1}};
    // Sizes round up to whole sectors: 1000/512 gives 2, 1024/512 gives exactly 2, and 10000/4096
    // gives 3. Size 0 gives no rows. With 0 bytes per sector, 100 bytes still gives one row.
    for (const auto &d : deep) {
        const std::vector<THexFileRun> r = DeepScanFileRuns(77, d.size, d.bps);
        EXPECT_EQ(Int64(Rows(r).size()), d.rows) << d.size << " " << d.bps;
        // The guard is needed because the size-0 case yields no runs to index.
        if (!r.empty())
            EXPECT_EQ(r[0].SectorInDrive, 77);
    }

    // FAT32 lists the boot sector at 0 and its copy at 6, while FAT16 and FAT12 list only sector
    // 0.
    EXPECT_EQ(FATBootSectors(dsFAT32), (std::vector<Int64>{0, 6}));
    EXPECT_EQ(FATBootSectors(dsFAT16), (std::vector<Int64>{0}));
    EXPECT_EQ(FATBootSectors(dsFAT12), (std::vector<Int64>{0}));
}

TEST(HexStructure, MFTRunsAndTheirRows)
{
    TDriveInfo d;
    d.DriveSystem = dsNTFS;
    d.BytesPerSector = 512;
    d.SectorsCount = 100000;
    // A 1024-byte record over 512-byte sectors takes 2 sectors. That is why the record sectors
    // below step by 2, and a gap in that step starts a new run.
    d.NTFSInfo.MFTRecordSize = 1024;
    THexStructureModel m;
    FakeDrive fake;

    // 64, 66, 68 and 70 are evenly spaced, so they make one run of four records. The boot sectors
    // take row 0 and the run takes row 1.
    d.NTFSInfo.MFTStructure = {64, 66, 68, 70};
    m.FillMFTStructure(fake.Add(d));
    ASSERT_EQ(m.rowCount(), 2);  // boot sectors and one run
    // With a single run, the run row's value column stays empty; the "[Run n]" labels appear only
    // when there are several runs.
    EXPECT_EQ(m.index(1, 1).data().toString(), QString());
    EXPECT_EQ(m.rowCount(m.index(1, 0)), 4);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 2);
    // The second boot-sector row is the volume's last sector, SectorsCount - 1 = 99999.
    EXPECT_EQ(m.index(1, 1, m.index(0, 0)).data().toString(), QStringLiteral("Sector 99999"));

    // The jump from 68 to 5000 splits the records into Run 0 (records 0 to 2) and Run 1 (records 3
    // and 4).
    d.NTFSInfo.MFTStructure = {64, 66, 68, 5000, 5002};
    m.FillMFTStructure(fake.Add(d));
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.index(1, 1).data().toString(), QStringLiteral("[Run 0]"));
    EXPECT_EQ(m.index(2, 1).data().toString(), QStringLiteral("[Run 1]"));
    // Row 1 under Run 1 is the fifth record overall. RecordAt numbers records across runs, so it
    // gives MFT record 4 at sector 5002.
    const QModelIndex record = m.index(1, 0, m.index(2, 0));
    Int64 mft = 0, sector = 0;
    ASSERT_TRUE(m.RecordAt(record, mft, sector));
    EXPECT_EQ(mft, 4);
    EXPECT_EQ(sector, 5002);
    EXPECT_EQ(m.index(1, 1, m.index(2, 0)).data().toString(), QStringLiteral("Sector 5002"));
    Int64 target = 0;
    // A run row has no sector of its own to go to. A record row does, and it goes to the sector
    // RecordAt reports.
    EXPECT_FALSE(m.GoToTarget(m.index(2, 0), target));  // run rows go nowhere
    EXPECT_TRUE(m.GoToTarget(record, target));
    EXPECT_EQ(target, 5002);
}

TEST(HexStructure, AHugeFAT32OpensWithinABound)
{
    // 2^28 clusters of 512 bytes: each copy is 1 GiB of entries. Opening the panel and
    // drawing rows all over it keeps only the blocks in view.
    TDriveInfo d;
    d.DriveSystem = dsFAT32;
    d.BytesPerSector = 512;
    d.FATInfo.SectorsPerCluster = 1;
    d.FATInfo.FATCount = 2;
    d.FATInfo.FATFirstSector = 32;
    // 2^28 entries of 4 bytes over 512-byte sectors gives 2^21 sectors per copy.
    d.FATInfo.FATSize = (Int64(1) << 28) * 4 / 512;
    // The data area starts after the 32 reserved sectors and both copies.
    d.FATInfo.DataFirstSector = 32 + 2 * d.FATInfo.FATSize;
    // With one sector per cluster, the data area holds 2^28 sectors.
    d.SectorsCount = (Int64(1) << 28) + d.FATInfo.DataFirstSector;
    int reads = 0;
    // Entry i of each copy holds i + 1.
    auto read = [&reads](Int64 Offset, char *Buffer, int Size) {
        ++reads;
        for (int i = 0; i < Size; i += 4) {
            const std::uint32_t entry = std::uint32_t((Offset - 32 * 512 + i) / 4 % (Int64(1) << 28) + 1);
            std::memcpy(Buffer + i, &entry, 4);
        }
        return true;
    };
    FakeDrive fake;
    const int drive = fake.Add(d);
    // uordblks is glibc's count of heap bytes in use. Sampling it before the model exists measures
    // only what the model and view allocate.
    const size_t before = mallinfo2().uordblks;
    THexStructureModel m;
    m.FillFATStructure(drive, read);
    ASSERT_EQ(m.rowCount(), 5);
    const QModelIndex copy2 = m.index(2, 0);
    // The entries come in groups a tree view can expand one by one.
    const Int64 entries = (Int64(1) << 28) - 2;
    const Int64 group = THexStructureModel::kGroupRows;
    // This is ceiling division: the last group holds whatever is left over.
    ASSERT_EQ(m.rowCount(copy2), (entries + group - 1) / group);
    // The label is 2^28 - 2 written with thousands separators.
    EXPECT_EQ(m.index(2, 1).data().toString(), QStringLiteral("[268,435,454 clusters]"));
    EXPECT_EQ(reads, 0);  // nothing is read before a row is shown
    // A step of entries/1000 samples about a thousand entries spread from the first group to the
    // last. Each sample makes the model read the block holding it.
    for (Int64 e = 0; e < entries; e += entries / 1000) {
        const QModelIndex g = m.index(int(e / group), 0, copy2);
        const QModelIndex entry = m.index(int(e % group), 1, g);
        // Entry index i holds i + 1, and cluster e + 2 is entry index e + 2, so its value is e +
        // 3.
        ASSERT_EQ(m.index(int(e % group), 0, g).data().toString(), QString::number(e + 2)) << e;
        ASSERT_EQ(entry.data().toString(), QString::number(e + 3)) << e;
        ASSERT_EQ(m.parent(entry), g);
        ASSERT_EQ(m.parent(g), copy2);
    }
    const QModelIndex lastGroup = m.index(m.rowCount(copy2) - 1, 0, copy2);
    EXPECT_EQ(m.rowCount(lastGroup), int(entries - (m.rowCount(copy2) - 1) * group));
    Int64 sector = 0;
    // Row 5 of group 1 is cluster group + 7. Its sector is DataFirstSector + (cluster - 2) * 1 =
    // DataFirstSector + group + 5.
    ASSERT_TRUE(m.GoToTarget(m.index(5, 0, m.index(1, 0, copy2)), sector));
    EXPECT_EQ(sector, d.FATInfo.DataFirstSector + group + 5);
    // A group row stands for many clusters and has no single target.
    EXPECT_FALSE(m.GoToTarget(lastGroup, sector));
    // A tree view shows the copy and a group of it.
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&m);
    view.resize(300, 400);
    view.expand(copy2);
    view.expand(lastGroup);
    view.scrollTo(m.index(100, 0, lastGroup));
    // grab() paints the view, and painting asks the model for the data of the rows in view.
    view.grab();
    // The bound is twice 32 blocks of kBlockBytes, which is far below the 2 GiB that the two
    // copies hold.
    EXPECT_LE(m.FATCachedBytes(), 2 * 32 * TFATEntryCache::kBlockBytes);
    // Growth only: memory that an earlier test's threads hand back meanwhile makes it negative.
    EXPECT_LT(Int64(mallinfo2().uordblks) - Int64(before), Int64(16) << 20);
}

TEST(HexStructure, FATEntryTexts)
{
    // FAT16 copy: entry 2 ends a chain, 3 is free, 4 is bad, 5 leads to 6.
    TDriveInfo d;
    d.DriveSystem = dsFAT16;
    d.BytesPerSector = 512;
    d.SectorsCount = 4000;
    d.FATInfo.SectorsPerCluster = 4;
    d.FATInfo.FATCount = 1;
    d.FATInfo.FATFirstSector = 1;
    d.FATInfo.FATSize = 4;
    d.FATInfo.DataFirstSector = 40;
    d.FATInfo.RootDirFirstSector = 5;
    QByteArray fat(4 * 512, '\0');
    const unsigned char head[] = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xF7, 0xFF, 0x06, 0x00};
    std::memcpy(fat.data(), head, sizeof head);
    FakeDrive fake;
    THexStructureModel m;
    // The FAT starts at sector 1 (byte 512) and is 4 sectors long. A read that reaches outside
    // those bytes reports failure.
    m.FillFATStructure(fake.Add(d), [&](Int64 Offset, char *Buffer, int Size) {
        if (Offset < 512 || Offset + Size > 512 + fat.size())
            return false;
        std::memcpy(Buffer, fat.constData() + Offset - 512, size_t(Size));
        return true;
    });
    ASSERT_EQ(m.rowCount(), 4);  // boot sectors, one copy, data area, root folder
    const QModelIndex copy = m.index(1, 0);
    const struct {
        int row;
        const char *cluster, *value;
    } rows[] = {{0, "2", "[end of chain]"}, {1, "3", "[free]"}, {2, "4", "[bad cluster]"}, {3, "5", "6"}};
    for (const auto &r : rows) {
        EXPECT_EQ(m.index(r.row, 0, copy).data().toString(), QString::fromLatin1(r.cluster));
        EXPECT_EQ(m.index(r.row, 1, copy).data().toString(), QString::fromLatin1(r.value));
    }
    // A bad cluster's value is drawn in red.
    EXPECT_EQ(m.index(2, 1, copy).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    Int64 sector = 0;
    ASSERT_TRUE(m.GoToTarget(m.index(3, 0, copy), sector));
    // The sector is DataFirstSector + (5 - 2) * SectorsPerCluster = 40 + 12 = 52.
    EXPECT_EQ(sector, 40 + 3 * 4);  // cluster 5
    ASSERT_TRUE(m.GoToTarget(m.index(3, 0), sector));
    EXPECT_EQ(sector, 5);  // root folder
    // A copy row has no single sector to go to.
    EXPECT_FALSE(m.GoToTarget(copy, sector));
}

namespace {

class HexStructureOnFixtures : public ::testing::Test {
protected:
    // Files, drives and the drive handle are reset before and after each test. Each fixture test
    // starts with nothing mounted and leaves nothing behind.
    void SetUp() override
    {
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
    }
    void TearDown() override
    {
        Files.List.clear();
        Drives.Clear();
        CloseDriveHandle();
    }
    int Mount(const QString &fixture)
    {
        // The result is -1 when the fixture file is absent or the mount fails, and callers skip
        // the test on it. Otherwise it is the index of the drive just mounted, the last one in the
        // list.
        if (!haveFixture(fixture) || !Drives.Mount(fixturePath(fixture)))
            return -1;
        return Drives.Count() - 1;
    }
};

}  // namespace

TEST_F(HexStructureOnFixtures, FAT16CopiesEqualTheImageBytes)
{
    const int drive = Mount(QStringLiteral("fat16.img"));
    if (drive < 0)
        GTEST_SKIP() << "fixture missing";
    const QByteArray image = readWholeFile(fixturePath(QStringLiteral("fat16.img")));
    // This reads a little-endian 16-bit value at byte offset o of the image.
    auto le16 = [&](int o) { return int(quint8(image[o])) | int(quint8(image[o + 1])) << 8; };
    // These are the FAT boot sector fields at offsets 11 (bytes per sector), 14 (reserved
    // sectors), 22 (sectors per FAT) and 16 (number of FATs).
    const int bps = le16(11), reserved = le16(14), fatSize = le16(22), copies = quint8(image[16]);
    TfHexViewer w;
    THexViewerInfo info;
    info.DriveNumber = drive;
    w.Prepare(info);
    THexStructureModel &m = *w.RightInfo;
    ASSERT_EQ(m.Mode(), THexStructureModel::rimFAT);
    ASSERT_EQ(m.FATCopies(), copies);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 1);  // FAT16: one boot sector
    for (int k = 0; k < copies; ++k) {
        const QModelIndex copy = m.index(k + 1, 0);
        const int rows = m.rowCount(copy);
        ASSERT_GT(rows, 1000);
        // Copy k starts after the reserved sectors and k earlier copies.
        const int base = (reserved + k * fatSize) * bps;
        for (int row = 0; row < rows; ++row) {
            // Row r is cluster r + 2, and each FAT16 entry is 2 bytes.
            const int entry = le16(base + (row + 2) * 2);
            const QString value = m.index(row, 1, copy).data().toString();
            // The FAT16 values map to texts this way: 0 is free, 0xFFF7 is bad, and anything above
            // it ends a chain. Every other value is shown as the next cluster's number.
            const QString expected = entry == 0 ? QStringLiteral("[free]")
                                     : entry == 0xFFF7 ? QStringLiteral("[bad cluster]")
                                     : entry > 0xFFF7 ? QStringLiteral("[end of chain]")
                                                      : QString::number(entry);
            ASSERT_EQ(value, expected) << "copy " << k << " cluster " << row + 2;
        }
    }
}

TEST_F(HexStructureOnFixtures, FragmentedFileRunsEqualTheSleuthKitSectors)
{
    const int drive = Mount(QStringLiteral("fat16.img"));
    QFile listing(sourcePath(QStringLiteral("tests/fixtures/fat16.fragmented.istat")));
    if (drive < 0 || !listing.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "fixture missing";
    std::vector<Int64> istat;
    // Each non-blank line of the listing is one sector number, in file order.
    for (const QByteArray &l : listing.readAll().split('\n'))
        if (!l.trimmed().isEmpty())
            istat.push_back(l.trimmed().toLongLong());
    Drives.GetInfo(drive, true, true, false);
    // The flag is set around AnalyseDrive and cleared right after it, so that nothing after the
    // analysis sees it set.
    blnAnalysing = true;
    AnalyseDrive(drive);
    blnAnalysing = false;
    const TFile *found = nullptr;
    // The loop does not break, so the last matching entry is used.
    for (const TFile &f : Files.List)
        if (!f.FileInfo.blnFolder && !f.FileInfo.blnDeleted &&
            f.FileInfo.strName.compare(QStringLiteral("fragmented.bin"), Qt::CaseInsensitive) == 0)
            found = &f;
    ASSERT_NE(found, nullptr);
    TfHexViewer w;
    THexViewerInfo info;
    info.HexViewerObject = hvoFile;
    info.DriveNumber = drive;
    info.aFile = *found;
    w.Prepare(info);
    const THexStructureModel &m = *w.RightInfo;
    ASSERT_EQ(m.Mode(), THexStructureModel::rimFile);
    const std::vector<Int64> rows = Rows(m.FileStructures());
    // This is the file's size in 512-byte sectors, rounded up.
    const size_t n = size_t((found->FileInfo.aSize + 511) / 512);
    ASSERT_EQ(rows.size(), n);
    // The listing may go on past the file's last sector, so only its first n entries are compared.
    ASSERT_GE(istat.size(), n);
    EXPECT_EQ(rows, std::vector<Int64>(istat.begin(), istat.begin() + Int64(n)));
    // More than one run, none of them guessed, shows the file is fragmented and that its chain was
    // followed in full.
    EXPECT_GT(m.FileStructures().size(), 1u);
    for (const THexFileRun &r : m.FileStructures())
        EXPECT_FALSE(r.Guessed);
    // Selecting a sector row moves the view to that sector of the file.
    const QModelIndex run1 = m.index(1, 0);
    const QModelIndex row = m.index(2, 0, run1);
    w.vstRightInfo->setCurrentIndex(row);
    // Row 2 under run 1 is file sector SectorInFile + 2. The viewer shows the file's own bytes, so
    // its offset is that sector times 512.
    EXPECT_EQ(w.HexViewer->PosOffset(), (m.FileStructures()[1].SectorInFile + 2) * 512);
}

// The structure panel's columns hold their texts at the window's first size, and a width the
// user gave the panel comes back when the window opens again.
TEST_F(HexStructureOnFixtures, PanelFitsItsTextsAndKeepsTheUsersWidth)
{
    const int drive = Mount(QStringLiteral("fat16.img"));
    if (drive < 0)
        GTEST_SKIP() << "fixture missing";
    // Both settings are globals; they are saved here and restored at the end of the test.
    const int savedWidth = HexViewer_RightInfoWidth;
    const bool savedOn = HexViewer_GotoIsOn;
    // With no stored width, the first window sizes the panel itself, and that is the size whose
    // columns are checked.
    HexViewer_RightInfoWidth = 0;
    HexViewer_GotoIsOn = true;
    THexViewerInfo info;
    info.DriveNumber = drive;
    {
        TfHexViewer w;
        w.Prepare(info);
        w.show();
        ASSERT_TRUE(WaitUntil([&] { return w.vstRightInfo->isVisible() && w.vstRightInfo->viewport()->width() > 0; }));
        QCoreApplication::processEvents();
        // Every top row's name and value fit their columns ("Boot sector", "Data area" ...).
        const QFontMetrics fm = w.vstRightInfo->fontMetrics();
        for (int r = 0; r < w.RightInfo->rowCount(); ++r)
            for (int c : {0, 1}) {
                const QString text = w.RightInfo->index(r, c).data().toString();
                // Column 0 must also leave room for the tree's indentation.
                EXPECT_GE(w.vstRightInfo->columnWidth(c), fm.horizontalAdvance(text) + (c == 0 ? w.vstRightInfo->indentation() : 0))
                    << text.toStdString();
            }
        EXPECT_EQ(w.vstRightInfo->horizontalScrollBar()->isVisible(), false);
        const QString pictures = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!pictures.isEmpty())
            w.grab().save(pictures + QStringLiteral("/hex-structure-panel.png"));
        // The user drags the panel wider.
        const int total = w.spRightInfo->sizes().value(0) + w.spRightInfo->sizes().value(1);
        w.spRightInfo->setSizes({total - 460, 460});
        // QSplitter::setSizes does not emit splitterMoved, so the signal is sent by hand as a drag
        // would send it. The handler is what stores the width.
        emit w.spRightInfo->splitterMoved(total - 460, 1);
        // The stored width is the panel's width after the move.
        EXPECT_EQ(HexViewer_RightInfoWidth, w.pnRightInfo->width());
    }
    const int kept = HexViewer_RightInfoWidth;
    EXPECT_GT(kept, 0);
    {
        TfHexViewer w;
        w.Prepare(info);
        w.show();
        ASSERT_TRUE(WaitUntil([&] { return w.vstRightInfo->isVisible() && w.vstRightInfo->viewport()->width() > 0; }));
        QCoreApplication::processEvents();
        // A new window reads the stored width back.
        EXPECT_EQ(w.pnRightInfo->width(), kept);
    }
    HexViewer_RightInfoWidth = savedWidth;
    HexViewer_GotoIsOn = savedOn;
}
