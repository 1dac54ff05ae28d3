// NTFS volumes cut short: the folders whose listing the cut image cannot give whole are
// marked damaged, and only those (also on a partition of a whole-disk image). ntfs.img keeps its MFT in bytes 16 KiB to 476 KiB (records
// 64 to 76 are the folders, 79 to 97 their files, 98 to 397 the small notes, 406 the file with
// 300 hard links whose attribute list lies at 4.4 MiB), folders' index blocks from 4 MiB on
// and file data up to 32 MiB. Every file shown and saved equals icat of the whole image.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/ntfs/e_NtfsAttribute.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_NtfsRunList.h"
#include "engine/ntfs/e_uNTFS.h"
#include "_shared_units/units/uMessages.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"
#include "tests/engine/AnalysedImage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <map>
#include <set>

using namespace plendor::test;

namespace {

// One image opened and analysed, and its first NTFS volume.
struct TAnalysed : TAnalysedImage {
    int Volume = -1;

    explicit TAnalysed(const QString &Image) : TAnalysedImage(Image)
    {
        for (int v : Volumes)
            if (Volume < 0 && Drives.List[size_t(v)].DriveSystem == dsNTFS)
                Volume = v;
    }

    // Paths of the folders marked damaged: "/" for the root, "$System" for the system data.
    std::set<std::string> DamagedPaths() const
    {
        std::set<std::string> out;
        const TFoundPaths paths(Volume);
        for (Int64 n : Drives.List[size_t(Volume)].DamagedFolders) {
            if (n == pcDriveRoot) {
                out.insert("/");
                continue;
            }
            if (n == pcNTFSSystemData) {
                out.insert("$System");
                continue;
            }
            std::string path = "record " + std::to_string(n);
            for (size_t i = 0; i < Files.List.size(); ++i) {
                const TFileInfo &f = Files.List[i].FileInfo;
                if (f.aDriveNumber == Volume && f.blnFolder && f.FirstCluster == n) {
                    path = paths.PathOf(int(i)).toStdString();
                    break;
                }
            }
            out.insert(path);
        }
        return out;
    }
};

struct TNtfsCut {
    int KiB;                          // the head of the image kept
    std::set<std::string> Damaged;    // exactly the folders marked damaged
    bool FilesSaved = true;           // some file of the listing lies whole in the head
    const char *Image = "ntfs.img";
    const char *Listing = "ntfs";     // the fixture's listings of the NTFS volume
    int PastEnd = -1;                 // entries listed from an index whose records are gone (-1: any)
    const char *TornIndex = nullptr;  // a folder ("/": the root) whose first index block is torn
};

// The byte of the image where the first block of the index of the folder at Path lies (the
// root's for "/"), from the engine's map of the whole image; -1 when it has none.
Int64 firstIndexBlockByte(const QString &Image, const QString &Path)
{
    const TAnalysedImage a(Image);
    int volume = -1;
    for (int v : a.Volumes)
        if (volume < 0 && Drives.List[size_t(v)].DriveSystem == dsNTFS)
            volume = v;
    if (volume < 0)
        return -1;
    Int64 record = Path == QLatin1String("/") ? 5 : -1;
    const TFoundPaths paths(volume);
    for (size_t i = 0; i < Files.List.size() && record < 0; ++i)
        if (Files.List[i].FileInfo.aDriveNumber == volume && Files.List[i].FileInfo.blnFolder
            && paths.PathOf(int(i)) == Path)
            record = Files.List[i].FileInfo.FirstCluster;
    const TDriveInfo &d = Drives.List[size_t(volume)];
    Int64 sector = 0;
    if (record < 0 || !NTFS.GetMFTRecordSector(volume, sector, false, record))
        return -1;
    QFile img(Image);
    if (!img.open(QIODevice::ReadOnly) || !img.seek((d.FirstSector + sector) * d.BytesPerSector))
        return -1;
    const QByteArray raw = img.read(d.NTFSInfo.MFTRecordSize);
    std::vector<Byte> rec(raw.begin(), raw.end());
    ntfs::TRecordHeader h;
    if (ntfs::ApplyFixups(rec) != ntfs::TFixupResult::Ok || ntfs::ParseRecordHeader(rec, h) != ntfs::TRecordResult::Ok)
        return -1;
    ntfs::TAttributeWalker walker(rec, h.FirstAttribute);
    ntfs::TAttribute at;
    while (walker.Next(at)) {
        if (at.Type != ntfs::atIndexAllocation || !at.NonResident)
            continue;
        std::vector<ntfs::TRun> runs;
        ntfs::DecodeRunList(at.RunList(rec), at.FirstVCN, at.LastVCN, 0, runs);
        if (!runs.empty() && !runs.front().Sparse())
            return (d.FirstSector + runs.front().LCN * TNTFS::GetSectorsPerCluster(d)) * d.BytesPerSector;
    }
    return -1;
}

void PrintTo(const TNtfsCut &c, std::ostream *os)
{
    *os << c.Image << " cut at " << c.KiB << " KiB";
}

class NtfsCut : public ::testing::TestWithParam<TNtfsCut> {};

TEST_P(NtfsCut, MarksTheFoldersItCannotListWholeAndSavesOnlyRightBytes)
{
    const TNtfsCut &c = GetParam();
    const QString image = QString::fromLatin1(c.Image);
    if (!haveFixture(image))
        GTEST_SKIP() << "fixture " << c.Image << " not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cut = dir.filePath(QStringLiteral("cut.img"));
    {
        QFile in(fixturePath(image)), out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.write(in.read(Int64(c.KiB) << 10)) == Int64(c.KiB) << 10);
    }
    if (c.TornIndex) {
        // The end of the block's first 512-byte stride no longer matches the others: a write
        // torn by a power cut, below the end of the cut image.
        const Int64 at = firstIndexBlockByte(fixturePath(image), QString::fromUtf8(c.TornIndex));
        ASSERT_GE(at, 0);
        ASSERT_LT(at + 512, Int64(c.KiB) << 10);
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite) && out.seek(at + 510));
        ASSERT_EQ(out.write("\x5A\xA5", 2), 2);
    }
    const TAnalysed a(cut);
    ASSERT_GE(a.Volume, 0);
    ASSERT_GT(Drives.List[size_t(a.Volume)].MissingBytes, 0);
    EXPECT_EQ(a.DamagedPaths(), c.Damaged);

    // The fixture's listing of the whole image: the folders that held live files, and the
    // bytes icat gives for each file.
    std::map<QString, QString> shas;
    for (const QString &line : QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.icat.sha256").arg(QLatin1String(c.Listing)))))
                                   .split(u'\n', Qt::SkipEmptyParts))
        shas[line.section(u'\t', 0, 0)] = line.section(u'\t', 1, 1);
    std::map<QString, QString> expected;
    QSet<QString> heldLiveFiles;
    for (const TFlsEntry &e : FlsFromText(QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.fls").arg(QLatin1String(c.Listing))))))) {
        if (!e.Folder && shas.count(e.Address))
            expected[e.Path] = shas[e.Address];
        if (!e.Deleted && e.Path.contains(u'/') && !e.Path.contains(u':'))
            heldLiveFiles.insert(e.Path.section(u'/', 0, -2));
    }

    // No folder that held live files shows empty unless it says it is damaged.
    const TFoundPaths paths(a.Volume);
    const std::set<Int64> &damaged = Drives.List[size_t(a.Volume)].DamagedFolders;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber != a.Volume || !f.FileInfo.blnFolder || f.FileInfo.FirstCluster < 0)
            continue;
        const QString path = paths.PathOf(int(i));
        const std::vector<Int64> *children = Drives.FindParentClusters(a.Volume, f.FileInfo.FirstCluster);
        if (heldLiveFiles.contains(path) && (!children || children->empty())) {
            EXPECT_NE(std::find(damaged.begin(), damaged.end(), f.FileInfo.FirstCluster), damaged.end())
                << path.toStdString() << " shows empty and is not marked damaged";
        }
    }

    // Every file the write-out routine saves holds what icat gives from the whole image; a
    // refusal names the end of the image or a deleted file's data taken by another, and then
    // the prognosis is bad.
    int saved = 0;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber != a.Volume || f.FileInfo.blnFolder || f.FileInfo.FirstCluster < 0 ||
            f.ParentCluster == pcLostAndFound)
            continue;
        const QString path = paths.PathOf(int(i));
        SCOPED_TRACE(path.toStdString());
        const QString target = dir.filePath(QStringLiteral("out"));
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(f, target);
        blnRecovering = false;
        if (!r.ok()) {
            // Past the end of the image, or a deleted file whose first cluster another file
            // holds now (ntfs.img's Frag holds two).
            EXPECT_TRUE(r.Message.contains(QLatin1String("past the end"))
                        || (f.FileInfo.blnDeleted && r.Message.contains(QLatin1String("now: its data was written over"))))
                << r.Message.toStdString();
            UpdatePrognosis(int(i));
            EXPECT_EQ(Files.List[i].FileInfo.intPrognosis, prBad);
            continue;
        }
        const QByteArray bytes = readWholeFile(target);
        QFile::remove(target);
        const auto e = expected.find(path);
        if (e == expected.end())
            continue;  // an entry The Sleuth Kit does not name so ($OrphanFiles, system streams)
        EXPECT_EQ(sha256(bytes), e->second) << "saved bytes that icat of the whole image does not give";
        ++saved;
    }
    EXPECT_EQ(saved > 0, c.FilesSaved);

    // What a folder's whole index blocks name is listed, also where a later block is gone.
    if (c.PastEnd >= 0) {
        int listed = 0;
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == a.Volume
                && FoundFileDataProblem(int(i)).contains(QLatin1String("its MFT record lies past the end")))
                ++listed;
        EXPECT_EQ(listed, c.PastEnd);
    }
}

const TNtfsCut kNtfsCuts[] = {
    // Before the MFT: nothing can be listed.
    {12, {"/"}, false},
    // Inside the MFT's first records: $MFT to $Volume are there, the root's record is not.
    {20, {"/", "$System"}, false},
    // Inside the MFT after record 83: the files of Documents from 会议记录 on, every later
    // folder's files and the index blocks of the root and of Documents are missing; so are
    // the deleted files of the deleted folder Old Projects/Archive (no index names them).
    {100,
     {"/", "Documents", "Pictures", "Pictures/Holiday 2023", "Music", "Small", "Compressed", "Sparse", "Links", "Frag",
      "Old Projects/Archive"}},
    // Inside the MFT after record 183: the notes from 0087 on and every later record.
    {200, {"/", "Documents", "Small", "Compressed", "Sparse", "Links", "Frag"}},
    // After the MFT: every record is there, but the attribute list of the file with 300 hard
    // links is not, so only Links lacks names. The index blocks past the end do not matter.
    {1024, {"Links"}},
    // After the attribute list, before most folders' index blocks.
    {8192, {}},
    // In the middle of the data: files past the end are refused, no folder is damaged.
    {20480, {}},
    // The NTFS partition of a whole-disk image (from 37 MiB on), cut in its MFT after record
    // 67: the files of Documents and Pictures and the root's index block are missing (the one
    // file there, Отчёты/Отчёт за квартал.txt, has its data past the end).
    {37 * 1024 + 84, {"/", "Documents", "Pictures"}, false, "disk.img", "disk.p2"},
    // ntfs-mftfrag.img cut where its MFT's second extent begins (byte 1691648): the root's
    // index block (cluster 261) is there and names Late and late.txt, whose records are not:
    // both are listed from it, and Late, whose listing is gone with its record, is damaged;
    // Many's last files' records and index blocks are missing; Early lies whole before.
    {1652, {"/", "Late", "Many"}, true, "ntfs-mftfrag.img", "ntfs-mftfrag"},
    // After the MFT's last extent: every record is there; late files' data is not.
    {2048, {}, true, "ntfs-mftfrag.img", "ntfs-mftfrag"},
    // ntfs-rounds.img cut at the first of Big's index blocks split off in the second round
    // (byte 1699840): Big is damaged; the whole blocks before it still name the files of the
    // second round whose records lie past the end, which are listed with a bad prognosis.
    {1660, {"Big"}, true, "ntfs-rounds.img", "ntfs-rounds", 112},
    // The same cut with the root's one index block (cluster 261, below the end) torn: what it
    // named cannot be told, while records lie past the end, so the root is read in part too.
    {1660, {"/", "Big"}, true, "ntfs-rounds.img", "ntfs-rounds", 112, "/"},
};
INSTANTIATE_TEST_SUITE_P(Cuts, NtfsCut, ::testing::ValuesIn(kNtfsCuts));

}  // namespace
