// Cards on which a folder's chain breaks beside clusters that belong to other folders or to none,
// made at test time by the card scripts of tests/fixtures/ (mkfs.fat and mtools, then the
// tables or a listing's slot written as damage or a driver leaves them):
//   make_fat_photo_folders.py  photos in ten folders written in a PC's order (a folder's entry,
//                              and its parent's next listing cluster, made before the files),
//                              a sector of the table zeroed;
//   make_fat_folder_owners.py  a full listing followed by another folder's second cluster, a
//                              chain cut by a value that is no cluster, a listing read on into
//                              a cluster that begins with zeros, a chain looping back into its
//                              own listing (the FAT32 root's too), a folder's entry naming
//                              another's second listing cluster, a file's chain running into a
//                              folder's listing;
//   make_fat_folder_slots.py   mtools volumes with a first entry past the volume, and a live
//                              folder whose "." slot a deleted entry took, or whose "." and
//                              ".." slots hold files;
//   make_fat_renamed.py        a folder renamed on a PC, its old entry left deleted;
//   make_fat_moved_folders.py  a folder moved out of its parent, a deleted folder whose cluster
//                              a newer folder holds;
//   make_fat_long_names.py     long names over the edge of two listing clusters, short names
//                              and checksums two camera folders share;
//   make_fat_folder_pairs.py   two folders read on past their first clusters;
//   make_fat_canon_chains.py   a camera's card of two photo folders, one value of a folder's
//                              chain set wrong (into the other's listing, back into its own,
//                              the end mark early, into free clusters or a photo's), or a
//                              sector of its listing zeroed;
//   make_fat_listing_zeros.py  listings that end in zeros partway through a sector with an
//                              older listing's entries after them, a lost sector of a listing
//                              of long names, a FAT32 table whose first sector is zeros;
//   make_fat_full_listings.py  listings that end right at their last cluster's end beside bad-
//                              cluster marks, lost chains, or a folder whose chain broke; a
//                              root whose one sector of entries is lost;
//   make_fat_two_names.py      a photo folder's listing named by a second live folder entry.
// The script's record is the oracle. Every found file stands where it was planted, with its
// planted bytes (one whose chain runs into another's with the bytes it runs into, and says so);
// no file or folder is found under a folder it was not planted in (those listed apart, in lost
// and found, excepted), nor under a name that was never on the card (a folder's short name only
// where the folder says its long name could not be read whole, and so a file's where the record
// gives its short name); a planted file is missing only where its folder, or one above it, is
// said read in part, and each folder said so says why. The Sleuth Kit puts no file of these
// cards under a wrong folder (it leaves out what it cannot place), but for a deleted folder's,
// whose first cluster it reads as that folder's listing: every live file it lists is found at
// its path too. Where a folder's chain runs into another folder's listing,
// fls lists that folder's files under both; those rows say so.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/bench/BenchRun.h"
#include "tests/engine/PlantedCard.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace plendor::test;

namespace {

struct TOwnersCase {
    const char *Script;
    const char *Layout;
    // Of each folder's planted files (path from the root, "" the root), how many at least are
    // listed at their paths, ';'-separated "FOLDER=N", N "all" for every one of them; "*" for
    // every folder that holds planted files.
    const char *Listed;
    // Folders said read in part, '|'-separated; "F/*" for each planted folder right below F,
    // "/" for the root.
    const char *InPart;
    // The save's exit: 0 when no folder is said read in part and every file is written, 1
    // when a folder is said read in part; -1 either.
    int Exit;
    // fls lists files where none was planted, or a planted name over another entry: two
    // folders' chains cross (it lists the clusters both hold as each folder's), a listing ends
    // in zeros with an older listing's entries after them (it reads every slot), a long name's
    // parts lie before a lost sector (it gives them to the short entry after it). There a file
    // fls lists need be found only where its folder is not said read in part.
    bool FlsAstray = false;
    // "B=A": the live folder B names A's listing. Its files, planted under both, are listed once,
    // under A (a path names one folder a listing), and written under each by the save.
    const char *SecondName = nullptr;
    // A file written with bytes not its planted ones (its chain runs into another's), as
    // "PATH=TEXT": its line says TEXT.
    const char *Borrows = nullptr;
};

void PrintTo(const TOwnersCase &c, std::ostream *os) { *os << c.Script << ' ' << c.Layout; }

const TOwnersCase kCases[] = {
    // Every listing's first cluster is free in the table. Photos' second cluster, right after
    // the fourth subfolder's first, is Photos' own (each subfolder it names gives ".." =
    // Photos), never that subfolder's: the long name the subfolder's cluster leaves open does
    // not go on in it. Each subfolder's second cluster lies among the photos: its first 4
    // photos are listed, and it is said read in part.
    {"make_fat_photo_folders.py", "all-free", "*=4", "Photos/*", 1},
    // Photos' first entry stands and names its second cluster (free itself): the subfolder's
    // read-on never takes it, and Photos' own read-on never takes the next subfolder's listing.
    {"make_fat_photo_folders.py", "parent-stands", "*=4", "Photos/*", 1},
    // DIR's full listing, then another live folder's second cluster, with no entry naming it
    // (B's chain free too, its first cluster full): B's files are never listed under DIR; B,
    // cut after its first cluster, is said read in part. Nothing shows which clusters after
    // DIR's first are DIR's and which B's (B's listing, its end not shown, may go on in any),
    // so DIR is read in its first cluster and said read in part too.
    {"make_fat_folder_owners.py", "next-folder", "DIR=14;B=14", "DIR|B", 1},
    // The same with B's first entry still naming that cluster: it is B's.
    {"make_fat_folder_owners.py", "next-named", "DIR=all;B=all", "", -1},
    // The same with DIR's own subfolder's second cluster.
    // DIR's first cluster names B: once B is found open, DIR's read-on stops too.
    {"make_fat_folder_owners.py", "next-sub", "DIR=13;DIR/B=14", "DIR|DIR/B", 1},
    // The same with a deleted folder's second cluster: its deleted files are not DIR's.
    {"make_fat_folder_owners.py", "next-deleted", "DIR=all", "", -1},
    // DIR's chain cut at its first cluster by a value that is no cluster, its tail 101 -> 102
    // standing: the tail is read on first, and DIR is whole.
    {"make_fat_folder_owners.py", "cut-bad", "DIR=all", "", 0},
    {"make_fat_folder_owners.py", "cut-reserved", "DIR=all", "", 0},
    {"make_fat_folder_owners.py", "cut-past", "DIR=all", "", 0},
    // The same on volumes mtools writes (2 KiB clusters, DIR's second cluster after its first
    // 31 files' bytes), DIR's first entry past the volume.
    {"make_fat_folder_slots.py", "fat12-past", "DIR=all", "", 0},
    {"make_fat_folder_slots.py", "fat16-past", "DIR=all", "", 0},
    {"make_fat_folder_slots.py", "fat32-past", "DIR=all", "", 0},
    // DIR's chain free at 100, 101 and 150; the cluster after 101 begins with zeros (never
    // written, or a deleted file's bytes): that shows no end of DIR's listing, and DIR is said
    // read in part with the files of 100 and 101 listed.
    {"make_fat_folder_owners.py", "zero-gap", "DIR=30", "DIR", 1},
    {"make_fat_folder_owners.py", "zero-data", "DIR=30", "DIR", 1},
    // A live folder whose "." slot a deleted entry took is listed from its own chain.
    {"make_fat_folder_slots.py", "dot-reused", "A=all", "", 0},
    // A camera's card: DCIM/100CANON and DCIM/101CANON of 100 photos each, each listing 62
    // photos in its full first cluster (3 and 4) and 38 in a second that lies among the photos'
    // bytes. Untouched, no folder is said read in part, also where a listing is full to its
    // last cluster's end (100CANON of 62 photos).
    {"make_fat_canon_chains.py", "healthy", "*=all", "", 0},
    {"make_fat_canon_chains.py", "healthy-full", "*=all", "", 0},
    // 100CANON's first cluster names 101CANON's second: a cluster two chains hold is neither
    // folder's. Each is read up to it and said read in part; no 101CANON photo is listed under
    // 100CANON. fls lists 101CANON's last 38 photos under both folders.
    {"make_fat_canon_chains.py", "cross-listing", "DCIM/100CANON=62;DCIM/101CANON=62", "DCIM/100CANON|DCIM/101CANON", 1,
     true},
    // 100CANON's first cluster names itself: read once, said read in part.
    {"make_fat_canon_chains.py", "loop", "DCIM/100CANON=62;DCIM/101CANON=all", "DCIM/100CANON", 1},
    // The end mark after 100CANON's full first cluster: its cut-off tail (in use, named by no
    // entry, beginning with its entries) is read, and the folder is whole.
    {"make_fat_canon_chains.py", "end-early", "*=all", "", 0},
    // The same with the tail's cluster reading as zeros: nothing shows where the full listing
    // ends, and the folder is said read in part.
    {"make_fat_canon_chains.py", "end-early-lost", "DCIM/100CANON=62;DCIM/101CANON=all", "DCIM/100CANON", 1},
    // 100CANON's chain runs on into a free cluster of zeros, a deleted photo's bytes, or the
    // middle of a live photo: nothing there is listed as an entry, and the folder is said read
    // in part.
    {"make_fat_canon_chains.py", "into-free", "DCIM/100CANON=62;DCIM/101CANON=all", "DCIM/100CANON", 1},
    {"make_fat_canon_chains.py", "into-free-data", "DCIM/100CANON=62;DCIM/101CANON=all", "DCIM/100CANON", 1},
    {"make_fat_canon_chains.py", "into-data", "DCIM/100CANON=62;DCIM/101CANON=all", "DCIM/100CANON", 1},
    // The second sector of 100CANON's first cluster reads as zeros: the 70 photos named after
    // it in the folder's own chain are listed (fls lists 84 of 100), and the folder is said
    // read in part.
    {"make_fat_canon_chains.py", "zero-sector", "DCIM/100CANON=84;DCIM/101CANON=all", "DCIM/100CANON", 1},

    // Only what the card shows live and whole names a folder or gives it a cluster.
    // A folder renamed on a PC: the old entry, deleted, names the same first cluster as the new
    // one after the sibling. Its files are the live folder's, whether every chain is free
    // (both copies' first sector zeroed) or the second copy gives them.
    {"make_fat_renamed.py", "zeroed", "*=all", "", 0},
    {"make_fat_renamed.py", "first-copy", "*=all", "", 0},
    // A folder moved out of A (its old entry in A deleted, its ".." naming B), or a deleted
    // subfolder of A whose first cluster a newer folder holds: the listing cluster of A that
    // holds that deleted entry is A's, never the other parent's; A's chain free in both copies.
    {"make_fat_moved_folders.py", "moved", "A=14;B=all;B/SUB=all", "", -1},
    {"make_fat_moved_folders.py", "moved-2k", "A=62;B=all;B/SUB=all", "", -1},
    {"make_fat_moved_folders.py", "moved-both", "A=14;B=all;B/SUB=all", "", -1},
    {"make_fat_moved_folders.py", "reused", "A=14;C=all;C/NEW=all", "", -1},
    // A live folder in the second listing cluster of Photos (found by its read-on, every entry
    // in it naming a folder whose ".." is Photos) whose first cluster a deleted folder's entry
    // earlier in Photos names too: its photos are its own.
    {"make_fat_moved_folders.py", "garden", "*=all", "", 0},
    // Long names cut by the edge of two of Sorted's listing clusters, which lie apart, every
    // listing's chain free: each folder is found under its long name whole, or under its short
    // name where it says so. Each subfolder's second cluster lies past Sorted's, beginning with
    // the short entry IMG_20~5.JPG that every subfolder's open long name could go on in.
    {"make_fat_long_names.py", "sorted", "", "", 1},
    // The same with fusefat's short names ("~14"): a folder whose short entry begins one of
    // Sorted's clusters says that its long name may not have been read whole, as "2023-~14" does.
    {"make_fat_long_names.py", "sorted-fuse", "", "", 1},
    // The short entry that begins B's second cluster, right after A's first, carries the
    // checksum of A's open long name, as B's own does: it proves neither listing's, and each
    // folder is read in its first cluster and said read in part.
    {"make_fat_long_names.py", "shared", "DCIM/100MEDIA=4;DCIM/101MEDIA=4", "DCIM/100MEDIA|DCIM/101MEDIA", 1},
    // A live folder whose "." and ".." slots hold files, its chain standing, is read whole.
    {"make_fat_folder_slots.py", "dots-taken", "Music=all", "", 0},
    // Two folders whose chains both copies free, each read on over its own two clusters after
    // the first (its end shown in the third): both whole in either order on the card, apart or
    // one right after the other; and so where the chains' tails stand.
    {"make_fat_folder_pairs.py", "seaside-first", "*=all", "", 0},
    {"make_fat_folder_pairs.py", "mountains-first", "*=all", "", 0},
    {"make_fat_folder_pairs.py", "adjacent", "*=all", "", 0},
    {"make_fat_folder_pairs.py", "adjacent-swapped", "*=all", "", 0},
    {"make_fat_folder_pairs.py", "tails-stand", "*=all", "", 0},

    // Entries after zeros are read on only where the zeros are what a lost sector leaves.
    // A listing that ends in zeros partway through a sector ends there: the entries of an older
    // folder after them, which a writer that clears only a new folder's first sector leaves (in
    // the same cluster, or at the start of the next its chain gives), or a format that cleared
    // only the root's first sector, name clusters newer files hold; none is listed, and the
    // card is quiet. fls lists them.
    {"make_fat_listing_zeros.py", "stale-cluster", "*=all", "", 0, true},
    {"make_fat_listing_zeros.py", "stale-next", "*=all", "", 0, true},
    {"make_fat_listing_zeros.py", "root-cleared", "*=all", "", 0, true},
    // A whole sector of Reports' listing reads as zeros: the entries after it are listed, the
    // first of them under its short name QUARTE~7.PPT (its long name's parts were in the sector
    // lost), which says so, and Reports is said read in part. fls gives part 03's long name to
    // that entry.
    {"make_fat_listing_zeros.py", "lost-long", "Reports=13", "Reports", 1, true},
    // The first sector of both FAT32 table copies zeroed (the root's entry among them): the
    // root's listing holds entries, so the zeros are damage, not a FAT where none lies; the
    // volume is read, each file whose chain was in that sector read as contiguous.
    {"make_fat_listing_zeros.py", "fat32-fat-zeroed", "*=all", "", 0},
    // A FAT12 table whose first entry is 0 in both copies (its media byte left out), the rest
    // whole: the table is where the boot sector puts it, and the card is read whole and quiet.
    {"make_fat_listing_zeros.py", "fat12-media-zero", "*=all", "", 0},

    // A listing that ends at an end mark with its last cluster full ended there (512-byte
    // clusters: 16 entries a cluster; of 24 folders 16 end full, and on FAT32 the root). Marks
    // and chains an undamaged volume holds beside them (three free clusters marked bad, two
    // lost chains of file data) are no tail of theirs: every file stands, nothing is said.
    {"make_fat_full_listings.py", "fat16-healthy", "*=all", "", 0},
    {"make_fat_full_listings.py", "fat16-bad", "*=all", "", 0},
    {"make_fat_full_listings.py", "fat16-lost", "*=all", "", 0},
    {"make_fat_full_listings.py", "fat32-healthy", "*=all", "", 0},
    {"make_fat_full_listings.py", "fat32-bad", "*=all", "", 0},
    {"make_fat_full_listings.py", "fat32-lost", "*=all", "", 0},
    // A whole 100CANON that ends full beside 101CANON whose chain broke: 101CANON's listing
    // clusters that no entry names are never 100CANON's tail. With the FAT's first sector
    // zeroed (101CANON's chain free at its first cluster, 100CANON's whole), 101CANON is read
    // on into them and is whole; with its first entry led into a free cluster of zeros, it
    // is read up to there and said read in part, and 100CANON takes none of its photos.
    {"make_fat_full_listings.py", "canon-healthy", "*=all", "", 0},
    {"make_fat_full_listings.py", "canon-zeroed", "*=all", "", 0},
    {"make_fat_full_listings.py", "canon-into-free", "DCIM/100CANON=all;DCIM/101CANON=14", "DCIM/101CANON", 1},
    // A subfolder renamed four times and moved A -> B -> C -> A -> B, B and C ending full: with
    // A's chain freed in both copies, A is read on into its own clusters, which B and C (whole)
    // do not contest.
    {"make_fat_full_listings.py", "moved-healthy", "*=all", "", 0},
    {"make_fat_full_listings.py", "moved-freed", "*=all", "", 0},
    // The root's one sector of entries lost (a bad sector reading as zeros): it lists nothing
    // while the table holds the chains of every folder and file, and it is said read in part
    // ("/"); the undamaged card is quiet.
    {"make_fat_full_listings.py", "root-healthy16", "*=all", "", 0},
    {"make_fat_full_listings.py", "root-lost16", "", "/", 1},
    {"make_fat_full_listings.py", "root-healthy32", "*=all", "", 0},
    {"make_fat_full_listings.py", "root-lost32", "", "/", 1},

    // One folder under two live names: DCIM/100CANON's listing, which the entry of "Backup/Camera
    // 2023" names too (its own cluster a chain no entry names). Its 20 photos are listed under
    // the first name and written under each, as the record plants them, and each folder says so
    // (FatNames); as written, "Camera 2023" is empty and the card quiet.
    {"make_fat_two_names.py", "healthy", "*=all", "", 0},
    {"make_fat_two_names.py", "two-names", "*=all", "", 0, false, "Backup/Camera 2023=DCIM/100CANON"},
    {"make_fat_two_names.py", "fat16", "*=all", "", 0, false, "Backup/Camera 2023=DCIM/100CANON"},
    // The same with both names in DCIM: the second is written too, not passed as a listing
    // walked already.
    {"make_fat_two_names.py", "siblings", "*=all", "", 0, false, "DCIM/101CANON=DCIM/100CANON"},

    // A folder's chain that leads back into its own listing, not at its first cluster, names
    // that cluster twice; the second name is its own loop, not another chain's. DIR's four full
    // clusters 100-103 (62 files), untouched (whole and quiet), then with 103 leading back into
    // 101, 102 or 103: every cluster up to the loop-back is read, and DIR is said to loop. With
    // 101 naming itself (40 files over 100-102), 101 is read, 102 lost.
    {"make_fat_folder_owners.py", "full-four", "DIR=all", "", 0},
    {"make_fat_folder_owners.py", "loop-101", "DIR=all", "DIR", 1},
    {"make_fat_folder_owners.py", "loop-102", "DIR=all", "DIR", 1},
    {"make_fat_folder_owners.py", "loop-103", "DIR=all", "DIR", 1},
    {"make_fat_folder_owners.py", "loop-self", "DIR=30", "DIR", 1},
    // The same of the FAT32 root over three full clusters, its last leading back into its
    // second: every file listed, the root said read in part; where its listing ends before
    // the loop-back, it is whole.
    {"make_fat_folder_owners.py", "root-loop", "=all", "", 1},
    {"make_fat_folder_owners.py", "root-loop-ends", "=all", "", 0},
    // A live folder D whose entry lost the high half of its first cluster names B's second
    // listing cluster, which holds no "." and "..": B's chain names it, so it is B's, listed
    // under B alone, whichever entry the root holds first; D is said read in part, and why
    // (its own files are lost with its listing's cluster). fls lists B's second cluster under
    // D too.
    {"make_fat_folder_owners.py", "hiword", "*=all", "", 0},
    {"make_fat_folder_owners.py", "hiword-d", "B=all", "D", 1, true},
    {"make_fat_folder_owners.py", "hiword-b", "B=all", "D", 1, true},
    // A root file's chain runs into A's second listing cluster: A is read up to it and said
    // read in part; X is written with A's listing from its second cluster on, and says so.
    {"make_fat_folder_owners.py", "file-x", "*=all", "", 0},
    {"make_fat_folder_owners.py", "into-listing", "A=14", "A", 1, true, nullptr,
     "X.BIN=its chain runs into that of A at cluster 0x65: from byte 512 on it is written from the clusters that folder "
     "holds"},
};

std::string caseName(const ::testing::TestParamInfo<TOwnersCase> &info)
{
    std::string name = std::string(info.param.Script).substr(9);  // past "make_fat_"
    name = name.substr(0, name.size() - 3) + "_" + info.param.Layout;
    for (char &ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

struct TPlanted {
    QString Path;  // as written
    long long Size = 0;
    bool Deleted = false;
    QString Sha256;
    bool Second = false;  // under the second name of a listing (TOwnersCase::SecondName)
};

QString folderOf(const QString &Path)
{
    const qsizetype slash = Path.lastIndexOf(u'/');
    return slash < 0 ? QString() : Path.left(slash);
}

// The key a planted file is found under: a deleted entry's first letter is gone, and so is
// that of each folder above it that holds no live planted file (a deleted folder; the cards
// plant no live folder with deleted files alone).
QString foundKey(const TPlanted &p, const QSet<QString> &LiveFolders)
{
    if (!p.Deleted)
        return LoosePathKey(p.Path);
    QStringList parts = FoundPath(p.Path, true).split(u'/');
    QString above;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        above += (i ? QStringLiteral("/") : QString()) + parts[i];
        if (!LiveFolders.contains(above))
            parts[i][0] = u'_';
    }
    return LoosePathKey(parts.join(u'/'));
}

// Whether Folder, a folder above it or the root ("") is among InPart.
bool saidAbove(const QSet<QString> &InPart, QString Folder)
{
    for (;; Folder = folderOf(Folder)) {
        if (InPart.contains(Folder))
            return true;
        if (Folder.isEmpty())
            return false;
    }
}

class FatFolderOwners : public ::testing::TestWithParam<TOwnersCase> {};

TEST_P(FatFolderOwners, EveryFileStandsInItsOwnFolderOrItsFolderIsSaidReadInPart)
{
    const TOwnersCase &c = GetParam();
    if (!HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy"), QStringLiteral("python3"), QStringLiteral("fls")}))
        GTEST_SKIP() << "mkfs.fat, mcopy, python3 or The Sleuth Kit is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = MakeCard(QString::fromUtf8(c.Script), image, {QString::fromUtf8(c.Layout)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();

    std::vector<TPlanted> planted;
    QSet<QString> liveFolders, folderKeys;  // folders as written; keys of every planted folder
    QHash<QString, int> plantedAt;          // by found key
    QStringList deletedFolders;             // planted folders whose entries are deleted, as written
    QHash<QString, QString> byShortName;    // a live folder as written, by the key of its path with its short name last
    QHash<QString, QString> fileByShortName;  // a planted file as written, the same way (where the record gives it)
    const QString second = c.SecondName ? QString::fromUtf8(c.SecondName).section(u'=', 0, 0) + u'/' : QString();
    const QString first = c.SecondName ? QString::fromUtf8(c.SecondName).section(u'=', 1) + u'/' : QString();
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        // path, size, deleted, sha256, first cluster, and a file's short name where given; a
        // folder's path ends with '/', and its short name stands in place of the sha256
        const QStringList f = line.split(u'\t');
        ASSERT_TRUE(f.size() == 5 || (f.size() == 6 && !f[0].endsWith(u'/'))) << line.toStdString();
        if (f.size() == 6) {
            const QString above = folderOf(f[0]);
            fileByShortName.insert(LoosePathKey((above.isEmpty() ? QString() : above + u'/') + f[5]), f[0]);
        }
        if (f[0].endsWith(u'/')) {
            const QString folder = f[0].chopped(1);
            if (f[2] == QLatin1String("1")) {
                // Found under its long name, or under its short name without its first letter.
                deletedFolders << folder;
                folderKeys.insert(LoosePathKey(folder));
                folderKeys.insert(LoosePathKey(FoundPath(folder, true)));
            } else {
                const QString above = folderOf(folder);
                byShortName.insert(LoosePathKey((above.isEmpty() ? QString() : above + u'/') + f[3]), folder);
                liveFolders.insert(folder);
                folderKeys.insert(LoosePathKey(folder));
            }
            continue;
        }
        planted.push_back({f[0], f[1].toLongLong(), f[2] == QLatin1String("1"), f[3], !second.isEmpty() && f[0].startsWith(second)});
        if (!planted.back().Deleted)
            for (QString above = folderOf(f[0]); !above.isEmpty(); above = folderOf(above))
                liveFolders.insert(above);
    }
    for (size_t i = 0; i < planted.size(); ++i) {
        const QString key = foundKey(planted[i], liveFolders);
        plantedAt.insert(key, int(i));
        for (QString above = folderOf(key); !above.isEmpty(); above = folderOf(above))
            folderKeys.insert(above);
    }

    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int volume = a.Volumes.front();
    QSet<QString> inPart;  // as written, from the root
    for (const TPartListedFolder &p : PartListedFolders(volume))
        inPart.insert(p.Path.mid(1));

    // Every found file and folder: at a planted path (or a folder of one), or listed apart.
    const TFoundPaths paths(volume);
    QString lost;
    QHash<QString, int> foundFolders;  // by path as found
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber == volume && f.FileInfo.FirstCluster == pcLostAndFound)
            lost = f.FileInfo.strName + u'/';
        if (f.FileInfo.aDriveNumber == volume && f.FileInfo.blnFolder && f.FileInfo.FirstCluster >= 0)
            foundFolders.insert(paths.PathOf(int(i)), int(i));
    }
    // A folder whose long name could not be read whole is listed under its short name and says
    // so ("long name") on its line: the path as planted then; so is a file that says so
    // (SaidLong). A short name that does not say so stays as found, and is no planted one.
    const auto asPlanted = [&](const QString &path, bool folder, bool SaidLong = false) {
        const QStringList parts = path.split(u'/');
        QString found, planted;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            found += (i ? QStringLiteral("/") : QString()) + parts[i];
            QString part = parts[i];
            const QString candidate = (i ? planted + u'/' : QString()) + part;
            if ((folder || i + 1 < parts.size()) && byShortName.contains(LoosePathKey(candidate))
                && foundFolders.contains(found)) {
                const int n = foundFolders.value(found);
                const QString said = FoundFileDoubt(n).Reason + u'\n' + FAT.BrokenChainDoubt(Files.List[size_t(n)]) + u'\n'
                    + FolderDamageText(n);
                if (said.contains(QLatin1String("long name")))
                    part = byShortName.value(LoosePathKey(candidate)).section(u'/', -1);
            }
            if (!folder && i + 1 == parts.size() && SaidLong && fileByShortName.contains(LoosePathKey(candidate)))
                part = fileByShortName.value(LoosePathKey(candidate)).section(u'/', -1);
            planted = (i ? planted + u'/' : QString()) + part;
        }
        return planted;
    };
    QHash<QString, std::vector<int>> found;  // non-folder files by key
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber != volume || f.FileInfo.FirstCluster < 0 || f.FileInfo.aDeepAnalyse)
            continue;
        const QString path = asPlanted(paths.PathOf(int(i)), f.FileInfo.blnFolder,
                                       FoundFileDoubt(int(i)).Reason.contains(QLatin1String("long name")));
        if (!lost.isEmpty() && path.startsWith(lost))
            continue;
        const QString key = LoosePathKey(path);
        // A live entry whose clusters the table has free may be found as a deleted one, as
        // fls lists it: its name, and so its key, is whole all the same.
        if (f.FileInfo.blnFolder) {
            EXPECT_TRUE(folderKeys.contains(key)) << "a folder found where none was planted: " << path.toStdString();
        } else if (!plantedAt.contains(key)) {
            ADD_FAILURE() << "a file found where none was planted: " << path.toStdString();
        } else {
            found[key].push_back(int(i));
        }
    }

    // Every planted file: found at its path with its bytes, or its folder said read in part.
    const QString borrower = c.Borrows ? QString::fromUtf8(c.Borrows).section(u'=', 0, 0) : QString();
    const QString borrowed = c.Borrows ? QString::fromUtf8(c.Borrows).section(u'=', 1) : QString();
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    QHash<QString, int> listed, total;  // live files per folder
    bool allWritten = true;
    int rows = 0;
    for (const TPlanted &p : planted) {
        if (p.Second)
            continue;  // listed under the first name
        SCOPED_TRACE(p.Path.toStdString());
        const QString key = foundKey(p, liveFolders);
        const QString folder = folderOf(p.Path);
        total[folder] += !p.Deleted;
        const std::vector<int> own = found.value(key);
        if (own.empty()) {
            const bool said = saidAbove(inPart, folder);
            // A deleted entry may be gone; a live one only where its folder is said read in part.
            EXPECT_TRUE(p.Deleted || said) << "not found, and its folder is not said read in part";
            continue;
        }
        EXPECT_EQ(own.size(), 1u) << "listed " << own.size() << " times";
        listed[folder] += !p.Deleted;
        QByteArray written;
        const TFileSaveResult r = SaveFound(own.front(), QDir(out).filePath(QString::number(++rows)), out, written);
        allWritten = allWritten && r.ok();
        EXPECT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(written.size(), p.Size);
        if (p.Path == borrower) {
            EXPECT_NE(sha256(written), p.Sha256) << "its planted bytes, though its chain runs into another's";
            const QString said = FoundFileDoubt(own.front()).Reason;
            EXPECT_TRUE(said.contains(borrowed)) << said.toStdString();
            continue;
        }
        EXPECT_EQ(sha256(written), p.Sha256) << "not its planted bytes";
        // Written with its own bytes, it says of no other chain that it was written from it.
        const QString said = FoundFileDoubt(own.front()).Reason;
        EXPECT_FALSE(said.contains(QLatin1String("runs into that of"))) << said.toStdString();
    }
    if (!borrower.isEmpty())
        EXPECT_TRUE(found.contains(LoosePathKey(borrower))) << borrower.toStdString() << " is not found";

    for (const QString &want : QString::fromUtf8(c.Listed).split(u';', Qt::SkipEmptyParts)) {
        const QString folder = want.section(u'=', 0, 0), count = want.section(u'=', 1);
        for (auto it = total.cbegin(); it != total.cend(); ++it) {
            if (folder != QLatin1String("*") && it.key() != folder)
                continue;
            const int least = count == QLatin1String("all") ? it.value() : std::min(count.toInt(), it.value());
            EXPECT_GE(listed.value(it.key()), least) << "listed in " << it.key().toStdString();
        }
        EXPECT_TRUE(folder == QLatin1String("*") || total.contains(folder)) << folder.toStdString() << " was not planted";
    }
    for (const QString &want : QString::fromUtf8(c.InPart).split(u'|', Qt::SkipEmptyParts)) {
        QStringList folders{want == QLatin1String("/") ? QString() : want};
        if (want.endsWith(QLatin1String("/*"))) {
            folders.clear();
            for (const QString &f : liveFolders)
                if (folderOf(f) == want.chopped(2))
                    folders << f;
            EXPECT_FALSE(folders.isEmpty()) << want.toStdString();
        }
        for (const QString &f : folders)
            EXPECT_TRUE(inPart.contains(f)) << f.toStdString() << " is not said read in part";
    }
    if (c.Exit >= 0) {
        EXPECT_EQ(inPart.isEmpty() && allWritten ? 0 : 1, c.Exit)
            << "read in part: " << QStringList(inPart.values()).join(QStringLiteral(", ")).toStdString();
    }

    for (const TFlsEntry &e : Fls(image)) {
        if (e.Folder || e.Path.startsWith(u'$') || e.Path.endsWith(QLatin1String("(Volume Label Entry)")))
            continue;
        const QString key = LoosePathKey(!second.isEmpty() && e.Path.startsWith(second) ? first + e.Path.mid(second.size())
                                                                                         : e.Path);
        if (c.FlsAstray && !plantedAt.contains(key))
            continue;
        // fls reads a deleted folder's first cluster, which a live folder may hold now, as the
        // deleted folder's listing; else it reads this card right: it names no file where none
        // was planted.
        if (std::any_of(deletedFolders.cbegin(), deletedFolders.cend(),
                        [&](const QString &d) { return e.Deleted && e.Path.startsWith(d + u'/'); }))
            continue;
        ASSERT_TRUE(plantedAt.contains(key)) << "fls lists " << e.Path.toStdString();
        const TPlanted &p = planted[size_t(plantedAt.value(key))];
        const bool said = c.FlsAstray && saidAbove(inPart, folderOf(p.Path));
        if (!p.Deleted && !said) {
            EXPECT_TRUE(found.contains(key)) << "fls lists " << e.Path.toStdString() << ", we do not";
        }
    }

    // The same through the save walk the window's recovery takes (plendor-bench save): every
    // file written at a planted path with its planted bytes, or in lost and found; a planted live
    // file left out only below a folder the save names as read in part; the exit as above.
    if (!QFileInfo(BenchTool()).isExecutable())
        return;
    SCOPED_TRACE("plendor-bench save");
    const QString saved = dir.filePath(QStringLiteral("saved"));
    const TBenchRun save = RunBench({QStringLiteral("save"), image, saved});
    QSet<QString> savedInPart, savedShort;  // as written, from the root; files said to be under their short names
    for (const QString &line : QString::fromUtf8(save.Err).split(u'\n')) {
        if (line.endsWith(QLatin1String(": read only in part, files of it may be missing")))
            savedInPart.insert(line.section(QStringLiteral(": read only in part"), 0, 0).mid(line.startsWith(u'/') ? 1 : 0));
        if (line.contains(QLatin1String("long name")))
            savedShort.insert(line.section(QStringLiteral(": "), 0, 0));
    }
    // Each says why on a line of its own (the root, which has no entry, in the volume's).
    const QStringList errLines = QString::fromUtf8(save.Err).split(u'\n');
    for (const QString &f : savedInPart)
        EXPECT_TRUE(std::any_of(errLines.cbegin(), errLines.cend(), [&](const QString &line) {
            return f.isEmpty() ? line.startsWith(QLatin1String("The volume ")) && line.contains(QLatin1String("in its root folder, "))
                               : line.startsWith(f + QStringLiteral(": ")) && !line.endsWith(QLatin1String(": read only in part, files of it may be missing"));
        })) << "/" << f.toStdString() << " is said read in part, with no line why: " << save.Err.toStdString();
    QSet<QString> written;  // keys of the planted files written
    for (QDirIterator it(saved, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = QDir(saved).relativeFilePath(it.next());
        if (!lost.isEmpty() && path.startsWith(lost))
            continue;
        const QString key = LoosePathKey(asPlanted(path, false, savedShort.contains(path)));
        if (!plantedAt.contains(key)) {
            ADD_FAILURE() << "written where no file was planted: " << path.toStdString();
            continue;
        }
        written.insert(key);
        if (planted[size_t(plantedAt.value(key))].Path == borrower) {
            EXPECT_TRUE(QString::fromUtf8(save.Err).contains(QStringLiteral(": ") + borrowed)) << save.Err.toStdString();
            continue;
        }
        EXPECT_EQ(sha256Of(it.filePath()), planted[size_t(plantedAt.value(key))].Sha256) << path.toStdString() << " is not its planted bytes";
    }
    for (const TPlanted &p : planted) {
        if (p.Deleted || written.contains(foundKey(p, liveFolders)))
            continue;
        const bool said = saidAbove(savedInPart, folderOf(p.Path));
        EXPECT_TRUE(said) << p.Path.toStdString() << " is not written, and its folder is not said read in part";
    }
    if (c.Exit >= 0) {
        EXPECT_EQ(save.ExitCode, c.Exit) << save.Err.toStdString();
    } else {
        EXPECT_TRUE(save.ExitCode == 1 || (save.ExitCode == 0 && savedInPart.isEmpty())) << save.Err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FatFolderOwners, ::testing::ValuesIn(kCases), caseName);

}  // namespace
