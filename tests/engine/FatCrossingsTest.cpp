// Cards on which a file is read from clusters that another file is read from too, though no
// chain of the table gives them to either, made at test time by
// tests/fixtures/make_fat_crossings.py (mkfs.fat and mtools, then the tables written as damage
// or a crash leaves them): a live file's rest read on as contiguous past a chain both copies
// break, or a live entry read as contiguous from its first cluster where both copies have its
// chain free there (one whose start is not of its type too: every doubt said), with a
// deleted file read over the same free clusters (on a card with one copy of the table too),
// or over a deleted file's chain in the other copy; a deleted file read through that chain,
// with an older deleted file read over it; two deleted entries at the start of such a chain,
// which is the one whose size it fits. No file is refused for those
// clusters, none is written with another's bytes without naming it and the bytes, the intact
// files are never named, and where The Sleuth Kit reads a file right, ours is the same.
#include "engine/e_uDrives.h"
#include "engine/e_uFileDoubtText.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/engine/PlantedCard.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace plendor::test;

namespace {

// A stretch of a written file that holds another file's planted bytes.
struct TBorrowed {
    long long At;         // byte of the written file
    const char *From;     // the file whose bytes they are (as the script records it)
    long long FromByte;
    long long Length;
};

struct TFileExpect {
    const char *Name;  // as the script records it
    TFileDoubtKind Doubt;
    const char *Says;
    bool Whole = true;            // written with its planted bytes
    bool SleuthKitRight = true;   // icat gives it the bytes ours does
    std::vector<TBorrowed> Borrowed = {};
    bool ListedDeleted = false;   // a live entry listed as deleted (its first cluster is free)
};

struct TCrossingCase {
    const char *Layout;
    std::vector<TFileExpect> Named;  // the files not named here are whole and said nothing of
};

void PrintTo(const TCrossingCase &c, std::ostream *os) { *os << c.Layout; }

const TCrossingCase kCrossings[] = {
    // L's chain breaks at 0x300 in both copies; its rest is read on from 0x301. D, deleted and
    // read from 0x100 over the free clusters round M, reaches the same clusters for its second
    // half: no proof (it is written), but both name the other with the bytes.
    {"rest",
     {{"DCIM/L.BIN", TFileDoubtKind::BrokenChain,
       "its chain ends at a free entry of the FAT (cluster 0x300, in both copies): the rest, from byte 57856 on, is read "
       "as contiguous; bytes 57856 to 160255 lie in clusters that the deleted DCIM/?.bin is read from too",
       true, false},
      {"DCIM/D.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 102400 to 204799 lie in clusters that "
       "DCIM/L.bin's rest is read from: its chain ends in both copies",
       false, false, {{102400, "DCIM/L.BIN", 57856, 102400}, {65536, "DCIM/D.BIN", 0x148 * 512, 36864}}}}},
    // With one copy of the FAT nothing is read from another: the same rest, said so.
    {"rest-one",
     {{"DCIM/L.BIN", TFileDoubtKind::BrokenChain,
       "its chain ends at a free entry of the FAT (cluster 0x300): the rest, from byte 57856 on, is read as contiguous; "
       "bytes 57856 to 160255 lie in clusters that the deleted DCIM/?.bin is read from too",
       true, false},
      {"DCIM/D.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 102400 to 204799 lie in clusters that "
       "DCIM/L.bin's rest is read from: its chain ends in the FAT",
       false, false, {{102400, "DCIM/L.BIN", 57856, 102400}}}}},
    // L's entry is live, but both copies have its chain free from its first cluster 0x291: it
    // is read as contiguous from there as a broken chain's rest is (its own tail after the
    // zeroed sector: it is written whole), over the clusters D is read from too (D's second
    // half, past M): both name the other and the bytes, L never as a deleted file, and L keeps
    // the line that says how it is read.
    {"free-start",
     {{"DCIM/L.BIN", TFileDoubtKind::BrokenChain,
       "its entry is not deleted, but its chain ends at a free entry of the FAT at its first cluster 0x291, in both "
       "copies: it is read as contiguous from there, as the rest of a broken chain is; bytes 0 to 56831 lie in clusters "
       "that the deleted DCIM/?.bin is read from too",
       true, false, {}, true},
      {"DCIM/D.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 102400 to 159231 lie in clusters that "
       "DCIM/L.bin is read from as contiguous: its chain is free from its first cluster in both copies",
       false, true, {{102400, "DCIM/L.BIN", 0, 56832}}}}},
    {"free-start-one",
     {{"DCIM/L.BIN", TFileDoubtKind::BrokenChain,
       "its entry is not deleted, but its chain ends at a free entry of the FAT at its first cluster 0x291: it is read "
       "as contiguous from there, as the rest of a broken chain is; bytes 0 to 56831 lie in clusters that the deleted "
       "DCIM/?.bin is read from too",
       true, false, {}, true},
      {"DCIM/D.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 102400 to 159231 lie in clusters that "
       "DCIM/L.bin is read from as contiguous: its chain is free from its first cluster in the FAT",
       false, true, {{102400, "DCIM/L.BIN", 0, 56832}}}}},
    // The same, L a .JPG whose bytes do not begin as a JPEG does: every doubt it has is said,
    // one after another, its start first (the kind it is grouped under), then how it is read
    // and who is read from its bytes too.
    {"free-start-jpg",
     {{"DCIM/L.JPG", TFileDoubtKind::NotItsType,
       "written, but its start does not begin as a .jpg does: it may hold another file's bytes; its entry is not "
       "deleted, but its chain ends at a free entry of the FAT at its first cluster 0x291, in both copies: it is read as "
       "contiguous from there, as the rest of a broken chain is; bytes 0 to 56831 lie in clusters that the deleted "
       "DCIM/?.bin is read from too",
       true, false, {}, true},
      {"DCIM/D.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 102400 to 159231 lie in clusters that "
       "DCIM/L.jpg is read from as contiguous: its chain is free from its first cluster in both copies",
       false, true, {{102400, "DCIM/L.JPG", 0, 56832}}}}},
    // L's rest, read on past its break, runs over G's old clusters, which A005 took and is read
    // from through the second copy's chain: each names the other.
    {"rest-crash",
     {{"L.BIN", TFileDoubtKind::BrokenChain,
       "its chain ends at a free entry of the FAT (cluster 0x180, in both copies): the rest, from byte 8704 on, is read "
       "as contiguous; bytes 73728 to 94207 lie in clusters that the deleted DCIM/?005.bin is read from: the other "
       "copy of the FAT still holds its chain",
       false, false, {{73728, "DCIM/A005.BIN", 0, 20480}, {94208, "L.BIN", 73728, 8192}}},
      {"DCIM/A005.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 0 to 20479 lie in clusters that L.bin's "
       "rest is read from: its chain ends in both copies; the second copy of the FAT still holds its chain (the first "
       "has it free): it is written from that chain, which reaches its size"}}},
    // A005 is read through the second copy's chain (right); the older B101, read from its start
    // over the free clusters, reaches A005's for its last 40 clusters.
    {"crash",
     {{"DCIM/A005.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 0 to 20479 lie in clusters that the "
       "deleted ?101.bin is read from too; the second copy of the FAT still holds its chain (the first has it free): "
       "it is written from that chain, which reaches its size"},
      {"B101.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 30720 to 51199 lie in clusters that the "
       "deleted DCIM/?005.bin is read from: the other copy of the FAT still holds its chain",
       false, true, {{30720, "DCIM/A005.BIN", 0, 20480}}}}},
    // X1 and N1 begin at one cluster; the second copy's chain there has X1's 60 clusters, not
    // N1's 40: X1 is read through it (its first piece N1 wrote over), N1 from its start on.
    {"one-start",
     {{"X1.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 0 to 10239 lie in clusters that the "
       "deleted NEW/?1.bin is read from too; the second copy of the FAT still holds its chain (the first has it "
       "free): it is written from that chain, which reaches its size",
       false, false, {{0, "NEW/N1.BIN", 0, 10240}, {10240, "X1.BIN", 10240, 20260}}},
      {"NEW/N1.BIN", TFileDoubtKind::Claimed,
       "written as it lies, but other files hold or claim its clusters: bytes 0 to 10239 lie in clusters that the "
       "deleted ?1.bin is read from: the other copy of the FAT still holds its chain"},
      // Q's start lay inside N1's clusters: N1 wrote over it (two deleted files read from their
      // starts over the free clusters, as ever).
      {"Q.BIN", TFileDoubtKind::None, "", false, true, {{0, "NEW/N1.BIN", 10240, 10160}}}}},
};

class FatCrossings : public ::testing::TestWithParam<TCrossingCase> {};

TEST_P(FatCrossings, EachFileNamesTheOtherAndTheBytes)
{
    const TCrossingCase &c = GetParam();
    if (!HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy"), QStringLiteral("python3"), QStringLiteral("fls"),
                    QStringLiteral("icat")}))
        GTEST_SKIP() << "mkfs.fat, mcopy, python3 or The Sleuth Kit is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    const QString planted = dir.filePath(QStringLiteral("planted"));
    const TToolRun made = MakeCard(QStringLiteral("make_fat_crossings.py"), image, {QString::fromUtf8(c.Layout), planted});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    QHash<QString, QString> address;  // by LoosePathKey
    for (const TFlsEntry &e : Fls(image))
        if (!e.Folder)
            address.insert(LoosePathKey(e.Path), e.Address);

    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    const auto files = a.FilesOf(volume);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    int rows = 0, named = 0;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        // name, size, deleted, sha256, first cluster
        const QStringList f = line.split(u'\t');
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
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.blnDeleted, deleted || expect.ListedDeleted);
        // Never refused: only a live chain is proof, and none holds these files' starts.
        EXPECT_TRUE(FoundFileDataProblem(n).isEmpty()) << FoundFileDataProblem(n).toStdString();
        const TFileDoubt doubt = FoundFileDoubt(n);
        EXPECT_EQ(doubt.Kind, expect.Doubt) << doubt.Reason.toStdString();
        EXPECT_EQ(doubt.Reason.toStdString(), expect.Says);
        // The text the tip, the properties, the status bar and the finish page show: all of it.
        EXPECT_EQ(FileDoubtText(doubt).toStdString(), expect.Says);

        QByteArray written;
        const TFileSaveResult r = SaveFound(n, QDir(out).filePath(QString::number(rows)), out, written);
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(written.size(), f[1].toLongLong());
        EXPECT_EQ(sha256(written) == f[3], expect.Whole);
        // The bytes a line names are the other file's, planted there.
        for (const TBorrowed &b : expect.Borrowed) {
            const QByteArray from = readWholeFile(QDir(planted).filePath(QString::fromUtf8(b.From)));
            ASSERT_GE(from.size(), b.FromByte + b.Length) << b.From;
            EXPECT_TRUE(written.mid(b.At, b.Length) == from.mid(b.FromByte, b.Length))
                << "bytes " << b.At << " to " << b.At + b.Length - 1 << " are not " << b.From << "'s from " << b.FromByte;
        }
        if (expect.SleuthKitRight) {
            const QString at = address.value(LoosePathKey(path));
            ASSERT_FALSE(at.isEmpty());
            const TToolRun icat = Icat(image, at);
            ASSERT_TRUE(icat.Ok) << icat.Err.toStdString();
            EXPECT_TRUE(icat.Out == written) << "icat gives other bytes";
        }
    }
    EXPECT_EQ(named, int(c.Named.size()));
    EXPECT_GE(rows, 2);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatCrossings, ::testing::ValuesIn(kCrossings));

}  // namespace
