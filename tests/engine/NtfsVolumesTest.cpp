// Whole NTFS volumes made by mkntfs and ntfs-3g (tests/fixtures/make_ntfs.sh), compared with
// The Sleuth Kit's listing of the same images: every entry fls lists must be found with its
// deletion state (named streams as "file:stream"), and every file and stream icat reads
// must come back byte for byte through the engine's read and write-out routines.
#include "_shared_units/units/uMessages.h"
#include "engine/e_uDrives.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/ntfs/e_NtfsAttribute.h"
#include "engine/ntfs/e_NtfsRecordHeader.h"
#include "engine/ntfs/e_NtfsRunList.h"
#include "engine/ntfs/e_uNTFS.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace plendor::test;

namespace {

// An entry or a stream as the engine found it.
struct Found {
    int file = -1;
    int ads = -1;  // -1 = the main data
    bool deleted = false;
    Int64 size = 0;
};

struct Volume {
    std::vector<int> drives;
    QMultiHash<QString, Found> byPath;  // path from the root, as fls writes it
};

// The path from the volume root; the engine's system-data folder stands for the root
// (fls lists $MFT and its kind there).
QString pathOf(int number)
{
    QStringList parts;
    QHash<Int64, int> folders;
    const int drive = Files.List[std::size_t(number)].FileInfo.aDriveNumber;
    for (std::size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber == drive && f.FileInfo.blnFolder && !folders.contains(f.FileInfo.FirstCluster))
            folders.insert(f.FileInfo.FirstCluster, int(i));
    }
    for (int n = number, guard = 0; n >= 0 && guard < 256; ++guard) {
        const TFile &f = Files.List[std::size_t(n)];
        if (f.FileInfo.FirstCluster == pcNTFSSystemData)
            break;
        parts.prepend(f.FileInfo.strName);
        if (f.ParentCluster == pcDriveRoot || f.ParentCluster == pcNTFSSystemData)
            break;
        n = folders.value(f.ParentCluster, -1);
    }
    return parts.join(QLatin1Char('/'));
}

Volume analyse(const QString &image)
{
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    InstallNTFSReader();
    Volume v;
    if (!Drives.Mount(image))
        return v;
    // A whole-disk image holds its volumes where the partition search finds them.
    for (int i = 0, mounted = Drives.Count(); i < mounted; ++i) {
        if (!Drives.IsPhysical(i))
            continue;
        const TMsgHandler previous = SetMessageHandler([](const TMsgRequest &r) {
            return (r.Buttons & mbYes) ? mbYes : r.Default;
        });
        Drives.Find(i, 0, Drives.List[std::size_t(i)].SectorsCount, {dsNTFS});
        SetMessageHandler(previous);
    }
    for (int i = 0; i < Drives.Count(); ++i) {
        if (Drives.IsPhysical(i))
            continue;
        Drives.GetInfo(i, true, true, false);
        if (Drives.List[std::size_t(i)].DriveSystem != dsNTFS)
            continue;
        v.drives.push_back(i);
        blnAnalysing = true;
        AnalyseDrive(i);
        blnAnalysing = false;
    }
    for (std::size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.FirstCluster < 0 || f.ParentCluster == pcLostAndFound ||
            std::find(v.drives.begin(), v.drives.end(), f.FileInfo.aDriveNumber) == v.drives.end())
            continue;
        const QString path = pathOf(int(i));
        v.byPath.insert(path, Found{int(i), -1, f.FileInfo.blnDeleted, f.FileInfo.aSize});
        // fls names named $DATA streams and named indexes other than a folder's own.
        const TADSDynArray streams = NTFS.FillADS(f);
        for (std::size_t k = 0; k < streams.size(); ++k) {
            const TADS &s = streams[k];
            if (!s.Name.isEmpty() && (s.aType == 0x80 || (s.aType == 0x90 && s.Name != QLatin1String("$I30"))))
                v.byPath.insert(path + QLatin1Char(':') + s.Name, Found{int(i), int(k), f.FileInfo.blnDeleted, s.aSize});
        }
    }
    return v;
}

struct FlsLine {
    QString address;  // inode-type-id, or the inode alone
    bool deleted = false;
    QString path;
};

std::vector<FlsLine> readFls(const QString &name)
{
    std::vector<FlsLine> lines;
    const QString text = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.fls").arg(name))));
    static const QRegularExpression re(QStringLiteral("^(\\S+) (\\* )?([0-9][0-9-]*)(\\(realloc\\))?:\\t(.*)$"));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto m = re.match(line);
        if (!m.hasMatch() || !m.captured(4).isEmpty())
            continue;  // a name whose record now belongs to another file says nothing of it
        if (m.captured(5).contains(QLatin1String("/.:")))
            continue;  // fls lists a folder's stream once more as "folder/.:stream"
        lines.push_back({m.captured(3), !m.captured(2).isEmpty(), m.captured(5)});
    }
    return lines;
}

// Entries fls makes up itself: the orphan folder and its placeholders for records without
// a name. Files fls found only as orphans are matched by name anywhere on the volume.
bool isMadeUp(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("^\\$OrphanFiles(/OrphanFile-[0-9]+)?$"));
    return re.match(path).hasMatch();
}

const Found *lookup(const Volume &v, const QString &path, bool deleted)
{
    QString key = path;
    if (path.startsWith(QLatin1String("$OrphanFiles/"))) {
        const QString name = path.mid(13);
        for (auto it = v.byPath.cbegin(); it != v.byPath.cend(); ++it)
            if ((it.key() == name || it.key().endsWith(QLatin1Char('/') + name)) && it->deleted)
                return &*it;
        return nullptr;
    }
    for (auto it = v.byPath.constFind(key); it != v.byPath.cend() && it.key() == key; ++it)
        if (it->deleted == deleted)
            return &*it;
    return nullptr;
}

// The SHA-256 in hex as bytes (the shared sha256 gives it as a string).
QByteArray sha256Hex(const QByteArray &b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
}

class NtfsVolumes : public ::testing::TestWithParam<const char *> {};

TEST_P(NtfsVolumes, FindsEveryEntryTheSleuthKitLists)
{
    const QString name = QString::fromLatin1(GetParam());
    if (!haveFixture(name + QStringLiteral(".img")))
        GTEST_SKIP() << "fixture missing";
    const Volume v = analyse(fixturePath(name + QStringLiteral(".img")));
    ASSERT_FALSE(v.drives.empty());
    int checked = 0;
    for (const FlsLine &l : readFls(name)) {
        if (isMadeUp(l.path))
            continue;
        EXPECT_NE(lookup(v, l.path, l.deleted), nullptr) << name.toStdString() << ": " << l.path.toStdString()
                                                         << (l.deleted ? " (deleted)" : "");
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_P(NtfsVolumes, RecoversWhatIcatReads)
{
    const QString name = QString::fromLatin1(GetParam());
    if (!haveFixture(name + QStringLiteral(".img")))
        GTEST_SKIP() << "fixture missing";
    const Volume v = analyse(fixturePath(name + QStringLiteral(".img")));
    ASSERT_FALSE(v.drives.empty());
    QHash<QString, FlsLine> byAddress;
    for (const FlsLine &l : readFls(name))
        if (!isMadeUp(l.path))
            byAddress.insert(l.address, l);
    const QString sums = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.icat.sha256").arg(name))));
    // The deleted files whose bytes the script's record says are no longer in place.
    QSet<QString> gone;
    for (const QString &record : name == QLatin1String("disk") ? QStringList{QStringLiteral("disk.p1"), QStringLiteral("disk.p2")}
                                                                : QStringList{name})
        for (const FixtureEntry &e : ReadFixtureRecord(record))
            if (e.deleted && !e.folder && !e.recoverable)
                gone.insert(e.path);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    int checked = 0;
    for (const QString &line : sums.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 3 || !byAddress.contains(f[0]))
            continue;
        const FlsLine &l = byAddress[f[0]];
        // icat gives nothing for the bad-cluster stream, which spans the whole volume sparse.
        if (l.path == QLatin1String("$BadClus:$Bad"))
            continue;
        const Int64 size = f[2].toLongLong();
        const Found *found = lookup(v, l.path, l.deleted);
        if (!found)
            continue;  // reported by the listing test
        const TFile &file = Files.List[std::size_t(found->file)];
        if (file.FileInfo.blnFolder && found->ads < 0)
            continue;
        const std::string what = name.toStdString() + ": " + l.path.toStdString();
        EXPECT_EQ(found->size, size) << what << " size";
        const QByteArray data = ReadFileData(file, found->ads, 0, size);
        EXPECT_EQ(sha256Hex(data.left(qsizetype(size))), f[1].toLatin1()) << what << " through ReadFileData";
        const QString target = out.filePath(QString::number(checked));
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(file, target, found->ads, size);
        blnRecovering = false;
        if (r.Status == TFileSaveStatus::Damaged && r.Message.contains(QLatin1String("now: its data was written over"))) {
            // icat reads what lies there now; the program does not write another file's bytes
            // as a deleted one's, and the record agrees that its bytes are gone.
            EXPECT_TRUE(l.deleted && gone.contains(l.path)) << what << ": " << r.Message.toStdString();
            EXPECT_FALSE(QFile::exists(target)) << what;
            continue;
        }
        EXPECT_TRUE(r.ok()) << what << ": " << r.Message.toStdString();
        EXPECT_EQ(sha256Hex(readWholeFile(target)), f[1].toLatin1()) << what << " through SaveFileToDisk";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, NtfsVolumes, ::testing::Values("ntfs", "ntfs4k", "disk"));

}  // namespace

namespace {

// A torn record still gives its entry, no better than uncertain, and a folder whose record was
// reused (its sequence number moved on) takes no children that named its older self: they go
// to lost and found.
TEST(NtfsDamage, TornRecordListedUncertainAndStaleParentGoesToLostAndFound)
{
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("damaged.img"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("ntfs.img")), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    Volume v = analyse(copy);
    ASSERT_EQ(v.drives.size(), 1u);
    const int drive = v.drives[0];
    // A live file, and a live folder with live children, both user data.
    int file = -1, folder = -1;
    for (std::size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.FirstCluster < 24 || f.blnDeleted)
            continue;
        if (!f.blnFolder && file < 0)
            file = int(i);
        if (f.blnFolder && folder < 0 && Drives.FindParentClusters(drive, f.FirstCluster) &&
            Drives.FindParentClusters(drive, f.FirstCluster)->size() > 0)
            folder = int(i);
    }
    ASSERT_GE(file, 0);
    ASSERT_GE(folder, 0);
    const QString filePath = pathOf(file);
    const QString folderPath = pathOf(folder);
    const Int64 folderRecord = Files.List[std::size_t(folder)].FileInfo.FirstCluster;
    std::vector<QString> children;
    for (Int64 n : *Drives.FindParentClusters(drive, folderRecord))
        if (Files.List[std::size_t(n)].FileInfo.FirstCluster != Files.List[std::size_t(file)].FileInfo.FirstCluster)
            children.push_back(pathOf(int(n)));
    const TDriveInfo &d = Drives.List[std::size_t(drive)];
    Int64 fileSector = 0, folderSector = 0;
    ASSERT_TRUE(NTFS.GetMFTRecordSector(drive, fileSector, false, Files.List[std::size_t(file)].FileInfo.FirstCluster));
    ASSERT_TRUE(NTFS.GetMFTRecordSector(drive, folderSector, false, folderRecord));
    const Int64 fileAt = (d.FirstSector + fileSector) * d.BytesPerSector;
    const Int64 folderAt = (d.FirstSector + folderSector) * d.BytesPerSector;
    {
        QFile img(copy);
        ASSERT_TRUE(img.open(QIODevice::ReadWrite));
        img.seek(fileAt + 510);  // the end of the first 512-byte stride
        char c = 0;
        img.getChar(&c);
        img.seek(fileAt + 510);
        img.putChar(char(c ^ 0x5A));
        img.seek(folderAt + 16);  // sequence number
        QByteArray seq = img.read(2);
        seq[0] = char(seq[0] + 2);
        img.seek(folderAt + 16);
        img.write(seq);
    }
    CloseDriveHandle();
    v = analyse(copy);
    ASSERT_EQ(v.drives.size(), 1u);
    EXPECT_EQ(Drives.List[std::size_t(v.drives[0])].Analysed, aiFull);
    ASSERT_TRUE(v.byPath.contains(filePath)) << filePath.toStdString();
    const int torn = v.byPath.value(filePath).file;
    EXPECT_EQ(Files.GetState(torn, false), e_FilesText(2));
    EXPECT_TRUE(FoundFileRecordProblem(torn).contains(QLatin1String("bytes 0 to 511"))) << filePath.toStdString();
    EXPECT_TRUE(v.byPath.contains(folderPath)) << folderPath.toStdString();
    for (const QString &child : children)
        EXPECT_FALSE(v.byPath.contains(child)) << child.toStdString() << " still under its stale parent";
    bool inLostAndFound = false;
    for (const TFile &f : Files.List)
        inLostAndFound = inLostAndFound || f.FileInfo.FirstCluster == pcLostAndFound;
    EXPECT_TRUE(inLostAndFound || children.empty());
}

// A $FILE_NAME whose size field is damaged (top bit set) gives its entry an unknown size of
// 0, never a negative one. $ObjId (record 25) has no unnamed data: its size comes from the name.
TEST(NtfsDamage, NegativeSizeInAFileNameReadsAsUnknown)
{
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("damaged.img"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("ntfs.img")), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    Volume v = analyse(copy);
    ASSERT_EQ(v.drives.size(), 1u);
    const TDriveInfo &d = Drives.List[std::size_t(v.drives[0])];
    Int64 sector = 0;
    ASSERT_TRUE(NTFS.GetMFTRecordSector(v.drives[0], sector, false, 25));
    const Int64 recordAt = (d.FirstSector + sector) * d.BytesPerSector;
    {
        QFile img(copy);
        ASSERT_TRUE(img.open(QIODevice::ReadWrite));
        img.seek(recordAt);
        const QByteArray rec = img.read(1024);
        ASSERT_EQ(rec.left(4), QByteArray("FILE"));
        auto le = [&](int at, int n) {
            quint64 v = 0;
            for (int i = n - 1; i >= 0; --i)
                v = (v << 8) | quint8(rec[at + i]);
            return int(v);
        };
        int at = le(20, 2), nameValue = -1;
        while (at + 24 <= rec.size() && le(at, 4) != 0x30 && le(at, 4) != -1 && le(at + 4, 4) > 0)
            at += le(at + 4, 4);
        ASSERT_EQ(le(at, 4), 0x30) << "no $FILE_NAME in record 25";
        nameValue = at + le(at + 20, 2);
        img.seek(recordAt + nameValue + 55);  // the top byte of the real size
        img.putChar(char(0xF6));
    }
    CloseDriveHandle();
    v = analyse(copy);
    ASSERT_EQ(v.drives.size(), 1u);
    bool seen = false;
    for (const TFile &f : Files.List) {
        EXPECT_GE(f.FileInfo.aSize, 0) << f.FileInfo.strName.toStdString();
        if (f.FileInfo.FirstCluster == 25 && f.FileInfo.strName == QLatin1String("$ObjId")) {
            seen = true;
            EXPECT_EQ(f.FileInfo.aSize, 0);
        }
    }
    EXPECT_TRUE(seen);
}

}  // namespace

// Hand-damaged copies of ntfs.img: fields of a file's main $DATA header changed in place, the
// record's fix-ups kept valid, so the reader sees a well-formed record saying something else.
namespace {

QString copyFixture(const QTemporaryDir &dir, const QString &name)
{
    const QString copy = dir.filePath(name);
    if (!QFile::copy(fixturePath(name), copy))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// The sha256 icat gives for a path of a fixture's listing.
QByteArray icatSha(const QString &fixture, const QString &path)
{
    QString address;
    for (const FlsLine &l : readFls(fixture))
        if (l.path == path)
            address = l.address;
    const QString sums = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.icat.sha256").arg(fixture))));
    for (const QString &line : sums.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() >= 2 && f[0] == address)
            return f[1].toLatin1();
    }
    return {};
}

using TDataPatch = std::function<bool(std::vector<Byte> &record, const ntfs::TAttribute &data)>;

// Changes the main $DATA header of the record of `path` in `image` (analysed as v) through
// patch, then writes the record back with its fix-ups. False when anything does not fit.
bool patchMainData(const QString &image, const Volume &v, const QString &path, const TDataPatch &patch)
{
    const Found *found = lookup(v, path, false);
    if (!found || v.drives.empty())
        return false;
    const int drive = v.drives[0];
    const TDriveInfo &d = Drives.List[std::size_t(drive)];
    Int64 sector = 0;
    if (!NTFS.GetMFTRecordSector(drive, sector, false, Files.List[std::size_t(found->file)].FileInfo.FirstCluster))
        return false;
    QFile img(image);
    if (!img.open(QIODevice::ReadWrite) || !img.seek((d.FirstSector + sector) * d.BytesPerSector))
        return false;
    const QByteArray raw = img.read(d.NTFSInfo.MFTRecordSize);
    std::vector<Byte> rec(raw.begin(), raw.end());
    if (ntfs::ApplyFixups(rec) != ntfs::TFixupResult::Ok)
        return false;
    ntfs::TRecordHeader h;
    if (ntfs::ParseRecordHeader(rec, h) != ntfs::TRecordResult::Ok)
        return false;
    ntfs::TAttributeWalker walker(rec, h.FirstAttribute);
    ntfs::TAttribute a;
    bool patched = false;
    while (!patched && walker.Next(a))
        if (a.Type == ntfs::atData && a.NameLength == 0 && a.NonResident)
            patched = patch(rec, a);
    if (!patched)
        return false;
    // Every 512-byte stride ends with the update-sequence number again; its bytes go to the array.
    for (int i = 1; i < h.UsaCount; ++i) {
        const std::size_t end = std::size_t(i) * ntfs::FixupStride - 2;
        rec[h.UsaOffset + 2 * i] = rec[end];
        rec[h.UsaOffset + 2 * i + 1] = rec[end + 1];
        rec[end] = rec[h.UsaOffset];
        rec[end + 1] = rec[h.UsaOffset + 1];
    }
    img.seek((d.FirstSector + sector) * d.BytesPerSector);
    return img.write(reinterpret_cast<const char *>(rec.data()), qint64(rec.size())) == qint64(rec.size());
}

void putLe(std::vector<Byte> &b, Int64 at, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[std::size_t(at + i)] = Byte(v >> (8 * i));
}

// Run-list bytes of runs, in the smallest fields, ended by a zero header.
std::vector<Byte> encodeRuns(const std::vector<ntfs::TRun> &runs)
{
    auto width = [](Int64 v) {
        int n = 1;
        while (n < 8 && (v < -(Int64(1) << (8 * n - 1)) || v >= (Int64(1) << (8 * n - 1))))
            ++n;
        return n;
    };
    std::vector<Byte> out;
    Int64 previous = 0;
    for (const ntfs::TRun &r : runs) {
        const int lengthBytes = width(r.Length);
        const Int64 delta = r.Sparse() ? 0 : r.LCN - previous;
        const int deltaBytes = r.Sparse() ? 0 : width(delta);
        out.push_back(Byte(lengthBytes | (deltaBytes << 4)));
        for (int i = 0; i < lengthBytes; ++i)
            out.push_back(Byte(r.Length >> (8 * i)));
        for (int i = 0; i < deltaBytes; ++i)
            out.push_back(Byte(delta >> (8 * i)));
        if (!r.Sparse())
            previous = r.LCN;
    }
    out.push_back(0);
    return out;
}

// Allocated bytes of a file (st_blocks) and its length.
struct Usage {
    Int64 allocated = -1;
    Int64 length = -1;
};
Usage usageOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {Int64(st.st_blocks) * 512, Int64(st.st_size)};
}

// A compression unit other than 16 clusters (one byte of the header) made every read build a
// buffer of 2^unit clusters and gave the packed bytes back as the file's content. The stream
// now reads as damaged and the save says why; the file is still listed and the rest of the
// volume still reads.
TEST(NtfsDamage, CompressionUnitTheFormatDoesNotAllowReadsAsDamaged)
{
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = copyFixture(dir, QStringLiteral("ntfs.img"));
    ASSERT_FALSE(copy.isEmpty());
    const QString damagedPath = QStringLiteral("Compressed/log.txt");
    const QString otherPath = QStringLiteral("Compressed/random.bin");
    const QByteArray otherSha = icatSha(QStringLiteral("ntfs"), otherPath);
    ASSERT_FALSE(otherSha.isEmpty());

    const struct {
        Word unit;  // the word at header offset 34
        const char *said;
    } cases[] = {
        {0, "2^0 clusters"},  {3, "2^3 clusters"},    {5, "2^5 clusters"},
        {12, "2^12 clusters"}, {16, "2^16 clusters"}, {0x0104, "2^260 clusters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unit);
        CloseDriveHandle();
        Volume v = analyse(copy);
        ASSERT_TRUE(patchMainData(copy, v, damagedPath, [&](std::vector<Byte> &rec, const ntfs::TAttribute &a) {
            if (!(a.Flags & ntfs::afCompressed))
                return false;
            putLe(rec, a.Offset + 34, c.unit, 2);
            return true;
        }));
        CloseDriveHandle();
        v = analyse(copy);
        ASSERT_EQ(v.drives.size(), 1u);
        EXPECT_EQ(Drives.List[std::size_t(v.drives[0])].Analysed, aiFull);
        const Found *damaged = lookup(v, damagedPath, false);
        ASSERT_NE(damaged, nullptr) << "the file is no longer listed";
        const TFile &file = Files.List[std::size_t(damaged->file)];
        EXPECT_EQ(file.FileInfo.aSize, 300000);
        EXPECT_TRUE(ReadFileData(file, -1, 0, file.FileInfo.aSize).isEmpty());

        const QString target = dir.filePath(QStringLiteral("out/log.txt"));
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(file, target);
        blnRecovering = false;
        EXPECT_EQ(r.Status, TFileSaveStatus::Damaged);
        EXPECT_TRUE(r.Message.contains(target) && r.Message.contains(QLatin1String(c.said))) << r.Message.toStdString();
        EXPECT_FALSE(QFile::exists(target));

        const Found *other = lookup(v, otherPath, false);
        ASSERT_NE(other, nullptr);
        const TFile &otherFile = Files.List[std::size_t(other->file)];
        EXPECT_EQ(sha256Hex(ReadFileData(otherFile, -1, 0, otherFile.FileInfo.aSize)), otherSha);
    }
}

// Sparse files are written with holes: the copy takes about the blocks of its data, not its
// length, and holds the bytes icat reads.
TEST(NtfsWriteOut, SparseFilesKeepTheirHoles)
{
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture missing";
    const Volume v = analyse(fixturePath(QStringLiteral("ntfs.img")));
    ASSERT_EQ(v.drives.size(), 1u);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *path;
        Int64 dataBytes;  // what the fixture script wrote into the file
        int regions;      // in how many places
    } cases[] = {
        {"Sparse/sparse.bin", 3 * 20000, 3},
        {"Sparse/all hole.bin", 0, 0},
    };
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
    const Int64 block = folder.st_blksize;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const Found *found = lookup(v, QString::fromUtf8(c.path), false);
        ASSERT_NE(found, nullptr);
        const TFile &file = Files.List[std::size_t(found->file)];
        const QString target = dir.filePath(QFileInfo(QString::fromUtf8(c.path)).fileName());
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(file, target, -1, -1, dir.path());
        blnRecovering = false;
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(sha256Hex(readWholeFile(target)), icatSha(QStringLiteral("ntfs"), QString::fromUtf8(c.path)));
        const Usage u = usageOf(target);
        EXPECT_EQ(u.length, file.FileInfo.aSize);
        // Each region of data rounded out to whole blocks at both ends.
        EXPECT_LE(u.allocated, c.dataBytes + Int64(c.regions + 1) * 2 * block);
    }
}

// A sparse file declaring 1 TiB (its last sparse run stretched in a copy of the image) is
// written as holes around its data: its length is 1 TiB, it takes a few blocks, and the data
// before the stretched run is unchanged.
TEST(NtfsWriteOut, HugeSparseFileWritesItsDataOnly)
{
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture missing";
    constexpr Int64 kHuge = Int64(1) << 40;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = copyFixture(dir, QStringLiteral("ntfs.img"));
    ASSERT_FALSE(copy.isEmpty());
    for (const char *path : {"Sparse/sparse.bin", "Sparse/all hole.bin"}) {
        SCOPED_TRACE(path);
        const QString name = QString::fromUtf8(path);
        CloseDriveHandle();
        Volume v = analyse(copy);
        ASSERT_EQ(v.drives.size(), 1u);
        const TDriveInfo &d = Drives.List[std::size_t(v.drives[0])];
        const Int64 cluster = Int64(TNTFS::GetSectorsPerCluster(d)) * d.BytesPerSector;
        const Int64 before = lookup(v, name, false) ? lookup(v, name, false)->size : -1;
        ASSERT_GT(before, 0);
        ASSERT_TRUE(patchMainData(copy, v, name, [&](std::vector<Byte> &rec, const ntfs::TAttribute &a) {
            std::vector<ntfs::TRun> runs;
            ntfs::DecodeRunList(a.RunList(rec), a.FirstVCN, a.LastVCN, 0, runs);
            if (runs.empty() || !runs.back().Sparse())
                return false;
            runs.back().Length = kHuge / cluster - runs.back().VCN;
            const std::vector<Byte> list = encodeRuns(runs);
            if (Int64(list.size()) > Int64(a.Length) - a.RunListOffset)
                return false;
            std::fill(rec.begin() + a.Offset + a.RunListOffset, rec.begin() + a.Offset + a.Length, Byte(0));
            std::copy(list.begin(), list.end(), rec.begin() + a.Offset + a.RunListOffset);
            putLe(rec, a.Offset + 24, std::uint64_t(kHuge / cluster - 1), 8);  // last VCN
            putLe(rec, a.Offset + 40, std::uint64_t(kHuge), 8);                // allocated size
            putLe(rec, a.Offset + 48, std::uint64_t(kHuge), 8);                // real size
            return true;
        }));
        CloseDriveHandle();
        v = analyse(copy);
        const Found *found = lookup(v, name, false);
        ASSERT_NE(found, nullptr);
        const TFile &file = Files.List[std::size_t(found->file)];
        ASSERT_EQ(file.FileInfo.aSize, kHuge);

        const QString target = dir.filePath(QStringLiteral("out/") + QFileInfo(name).fileName());
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(file, target, -1, -1, dir.filePath(QStringLiteral("out")));
        blnRecovering = false;
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(r.BytesWritten, kHuge);
        const Usage u = usageOf(target);
        EXPECT_EQ(u.length, kHuge);
        EXPECT_LE(u.allocated, Int64(1) << 20);
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(sha256Hex(out.read(before)), icatSha(QStringLiteral("ntfs"), name));
        ASSERT_TRUE(out.seek(kHuge - 4096));
        EXPECT_EQ(out.read(4096), QByteArray(4096, '\0'));
    }
}

}  // namespace
