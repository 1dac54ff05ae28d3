// Deleted files whose clusters files written after them took, on volumes made at test time
// (tests/fixtures/make_claimed_clusters.py: mkntfs and ntfscp, mkfs.vfat and mtools). A file
// is written as its data lies and named with the other file and the bytes: a live file that
// holds clusters past its start, another deleted entry whose runs (NTFS) or start (FAT) claim
// them too, the one written later by its times as the likely owner where both starts were kept
// whole. A FAT32 entry whose start is one of several its search found says so, with them, and
// its claim is not said on the entry whose own start it took. A deleted file whose first
// cluster a live file holds is still not written, and one nothing overlaps says nothing. Where
// more claim than a line names (records whose runs name one cluster, chains of the other FAT
// copy that end in one stretch), it names the first four and counts the rest, each once.
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace plendor::test;

namespace {

// One line of the script's record.
struct TPlanted {
    long long Size = 0;
    bool Deleted = false;
    QString Sha;      // the bytes written in
    QString LiesSha;  // the bytes its clusters hold now
};

struct TClaimCase {
    const char *Layout;  // the script's volume
    const char *Name;    // in the script's record
    const char *Found;   // as the volume lists it
    TFileDoubtKind Kind;
    std::vector<const char *> Says;  // parts of the reason, each whole
    bool HoldsOthers = false;        // its clusters hold another file's bytes now
    const char *Refused = nullptr;   // the live file whose hold on the start refuses the file
    bool Aged = false;               // it says whose bytes they likely are, by the times
    bool Guess = false;              // it says its own start is one of several
};

void PrintTo(const TClaimCase &c, std::ostream *os) { *os << c.Layout << ' ' << c.Name; }

const char *const kLater = ", written later, so they likely hold its bytes";
const char *const kEarlier = ", written earlier, so they likely hold this file's bytes";

const TClaimCase kCases[] = {
    // Z1.BIN took X's first 64 clusters and was deleted, Z2.BIN holds the next 256; X began
    // inside the deleted TAKEN.JPG's last clusters.
    {"ntfs", "X.JPG", "X.JPG", TFileDoubtKind::Claimed,
     {"bytes 262144 to 1310719 lie in clusters that Z2.BIN holds now",
      "bytes 0 to 262143 lie in clusters that the deleted Z1.BIN claims too, written later, so they likely hold its bytes",
      "bytes 0 to 36863 lie in clusters that the deleted TAKEN.JPG claims too, written earlier"},
     true, nullptr, true},
    {"ntfs", "Z1.BIN", "Z1.BIN", TFileDoubtKind::Claimed,
     {"bytes 0 to 262143 lie in clusters that the deleted X.JPG claims too, written earlier, so they likely hold this "
      "file's bytes"},
     false, nullptr, true},
    {"ntfs", "TAKEN.JPG", "TAKEN.JPG", TFileDoubtKind::None, {}, true, "NEWLIVE.JPG"},
    {"ntfs", "ALONE.JPG", "ALONE.JPG", TFileDoubtKind::None, {}},
    {"ntfs", "Z2.BIN", "Z2.BIN", TFileDoubtKind::None, {}},
    // Six deleted records whose runs name one cluster: four are named, the fifth counted.
    {"ntfsshared", "S1.BIN", "S1.BIN", TFileDoubtKind::Claimed,
     {"bytes 0 to 4095 lie in clusters that the deleted S2.BIN claims too",
      "bytes 0 to 4095 lie in clusters that the deleted S5.BIN claims too, written later, so they likely hold its "
      "bytes; and 1 more parts"},
     false, nullptr, true},
    {"ntfsshared", "S6.BIN", "S6.BIN", TFileDoubtKind::Claimed,
     {"bytes 0 to 4095 lie in clusters that the deleted S1.BIN claims too",
      "bytes 0 to 4095 lie in clusters that the deleted S4.BIN claims too, written earlier, so they likely hold this "
      "file's bytes; and 1 more parts"},
     true, nullptr, true},
    // Both entries keep the whole first cluster 0x10100 (deleted by mdel, as Linux does).
    {"fat32", "DCIM/OLD.JPG", "DCIM/?LD.jpg", TFileDoubtKind::Claimed,
     {"bytes 0 to 30391 lie in clusters that the deleted ?EW.jpg claims too", kLater},
     true, nullptr, true},
    {"fat32", "NEW.JPG", "?EW.jpg", TFileDoubtKind::Claimed,
     {"bytes 0 to 30391 lie in clusters that the deleted DCIM/?LD.jpg claims too", kEarlier}, false, nullptr, true},
    {"fat32", "DCIM/ALONE.JPG", "DCIM/?LONE.jpg", TFileDoubtKind::None, {}},
    {"fat16", "DCIM/OLD.TXT", "DCIM/?LD.txt", TFileDoubtKind::Claimed,
     {"bytes 0 to 11999 lie in clusters that the deleted ?EW.txt claims too", kLater},
     true, nullptr, true},
    {"fat16", "NEW.TXT", "?EW.txt", TFileDoubtKind::Claimed,
     {"bytes 0 to 11999 lie in clusters that the deleted DCIM/?LD.txt claims too", kEarlier}, false, nullptr, true},
    {"fat16", "DCIM/ALONE.TXT", "DCIM/?LONE.txt", TFileDoubtKind::None, {}},
    {"fat16", "KEEP.TXT", "KEEP.txt", TFileDoubtKind::None, {}},
    // GUESS kept only the low half of its start, and its search takes KEPT's whole start
    // first of two: the claim is said on GUESS, with its starts, and not on KEPT, whose
    // bytes are its own; which is likely whose is not said.
    {"fat32guess", "DCIM/KEPT.PDF", "DCIM/?EPT.pdf", TFileDoubtKind::None, {}},
    {"fat32guess", "DCIM/GUESS.PDF", "DCIM/?UESS.pdf", TFileDoubtKind::Claimed,
     {"bytes 0 to 8999 lie in clusters that the deleted DCIM/?EPT.pdf claims too;",
      "its own start is not known: it is one of the 2 clusters that may be it (0x10200, 0x20200), and it is written "
      "from 0x10200"},
     true, nullptr, false, true},
    // Both kept only the low half and have the same two starts: each is written from the
    // first and says the other may claim it too.
    {"fat32guess", "DCIM/AA.PDF", "DCIM/?A.pdf", TFileDoubtKind::Claimed,
     {"bytes 0 to 8999 lie in clusters that the deleted DCIM/?B.pdf may claim too;", "(0x10300, 0x20300)"},
     false, nullptr, false, true},
    {"fat32guess", "DCIM/BB.PDF", "DCIM/?B.pdf", TFileDoubtKind::Claimed,
     {"bytes 0 to 8999 lie in clusters that the deleted DCIM/?A.pdf may claim too;", "(0x10300, 0x20300)"},
     true, nullptr, false, true},
    // ONE's own start lies under LIVE.TXT now: its one start is KEPT2's whole one. Each
    // names the other; whose the bytes likely are is not said.
    {"fat32guess", "DCIM/KEPT2.PDF", "DCIM/?EPT2.pdf", TFileDoubtKind::Claimed,
     {"bytes 0 to 8999 lie in clusters that the deleted DCIM/?NE.pdf claims too"}},
    {"fat32guess", "DCIM/ONE.PDF", "DCIM/?NE.pdf", TFileDoubtKind::Claimed,
     {"bytes 0 to 8999 lie in clusters that the deleted DCIM/?EPT2.pdf claims too"},
     true},
    // Twenty chains of the second copy end in STRETCH's clusters: each S file names the
    // first four others read from them, as each is read, and counts the other sixteen, once
    // each, however many of them the walk of STRETCH crossed too.
    {"fatstretch", "S01.BIN", "?01.bin", TFileDoubtKind::Claimed,
     {"bytes 512 to 4607 lie in clusters that the deleted ?TRETCH.bin is read from too; bytes 512 to 4607 lie in "
      "clusters that the deleted ?02.bin is read from: the other copy of the FAT still holds its chain; bytes 512 to "
      "4607 lie in clusters that the deleted ?03.bin is read from: the other copy of the FAT still holds its chain; "
      "bytes 512 to 4607 lie in clusters that the deleted ?04.bin is read from: the other copy of the FAT still holds "
      "its chain; and 16 more parts; the second copy"},
     true},
    {"fatstretch", "S20.BIN", "?20.bin", TFileDoubtKind::Claimed,
     {"?TRETCH.bin is read from too; bytes 512 to 4607 lie in clusters that the deleted ?01.bin is read from: the "
      "other copy", "?03.bin is read from: the other copy of the FAT still holds its chain; and 16 more parts;"},
     true},
    {"fatstretch", "STRETCH.BIN", "?TRETCH.bin", TFileDoubtKind::Claimed,
     {"bytes 0 to 4095 lie in clusters that the deleted ?01.bin is read from: the other copy of the FAT still holds "
      "its chain; bytes 0 to 4095 lie in clusters that the deleted ?02.bin",
      "?04.bin is read from: the other copy of the FAT still holds its chain; and 16 more parts"}},
};

// Each layout is made once for the cases that read it.
struct TLayout {
    QString Image;
    std::map<QString, TPlanted> Record;
    QString Error;
};

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

const TLayout &Layout(const QString &Kind)
{
    static std::map<QString, TLayout> made;
    auto it = made.find(Kind);
    if (it != made.end())
        return it->second;
    TLayout &l = made[Kind];
    l.Image = Folder().filePath(Kind + QStringLiteral(".img"));
    const TToolRun run = RunTool(QStringLiteral("python3"),
                                 {sourcePath(QStringLiteral("tests/fixtures/make_claimed_clusters.py")), l.Image, Kind});
    if (!run.Ok) {
        l.Error = run.Err;
        return l;
    }
    for (const QString &line : QString::fromUtf8(run.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() == 6)
            l.Record[f[0]] = {f[1].toLongLong(), f[2] == QLatin1String("1"), f[3], f[4]};
    }
    return l;
}

class ClaimedClusters : public ::testing::TestWithParam<TClaimCase> {};

TEST_P(ClaimedClusters, AreNamedWithTheOtherFileAndTheBytesAndWrittenAsTheyLie)
{
    const TClaimCase &c = GetParam();
    if (!HaveTools({QStringLiteral("python3"), QStringLiteral("mkntfs"), QStringLiteral("ntfscp"), QStringLiteral("mkfs.vfat"),
                    QStringLiteral("mcopy"), QStringLiteral("convert")}))
        GTEST_SKIP() << "python3, mkntfs, ntfscp, mkfs.vfat, mtools or ImageMagick is not installed";
    ASSERT_TRUE(Folder().isValid());
    const TLayout &l = Layout(QString::fromLatin1(c.Layout));
    ASSERT_TRUE(l.Error.isEmpty()) << l.Error.toStdString();
    const auto row = l.Record.find(QString::fromLatin1(c.Name));
    ASSERT_NE(row, l.Record.end());
    const TPlanted &planted = row->second;
    // The script's record agrees on whose bytes the file's clusters hold.
    EXPECT_EQ(planted.Sha != planted.LiesSha, c.HoldsOthers);

    const TAnalysedImage a(l.Image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int n = a.FilesOf(a.Volumes.front()).value(LoosePathKey(QString::fromUtf8(c.Found)), -1);
    ASSERT_GE(n, 0) << c.Found;
    const TFileDoubt doubt = FoundFileDoubt(n);
    EXPECT_EQ(doubt.Kind, c.Kind) << doubt.Reason.toStdString();
    for (const char *part : c.Says)
        EXPECT_TRUE(doubt.Reason.contains(QString::fromUtf8(part))) << part << "\n in: " << doubt.Reason.toStdString();
    if (c.Kind == TFileDoubtKind::Claimed)
        EXPECT_TRUE(doubt.Reason.startsWith(QStringLiteral("written as it lies, but other files hold or claim its clusters: ")));
    EXPECT_EQ(doubt.Reason.contains(QStringLiteral("likely hold")), c.Aged) << doubt.Reason.toStdString();
    EXPECT_EQ(doubt.Reason.contains(QStringLiteral("its own start is not known")), c.Guess) << doubt.Reason.toStdString();

    const QString problem = FoundFileDataProblem(n);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString target = out.filePath(QStringLiteral("file"));
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target);
    blnRecovering = false;
    if (c.Refused) {
        EXPECT_TRUE(problem.contains(QStringLiteral("belongs to %1 now").arg(QString::fromUtf8(c.Refused))))
            << problem.toStdString();
        EXPECT_EQ(r.Status, TFileSaveStatus::Damaged);
        EXPECT_FALSE(QFile::exists(target));
        return;
    }
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(sha256(readWholeFile(target)), planted.LiesSha) << "written as its clusters hold it now";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClaimedClusters, ::testing::ValuesIn(kCases));

}  // namespace
