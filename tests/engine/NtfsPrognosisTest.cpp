// The recovery prognosis of NTFS files on ntfs-prognosis.img (tests/fixtures/make_ntfs_prognosis.sh:
// mkntfs and ntfs-3g, two JPEGs, a PDF, a DOCX and a text file deleted, one JPEG's clusters
// written over afterwards) and of compressed ones on ntfs-compressed.img, and records torn by
// a power cut (the update-sequence check of a stride failing): their files are still listed,
// as fls lists them, read as their records lie, and say that their record was written only in
// part.
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/ntfs/e_uNTFS.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace plendor::test;

namespace {

const QString kImage = QStringLiteral("ntfs-prognosis.img");

// The script's record: path -> its columns (size, deleted, sha256, contiguous, intact, ...).
std::map<QString, QStringList> fixtureRecord(const QString &Name = QStringLiteral("ntfs-prognosis"))
{
    std::map<QString, QStringList> rows;
    const QString text =
        QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.files.tsv").arg(Name))));
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (!line.startsWith(u'#') && f.size() >= 7 && f[6] == QLatin1String("f"))
            rows[f[0]] = f.mid(1);
    }
    return rows;
}

// The found file at a path of a volume, -1 when none.
int fileAt(const TAnalysedImage &a, int Volume, const QString &Path)
{
    const QMultiMap<QString, int> files = a.FilesOf(Volume);
    return files.value(LoosePathKey(Path), -1);
}

int ntfsVolume(const TAnalysedImage &a)
{
    for (int v : a.Volumes)
        if (Drives.List[size_t(v)].DriveSystem == dsNTFS)
            return v;
    return -1;
}

QString prognosisText(int p)
{
    return e_FilesText(p == prBad ? 4 : p == prUncertain ? 2 : 3);
}

struct TPrognosisCase {
    const char *Path;
    int AfterAnalysis;  // what the walk over the MFT leaves
    int Shown;          // what the list shows once the prognosis is asked for
};

void PrintTo(const TPrognosisCase &c, std::ostream *os) { *os << c.Path; }

// A deleted file with data in runs and a type the signature table knows waits until it is
// shown, then is judged by its first data sector; one of an unknown type is uncertain at once.
const TPrognosisCase kPrognosis[] = {
    {"Photos/beach.jpg", prNotComputed, prGood},
    {"Photos/forest.jpg", prNotComputed, prBad},  // another file's bytes now
    {"Documents/report.pdf", prNotComputed, prGood},
    {"Documents/letter.docx", prNotComputed, prGood},
    {"Documents/notes.txt", prUncertain, prUncertain},  // no signature row for .txt
    {"Photos/kept.jpg", prGood, prGood},
    {"Music/interview.wav", prGood, prGood},
};

class NtfsPrognosis : public ::testing::TestWithParam<TPrognosisCase> {};

TEST_P(NtfsPrognosis, DeletedFilesAreJudgedByTheirFirstDataSector)
{
    const TPrognosisCase &c = GetParam();
    if (!haveFixture(kImage))
        GTEST_SKIP() << "fixture missing";
    const QString path = QString::fromUtf8(c.Path);
    // The script's own record agrees: what was written over is not intact.
    const std::map<QString, QStringList> record = fixtureRecord();
    ASSERT_TRUE(record.count(path));
    if (record.at(path)[1] == QLatin1String("1"))
        EXPECT_EQ(record.at(path)[4] == QLatin1String("1"), c.Shown != prBad);

    const TAnalysedImage a(fixturePath(kImage));
    const int volume = ntfsVolume(a);
    ASSERT_GE(volume, 0);
    const int n = fileAt(a, volume, path);
    ASSERT_GE(n, 0);
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.blnDeleted, record.at(path)[1] == QLatin1String("1"));
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.intPrognosis, c.AfterAnalysis);
    EXPECT_EQ(Files.GetPrognosis(n), prognosisText(c.Shown));
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.intPrognosis, c.Shown);
    // Written all the same, a bad one says why: its start is not of its type.
    const TFileDoubt doubt = FoundFileDoubt(n);
    EXPECT_EQ(doubt.Kind, c.Shown == prBad ? TFileDoubtKind::NotItsType : TFileDoubtKind::None) << doubt.Reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, NtfsPrognosis, ::testing::ValuesIn(kPrognosis));

// Deleted files of a compressed folder on ntfs-compressed.img (make_ntfs_compressed.sh): their
// first sector on the disk holds LZNT1 blocks, so they are judged by the first bytes of their
// data as a save writes it. A text PDF and a one-colour bitmap whose first units did compress
// are good; a PDF whose clusters another file took is bad, as is its twin outside the folder.
const TPrognosisCase kCompressed[] = {
    {"Compressed/report.pdf", prNotComputed, prGood},
    {"Compressed/plain.bmp", prNotComputed, prGood},
    {"Compressed/photo.jpg", prNotComputed, prGood},
    {"Compressed/gone.pdf", prNotComputed, prBad},  // another file's bytes now
    {"Plain/report.pdf", prNotComputed, prGood},
    {"Compressed/kept.pdf", prGood, prGood},
};

class NtfsCompressedPrognosis : public ::testing::TestWithParam<TPrognosisCase> {};

TEST_P(NtfsCompressedPrognosis, IsJudgedByTheDecompressedData)
{
    const TPrognosisCase &c = GetParam();
    const QString image = QStringLiteral("ntfs-compressed.img");
    if (!haveFixture(image))
        GTEST_SKIP() << "fixture missing";
    const QString path = QString::fromUtf8(c.Path);
    const std::map<QString, QStringList> record = fixtureRecord(QStringLiteral("ntfs-compressed"));
    ASSERT_TRUE(record.count(path));
    const bool deleted = record.at(path)[1] == QLatin1String("1");
    const bool intact = !deleted || record.at(path)[4] == QLatin1String("1");
    EXPECT_EQ(intact, c.Shown != prBad) << "the script's record agrees";

    const TAnalysedImage a(fixturePath(image));
    const int volume = ntfsVolume(a);
    ASSERT_GE(volume, 0);
    const int n = fileAt(a, volume, path);
    ASSERT_GE(n, 0);
    const TFileInfo &f = Files.List[size_t(n)].FileInfo;
    EXPECT_EQ(f.blnDeleted, deleted);
    EXPECT_EQ(f.Atributes.blnCompressed, path.startsWith(QLatin1String("Compressed/")));
    EXPECT_EQ(f.intPrognosis, c.AfterAnalysis);
    EXPECT_EQ(Files.GetPrognosis(n), prognosisText(c.Shown));
    if (!intact)
        return;
    // Good means what it says: the file comes back as it was written.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("out"));
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target);
    blnRecovering = false;
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(sha256Of(target), record.at(path)[2]);
}

INSTANTIATE_TEST_SUITE_P(Files, NtfsCompressedPrognosis, ::testing::ValuesIn(kCompressed));

// A copy of the fixture with the record of one file torn: the two bytes at Offset of the
// record (the end of one of its 512-byte strides) changed, as a write cut off by a power
// failure leaves them.
QString tornCopy(const QTemporaryDir &Dir, const QString &Path, int Offset)
{
    const QString copy = Dir.filePath(QStringLiteral("torn.img"));
    QFile::remove(copy);
    if (!QFile::copy(fixturePath(kImage), copy))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    Int64 at = -1;
    {
        const TAnalysedImage a(copy);
        const int volume = ntfsVolume(a);
        const int n = volume >= 0 ? fileAt(a, volume, Path) : -1;
        Int64 sector = 0;
        if (n < 0 || !NTFS.GetFileRecordSector(Files.List[size_t(n)], sector))
            return {};
        const TDriveInfo &d = Drives.List[size_t(volume)];
        at = (d.FirstSector + sector) * d.BytesPerSector + Offset;
    }
    QFile img(copy);
    if (!img.open(QIODevice::ReadWrite) || !img.seek(at))
        return {};
    QByteArray two = img.read(2);
    two[0] = char(two[0] ^ 0x5A);
    two[1] = char(two[1] ^ 0xA5);
    img.seek(at);
    img.write(two);
    return copy;
}

struct TTornCase {
    const char *Path;
    int Offset;     // of the two bytes changed, in the record
    int Shown;      // the prognosis then
    const char *Bytes;  // the stride the reason names
};

void PrintTo(const TTornCase &c, std::ostream *os) { *os << c.Path << " torn at " << c.Offset; }

const TTornCase kTorn[] = {
    // A live 200 KB file torn in its record's second sector, and in its first.
    {"Music/interview.wav", 1022, prUncertain, "bytes 512 to 1023"},
    {"Music/interview.wav", 510, prUncertain, "bytes 0 to 511"},
    // Deleted files: an intact one is no better than uncertain; one whose clusters another
    // file took is still bad.
    {"Photos/beach.jpg", 1022, prUncertain, "bytes 512 to 1023"},
    {"Photos/forest.jpg", 1022, prBad, "bytes 512 to 1023"},
};

class NtfsTornRecord : public ::testing::TestWithParam<TTornCase> {};

TEST_P(NtfsTornRecord, IsListedAsFlsListsItAndReadAsItLies)
{
    const TTornCase &c = GetParam();
    if (!haveFixture(kImage))
        GTEST_SKIP() << "fixture missing";
    const QString path = QString::fromUtf8(c.Path);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = tornCopy(dir, path, c.Offset);
    ASSERT_FALSE(copy.isEmpty());

    const TAnalysedImage a(copy);
    const int volume = ntfsVolume(a);
    ASSERT_GE(volume, 0);
    // Every entry fls lists of the torn copy is found. fls names a live torn file from its
    // folder's index; a deleted one, which no index names, it leaves out.
    const std::map<QString, QStringList> record = fixtureRecord();
    const bool deleted = record.at(path)[1] == QLatin1String("1");
    const std::vector<TFlsEntry> fls = Fls(copy);
    if (fls.empty())
        GTEST_SKIP() << "fls not installed";
    const QMultiMap<QString, int> found = a.FilesOf(volume);
    bool flsListsIt = false;
    for (const TFlsEntry &e : fls) {
        if (e.Folder || e.Path.startsWith(u'$') || e.Path.contains(u':'))
            continue;
        flsListsIt = flsListsIt || e.Path == path;
        EXPECT_TRUE(found.contains(LoosePathKey(e.Path))) << e.Path.toStdString() << " listed by fls";
    }
    EXPECT_EQ(flsListsIt, !deleted);

    const int n = fileAt(a, volume, path);
    ASSERT_GE(n, 0) << "the file of the torn record is not listed";
    const TFileInfo &f = Files.List[size_t(n)].FileInfo;
    EXPECT_EQ(f.blnDeleted, deleted);
    EXPECT_EQ(f.aSize, record.at(path)[0].toLongLong());
    EXPECT_EQ(Files.GetPrognosis(n), prognosisText(c.Shown));
    EXPECT_EQ(Files.GetState(n, false), prognosisText(c.Shown)) << "a live torn file shows its prognosis too";
    const QString why = FoundFileRecordProblem(n);
    EXPECT_TRUE(why.contains(QLatin1String("written only in part"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String(c.Bytes))) << why.toStdString();
    // Only the torn file says so.
    for (auto it = found.begin(); it != found.end(); ++it)
        if (it.value() != n)
            EXPECT_NE(FoundFileDoubt(it.value()).Kind, TFileDoubtKind::Record) << it.key().toStdString();

    // What the record's whole strides hold is read as usual: the data comes back as it was
    // written, where its clusters were not taken since.
    if (c.Shown != prBad) {
        EXPECT_TRUE(FoundFileDataProblem(n).isEmpty());
        const QString target = dir.filePath(QStringLiteral("out"));
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target);
        blnRecovering = false;
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(sha256Of(target), record.at(path)[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, NtfsTornRecord, ::testing::ValuesIn(kTorn));

}  // namespace
