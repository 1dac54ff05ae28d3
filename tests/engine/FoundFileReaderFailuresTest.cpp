// Reads that cannot give the data say so: a failed read ends as a failure with the system's
// error and the bytes read before it, never as zeros or as the end of the data. And what a
// reader copied keeps reading after the drive list has changed.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "tests/support/MountAndAnalyse.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <thread>

using namespace plendor::test;

namespace {

void resetEngine()
{
    InstallEngine();
    Files.List.clear();
    Drives.Clear();
    Drives.VMwares.clear();
    CloseDriveHandle();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The live file of that name on the drive, or -1.
int fileNamed(int drive, const QString &name)
{
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber == drive && f.strName.compare(name, Qt::CaseInsensitive) == 0 && !f.blnDeleted && !f.blnFolder)
            return int(i);
    }
    return -1;
}

// Byte offset on a FAT drive of the k-th cluster of a file's data.
Int64 clusterOffset(int drive, const TFileInfo &f, Int64 k)
{
    const TDriveInfo &d = Drives.List[size_t(drive)];
    for (const TFAT::TRun &r : FAT.GetFileRuns(f)) {
        if (k < r.Count)
            return Int64(d.FATInfo.DataFirstSector) * d.BytesPerSector + (r.First + k - 2) * FATClusterBytes(d);
        k -= r.Count;
    }
    return -1;
}

int addDrive(const QString &path, int bytesPerSector, Int64 firstSector, Int64 sectors)
{
    TDriveInfo d;
    TDrives::ClearInfo(d);
    d.Drive = path;
    d.Caption = QStringLiteral("test");
    d.DriveType = dkPartitionImage;
    d.BytesPerSector = bytesPerSector;
    d.FirstSector = firstSector;
    d.SectorsCount = sectors;
    return Drives.Add(d, false);
}

// What a case read, and the bytes it must have given before it ended.
struct Outcome {
    TReadBytes got;
    QByteArray want;
};

// Each case is a lambda that builds its own situation and returns what was read plus the bytes
// that should have come before the end. The loop then checks four things: the end status, the
// system error number, a fragment of the message, and those leading bytes.
TEST(FoundFileReaderFailures, ReadsThatCannotGiveTheDataFailWithTheReason)
{
    if (!haveFixture(QStringLiteral("fat16.img")) || !haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixtures not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fat16 = readWholeFile(fixturePath(QStringLiteral("fat16.img")));
    const QString report = QStringLiteral("Annual summary report 2023.txt");  // 6000 bytes, three clusters

    const struct Case {
        const char *name;
        std::function<Outcome()> read;
        TReadStatus status;
        int error;
        const char *says;  // part of the message
    } cases[] = {
        {"the image is cut short inside the file", [&] {
             // Each case resets first, so the lists hold only what that case mounts and file
             // numbers are not left over from the previous case.
             resetEngine();
             const QString copy = dir.filePath(QStringLiteral("cut.img"));
             EXPECT_TRUE(writeFile(copy, fat16));
             const int drive = MountAndAnalyse(copy);
             const int file = fileNamed(drive, report);
             // The whole file is read while the copy is still intact, so its first cluster can be
             // compared after the cut.
             const QByteArray whole = TFoundFileReader(file).Read(0, 6000).Data;
             const Int64 second = clusterOffset(drive, Files.List[size_t(file)].FileInfo, 1);
             // Cutting the copy at the second cluster's offset keeps the first cluster whole only
             // if that cluster lies before it.
             EXPECT_GT(second, clusterOffset(drive, Files.List[size_t(file)].FileInfo, 0));
             QFile(copy).resize(second);
             const Int64 cluster = FATClusterBytes(Drives.List[size_t(drive)]);
             // The expected data is the first cluster's bytes: a read that fails must still hand
             // back what it got before the cut, not zeros and not nothing.
             return Outcome{TFoundFileReader(file).Read(0, 6000), whole.left(cluster)};
         }, TReadStatus::Failed, ENODATA, "ends at byte"},
        {"the device reports an input/output error", [&] {
             // Reading a process's own memory where nothing is mapped fails with EIO.
             resetEngine();
             const int drive = addDrive(QStringLiteral("/proc/self/mem"), 512, 0, 64);
             TFile carved;
             carved.FileInfo.blnFolder = false;
             carved.FileInfo.aDeepAnalyse = true;
             carved.FileInfo.aDriveNumber = drive;
             carved.FileInfo.FirstCluster = 8;
             carved.FileInfo.aSize = 1000;
             // Nothing is expected before the failure, because the very first sector read already
             // fails.
             return Outcome{TFoundFileReader(carved, -1, 77).Read(0, 1000), {}};
         }, TReadStatus::Failed, EIO, "Input/output error"},
        {"the device fails the next reader of a run again, after the first one failed", [&] {
             resetEngine();
             const int drive = addDrive(QStringLiteral("/proc/self/mem"), 512, 0, 64);
             // Both readers are made while `run` is alive. The second must report EIO again,
             // rather than ending with no data and no error.
             const TKeptSources run;
             const TReadBytes first = TDriveReader(drive).Read(512, 4096);
             EXPECT_EQ(first.End.Error, EIO) << first.End.Message.toStdString();
             return Outcome{TDriveReader(drive).Read(512, 4096), {}};
         }, TReadStatus::Failed, EIO, "Input/output error"},
        {"the drive itself reports an input/output error", [&] {
             resetEngine();
             const int drive = addDrive(QStringLiteral("/proc/self/mem"), 512, 0, 64);
             return Outcome{TDriveReader(drive).Read(512, 4096), {}};
         }, TReadStatus::Failed, EIO, "Input/output error"},
        {"a block of a compressed image does not decode", [&] {
             resetEngine();
             const QString copy = dir.filePath(QStringLiteral("packed-source.img"));
             EXPECT_TRUE(writeFile(copy, fat16));
             const int source = MountAndAnalyse(copy);
             // Saving is switched on for the copy, and the saved file is then mounted in place of
             // the source.
             Drives.CanSave = true;
             const TSaveResult saved = Drives.Save(source, 0, Drives.List[size_t(source)].SectorsCount,
                                                   dir.filePath(QStringLiteral("packed")), true);
             EXPECT_EQ(saved.Status, TSaveStatus::Done) << saved.Message.toStdString();
             resetEngine();
             const int drive = MountAndAnalyse(saved.FileName);
             const int file = fileNamed(drive, report);
             const QByteArray whole = TFoundFileReader(file).Read(0, 6000).Data;
             // Garbage in place of the packed block that holds the file's first cluster.
             const Int64 at = clusterOffset(drive, Files.List[size_t(file)].FileInfo, 0);
             // The table has one entry per 65536 bytes of the drive. For example, a first cluster
             // at byte 70000 uses Table[1]. The entry's value is the file position that is
             // overwritten with 64 bytes of 0xFF below.
             const Int64 entry = Drives.List[size_t(drive)].DiskImage.Table[size_t(at / 65536)];
             EXPECT_GT(entry, 0) << "the block is stored packed";
             QFile f(saved.FileName);
             EXPECT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(entry);
             f.write(QByteArray(64, char(0xFF)));
             f.close();
             // This confirms the intact packed image gave all 6000 bytes, so the later failure
             // comes from the damaged block alone.
             EXPECT_EQ(whole.size(), 6000);
             return Outcome{TFoundFileReader(file).Read(0, 6000), {}};
         }, TReadStatus::Failed, EIO, "Input/output error"},
        {"the MFT record named by the entry is not a record", [&] {
             resetEngine();
             const int drive = MountAndAnalyse(fixturePath(QStringLiteral("ntfs.img")));
             const int file = fileNamed(drive, QStringLiteral("q4.csv"));
             EXPECT_GE(file, 0);
             // std::max keeps a missing file from indexing with -1. The EXPECT_GE above has
             // already reported that case.
             TFile moved = Files.List[size_t(std::max(file, 0))];
             // Moving the entry to the boot sector makes the reader find something that exists but
             // is not an MFT record.
             moved.FileInfo.FirstSector = 0;  // the boot sector
             return Outcome{TFoundFileReader(moved, -1, 5).Read(0, 100), {}};
         }, TReadStatus::Failed, EUCLEAN, "MFT record"},  // there, but damaged
        {"no such entry", [&] {
             // Past the end of the found-file list, which needs no mounted drive.
             return Outcome{TFoundFileReader(int(Files.List.size()) + 5).Read(0, 100), {}};
         }, TReadStatus::Failed, ENOENT, "not in the found-file list"},
        {"no such drive", [&] {
             // Three past the last drive number, so no drive exists there.
             return Outcome{TDriveReader(Drives.Count() + 3).Read(0, 100), {}};
         }, TReadStatus::Failed, ENODEV, "not in the drive list"},
        {"a reader made outside the user-interface thread", [&] {
             resetEngine();
             const int drive = MountAndAnalyse(fixturePath(QStringLiteral("fat16.img")));
             const int file = fileNamed(drive, report);
             std::unique_ptr<TFoundFileReader> reader;
             // The preset text makes an empty result show that ReadFileData ran in the thread and
             // refused, not that it was skipped.
             QByteArray direct = "not called";
             std::thread([&] {
                 reader = std::make_unique<TFoundFileReader>(file);
                 // Both the reader's construction and the direct read happen off the main thread.
                 // The reader's Read is called after the join, on the main thread, and must still
                 // fail with EPERM.
                 direct = ReadFileData(Files.List[size_t(file)], -1, 0, 100);
             }).join();
             EXPECT_TRUE(direct.isEmpty()) << "ReadFileData looked at the lists from another thread";
             return Outcome{reader->Read(0, 100), {}};
         }, TReadStatus::Failed, EPERM, "outside the user-interface thread"},
        {"the drive and its files left the lists after the reader was made", [&] {
             resetEngine();
             const QString copy = dir.filePath(QStringLiteral("gone.img"));
             EXPECT_TRUE(writeFile(copy, fat16));
             const int drive = MountAndAnalyse(copy);
             const TFoundFileReader reader(fileNamed(drive, report));
             const QByteArray whole = reader.Read(0, 6000).Data;
             // The drive is removed and another image takes drive number 0. A reader that looked
             // its drive up again by number would now land on the NTFS drive.
             Drives.Delete(drive);
             EXPECT_EQ(MountAndAnalyse(fixturePath(QStringLiteral("ntfs.img"))), 0);
             // The reader must give the same 6000 bytes with status Ok, from what it copied when
             // it was made.
             return Outcome{reader.Read(0, 6000), whole};
         }, TReadStatus::Ok, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = c.read();
        EXPECT_EQ(o.got.End.Status, c.status) << o.got.End.Message.toStdString();
        EXPECT_EQ(o.got.End.Error, c.error) << o.got.End.Message.toStdString();
        EXPECT_TRUE(o.got.End.Message.contains(QLatin1String(c.says))) << o.got.End.Message.toStdString();
        EXPECT_EQ(o.got.Data, o.want) << "the bytes before the end";
    }
    // The final reset leaves no drives or files behind for later tests in the same binary.
    resetEngine();
}

// The write-out of a file whose data cannot be read says so, and keeps what was read.
TEST(FoundFileReaderFailures, WriteOutOfACutImageSaysTheReadFailed)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture not built";
    resetEngine();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("cut.img"));
    ASSERT_TRUE(writeFile(copy, readWholeFile(fixturePath(QStringLiteral("fat16.img")))));
    const int drive = MountAndAnalyse(copy);
    const int file = fileNamed(drive, QStringLiteral("Annual summary report 2023.txt"));
    ASSERT_GE(file, 0);
    const QByteArray whole = TFoundFileReader(file).Read(0, 6000).Data;
    const Int64 second = clusterOffset(drive, Files.List[size_t(file)].FileInfo, 1);
    // Cutting at the second cluster leaves only the first of the file's three clusters in the
    // image.
    ASSERT_TRUE(QFile(copy).resize(second));

    const QString target = dir.filePath(QStringLiteral("out.txt"));
    // The flag is set only around the write-out and cleared right after, so it does not carry over
    // into later tests.
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(file)], target);
    blnRecovering = false;
    const Int64 cluster = FATClusterBytes(Drives.List[size_t(drive)]);
    EXPECT_EQ(r.Status, TFileSaveStatus::ReadFailed) << r.Message.toStdString();
    // With the three clusters of 6000 bytes, a cluster is 2048 bytes, so the message must contain
    // "after 2048 of 6000 bytes".
    EXPECT_TRUE(r.Message.contains(QStringLiteral("after %1 of 6000 bytes").arg(cluster))) << r.Message.toStdString();
    // The target keeps the bytes that were read before the failure, and BytesWritten counts
    // exactly those.
    EXPECT_EQ(readWholeFile(target), whole.left(cluster));
    EXPECT_EQ(r.BytesWritten, cluster);
    resetEngine();
}

// ReadFileData keeps its reader for the next piece of the same file, but not once the drive
// has been read again: an image replaced by another at the same path, with the same entry,
// reads the new bytes.
TEST(FoundFileReaderFailures, ReadFileDataTakesANewReaderOnceTheDriveIsReadAgain)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture not built";
    resetEngine();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("image.img"));
    QByteArray image = readWholeFile(fixturePath(QStringLiteral("fat16.img")));
    ASSERT_TRUE(writeFile(path, image));
    int drive = MountAndAnalyse(path);
    int file = fileNamed(drive, QStringLiteral("README.TXT"));
    ASSERT_GE(file, 0);
    const TFile before = Files.List[size_t(file)];
    // This first read lets ReadFileData keep a reader for this file on the old drive.
    const QByteArray first = ReadFileData(before, -1, 0, 400);
    ASSERT_EQ(first.size(), 400);
    const Int64 at = clusterOffset(drive, before.FileInfo, 0);

    resetEngine();
    // The first 400 bytes of the file's data are overwritten with 'X' in the copy, at the offset
    // worked out on the old drive.
    image.replace(at, 400, QByteArray(400, 'X'));
    const QString other = dir.filePath(QStringLiteral("other.img"));
    ASSERT_TRUE(writeFile(other, image));
    // Removing the old file and then renaming the new one over it makes the same path name a
    // different file.
    ASSERT_TRUE(QFile::remove(path) && QFile::rename(other, path));  // another file, the same path
    drive = MountAndAnalyse(path);
    file = fileNamed(drive, QStringLiteral("README.TXT"));
    ASSERT_GE(file, 0);
    EXPECT_EQ(ReadFileData(Files.List[size_t(file)], -1, 0, 400), QByteArray(400, 'X'));
    // The old TFile value still names the same entry. Its read at byte 100 must see the new 'X'
    // bytes, so the reader kept from the first read must not be reused.
    EXPECT_EQ(ReadFileData(before, -1, 100, 10), QByteArray(10, 'X'));
    resetEngine();
}

// A drive's bytes count from its first sector in its own sector size, and end where it does.
TEST(FoundFileReaderFailures, DriveReadsCountFromTheFirstSectorInItsSectorSize)
{
    resetEngine();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each byte mixes its own offset with its 4096-byte sector index, so a read from the wrong
    // sector or offset gives different bytes.
    QByteArray image(16 * 4096, '\0');
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char((i * 7 + i / 4096) & 0xFF);
    const QString path = dir.filePath(QStringLiteral("4k.img"));
    ASSERT_TRUE(writeFile(path, image));
    const int inside = addDrive(path, 4096, 2, 4);   // bytes 8192 .. 24575
    const int past = addDrive(path, 4096, 14, 4);    // claims two sectors more than the image holds

    const struct {
        int drive;
        Int64 offset, size;
        TReadStatus status;
        int error;
        QByteArray want;
    } cases[] = {
        {inside, 100, 50, TReadStatus::Ok, 0, image.mid(8192 + 100, 50)},
        {inside, 4 * 4096 - 10, 100, TReadStatus::EndOfData, 0, image.mid(8192 + 4 * 4096 - 10, 10)},
        {inside, 4 * 4096, 1, TReadStatus::EndOfData, 0, {}},
        {inside, -1, 10, TReadStatus::Failed, EINVAL, {}},
        {past, 4096, 2 * 4096, TReadStatus::Failed, ENODATA, image.mid(15 * 4096, 4096)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("drive " + std::to_string(c.drive) + " at " + std::to_string(c.offset));
        const TReadBytes got = TDriveReader(c.drive).Read(c.offset, c.size);
        EXPECT_EQ(got.End.Status, c.status) << got.End.Message.toStdString();
        EXPECT_EQ(got.End.Error, c.error);
        EXPECT_EQ(got.Data, c.want);
        // GetDriveData is checked only for offsets of zero or more, and must give the same bytes
        // the reader gave.
        if (c.offset >= 0)
            EXPECT_EQ(Drives.GetDriveData(c.drive, c.offset, c.size), c.want);
    }
    // The final reset closes the drive handle on the temporary image before the directory is
    // removed.
    resetEngine();
}

}  // namespace
