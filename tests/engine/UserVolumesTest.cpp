// Volumes as users bring them: a stick written by mkfs.vfat and mtools with files deleted by
// mdel (deleted files right after their folder's cluster, files above cluster 65535), images
// cut short, volumes in file systems the program does not read, and images opened by a
// relative name. What the program recovers is compared with icat of the same entry.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uOtherFileSystems.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "_shared_units/units/uMessages.h"
#include "tests/support/StickFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/engine/AnalysedImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <map>

using namespace plendor::test;

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Saves a found file through the write-out routine; the bytes when it says it saved them.
TFileSaveResult saveOf(int FileNumber, const QString &Target, QByteArray &Bytes)
{
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(FileNumber)], Target);
    blnRecovering = false;
    Bytes = r.ok() ? readWholeFile(Target) : QByteArray();
    return r;
}

class StickVolume : public StickFixture {
protected:
    void SetUp() override
    {
        if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat")}))
            GTEST_SKIP() << "The Sleuth Kit is not installed";
        StickFixture::SetUp();
    }
};

// Every deleted file (mdel leaves their clusters unused) comes back as icat gives it, through
// the write-out routine and the reader alike, and as the script wrote it; none is bad.
TEST_F(StickVolume, EveryDeletedFileIsWhatIcatGives)
{
    const TAnalysedImage o(FImage);
    ASSERT_EQ(o.Volumes.size(), 1u);
    const int v = o.Volumes.front();
    EXPECT_EQ(Drives.List[size_t(v)].DriveSystem, dsFAT32);
    EXPECT_EQ(Drives.List[size_t(v)].MissingBytes, 0);
    const QMultiMap<QString, int> found = o.FilesOf(v);
    int checked = 0;
    QSet<QString> icatShas, recorded;
    for (const TStickFile &f : FRecord)
        if (f.Deleted)
            recorded.insert(f.Sha256);
    for (const TFlsEntry &e : Fls(FImage)) {
        if (e.Folder || !e.Deleted)
            continue;
        SCOPED_TRACE(e.Path.toStdString());
        const QList<int> hits = found.values(LoosePathKey(e.Path));
        ASSERT_EQ(hits.size(), 1) << "not found once";
        const TToolRun icat = Icat(FImage, e.Address);
        ASSERT_TRUE(icat.Ok);
        QByteArray saved;
        const TFileSaveResult r = saveOf(hits.front(), FDir.filePath(QStringLiteral("out%1").arg(checked)), saved);
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(sha256(saved), sha256(icat.Out));
        const TFile &file = Files.List[size_t(hits.front())];
        EXPECT_EQ(sha256(ReadFileData(file, -1, 0, file.FileInfo.aSize)), sha256(icat.Out));
        icatShas.insert(sha256(icat.Out));
        UpdatePrognosis(hits.front());
        EXPECT_NE(Files.List[size_t(hits.front())].FileInfo.intPrognosis, prBad);
        ++checked;
    }
    EXPECT_EQ(checked, int(recorded.size()));
    EXPECT_EQ(icatShas, recorded) << "icat gives what the script wrote";
}

// Where the entry's own first cluster is in use (as when Windows clears the high half of a
// file above cluster 65535), the other high halves are guesses: one holding data wins over an
// empty one, and a start whose guesses all hold only zeros is refused, with a bad prognosis.
TEST_F(StickVolume, GuessedStartsPreferDataAndNeverSaveZeros)
{
    const TAnalysedImage o(FImage);
    ASSERT_EQ(o.Volumes.size(), 1u);
    const int v = o.Volumes.front();
    const QMultiMap<QString, int> found = o.FilesOf(v);
    const TDriveInfo &d = Drives.List[size_t(v)];
    const auto entry = [&](const char *path) {
        const QList<int> hits = found.values(LoosePathKey(QString::fromUtf8(path)));
        return hits.size() == 1 ? Files.List[size_t(hits.front())] : TFile{};
    };
    const auto icatOf = [&](const char *path) {
        for (const TFlsEntry &e : Fls(FImage))
            if (e.Path == QString::fromUtf8(path))
                return Icat(FImage, e.Address).Out;
        return QByteArray();
    };

    // A deleted file above cluster 65535 whose entry lost its high half.
    TFile high = entry("Rechnungen/first of Rechnungen.txt");
    ASSERT_TRUE(high.FileInfo.blnDeleted);
    const Int64 real = high.FileInfo.FirstCluster;
    ASSERT_GT(real, 0xFFFF);
    const Int64 low = real & 0xFFFF;
    ASSERT_NE(d.FATInfo.FATTable[size_t(low)], 0u) << "the low half must point into another file";
    ASSERT_GT(FATLastDataCluster(d), real + 65536) << "an empty guess above the real start";
    high.FileInfo.FirstCluster = low;
    high.FileInfo.FirstClustersChanged = false;
    high.FileInfo.intPrognosis = prNotComputed;
    FAT.ChangeFilePrognosis(high.FileInfo, true);
    EXPECT_EQ(high.FileInfo.intPrognosis, prUncertain) << "a guessed start is no good prognosis";
    FAT.ChangeFileFirstCluster(high.FileInfo);
    EXPECT_EQ(high.FileInfo.FirstCluster, real);
    // Without a type row the first start holding data ends the search (the empty guess above
    // it is not offered); the own start a live file holds is never one.
    EXPECT_EQ(high.FileInfo.FirstClusters(), (std::vector<Int64>{real}));
    QTemporaryDir out;
    blnRecovering = true;
    TFileSaveResult r = SaveFileToDisk(high, out.filePath(QStringLiteral("high")));
    EXPECT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(sha256(readWholeFile(out.filePath(QStringLiteral("high")))), sha256(icatOf("Rechnungen/first of Rechnungen.txt")));

    // A deleted file whose start another file holds, and whose other high halves are in use
    // or empty: nothing of it is left.
    TFile gone = entry("Documents/first of Documents.txt");
    ASSERT_TRUE(gone.FileInfo.blnDeleted);
    const TFile live = entry("Documents/Documents file número 01.png");
    ASSERT_FALSE(live.FileInfo.blnDeleted);
    gone.FileInfo.FirstCluster = live.FileInfo.FirstCluster;
    gone.FileInfo.FirstClustersChanged = false;
    gone.FileInfo.intPrognosis = prNotComputed;
    FAT.ChangeFilePrognosis(gone.FileInfo, true);
    EXPECT_EQ(gone.FileInfo.intPrognosis, prBad);
    r = SaveFileToDisk(gone, out.filePath(QStringLiteral("gone")));
    blnRecovering = false;
    EXPECT_EQ(r.Status, TFileSaveStatus::Damaged) << r.Message.toStdString();
    EXPECT_FALSE(r.Message.isEmpty());
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("gone"))));
}

// Copies of images cut short: the mount and the analysis say how much is missing, and every
// file the write-out routine calls saved holds what icat gives from the whole image.
struct TCutCase {
    const char *Image;  // a fixture, or "stick" for the mtools volume
    int MiB;            // the head kept
    bool FilesRefused;  // some listed file's data lies past the end
    bool FolderDamaged;  // a FAT folder's clusters lie past the end
};

void PrintTo(const TCutCase &c, std::ostream *os)
{
    *os << c.Image << " cut at " << c.MiB << " MiB";
}

class CutImage : public ::testing::TestWithParam<TCutCase> {};

// What icat gives from the whole image for each file of the volume at FirstSector, by
// LoosePathKey: the fixtures' committed listings (fls and the sha256 of icat per address),
// or for the stick the script's record (which icat agrees with, as StickVolume shows).
std::map<QString, QString> ExpectedBytes(const char *Image, Int64 FirstSector, const std::vector<TStickFile> &Record)
{
    std::map<QString, QString> out;
    if (QLatin1String(Image) == QLatin1String("stick")) {
        for (const TStickFile &f : Record) {
            out[LoosePathKey(f.Path)] = f.Sha256;
            if (f.Deleted) {
                const qsizetype slash = f.Path.lastIndexOf(u'/');
                out[LoosePathKey(f.Path.left(slash + 1) + u'?' + f.Path.mid(slash + 2))] = f.Sha256;
            }
        }
        return out;
    }
    QString name = QString::fromLatin1(Image).section(u'.', 0, 0);
    if (name == QLatin1String("disk"))
        name += FirstSector == 2048 ? QStringLiteral(".p1") : QStringLiteral(".p2");
    std::map<QString, QString> shas;
    for (const QString &line : QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.icat.sha256").arg(name))))
                                   .split(u'\n', Qt::SkipEmptyParts))
        shas[line.section(u'\t', 0, 0)] = line.section(u'\t', 1, 1);
    for (const TFlsEntry &e : FlsFromText(QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.fls").arg(name))))))
        if (!e.Folder && shas.count(e.Address))
            out[LoosePathKey(e.Path)] = shas[e.Address];
    return out;
}

TEST_P(CutImage, SaysWhatIsMissingAndSavesOnlyWhatIsThere)
{
    const TCutCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString whole;
    std::vector<TStickFile> record;
    if (QLatin1String(c.Image) == QLatin1String("stick")) {
        whole = dir.filePath(QStringLiteral("stick.img"));
        const QString why = MakeStickImage(whole, record);
        if (why.contains(QLatin1String("not installed")))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    } else {
        if (!haveFixture(QString::fromLatin1(c.Image)))
            GTEST_SKIP() << "fixture " << c.Image << " not built";
        whole = fixturePath(QString::fromLatin1(c.Image));
    }
    const QString cut = dir.filePath(QStringLiteral("cut.img"));
    {
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ASSERT_TRUE(writeFile(cut, in.read(Int64(c.MiB) << 20)));
    }

    const TAnalysedImage o(cut);
    ASSERT_FALSE(o.Volumes.empty());
    // Said once, in the box of the mount; the analyses of the cut volumes do not say it again.
    const qsizetype notes = o.Messages.filter(QStringLiteral("are missing")).size();
    EXPECT_EQ(notes, 1) << o.Messages.join(u'\n').toStdString();
    bool anyCut = false, anyRefused = false, anyDamaged = false;
    int verified = 0;
    for (int v : o.Volumes) {
        const TDriveInfo &d = Drives.List[size_t(v)];
        if (d.MissingBytes <= 0)
            continue;
        anyCut = true;
        EXPECT_FALSE(CutVolumeText(v).isEmpty());
        anyDamaged = anyDamaged || !d.DamagedFolders.empty();
        const std::map<QString, QString> expected = ExpectedBytes(c.Image, d.FirstSector, record);
        ASSERT_FALSE(expected.empty());
        const QMultiMap<QString, int> found = o.FilesOf(v);
        for (auto it = found.begin(); it != found.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            QByteArray saved;
            const TFileSaveResult r = saveOf(it.value(), dir.filePath(QStringLiteral("out")), saved);
            if (!r.ok()) {
                anyRefused = anyRefused || r.Message.contains(QLatin1String("past the end"));
                EXPECT_FALSE(r.Message.isEmpty());
                UpdatePrognosis(it.value());
                if (r.Message.contains(QLatin1String("past the end"))) {
                    // The list, the status bar, the hints and the preview show the prognosis
                    // and the reason the save gives, live files too.
                    EXPECT_EQ(Files.List[size_t(it.value())].FileInfo.intPrognosis, prBad);
                    EXPECT_EQ(Files.GetState(it.value(), false), e_FilesText(4));
                    EXPECT_TRUE(r.Message.endsWith(QStringLiteral("not written: ") + FoundFileDataProblem(it.value())))
                        << r.Message.toStdString();
                }
                continue;
            }
            EXPECT_TRUE(FoundFileDataProblem(it.value()).isEmpty());
            QFile::remove(dir.filePath(QStringLiteral("out")));
            const auto e = expected.find(it.key());
            if (e == expected.end() || found.count(it.key()) > 1)
                continue;  // not one entry The Sleuth Kit names alike
            EXPECT_EQ(sha256(saved), e->second) << "saved bytes that icat of the whole image does not give";
            ++verified;
        }
    }
    EXPECT_TRUE(anyCut);
    EXPECT_GT(verified, 0);
    EXPECT_EQ(anyRefused, c.FilesRefused);
    EXPECT_EQ(anyDamaged, c.FolderDamaged);
}

const TCutCase kCuts[] = {
    {"stick", 12, false, true},  // the root's later clusters lie past the end
    {"stick", 2, false, true},   // folders listed whose clusters lie past the end
    {"fat32.img", 3, true, true},
    {"ntfs.img", 8, true, false},
    {"disk.img", 30, false, false},  // the NTFS partition is missing whole
    {"disk.img", 60, false, false},  // the NTFS partition's last MiB holds no file
    // Inside the data of Pictures/beach.jpg, live (the list showed "The file exists").
    {"ntfs-cut.img", 6, true, false},
};
INSTANTIATE_TEST_SUITE_P(Cuts, CutImage, ::testing::ValuesIn(kCuts));

// The superblocks of file systems the program does not read are told by name.
TEST(OtherFileSystems, NamedByTheirSuperblocks)
{
    const struct {
        const char *name;
        qsizetype at;
        QByteArray bytes;
    } cases[] = {
        {"exFAT", 3, "EXFAT   "},
        {"XFS", 0, "XFSB"},
        {"btrfs", 65536 + 64, "_BHRfS_M"},
        {"ext4", 1024 + 56, QByteArray::fromHex("53EF") + QByteArray(34, '\0') + QByteArray::fromHex("00000000C0020000")},
        {"ext3", 1024 + 56, QByteArray::fromHex("53EF") + QByteArray(34, '\0') + QByteArray::fromHex("0400000000000000")},
        {"ext2", 1024 + 56, QByteArray::fromHex("53EF")},
        {"LUKS (encrypted)", 0, QByteArray("LUKS\xBA\xBE", 6)},
        {"", 0, QByteArray(16, '\0')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray head(kOtherFileSystemHeadBytes, '\0');
        head.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_EQ(OtherFileSystemName({reinterpret_cast<const Byte *>(head.constData()), size_t(head.size())}),
                  QString::fromLatin1(c.name));
    }
    // A head cut before the superblock names nothing.
    const QByteArray shortHead(100, '\0');
    EXPECT_TRUE(OtherFileSystemName({reinterpret_cast<const Byte *>(shortHead.constData()), size_t(shortHead.size())}).isEmpty());
}

// An ext4 volume made by mkfs.ext4: its analysis says what it holds and that its folders are
// not read, and offers the deep scan where the program can start one.
TEST(OtherFileSystems, AnalysisSaysWhatTheVolumeHoldsAndOffersTheDeepScan)
{
    if (!HaveTools({QStringLiteral("mkfs.ext4")}))
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("linux.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(8 << 20));
    }
    ASSERT_TRUE(RunTool(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}).Ok);
    for (const bool canScan : {false, true}) {
        SCOPED_TRACE(canScan ? "with the deep scan" : "without it");
        int offered = -1;
        if (canScan)
            OnOfferDeepScan = [&offered](int drive) { offered = drive; };
        QStringList texts;
        {
            const TAnalysedImage o(image);
            EXPECT_TRUE(o.Volumes.empty());
            ASSERT_EQ(Drives.Count(), 1);
            EXPECT_EQ(Drives.List[0].DriveType, dkPartitionImage) << "one volume, not a disk";
            const TMsgHandler inner = SetMessageHandler([&texts](const TMsgRequest &r) {
                texts << r.Text;
                return (r.Buttons & mbYes) ? mbYes : r.Default;
            });
            blnAnalysing = true;
            AnalyseDrive(0);
            blnAnalysing = false;
            SetMessageHandler(inner);
        }
        OnOfferDeepScan = nullptr;
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts.front().contains(QLatin1String("ext4"))) << texts.front().toStdString();
        EXPECT_FALSE(texts.front().contains(QLatin1String("a ext4"))) << texts.front().toStdString();
        EXPECT_TRUE(texts.front().contains(QLatin1String("deep scan"))) << texts.front().toStdString();
        EXPECT_FALSE(texts.front().contains(QLatin1String("analysed completely")));
        EXPECT_EQ(offered, canScan ? 0 : -1);
    }
}

// An image opened by a relative name reads the image, whatever the name: short names were
// once taken for devices ("img" for /dev/img, "1" for the second disk).
TEST(RelativeImageName, OpensTheFileWhateverItsName)
{
    if (!haveFixture(QStringLiteral("fat12.img")))
        GTEST_SKIP() << "fixture fat12.img not built";
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    size_t expected = 0;
    {
        const TAnalysedImage o(fixturePath(QStringLiteral("fat12.img")));
        ASSERT_EQ(o.Volumes.size(), 1u);
        expected = size_t(o.FilesOf(o.Volumes.front()).size());
    }
    ASSERT_GT(expected, 0u);
    for (const char *name : {"img", "1", "a", "disk image.img"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("fat12.img")), path));
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        {
            const TAnalysedImage o(QString::fromLatin1(name));
            ASSERT_EQ(o.Volumes.size(), 1u);
            EXPECT_EQ(size_t(o.FilesOf(o.Volumes.front()).size()), expected);
            EXPECT_EQ(Drives.List[0].Drive, QFileInfo(path).absoluteFilePath());
        }
        QDir::setCurrent(previous);
    }
    // A name that opens nothing says why.
    QStringList texts;
    const TMsgHandler inner = SetMessageHandler([&texts](const TMsgRequest &r) {
        texts << r.Text;
        return r.Default;
    });
    EXPECT_FALSE(Drives.Mount(dir.filePath(QStringLiteral("not there"))));
    SetMessageHandler(inner);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().contains(QLatin1String("not there"))) << texts.front().toStdString();
}

}  // namespace
