// Cards with a live folder DIR of 40 (or 46) files whose chain the table has free (from its first
// cluster or its second, in both copies or in the one the card has), made at test time by
// tests/fixtures/make_fat_folder_rest.py (mkfs.fat and mtools, then the table's sector zeroed):
// DIR's listing is read on as contiguous over the clusters that follow while they hold folder
// entries, so every file of it is listed at DIR/ and written with its planted bytes; DIR says
// where its chain breaks and over how many clusters it is read on; a deleted file whose walk
// over the free clusters runs into DIR's listing (its first cluster too, where only DIR's entry
// names it) names DIR and the bytes, and DIR names it back; so do two folders made in a
// deleted photo's clusters. Where the cluster after the break holds no folder entries, DIR is read in part, and
// says so. The script's record is the oracle: The Sleuth Kit takes DIR's files for deleted
// ones (their folder's clusters are free) and icat gives each its first cluster alone.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/engine/PlantedCard.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace plendor::test;

namespace {

struct TFolderRestCase {
    const char *Layout;
    int Listed;           // of DIR's files, those listed at DIR/
    const char *DirSays;  // DIR's line
    bool InPart;          // DIR among the folders read in part
    const char *GSays;    // the deleted OLD/G.BIN's line ("": none on this card)
    long long GFromDir;   // the byte of G from which it holds DIR's listing (-1: none)
    long long DirCluster; // the cluster of DIR's listing those bytes are
    long long DirBytes;
    const char *Other = nullptr;      // another folder whose line is said, and its line
    const char *OtherSays = nullptr;
    // Under which the outputs name DIR (and Other): its listing read on, read in part with
    // nothing read on (named among the folders read in part only), or only read over by
    // other files.
    TFileDoubtKind Kind = TFileDoubtKind::FolderListing;
};

void PrintTo(const TFolderRestCase &c, std::ostream *os) { *os << c.Layout; }

// DIR's line and G's where DIR's chain is free from its second cluster 0x280, in both copies.
const char *const kSecondDirSays =
    "its chain ends at a free entry of the FAT (cluster 0x280, in both copies): its listing is read on as contiguous, "
    "as the rest of a broken chain is, over 1 cluster from cluster 0x281, which holds folder entries; bytes 1024 to "
    "1535 lie in clusters that the deleted OLD/?.bin is read from too";
const char *const kSecondGSays =
    "written as it lies, but other files hold or claim its clusters: bytes 1024 to 1535 lie in clusters that DIR's "
    "rest is read from: its chain ends in both copies";

const TFolderRestCase kCases[] = {
    // DIR's chain is free from its first cluster 0x201, in both copies: its listing is read on
    // over 0x202 and 0x203. Only DIR's entry names 0x201, which holds no proof: G, read from
    // 0x1FF over the free clusters, takes 0x201 to 0x203 for its bytes 1024 to 2559, and each
    // names the other for the whole listing.
    {"first", 40,
     "its chain ends at a free entry of the FAT (cluster 0x201, in both copies): its listing is read on as contiguous, "
     "as the rest of a broken chain is, over 2 clusters from cluster 0x202, which hold folder entries; bytes 0 to "
     "1535 lie in clusters that the deleted OLD/?.bin is read from too",
     false,
     "written as it lies, but other files hold or claim its clusters: bytes 1024 to 2559 lie in clusters that DIR's "
     "listing is read from: its chain is free in both copies of the FAT",
     1024, 0x201, 1536},
    {"first-one", 40,
     "its chain ends at a free entry of the FAT (cluster 0x201): its listing is read on as contiguous, as the rest of a "
     "broken chain is, over 2 clusters from cluster 0x202, which hold folder entries; bytes 0 to 1535 lie in clusters "
     "that the deleted OLD/?.bin is read from too",
     false,
     "written as it lies, but other files hold or claim its clusters: bytes 1024 to 2559 lie in clusters that DIR's "
     "listing is read from: its chain is free in the FAT",
     1024, 0x201, 1536},
    // From its second cluster: 0x27F still leads to 0x280, whose entry is free; 0x281 is read on.
    {"second", 40, kSecondDirSays, false, kSecondGSays, 1024, 0x281, 512},
    // DIR's three clusters are full (46 files): no entry of zeros ends the listing, and the
    // cluster after the last begins with one, as a cluster never written does: that shows no
    // end, and DIR, every file of it listed, is said read in part.
    {"full", 46,
     "its chain ends at a free entry of the FAT (cluster 0x280, in both copies): its listing is read on as contiguous, "
     "as the rest of a broken chain is, over 1 cluster from cluster 0x281, which holds folder entries; the cluster "
     "after it begins with an entry of zeros, which does not show that the listing ended, and the listing had not "
     "ended: it is read only in part, and files of it may be missing; bytes 1024 to 1535 lie in clusters that the "
     "deleted OLD/?.bin is read from too",
     true, kSecondGSays, 1024, 0x281, 512},
    // The cluster after DIR's first holds a deleted file's bytes: nothing is read on, and DIR
    // is read in part (its other 26 files are not listed).
    {"noentries", 14,
     "its chain ends at a free entry of the FAT (cluster 0x201, in both copies), and the cluster after it holds no "
     "folder entries: its listing is read only in part, and files of it may be missing",
     true, "", -1, 0, 0, nullptr, nullptr, TFileDoubtKind::FolderInPart},
    // DIR (0x200, 0x201) and D2 (0x202, 0x203) made in the deleted photo G's clusters, both
    // chains free from their first cluster, both first clusters full: from where each stands,
    // DIR would go on in 0x201 (0x202 is D2's first cluster) and D2 in 0x203, and no listing
    // that may go on anywhere is left, so each reads its own second cluster. G, read over all
    // four, names each folder with its bytes; each folder names G.
    {"photos", 40,
     "its chain ends at a free entry of the FAT (cluster 0x200, in both copies): its listing is read on as contiguous, "
     "as the rest of a broken chain is, over 1 cluster from cluster 0x201, which holds folder entries; bytes 0 to 1023 "
     "lie in clusters that the deleted OLD/?.jpg is read from too",
     false,
     "written as it lies, but other files hold or claim its clusters: bytes 512 to 1535 lie in clusters that DIR's "
     "listing is read from: its chain is free in both copies of the FAT; bytes 1536 to 2559 lie in clusters that D2's "
     "listing is read from: its chain is free in both copies of the FAT",
     512, 0x200, 2048, "D2",
     "its chain ends at a free entry of the FAT (cluster 0x202, in both copies): its listing is read on as contiguous, "
     "as the rest of a broken chain is, over 1 cluster from cluster 0x203, which holds folder entries; bytes 0 to 1023 "
     "lie in clusters that the deleted OLD/?.jpg is read from too",
     TFileDoubtKind::FolderListing},
    // Each folder's listing ends in its first cluster, whose chain is free: nothing is read on,
    // but G, read over both, names each folder with its bytes, and each folder names G.
    {"photos-one", 20, "bytes 0 to 511 lie in clusters that the deleted OLD/?.jpg is read from too", false,
     "written as it lies, but other files hold or claim its clusters: bytes 512 to 1023 lie in clusters that DIR's "
     "listing is read from: its chain is free in both copies of the FAT; bytes 1024 to 1535 lie in clusters that D2's "
     "listing is read from: its chain is free in both copies of the FAT",
     512, 0x200, 1024, "D2", "bytes 0 to 511 lie in clusters that the deleted OLD/?.jpg is read from too",
     TFileDoubtKind::Claimed},
};

// Bytes bytes of a FAT32 image from cluster First on.
QByteArray clusterBytes(const QString &Image, long long First, long long Bytes)
{
    QFile f(Image);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 at = Fat32ClusterOffset(f.read(512), First);
    if (at < 0 || !f.seek(at))
        return {};
    return f.read(Bytes);
}

class FatFolderRest : public ::testing::TestWithParam<TFolderRestCase> {};

TEST_P(FatFolderRest, EveryFileOfTheFolderIsListedAndTheFolderSaysHowItIsRead)
{
    const TFolderRestCase &c = GetParam();
    if (!HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy"), QStringLiteral("python3")}))
        GTEST_SKIP() << "mkfs.fat, mcopy or python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = MakeCard(QStringLiteral("make_fat_folder_rest.py"), image, {QString::fromUtf8(c.Layout)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    const auto files = a.FilesOf(volume);
    const auto folderSays = [&c](const char *Name) {
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.blnFolder && Files.List[i].FileInfo.strName == QLatin1String(Name)) {
                const TFileDoubt said = FoundFileDoubt(int(i));
                EXPECT_EQ(said.Kind, c.Kind) << Name;
                return said.Reason.toStdString();
            }
        ADD_FAILURE() << Name << " is not listed";
        return std::string();
    };
    EXPECT_EQ(folderSays("DIR"), c.DirSays);
    if (c.Other)
        EXPECT_EQ(folderSays(c.Other), c.OtherSays);
    bool inPart = false;
    for (const TPartListedFolder &p : PartListedFolders(volume))
        inPart = inPart || p.Path == QLatin1String("/DIR");
    EXPECT_EQ(inPart, c.InPart);

    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    int listed = 0, rows = 0;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        // name, size, deleted, sha256, first cluster
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 5) << line.toStdString();
        const bool deleted = f[2] == QLatin1String("1");
        SCOPED_TRACE(f[0].toStdString());
        const int n = files.value(LoosePathKey(FoundPath(f[0], deleted)), -1);
        if (!deleted) {
            if (n < 0)
                continue;  // not listed: counted below
            ++listed;
        }
        ASSERT_GE(n, 0);
        QByteArray written;
        const TFileSaveResult r = SaveFound(n, QDir(out).filePath(QString::number(++rows)), out, written);
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(written.size(), f[1].toLongLong());
        const TFileDoubt doubt = FoundFileDoubt(n);
        if (!deleted) {
            // Its own bytes (its chain is whole), and nothing to say.
            EXPECT_EQ(sha256(written), f[3]);
            EXPECT_EQ(doubt.Kind, TFileDoubtKind::None) << doubt.Reason.toStdString();
            continue;
        }
        // The deleted G: DIR's listing from the byte its line names.
        EXPECT_EQ(doubt.Reason.toStdString(), c.GSays);
        if (c.GFromDir >= 0) {
            EXPECT_TRUE(written.mid(c.GFromDir, c.DirBytes) == clusterBytes(image, c.DirCluster, c.DirBytes))
                << "bytes " << c.GFromDir << " on are not DIR's listing";
        }
    }
    EXPECT_EQ(listed, c.Listed);
    EXPECT_GE(rows, c.Listed);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatFolderRest, ::testing::ValuesIn(kCases));

}  // namespace
