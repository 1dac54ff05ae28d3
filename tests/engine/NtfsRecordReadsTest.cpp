// A save asks several things of one NTFS file in a row: where its data lies (its reader), whether
// its record was written only in part, and which streams it has. On ntfs-torn.img
// (tests/fixtures/make_ntfs_torn.sh), with Small/resident.txt's record torn at the end of its
// first stride as in NtfsTornVolumeTest:
// - each file's record is read from the image once for all three, counted as the process's read
//   calls (/proc/self/io), and the answers are those of a fresh read;
// - a record kept from one read is never the answer for another image at the same place, nor
//   after the volume is analysed again over changed bytes.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/ntfs/e_uNTFS.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace plendor::test;

namespace {

const QString kImage = QStringLiteral("ntfs-torn.img");
const QString kTorn = QStringLiteral("Small/resident.txt");

// The read calls this process has made so far (syscr of /proc/self/io); -1 when the kernel
// does not count them. Each call reads the file with one pread of its own.
long long readCalls()
{
    const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[1024] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    const char *at = n > 0 ? std::strstr(text, "syscr:") : nullptr;
    long long calls = -1;
    return at && std::sscanf(at, "syscr: %lld", &calls) == 1 ? calls : -1;
}

bool patch(const QString &Image, Int64 At, const QByteArray &Bytes)
{
    QFile f(Image);
    return f.open(QIODevice::ReadWrite) && f.seek(At) && f.write(Bytes) == Bytes.size();
}

// A copy of the fixture at Name in Dir.
QString copyOf(const QTemporaryDir &Dir, const QString &Name)
{
    const QString copy = Dir.filePath(Name);
    QFile::remove(copy);
    if (!QFile::copy(fixturePath(kImage), copy))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

int ntfsVolume(const std::vector<int> &Volumes)
{
    for (int v : Volumes)
        if (Drives.List[size_t(v)].DriveSystem == dsNTFS)
            return v;
    return -1;
}

// The found file at Path on Volume; -1 when it is not listed.
int fileAt(int Volume, const QString &Path)
{
    const TFoundPaths paths(Volume);
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber == Volume && !f.blnFolder && f.FirstCluster >= 0 && !f.aDeepAnalyse
            && LoosePathKey(paths.PathOf(int(i))) == LoosePathKey(Path))
            return int(i);
    }
    return -1;
}

// Where the record of Path lies on the image, and the two bytes that tear it: the end of its
// first stride holding the sequence number before its own (a write cut off part-way).
struct TTornRecord {
    Int64 Record = -1;  // byte of the image
    QByteArray Torn;    // for bytes 510-511 of the record

    bool Find(const QString &Image, int Volume, const QString &Path)
    {
        const int n = fileAt(Volume, Path);
        Int64 sector = 0;
        if (n < 0 || !NTFS.GetFileRecordSector(Files.List[size_t(n)], sector))
            return false;
        const TDriveInfo &d = Drives.List[size_t(Volume)];
        Record = (d.FirstSector + sector) * d.BytesPerSector;
        const QByteArray head = readWholeFile(Image).mid(Record, 1024);
        if (head.size() < 1024)
            return false;
        const int usa = Byte(head[4]) | (Byte(head[5]) << 8);
        const int usn = Byte(head[usa]) | (Byte(head[usa + 1]) << 8);
        const int before = (usn - 1) & 0xFFFF;
        const char two[] = {char(before & 0xFF), char(before >> 8)};
        Torn = QByteArray(two, 2);
        return true;
    }
};

// What a save of file n asks of it, one after another, as the save walk asks it.
struct TSaveQuestions {
    QByteArray Data;
    QString Damage, Record;
    size_t Streams = 0;
};

TSaveQuestions askAsASave(int n)
{
    TSaveQuestions q;
    const TFoundFileReader reader(n);
    q.Damage = reader.Damage();
    q.Data = reader.Read(0, reader.Size()).Data;
    q.Record = FoundFileRecordProblem(n);
    q.Streams = NTFS.FillADS(Files.List[size_t(n)]).size();
    return q;
}

QString sha256(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

class NtfsRecordReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveFixture(kImage))
            GTEST_SKIP() << "fixture missing";
        if (readCalls() < 0)
            GTEST_SKIP() << "the kernel does not count a process's read calls";
        ASSERT_TRUE(Dir.isValid());
        Image = copyOf(Dir, QStringLiteral("torn.img"));
        ASSERT_FALSE(Image.isEmpty());
        const TAnalysedImage a(Image);
        const int volume = ntfsVolume(a.Volumes);
        ASSERT_GE(volume, 0);
        ASSERT_TRUE(Record.Find(Image, volume, kTorn));
        ASSERT_TRUE(patch(Image, Record.Record + 510, Record.Torn));
    }

    QTemporaryDir Dir;
    QString Image;
    TTornRecord Record;
};

// Small files whose data lies in their record, the torn one among them, and files with data in
// runs: at most one read of the image each for the record, whatever is asked of them, and the
// same answers as a record read afresh gives.
TEST_F(NtfsRecordReads, ASaveReadsEachRecordOnce)
{
    struct TCase {
        const char *Path;
        const char *Sha;  // of the file's data, as icat gives it
        bool Torn;
        int DataReads;  // of its data outside the record: one run or none
    };
    const TCase cases[] = {
        {"Small/resident.txt", "415a878f4958735176d64c4254aa07cdd8bd11ff032cfdd24bdd5237aeb2971f", true, 0},
        {"Small/tiny.txt", "acb23b97dbf7842a0e7a927d6cfe845c0c571f1a3ce8868eaabf635b56a1a4cf", false, 0},
        {"Old/old1.txt", "295c504a5ede71674e8a60b90f7e2e626c230cb2927574582fbb2168cfc4512d", false, 1},
    };
    const TAnalysedImage a(Image);
    const int volume = ntfsVolume(a.Volumes);
    ASSERT_GE(volume, 0);
    // The read calls of the counting alone, made between two counts.
    const long long before = readCalls();
    const long long counting = readCalls() - before;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Path);
        const int n = fileAt(volume, QString::fromUtf8(c.Path));
        ASSERT_GE(n, 0);
        const long long start = readCalls();
        const TSaveQuestions first = askAsASave(n);
        // The record comes with the block of the MFT it lies in: a neighbour's may have read it.
        const long long reads = readCalls() - start - counting;
        EXPECT_LE(reads, 1 + c.DataReads) << "read calls for one file's record and data";
        EXPECT_GE(reads, c.DataReads) << "read calls for one file's data";
        EXPECT_EQ(sha256(first.Data), QString::fromLatin1(c.Sha));
        EXPECT_TRUE(first.Damage.isEmpty()) << first.Damage.toStdString();
        EXPECT_EQ(first.Record.contains(QLatin1String("bytes 0 to 511")), c.Torn) << first.Record.toStdString();
        EXPECT_GE(first.Streams, 3u);  // its standard information, its name and its data at least
        // Asked again at once: nothing more is read of the record.
        const long long again = readCalls();
        const TSaveQuestions second = askAsASave(n);
        EXPECT_EQ(readCalls() - again - counting, c.DataReads);
        EXPECT_EQ(second.Data, first.Data);
        EXPECT_EQ(second.Record, first.Record);
        EXPECT_EQ(second.Streams, first.Streams);
    }
}

// Two images in the drive list whose torn file's record lies at the same place, one torn and
// one whole, asked in turn: each answers for its own bytes. Then the whole image's bytes are
// torn as well and its volume analysed again: the record kept from before is not the answer.
TEST_F(NtfsRecordReads, AKeptRecordAnswersOnlyForItsOwnImageAndAnalysis)
{
    const QString whole = copyOf(Dir, QStringLiteral("whole.img"));
    ASSERT_FALSE(whole.isEmpty());
    const TAnalysedImage a(Image);
    const int torn = ntfsVolume(a.Volumes);
    ASSERT_GE(torn, 0);
    // The second image joins the list as a user's second mount does.
    const int first = Drives.Count();
    ASSERT_TRUE(Drives.Mount(whole));
    std::vector<int> added;
    for (int i = first; i < Drives.Count(); ++i) {
        if (Drives.IsPhysical(i))
            continue;
        Drives.GetInfo(i, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(i);
        blnAnalysing = false;
        added.push_back(i);
    }
    const int other = ntfsVolume(added);
    ASSERT_GE(other, 0);
    const auto reason = [](int Volume) {
        const int n = fileAt(Volume, kTorn);
        return n < 0 ? QStringLiteral("not listed") : FoundFileRecordProblem(n);
    };
    const auto isTorn = [](const QString &why) { return why.contains(QLatin1String("bytes 0 to 511")); };
    {
        Int64 s1 = 0, s2 = 0;
        ASSERT_TRUE(NTFS.GetFileRecordSector(Files.List[size_t(fileAt(torn, kTorn))], s1));
        ASSERT_TRUE(NTFS.GetFileRecordSector(Files.List[size_t(fileAt(other, kTorn))], s2));
        ASSERT_EQ(s1, s2) << "the two records lie at the same place of their images";
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(isTorn(reason(torn))) << reason(torn).toStdString();
        EXPECT_EQ(reason(other), QString());
    }
    ASSERT_TRUE(patch(whole, Record.Record + 510, Record.Torn));
    blnAnalysing = true;
    AnalyseDrive(other);
    blnAnalysing = false;
    EXPECT_TRUE(isTorn(reason(other))) << reason(other).toStdString();
}

}  // namespace
