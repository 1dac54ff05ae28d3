// Cards whose two FAT copies disagree, made at test time with mkfs.vfat and mtools:
// tests/fixtures/make_fat_copies.py damages the first copy under live files (a sector zeroed
// at a chain's start or in its middle, the FAT16 copy's first sector, a sector that cannot be
// read, single entries), zeroes a sector in both copies (two files interleaved across it too),
// or joins two chains; tests/fixtures/make_fat_copy_leads.py breaks a chain in the first copy
// where the second's value leads into another live chain, back into the chain itself or past
// the volume; tests/fixtures/make_fat_stale.py leaves the copies as a card pulled
// between the two table writes of a delete, or a copy no longer mirrored, leaves them. A live
// file whose chain breaks in the table is read from the other copy's chain and named; where
// both copies break it the rest is read as contiguous and it is named; a deleted file whose
// chain only the other copy still holds is read through it and said so; and the table is the
// copy the extended flags say is kept.
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/engine/PlantedCard.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace plendor::test;

namespace {

// What is said of a file and whether it is written with the bytes it was copied in with. A
// file a case does not name is said nothing of and is written whole.
struct TFileExpect {
    const char *Name;
    TFileDoubtKind Doubt;
    const char *Says;    // the doubt's reason, or for a file not written its problem
    bool Whole = true;   // written with its planted bytes (false: written, but not all of them)
    bool Written = true; // false: refused (FoundFileDataProblem says why)
    bool ListedDeleted = false;  // a live entry listed as deleted (its first cluster is free)
    bool SleuthKitRight = false; // icat gives it the bytes ours does
};

struct TCopiesCase {
    const char *Script;   // tests/fixtures/...
    const char *Layout;   // the script's layout
    bool Unreadable;      // the first copy's first 64 KiB read from a compressed image fail
    TDriveSystem System;
    std::vector<TFileExpect> Named;
};

void PrintTo(const TCopiesCase &c, std::ostream *os) { *os << c.Layout << (c.Unreadable ? " unreadable" : ""); }

const char *const kCopies = "make_fat_copies.py";
const char *const kStale = "make_fat_stale.py";
const char *const kLeads = "make_fat_copy_leads.py";

std::string differ(const char *Cluster, const char *Why)
{
    return std::string("the two copies of the FAT differ on its chain (at cluster ") + Cluster + ", " + Why
           + " in the first): it is written from the second copy's chain, which reaches its size";
}
const std::string kKeep1Start = differ("0x100", "a free entry");
const std::string kKeep1Middle = differ("0x180", "a free entry");
const std::string kKeep1Short = differ("0x180", "an end of chain before its size");
const std::string kFirstSector1 = differ("0x2", "a free entry");
const std::string kFirstSector2 = differ("0x66", "a free entry");
const std::string kPadUnread = differ("0x3", "an entry that could not be read");
const std::string kKeep1Unread = differ("0x100", "an entry that could not be read");
const std::string kKeep2Unread = differ("0x290", "an entry that could not be read");
const char *const kOwnChain = "the second copy of the FAT still holds its chain (the first has it free): it is written "
                              "from that chain, which reaches its size";

// One table per rule.
// A live chain the table breaks goes on in the other copy, and the file is named; where both
// copies break it, the rest is read as contiguous (its own tail where the table still holds
// it), and the file is named; chains that join name both files.
const TCopiesCase kLiveChains[] = {
    {kCopies, "fat32-start", false, dsFAT32, {{"KEEP1.BIN", TFileDoubtKind::CopiesDiffer, kKeep1Start.c_str()}}},
    {kCopies, "fat32-middle", false, dsFAT32, {{"KEEP1.BIN", TFileDoubtKind::CopiesDiffer, kKeep1Middle.c_str()}}},
    {kCopies, "fat16-first", false, dsFAT16,
     {{"KEEP1.BIN", TFileDoubtKind::CopiesDiffer, kFirstSector1.c_str()},
      {"KEEP2.BIN", TFileDoubtKind::CopiesDiffer, kFirstSector2.c_str()}}},
    {kCopies, "fat32-whole", true, dsFAT32,
     {{"PAD.BIN", TFileDoubtKind::CopiesDiffer, kPadUnread.c_str()},
      {"KEEP1.BIN", TFileDoubtKind::CopiesDiffer, kKeep1Unread.c_str()},
      {"KEEP2.BIN", TFileDoubtKind::CopiesDiffer, kKeep2Unread.c_str()}}},
    // The first copy's chain ends early: the second's reaches the size.
    {kCopies, "fat32-short", false, dsFAT32, {{"KEEP1.BIN", TFileDoubtKind::CopiesDiffer, kKeep1Short.c_str()}}},
    // The first copy's chain goes on past the file's clusters: it reaches the size, and is read.
    {kCopies, "fat32-long", false, dsFAT32, {}},
    // Nothing to read the lost entries from: the chain's tail after them is its own.
    {kCopies, "fat32-single", false, dsFAT32,
     {{"KEEP1.BIN", TFileDoubtKind::BrokenChain,
       "its chain ends at a free entry of the FAT (cluster 0x180): the rest, from byte 66048 on, is read as "
       "contiguous"}}},
    {kCopies, "fat32-both", false, dsFAT32,
     {{"KEEP1.BIN", TFileDoubtKind::BrokenChain,
       "its chain ends at a free entry of the FAT (cluster 0x180, in both copies): the rest, from byte 66048 on, is read "
       "as contiguous"}}},
    // What lay between the two files is lost: each is written with some of the other's bytes,
    // and both say so, each naming the other and the bytes its rest shares with it.
    {kCopies, "fat32-interleaved", false, dsFAT32,
     {{"KEEP1.BIN", TFileDoubtKind::BrokenChain,
       "its chain ends at a free entry of the FAT (cluster 0x180, in both copies): the rest, from byte 61952 on, is read "
       "as contiguous; bytes 61952 to 86015 lie in clusters that KEEP2.bin's rest is read from: its chain ends in both "
       "copies",
       false},
      {"KEEP2.BIN", TFileDoubtKind::BrokenChain,
       "its chain ends at a free entry of the FAT (cluster 0x181, in both copies): the rest, from byte 4608 on, is read "
       "as contiguous; bytes 4608 to 28671 lie in clusters that KEEP1.bin's rest is read from: its chain ends in both "
       "copies",
       false}}},
    // Both first clusters free as well: the entries are listed as deleted and read as
    // contiguous from their first clusters, each over the other's clusters, and both say so,
    // each naming the other (never as a deleted file) and the bytes.
    {kCopies, "fat32-interleaved-free", false, dsFAT32,
     {{"KEEP1.BIN", TFileDoubtKind::BrokenChain,
       "its entry is not deleted, but its chain ends at a free entry of the FAT at its first cluster 0x100, in both "
       "copies: it is read as contiguous from there, as the rest of a broken chain is; bytes 57856 to 86527 lie in "
       "clusters that KEEP2.bin is read from as contiguous: its chain is free from its first cluster in both copies",
       false, true, true},
      {"KEEP2.BIN", TFileDoubtKind::BrokenChain,
       "its entry is not deleted, but its chain ends at a free entry of the FAT at its first cluster 0x171, in both "
       "copies: it is read as contiguous from there, as the rest of a broken chain is; bytes 0 to 28671 lie in "
       "clusters that KEEP1.bin is read from as contiguous: its chain is free from its first cluster in both copies",
       false, true, true}}},
    {kCopies, "fat32-joined", false, dsFAT32,
     {{"KEEP1.BIN", TFileDoubtKind::BrokenChain,
       "the chain of KEEP2.bin runs into its own at cluster 0x200: from byte 131072 on that file is written from the "
       "same clusters"},
      {"KEEP2.BIN", TFileDoubtKind::BrokenChain,
       "its chain runs into that of KEEP1.bin at cluster 0x200: from byte 8704 on it is written from the clusters that "
       "file holds",
       false}}},
};

// The table breaks A's chain at its third cluster (0x5), and the other copy's value there
// names a cluster of B's chain (intact in the table), A's own first cluster, one past the
// volume, or the start of the chain the other copy holds for the deleted D (its length fits
// D's size): each a break in both copies. A's rest is read as contiguous over what no live
// chain holds (B's clusters passed, A's own tail after them: it is written whole), A is named
// and B never, whichever of the two the folder lists first; D is written from its chain. Where
// the other copy's chain there fits no deleted entry, A is read through it: the clusters it
// reaches only there are no proof, so D, which begins in them, is written too, and each names
// the other with the bytes.
std::string restOfA(const char *Led)
{
    return std::string("its chain ends at a free entry of the FAT (cluster 0x5") + Led
           + ": the rest, from byte 1536 on, is read as contiguous";
}
const std::string kIntoB = restOfA("), and the other copy's value there leads into the chain of B.bin at cluster 0x1a");
const std::string kIntoA = restOfA("), and the other copy's value there leads back into its own chain at cluster 0x3");
const std::string kPastVolume = restOfA(", and a cluster past the end of the volume in the other copy)");
const std::string kIntoD = restOfA("), and the other copy's value there leads into the chain it holds for the deleted ?.bin at "
                                   "cluster 0x6d");
const TCopiesCase kOtherLeads[] = {
    {kLeads, "live", false, dsFAT32, {{"A.BIN", TFileDoubtKind::BrokenChain, kIntoB.c_str()}}},
    {kLeads, "live-b-first", false, dsFAT32, {{"A.BIN", TFileDoubtKind::BrokenChain, kIntoB.c_str()}}},
    {kLeads, "own", false, dsFAT32, {{"A.BIN", TFileDoubtKind::BrokenChain, kIntoA.c_str()}}},
    {kLeads, "own-b-first", false, dsFAT32, {{"A.BIN", TFileDoubtKind::BrokenChain, kIntoA.c_str()}}},
    {kLeads, "past", false, dsFAT32, {{"A.BIN", TFileDoubtKind::BrokenChain, kPastVolume.c_str()}}},
    {kLeads, "past-b-first", false, dsFAT32, {{"A.BIN", TFileDoubtKind::BrokenChain, kPastVolume.c_str()}}},
    {kLeads, "deleted", false, dsFAT32,
     {{"A.BIN", TFileDoubtKind::BrokenChain, kIntoD.c_str()}, {"D.BIN", TFileDoubtKind::None, "", true, true, false, true}}},
    {kLeads, "deleted-longer", false, dsFAT32,
     {{"A.BIN", TFileDoubtKind::BrokenChain,
       "its chain ends at a free entry of the FAT (cluster 0x71, and an end of chain before its size in the other copy): "
       "the rest, from byte 4096 on, is read as contiguous; bytes 1536 to 3071 lie in clusters that the deleted ?.bin "
       "is read from too",
       false},
      {"D.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 0 to 1499 lie in clusters that A.bin's "
       "chain reaches only in the other copy of the FAT",
       true, true, false, true}}},
};

// A deleted file whose chain the table has freed and the other copy still holds is read
// through that chain; the table is the copy the file system keeps.
const TCopiesCase kStaleCopies[] = {
    {kStale, "crash-fat32", false, dsFAT32,
     {{"A005.BIN", TFileDoubtKind::CopiesDiffer, kOwnChain}, {"FRAG.BIN", TFileDoubtKind::CopiesDiffer, kOwnChain}}},
    {kStale, "crash-fat16", false, dsFAT16, {{"B004.BIN", TFileDoubtKind::CopiesDiffer, kOwnChain}}},
    // Mirroring off, the first copy kept: A005.BIN was deleted after the second stopped.
    {kStale, "stale-fat32", false, dsFAT32, {{"A005.BIN", TFileDoubtKind::CopiesDiffer, kOwnChain}}},
    // Mirroring off, the second copy kept: it holds LIVE.BIN, which took the deleted files'
    // clusters.
    {kStale, "active-fat32", false, dsFAT32,
     {{"D1.BIN", TFileDoubtKind::None, "its first cluster 6965 belongs to Video/LIVE.bin now: its data was written over",
       false, false},
      {"D2.BIN", TFileDoubtKind::None, "its first cluster 7141 belongs to Video/LIVE.bin now: its data was written over",
       false, false}}},
};

// The compressed copy of Image whose block holding the first FAT copy's first sector does not
// decode, as a failing card's sectors read; empty on failure.
QString withUnreadableFATStart(const QString &Image, const QString &Folder)
{
    Int64 fatByte = 0, fatBytes = 0;
    QString packedImage;
    {
        const TAnalysedImage plain(Image);
        if (plain.Volumes.size() != 1)
            return {};
        const TDriveInfo &d = Drives.List[size_t(plain.Volumes.front())];
        fatByte = Int64(d.FATInfo.FATFirstSector) * d.BytesPerSector;
        fatBytes = Int64(d.FATInfo.FATSize) * d.BytesPerSector;
        Drives.CanSave = true;
        const TSaveResult saved = Drives.Save(plain.Volumes.front(), 0, d.SectorsCount, Folder + QStringLiteral("/packed"), true);
        if (saved.Status != TSaveStatus::Done)
            return {};
        packedImage = saved.FileName;
    }
    // The second copy lies in other blocks than the garbled one.
    const Int64 block = fatByte / 65536;
    if ((fatByte + fatBytes) / 65536 == block)
        return {};
    std::vector<Int64> table;
    {
        const TAnalysedImage packed(packedImage);
        if (packed.Volumes.empty())
            return {};
        table = Drives.List[size_t(packed.Volumes.front())].DiskImage.Table;
    }
    if (Int64(table.size()) <= block || table[size_t(block)] <= 0)
        return {};  // stored raw: garbage would be read as it is
    QFile f(packedImage);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(table[size_t(block)]) || f.write(QByteArray(64, char(0xFF))) != 64)
        return {};
    return packedImage;
}

// Each file of the script's record: live or deleted as written, found at its first cluster,
// said of as the case expects, and written with its planted bytes where it is whole.
void checkCard(const TCopiesCase &c)
{
    if (!HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("python3")}))
        GTEST_SKIP() << "mkfs.vfat, mcopy or python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString image = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = MakeCard(QString::fromUtf8(c.Script), image, {QString::fromUtf8(c.Layout)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    if (c.Unreadable) {
        image = withUnreadableFATStart(image, dir.path());
        ASSERT_FALSE(image.isEmpty());
    }

    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    const TDriveInfo &d = Drives.List[size_t(volume)];
    ASSERT_EQ(d.DriveSystem, c.System);
    EXPECT_TRUE(d.ReadProblem.isEmpty()) << d.ReadProblem.toStdString();
    const auto files = a.FilesOf(volume);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    int rows = 0, named = 0;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        // make_fat_copies.py: name, size, sha256, first cluster; make_fat_stale.py: name,
        // size, deleted, sha256, first cluster.
        QStringList f = line.split(u'\t');
        if (f.size() == 4)
            f.insert(2, QStringLiteral("0"));
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        ++rows;
        const QString name = f[0];
        const bool deleted = f[2] == QLatin1String("1");
        SCOPED_TRACE(name.toStdString());
        TFileExpect expect{"", TFileDoubtKind::None, ""};
        for (const TFileExpect &e : c.Named)
            if (name == QLatin1String(e.Name))
                expect = e;
        named += *expect.Name != 0;
        const QString path = FoundPath(name, deleted);
        const int n = files.value(LoosePathKey(path), -1);
        ASSERT_GE(n, 0);
        const TFileInfo &info = Files.List[size_t(n)].FileInfo;
        EXPECT_EQ(info.blnDeleted, deleted || expect.ListedDeleted);
        EXPECT_EQ(info.aSize, f[1].toLongLong());
        if (!info.blnDeleted) {
            EXPECT_EQ(info.FirstCluster, f[4].toLongLong());
        }
        if (!expect.Written) {
            EXPECT_EQ(FoundFileDataProblem(n), QString::fromUtf8(expect.Says));
            continue;
        }
        EXPECT_TRUE(FoundFileDataProblem(n).isEmpty()) << FoundFileDataProblem(n).toStdString();
        const TFileDoubt doubt = FoundFileDoubt(n);
        EXPECT_EQ(doubt.Kind, expect.Doubt) << doubt.Reason.toStdString();
        EXPECT_EQ(doubt.Reason.toStdString(), expect.Says);
        QByteArray written;
        const TFileSaveResult r = SaveFound(n, QDir(out).filePath(QString::number(rows)), out, written);
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(written.size(), f[1].toLongLong());
        EXPECT_EQ(sha256(written) == f[3], expect.Whole);
        if (expect.SleuthKitRight) {
            if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat")}))
                GTEST_SKIP() << "The Sleuth Kit is not installed";
            QString at;
            for (const TFlsEntry &e : Fls(image))
                if (!e.Folder && LoosePathKey(e.Path) == LoosePathKey(path))
                    at = e.Address;
            ASSERT_FALSE(at.isEmpty());
            const TToolRun icat = Icat(image, at);
            ASSERT_TRUE(icat.Ok) << icat.Err.toStdString();
            EXPECT_TRUE(icat.Out == written) << "icat gives other bytes";
        }
    }
    EXPECT_EQ(named, int(c.Named.size()));
    EXPECT_GE(rows, c.System == dsFAT16 && QLatin1String(c.Script) == QLatin1String(kCopies) ? 2 : 3);
}

class FatLiveChains : public ::testing::TestWithParam<TCopiesCase> {};
TEST_P(FatLiveChains, FollowTheOtherCopyOrReadOnAndSaySo) { checkCard(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Layouts, FatLiveChains, ::testing::ValuesIn(kLiveChains));

class FatOtherCopyLeads : public ::testing::TestWithParam<TCopiesCase> {};
TEST_P(FatOtherCopyLeads, IntoALiveChainOrItsOwnIsABreakInBothCopies) { checkCard(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Layouts, FatOtherCopyLeads, ::testing::ValuesIn(kOtherLeads));

class FatStaleCopies : public ::testing::TestWithParam<TCopiesCase> {};
TEST_P(FatStaleCopies, DeletedChainsAndTheKeptCopy) { checkCard(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Layouts, FatStaleCopies, ::testing::ValuesIn(kStaleCopies));

// A saved analysis keeps the table as it was read, not its other copy: loaded again, the
// boot sector says which copy the table was, and a broken chain goes on in the other as the
// analysis read it.
TEST(FatCopies, LoadedAnalysisReadsTheOtherCopyAsTheAnalysisDid)
{
    if (!HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("python3")}))
        GTEST_SKIP() << "mkfs.vfat, mcopy or python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = MakeCard(QStringLiteral("make_fat_copies.py"), image, {QStringLiteral("fat32-middle")});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    const QString saved = dir.filePath(QStringLiteral("card.dai"));
    SaveAnalysisInfo = TSaveAnalysisInfo();
    ASSERT_TRUE(SaveAnalysisInfo.Save(saved, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    Files.Clear(volume, false);
    Drives.List[size_t(volume)].Analysed = aiNone;
    ASSERT_TRUE(SaveAnalysisInfo.Load(saved, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    SaveAnalysisInfo = TSaveAnalysisInfo();

    const int n = a.FilesOf(volume).value(LoosePathKey(QStringLiteral("KEEP1.BIN")), -1);
    ASSERT_GE(n, 0);
    EXPECT_FALSE(Files.List[size_t(n)].FileInfo.blnDeleted);
    EXPECT_EQ(FoundFileDoubt(n).Reason, QString::fromStdString(kKeep1Middle));
    QByteArray written;
    const TFileSaveResult r = SaveFound(n, dir.filePath(QStringLiteral("KEEP1.BIN")), dir.path(), written);
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    QByteArray sha;
    for (const QByteArray &line : made.Out.split('\n'))
        if (line.startsWith("KEEP1.BIN\t"))
            sha = line.split('\t').value(2);
    EXPECT_EQ(sha256(written).toUtf8(), sha);
}

}  // namespace
