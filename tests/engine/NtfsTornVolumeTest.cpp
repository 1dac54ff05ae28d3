// Hand-damaged copies of ntfs-torn.img (tests/fixtures/make_ntfs_torn.sh: mkntfs and ntfs-3g,
// some twenty files in folders, four deleted) compared with The Sleuth Kit's listing and icat of
// the untouched image:
// - a boot sector without its mark 55 AA is not used, also where its other values still parse
//   (one of them damaged besides): the volume is read through its backup boot sector;
// - a record torn at the end of its first stride (bytes 510-511 left holding the previous
//   write's sequence number) still gives the run list, the name and the resident data that
//   cross those bytes: they are restored from the update-sequence array as for a whole record;
// - a record whose update-sequence offset or count is impossible is read likewise, its array
//   taken from where NTFS keeps it.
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

#include <cctype>
#include <functional>
#include <string>
#include <map>

using namespace plendor::test;

namespace {

const QString kImage = QStringLiteral("ntfs-torn.img");

// What The Sleuth Kit says of the untouched image: every user entry (no system files, no named
// streams) by path, and icat's sha256 of each file's data by address.
struct TSleuthKitView {
    std::vector<TFlsEntry> Entries;
    std::map<QString, QString> Sha;  // "inode-type-id" -> sha256
};

TSleuthKitView sleuthKitView()
{
    TSleuthKitView v;
    const QString listing = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/ntfs-torn.fls"))));
    for (const TFlsEntry &e : FlsFromText(listing))
        if (!e.Path.startsWith(u'$') && !e.Path.contains(u':'))
            v.Entries.push_back(e);
    const QString sums = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/ntfs-torn.icat.sha256"))));
    for (const QString &line : sums.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() >= 2)
            v.Sha[f[0]] = f[1];
    }
    return v;
}

// A writable copy of the fixture.
QString copyOf(const QTemporaryDir &Dir, const QString &Name)
{
    const QString copy = Dir.filePath(Name);
    QFile::remove(copy);
    if (!QFile::copy(fixturePath(kImage), copy))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

bool patch(const QString &Image, Int64 At, const QByteArray &Bytes)
{
    QFile f(Image);
    return f.open(QIODevice::ReadWrite) && f.seek(At) && f.write(Bytes) == Bytes.size();
}

int ntfsVolume(const TAnalysedImage &a)
{
    for (int v : a.Volumes)
        if (Drives.List[size_t(v)].DriveSystem == dsNTFS)
            return v;
    return -1;
}

// Every entry fls lists of the untouched image is found on the volume, a folder as a folder,
// deleted as deleted, and each file listed saves the bytes icat gives. Returns the number of
// entries checked.
int expectListedAndSavedAsIcat(const TAnalysedImage &a, int Volume, const TSleuthKitView &Tsk, const QString &Dir)
{
    std::map<QString, int> found;
    const TFoundPaths paths(Volume);
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber == Volume && f.FirstCluster >= 0 && !f.aDeepAnalyse)
            found.emplace(LoosePathKey(paths.PathOf(int(i))), int(i));
    }
    int checked = 0;
    for (const TFlsEntry &e : Tsk.Entries) {
        SCOPED_TRACE(e.Path.toStdString());
        const auto it = found.find(LoosePathKey(e.Path));
        if (it == found.end()) {
            ADD_FAILURE() << "listed by fls, not found";
            continue;
        }
        ++checked;
        const TFileInfo &f = Files.List[size_t(it->second)].FileInfo;
        EXPECT_EQ(f.blnFolder, e.Folder);
        EXPECT_EQ(f.blnDeleted, e.Deleted);
        if (e.Folder || !Tsk.Sha.count(e.Address))
            continue;
        const QString target = Dir + QStringLiteral("/saved");
        QFile::remove(target);
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(it->second)], target);
        blnRecovering = false;
        EXPECT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(sha256Of(target), Tsk.Sha.at(e.Address)) << "icat " << e.Address.toStdString();
    }
    return checked;
}

struct TBootCase {
    const char *What;
    std::function<void(QByteArray &)> Spoil;  // sector 0
};

void PrintTo(const TBootCase &c, std::ostream *os) { *os << c.What; }

void clearMark(QByteArray &s)
{
    s[510] = 0;
    s[511] = 0;
}

const TBootCase kBoot[] = {
    {"mark cleared, MFT cluster moved by 200",
     [](QByteArray &s) {
         clearMark(s);
         Int64 mft = 0;
         for (int i = 7; i >= 0; --i)
             mft = (mft << 8) | Byte(s[48 + i]);
         mft += 200;
         for (int i = 0; i < 8; ++i)
             s[48 + i] = char(Byte(mft >> (8 * i)));
     }},
    {"mark cleared, 128 sectors per cluster", [](QByteArray &s) { clearMark(s); s[13] = char(0x80); }},
    {"mark cleared", clearMark},
    {"sector zeroed", [](QByteArray &s) { s.fill(0); }},
};

class NtfsDamagedBootSector : public ::testing::TestWithParam<TBootCase> {};

TEST_P(NtfsDamagedBootSector, VolumeIsReadThroughItsBackup)
{
    if (!haveFixture(kImage))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = copyOf(dir, QStringLiteral("boot.img"));
    ASSERT_FALSE(copy.isEmpty());
    QByteArray sector = readWholeFile(copy).left(512);
    GetParam().Spoil(sector);
    ASSERT_TRUE(patch(copy, 0, sector));

    const TSleuthKitView tsk = sleuthKitView();
    ASSERT_GE(tsk.Entries.size(), 20u);
    const TAnalysedImage a(copy);
    const int volume = ntfsVolume(a);
    ASSERT_GE(volume, 0) << a.Messages.join(u'\n').toStdString();
    const TDriveInfo &d = Drives.List[size_t(volume)];
    EXPECT_EQ(d.Analysed, aiFull);
    EXPECT_EQ(d.NTFSInfo.SectorsPerCluster, 8);
    EXPECT_EQ(int(expectListedAndSavedAsIcat(a, volume, tsk, dir.path())), int(tsk.Entries.size()));
}

INSTANTIATE_TEST_SUITE_P(SectorZero, NtfsDamagedBootSector, ::testing::ValuesIn(kBoot));

struct TTornCase {
    const char *Path;
    const char *Crossing;  // what of the record lies across bytes 510-511
};

void PrintTo(const TTornCase &c, std::ostream *os) { *os << c.Crossing; }

const TTornCase kTorn[] = {
    {"Frag/fragmented recording of the harbour festival.bin", "run list"},
    {"Names/Minutes of the yearly meeting of the allotment society held in the village hall on the first Saturday "
     "of March with the treasurer's report the garden plan for the coming season and the list of members who paid.txt",
     "name"},
    {"Small/resident.txt", "resident data"},
};

class NtfsTornStrideEnd : public ::testing::TestWithParam<TTornCase> {};

// The record's bytes 510-511 hold the sequence number less one, as a write cut off by a power
// failure can leave them: the record is torn, its file uncertain with the reason, and what
// crosses those bytes reads as it was written.
TEST_P(NtfsTornStrideEnd, IsTakenFromTheUpdateSequenceArray)
{
    const TTornCase &c = GetParam();
    if (!haveFixture(kImage))
        GTEST_SKIP() << "fixture missing";
    const QString path = QString::fromUtf8(c.Path);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = copyOf(dir, QStringLiteral("torn.img"));
    ASSERT_FALSE(copy.isEmpty());
    Int64 record = -1;
    {
        const TAnalysedImage a(copy);
        const int volume = ntfsVolume(a);
        ASSERT_GE(volume, 0);
        const int n = a.FilesOf(volume).value(LoosePathKey(path), -1);
        ASSERT_GE(n, 0);
        Int64 sector = 0;
        ASSERT_TRUE(NTFS.GetFileRecordSector(Files.List[size_t(n)], sector));
        const TDriveInfo &d = Drives.List[size_t(volume)];
        record = (d.FirstSector + sector) * d.BytesPerSector;
    }
    const QByteArray head = readWholeFile(copy).mid(record, 1024);
    const int usa = Byte(head[4]) | (Byte(head[5]) << 8);
    const int usn = Byte(head[usa]) | (Byte(head[usa + 1]) << 8);
    const int before = (usn - 1) & 0xFFFF;
    const char two[] = {char(before & 0xFF), char(before >> 8)};
    ASSERT_TRUE(patch(copy, record + 510, QByteArray(two, 2)));

    const TSleuthKitView tsk = sleuthKitView();
    const TAnalysedImage a(copy);
    const int volume = ntfsVolume(a);
    ASSERT_GE(volume, 0);
    EXPECT_EQ(int(expectListedAndSavedAsIcat(a, volume, tsk, dir.path())), int(tsk.Entries.size()));
    const int n = a.FilesOf(volume).value(LoosePathKey(path), -1);
    ASSERT_GE(n, 0) << "not listed under its name";
    EXPECT_EQ(Files.GetPrognosis(n), e_FilesText(2));
    const QString why = FoundFileRecordProblem(n);
    EXPECT_TRUE(why.contains(QLatin1String("bytes 0 to 511"))) << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Records, NtfsTornStrideEnd, ::testing::ValuesIn(kTorn));

// The found entry at Path (a folder too), or -1.
int entryAt(int Volume, const QString &Path)
{
    const TFoundPaths paths(Volume);
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber == Volume && f.FirstCluster >= 0 && !f.aDeepAnalyse &&
            LoosePathKey(paths.PathOf(int(i))) == LoosePathKey(Path))
            return int(i);
    }
    return -1;
}

struct THeaderCase {
    int Field;  // 4: the update-sequence offset, 6: its count
    int Value;
};

void PrintTo(const THeaderCase &c, std::ostream *os) { *os << (c.Field == 4 ? "offset " : "count ") << c.Value; }

// Offsets inside the header, odd, past the first stride or the record; counts that do not
// fit 1024-byte records (3).
const THeaderCase kHeaders[] = {{4, 0},  {4, 1},    {4, 40}, {4, 41}, {4, 43}, {4, 508}, {4, 1018}, {4, 1022},
                                {4, 65535}, {6, 0}, {6, 1},  {6, 2},  {6, 4},  {6, 9},   {6, 65535}};

const char *const kBrokenRecords[] = {
    "Old",  // a folder with two live and two deleted files
    "Frag/fragmented recording of the harbour festival.bin",
    "Photos/market.jpg",  // deleted
};

class NtfsBrokenRecordHeader : public ::testing::TestWithParam<std::tuple<THeaderCase, const char *>> {};

// A record whose update-sequence header is impossible is read as a torn record is: listed
// with its files as fls lists the untouched image, its data saved as icat gives it, and a file
// of it named as written from a damaged record.
TEST_P(NtfsBrokenRecordHeader, IsReadAsItLies)
{
    const THeaderCase &c = std::get<0>(GetParam());
    const QString path = QString::fromUtf8(std::get<1>(GetParam()));
    if (!haveFixture(kImage))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = copyOf(dir, QStringLiteral("header.img"));
    ASSERT_FALSE(copy.isEmpty());
    Int64 record = -1;
    {
        const TAnalysedImage a(copy);
        const int volume = ntfsVolume(a);
        ASSERT_GE(volume, 0);
        const int n = entryAt(volume, path);
        ASSERT_GE(n, 0);
        Int64 sector = 0;
        ASSERT_TRUE(NTFS.GetFileRecordSector(Files.List[size_t(n)], sector));
        const TDriveInfo &d = Drives.List[size_t(volume)];
        record = (d.FirstSector + sector) * d.BytesPerSector;
    }
    const char word[] = {char(c.Value & 0xFF), char(c.Value >> 8)};
    ASSERT_TRUE(patch(copy, record + c.Field, QByteArray(word, 2)));

    const TSleuthKitView tsk = sleuthKitView();
    const TAnalysedImage a(copy);
    const int volume = ntfsVolume(a);
    ASSERT_GE(volume, 0);
    EXPECT_EQ(int(expectListedAndSavedAsIcat(a, volume, tsk, dir.path())), int(tsk.Entries.size()));
    const int n = entryAt(volume, path);
    ASSERT_GE(n, 0) << "not listed under its name";
    if (Files.List[size_t(n)].FileInfo.blnFolder)
        return;  // its files are listed under it, each whole
    EXPECT_EQ(Files.GetPrognosis(n), e_FilesText(2));
    const TFileDoubt doubt = FoundFileDoubt(n);
    EXPECT_EQ(doubt.Kind, TFileDoubtKind::Record);
    EXPECT_TRUE(doubt.Reason.contains(QStringLiteral("update-sequence header (offset %1, count %2) is impossible")
                                          .arg(c.Field == 4 ? c.Value : 48)
                                          .arg(c.Field == 6 ? c.Value : 3)))
        << doubt.Reason.toStdString();
}

std::string headerCaseName(const ::testing::TestParamInfo<std::tuple<THeaderCase, const char *>> &Info)
{
    const THeaderCase &c = std::get<0>(Info.param);
    std::string name = std::string(c.Field == 4 ? "offset_" : "count_") + std::to_string(c.Value) + "_" +
                       std::get<1>(Info.param);
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Records, NtfsBrokenRecordHeader,
                         ::testing::Combine(::testing::ValuesIn(kHeaders), ::testing::ValuesIn(kBrokenRecords)),
                         headerCaseName);


struct TUnparsedCase {
    const char *What;
    int At;
    const char *Bytes;  // two or four bytes written there
    int Length;
};

void PrintTo(const TUnparsedCase &c, std::ostream *os) { *os << c.What; }

const TUnparsedCase kUnparsed[] = {
    {"signature", 0, "XXXX", 4},
    {"first attribute inside the header", 20, "\x03\x00", 2},
};

class NtfsUnparsedRecord : public ::testing::TestWithParam<std::tuple<TUnparsedCase, const char *>> {};

// A record that cannot be parsed at all gives no entry of its own; the folder's index still
// names it, as fls lists it: listed from there, Bad, not written, and a folder among them read
// in part. Every other entry is listed as fls lists it.
TEST_P(NtfsUnparsedRecord, IsListedFromItsFoldersIndex)
{
    const TUnparsedCase &c = std::get<0>(GetParam());
    const QString path = QString::fromUtf8(std::get<1>(GetParam()));
    if (!haveFixture(kImage))
        GTEST_SKIP() << "fixture missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = copyOf(dir, QStringLiteral("unparsed.img"));
    ASSERT_FALSE(copy.isEmpty());
    Int64 record = -1, number = -1;
    {
        const TAnalysedImage a(copy);
        const int volume = ntfsVolume(a);
        ASSERT_GE(volume, 0);
        const int n = entryAt(volume, path);
        ASSERT_GE(n, 0);
        Int64 sector = 0;
        ASSERT_TRUE(NTFS.GetFileRecordSector(Files.List[size_t(n)], sector));
        const TDriveInfo &d = Drives.List[size_t(volume)];
        record = (d.FirstSector + sector) * d.BytesPerSector;
        number = Files.List[size_t(n)].FileInfo.FirstCluster;
    }
    ASSERT_TRUE(patch(copy, record + c.At, QByteArray(c.Bytes, c.Length)));

    const TSleuthKitView tsk = sleuthKitView();
    const TAnalysedImage a(copy);
    const int volume = ntfsVolume(a);
    ASSERT_GE(volume, 0);
    for (const TFlsEntry &e : tsk.Entries) {
        SCOPED_TRACE(e.Path.toStdString());
        const int n = entryAt(volume, e.Path);
        ASSERT_GE(n, 0) << "listed by fls, not found";
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.blnFolder, e.Folder);
    }
    const int n = entryAt(volume, path);
    ASSERT_GE(n, 0);
    const TFileInfo &f = Files.List[size_t(n)].FileInfo;
    EXPECT_EQ(f.FirstCluster, number);
    EXPECT_EQ(Files.GetPrognosis(n), e_FilesText(4));
    if (f.blnFolder) {
        EXPECT_TRUE(Drives.List[size_t(volume)].DamagedFolders.count(number)) << "read in part";
        return;
    }
    const QString why = FoundFileDataProblem(n);
    EXPECT_TRUE(why.contains(QStringLiteral("MFT record %1").arg(number))) << why.toStdString();
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], dir.filePath(QStringLiteral("saved")));
    blnRecovering = false;
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("saved")))) << "nothing written for it";
}

std::string unparsedCaseName(const ::testing::TestParamInfo<std::tuple<TUnparsedCase, const char *>> &Info)
{
    std::string name = std::string(std::get<0>(Info.param).What) + "_" + std::get<1>(Info.param);
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Records, NtfsUnparsedRecord,
                         ::testing::Combine(::testing::ValuesIn(kUnparsed),
                                            ::testing::Values("Old", "Old/old1.txt",
                                                              "Frag/fragmented recording of the harbour festival.bin")),
                         unparsedCaseName);

}  // namespace
