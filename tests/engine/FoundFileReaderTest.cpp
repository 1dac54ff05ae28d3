// Found files and drives read on worker threads: every file of the FAT, NTFS and carving
// fixtures read at random offsets by four threads, against the fixtures' records, while the
// user-interface thread mounts, analyses and removes another image; and reads that fail say so.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uDeepScan.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "engine/ntfs/e_uNTFS.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

using namespace plendor::test;

namespace {

// The SHA-256 in hex as bytes (the shared sha256 gives it as a string).
QByteArray sha256Hex(const QByteArray &b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
}

void resetEngine()
{
    Files.List.clear();
    Drives.Clear();
    Drives.VMwares.clear();
    CloseDriveHandle();
}

// Mounts an image and analyses its volume (or carves it when it holds no file system).
int mountAndAnalyse(const QString &image)
{
    if (!Drives.Mount(image))
        return -1;
    const int drive = Drives.Count() - 1;
    Drives.GetInfo(drive, true, true, false);
    blnAnalysing = true;
    if (Drives.List[size_t(drive)].DriveSystem == dsUnknown)
        DeepAnalyseDrive(drive);
    else
        AnalyseDrive(drive);
    blnAnalysing = false;
    return drive;
}

// What one reader must give: its whole data, checked against the fixture's record where the
// record names the file; for the rest, what the reader itself read on the user-interface thread.
struct Expected {
    std::shared_ptr<const TFoundFileReader> file;
    std::shared_ptr<const TDriveReader> drive;
    QByteArray data;
    std::string what;
};

// The path rule of the FAT fixtures' records: a deleted short name lost its first letter and
// short names keep their case, so both sides drop the first letter and compare lower-cased.
QString recordKey(const QString &path)
{
    QStringList parts;
    for (const QString &p : path.split(QLatin1Char('/')))
        parts << p.mid(1).toLower();
    return parts.join(QLatin1Char('/'));
}

// A reader of one entry with its whole data, read on the user-interface thread; a fixture
// reads without failure, and the reader carries the entry's id.
Expected fileReader(int file, int ads, const std::string &what)
{
    Expected e;
    e.what = what;
    e.file = std::make_shared<TFoundFileReader>(file, ads);
    EXPECT_EQ(e.file->Id(), Files.List[size_t(file)].Id) << what;
    EXPECT_NE(e.file->Id(), 0) << what;
    const TReadBytes b = e.file->Read(0, e.file->Size());
    EXPECT_FALSE(b.End.failed()) << what << ": " << b.End.Message.toStdString();
    EXPECT_EQ(b.Id, e.file->Id()) << what;
    e.data = b.Data;
    return e;
}

// FAT volumes: the files the script's record says are recoverable must read as recorded.
void addFatFiles(const QString &name, int drive, std::vector<Expected> &out, int &checked)
{
    QMultiHash<QString, int> byKey;
    const TFoundPaths paths(drive);
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber == drive && !f.FileInfo.blnFolder && f.FileInfo.FirstCluster >= 0
            && f.ParentCluster != pcLostAndFound)
            byKey.insert(recordKey(paths.PathOf(int(i))), int(i));
    }
    std::map<int, QString> oracle;
    for (const FixtureEntry &r : ReadFixtureRecord(name)) {
        if (!r.recoverable)
            continue;
        for (auto it = byKey.constFind(recordKey(r.path)); it != byKey.cend() && it.key() == recordKey(r.path); ++it) {
            const TFileInfo &f = Files.List[size_t(*it)].FileInfo;
            if (f.aSize == r.size && f.blnDeleted == r.deleted)
                oracle[*it] = r.sha;
        }
        EXPECT_TRUE(r.note.contains(QLatin1String("entry overwritten")) || byKey.contains(recordKey(r.path)))
            << name.toStdString() << ": not found: " << r.path.toStdString();
    }
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if (f.FileInfo.aDriveNumber != drive || f.FileInfo.blnFolder || f.FileInfo.FirstCluster < 0)
            continue;
        Expected e = fileReader(int(i), -1, name.toStdString() + " " + f.FileInfo.strName.toStdString());
        const auto o = oracle.find(int(i));
        if (o != oracle.end()) {
            EXPECT_EQ(sha256Hex(e.data), o->second.toLatin1()) << e.what;
            ++checked;
        }
        out.push_back(std::move(e));
    }
}

// NTFS volumes: every stream icat reads (address record-type-id, sha256, size), found by its
// record number and, for a named stream, its name as fls lists it.
void addNtfsFiles(const QString &name, int drive, std::vector<Expected> &out, int &checked)
{
    QHash<QString, QString> pathOf;  // address -> path as fls lists it
    const QString fls = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.fls").arg(name))));
    for (const QString &line : fls.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1String(":\t"));
        if (colon < 0)
            continue;
        const QString address = line.left(colon).section(QLatin1Char(' '), -1);
        pathOf.insert(address, line.mid(colon + 2));
    }
    QMultiHash<Int64, int> byRecord;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber == drive && f.FirstCluster >= 0)
            byRecord.insert(f.FirstCluster, int(i));
    }
    const QString sums = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.icat.sha256").arg(name))));
    for (const QString &line : sums.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 3)
            continue;
        const QString path = pathOf.value(f[0]);
        const QString last = path.section(QLatin1Char('/'), -1);
        const QString stream = last.contains(QLatin1Char(':')) ? last.section(QLatin1Char(':'), 1) : QString();
        const Int64 size = f[2].toLongLong();
        if (path == QLatin1String("$BadClus:$Bad"))
            continue;  // the whole volume, sparse: icat gives nothing for it
        const std::string what = name.toStdString() + " " + f[0].toStdString() + " " + path.toStdString();
        // The entries of the record (hard links share it); a folder's own entry has no data.
        int file = -1, ads = -1;
        for (auto it = byRecord.constFind(f[0].section(QLatin1Char('-'), 0, 0).toLongLong());
             it != byRecord.cend() && it.key() == f[0].section(QLatin1Char('-'), 0, 0).toLongLong(); ++it) {
            const TFile &entry = Files.List[size_t(*it)];
            if (stream.isEmpty()) {
                if (!entry.FileInfo.blnFolder && entry.FileInfo.aSize == size)
                    file = *it;
                continue;
            }
            const TADSDynArray streams = NTFS.FillADS(entry);
            for (size_t k = 0; k < streams.size(); ++k)
                if (streams[k].Name == stream && streams[k].aType == f[0].section(QLatin1Char('-'), 1, 1).toLongLong())
                    file = *it, ads = int(k);
        }
        if (stream.isEmpty() && file < 0 && path.isEmpty())
            continue;  // a folder's index that fls lists under the folder's own name
        if (file < 0) {
            // A folder's index stream is its own entry's: nothing to read through a file entry.
            bool folder = false;
            for (auto it = byRecord.constFind(f[0].section(QLatin1Char('-'), 0, 0).toLongLong()); it != byRecord.cend()
                 && it.key() == f[0].section(QLatin1Char('-'), 0, 0).toLongLong(); ++it)
                folder = folder || Files.List[size_t(*it)].FileInfo.blnFolder;
            EXPECT_TRUE(folder && stream.isEmpty()) << what << ": no entry reads it";
            continue;
        }
        Expected e = fileReader(file, ads, what);
        EXPECT_EQ(sha256Hex(e.data.left(size)), f[1].toLatin1()) << what;
        ++checked;
        out.push_back(std::move(e));
    }
}

// The carving fixture: a carved file is the bytes of the image from its start; where the
// record's file starts there, those bytes begin with the recorded file.
void addCarvedFiles(int drive, const QByteArray &image, std::vector<Expected> &out, int &checked)
{
    std::map<Int64, std::pair<Int64, QByteArray>> recorded;  // start sector -> size, sha256
    for (const QByteArray &line : readWholeFile(sourcePath(QStringLiteral("tests/fixtures/carve.files.tsv"))).split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() >= 4 && !line.startsWith('#'))
            recorded[f[0].toLongLong()] = {f[1].toLongLong(), f[3].trimmed().toLower()};
    }
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber != drive || !f.aDeepAnalyse || f.blnFolder)
            continue;
        Expected e = fileReader(int(i), -1, "carve " + f.strName.toStdString());
        EXPECT_EQ(e.data, image.mid(f.FirstCluster * 512, f.aSize)) << e.what;
        const auto r = recorded.find(f.FirstCluster);
        if (r != recorded.end() && f.aSize >= r->second.first) {
            EXPECT_EQ(sha256Hex(e.data.left(r->second.first)), r->second.second) << e.what;
            ++checked;
        }
        out.push_back(std::move(e));
    }
}

// Four threads read every reader at random places, each read checked against the data the
// reader must give; the user-interface thread meanwhile mounts, analyses, reads and removes
// another image, so the drive list and the found-file list grow, move and shrink under them.
// Besides the plain images, the FAT16 volume is read from a compressed copy of it and the
// two volumes of the whole-disk fixture from its VMware image: the readers of those (and of
// the two images) are read by every thread at once, so their block cache and extent files
// are shared.
TEST(FoundFileReader, FixturesReadOnFourThreadsWhileAnotherImageIsAnalysed)
{
    const char *images[] = {"fat16.img", "fat32.img", "ntfs.img", "ntfs4k.img", "carve.img",
                            "fat12.img", "disk.img",  "disk.vmdk"};
    for (const char *image : images)
        if (!haveFixture(QString::fromLatin1(image)))
            GTEST_SKIP() << "fixture " << image << " not built";
    resetEngine();
    InstallEngine();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    std::vector<Expected> readers;
    std::vector<size_t> shared;  // readers every thread reads often
    int checked = 0;
    auto addDriveReader = [&](int drive, const QByteArray &image, const std::string &what) {
        Expected whole;
        whole.what = what + " drive";
        whole.drive = std::make_shared<TDriveReader>(drive);
        const TDriveInfo &d = Drives.List[size_t(drive)];
        ASSERT_GT(whole.drive->Size(), 0) << whole.what;
        whole.data = image.mid(d.FirstSector * d.BytesPerSector, whole.drive->Size());
        ASSERT_EQ(Int64(whole.data.size()), whole.drive->Size()) << whole.what;
        readers.push_back(std::move(whole));
    };
    for (const char *image : {"fat16", "fat32", "ntfs", "ntfs4k", "carve"}) {
        const QString name = QString::fromLatin1(image);
        const QString path = fixturePath(name + QStringLiteral(".img"));
        const int drive = mountAndAnalyse(path);
        ASSERT_GE(drive, 0) << image;
        const QByteArray bytes = readWholeFile(path);
        const TDriveSystem system = Drives.List[size_t(drive)].DriveSystem;
        if (system == dsNTFS)
            addNtfsFiles(name, drive, readers, checked);
        else if (system == dsUnknown)
            addCarvedFiles(drive, bytes, readers, checked);
        else
            addFatFiles(name, drive, readers, checked);
        addDriveReader(drive, bytes, image);
        if (std::string(image) == "fat16") {
            // A compressed copy of the volume, saved by the engine and mounted.
            Drives.CanSave = true;
            const TSaveResult saved = Drives.Save(drive, 0, Drives.List[size_t(drive)].SectorsCount,
                                                  dir.filePath(QStringLiteral("fat16")), true);
            ASSERT_EQ(saved.Status, TSaveStatus::Done) << saved.Message.toStdString();
            const int packed = mountAndAnalyse(saved.FileName);
            ASSERT_TRUE(Drives.List[size_t(packed)].DiskImage.Compressed);
            const size_t first = readers.size();
            addFatFiles(name, packed, readers, checked);
            shared.push_back(first);
            addDriveReader(packed, bytes, "compressed fat16");
            shared.push_back(readers.size() - 1);
        }
    }
    {
        // The whole-disk fixture as a VMware image: its FAT32 and NTFS volumes.
        ASSERT_TRUE(Drives.Mount(fixturePath(QStringLiteral("disk.vmdk"))));
        int vmdk = -1;
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.IsVMware(i))
                vmdk = i;
        ASSERT_GE(vmdk, 0);
        addDriveReader(vmdk, readWholeFile(fixturePath(QStringLiteral("disk.img"))), "disk.vmdk");
        shared.push_back(readers.size() - 1);
        int volumes = 0;
        for (int i = vmdk + 1; i < Drives.Count(); ++i) {
            Drives.GetInfo(i, true, true, false);
            blnAnalysing = true;
            AnalyseDrive(i);
            blnAnalysing = false;
            const size_t first = readers.size();
            if (Drives.List[size_t(i)].DriveSystem == dsNTFS)
                addNtfsFiles(QStringLiteral("disk"), i, readers, checked), ++volumes;
            else if (Drives.List[size_t(i)].DriveSystem == dsFAT32)
                addFatFiles(QStringLiteral("disk.p1"), i, readers, checked), ++volumes;
            if (readers.size() > first)
                shared.push_back(first);
        }
        EXPECT_EQ(volumes, 2);
    }
    EXPECT_GT(checked, 300);
    ASSERT_FALSE(HasFailure());

    // The holes a reader reports read as zeros.
    for (const Expected &e : readers) {
        if (e.file) {
            for (const TByteRange &h : e.file->Layout().Holes) {
                EXPECT_EQ(e.data.mid(h.Start, h.End - h.Start), QByteArray(h.End - h.Start, '\0')) << e.what;
            }
        }
    }

    constexpr int kThreads = 4;
    constexpr int kMinReads = 3000;
    std::atomic<int> analyses{0}, finished{0};
    std::mutex lock;
    std::vector<std::string> faults;
    auto worker = [&](unsigned seed) {
        std::mt19937_64 rng(seed);
        for (int n = 0; n < kMinReads || analyses.load() < 2; ++n) {
            const Expected &e = rng() % 4 == 0 ? readers[shared[rng() % shared.size()]] : readers[rng() % readers.size()];
            const Int64 size = e.data.size();
            const Int64 offset = Int64(rng() % std::uint64_t(size + 4096));
            const Int64 length = 1 + Int64(rng() % (rng() % 4 == 0 ? 300000 : 5000));
            const TReadBytes got = e.file ? e.file->Read(offset, length) : e.drive->Read(offset, length);
            const QByteArray want = e.data.mid(offset, length);
            const TReadStatus status = Int64(want.size()) == length ? TReadStatus::Ok : TReadStatus::EndOfData;
            if (got.Data != want || got.End.Status != status || got.Id != (e.file ? e.file->Id() : 0)) {
                const std::lock_guard<std::mutex> g(lock);
                faults.push_back(e.what + " at " + std::to_string(offset) + " +" + std::to_string(length) + ": "
                                 + got.End.Message.toStdString());
            }
        }
        ++finished;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, 1234u + unsigned(t));

    const QString other = fixturePath(QStringLiteral("fat12.img"));
    while (finished.load() < kThreads) {
        const int drive = mountAndAnalyse(other);
        ASSERT_GE(drive, 0);
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == drive && !Files.List[i].FileInfo.blnFolder)
                ReadFileData(Files.List[i], -1, 0, 4096);
        Drives.Delete(drive);
        ++analyses;
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_GE(analyses.load(), 2);
    EXPECT_TRUE(faults.empty()) << faults.size() << " reads differ, the first: " << faults.front();
    resetEngine();
}

// How many descriptors of this process have `path` open.
int openCount(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        n += QFileInfo(fds.filePath(fd)).symLinkTarget() == file;
    return n;
}

// A run that reads file after file (a save) opens each image once, hands it from reader to
// reader, reads each file's own bytes from its own image, and closes the images at its end;
// and a reader that outlives the run still reads and closes its image itself.
TEST(FoundFileReader, ARunOpensEachImageOnceAndClosesItAtItsEnd)
{
    if (!haveFixture(QStringLiteral("fat16.img")) || !haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixtures not built";
    InstallEngine();
    resetEngine();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList images;
    std::vector<std::pair<int, int>> files;  // image index, file number, fat16 and ntfs in turn
    std::vector<QByteArray> want;
    for (const char *name : {"fat16.img", "ntfs.img"}) {
        const QString copy = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(fixturePath(QString::fromLatin1(name)), copy));
        images << copy;
        ASSERT_EQ(mountAndAnalyse(copy), images.size() - 1);
    }
    std::vector<int> of[2];
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (!f.blnFolder && f.aSize > 0 && !f.blnDeleted)
            of[f.aDriveNumber].push_back(int(i));
    }
    ASSERT_GE(of[0].size(), 3u);
    ASSERT_GE(of[1].size(), 3u);
    for (size_t k = 0; k < std::max(of[0].size(), of[1].size()); ++k)
        for (int d : {0, 1})
            if (k < of[d].size())
                files.emplace_back(d, of[d][k]);
    for (const auto &[d, n] : files) {
        const TFoundFileReader alone(n);
        want.push_back(alone.Read(0, alone.Size()).Data);
    }

    std::unique_ptr<TFoundFileReader> outlives;
    {
        const TKeptSources run;
        std::vector<std::unique_ptr<TFoundFileReader>> readers;
        for (const auto &[d, n] : files)
            readers.push_back(std::make_unique<TFoundFileReader>(n));
        outlives = std::make_unique<TFoundFileReader>(files.front().second);
        // The engine's own sector reader holds what it read last: only the readers' opens count.
        CloseDriveHandle();
        for (size_t k = 0; k < files.size(); ++k) {
            SCOPED_TRACE(Files.List[size_t(files[k].second)].FileInfo.strName.toStdString());
            const TReadBytes got = readers[k]->Read(0, readers[k]->Size());
            EXPECT_FALSE(got.End.failed()) << got.End.Message.toStdString();
            EXPECT_EQ(got.Data, want[k]);
            readers[k].reset();
            EXPECT_EQ(openCount(images[files[k].first]), 1) << "the image is kept open for the next file, once";
        }
    }
    EXPECT_EQ(openCount(images[0]), 0) << "the run closes what it kept";
    EXPECT_EQ(openCount(images[1]), 0) << "the run closes what it kept";
    EXPECT_EQ(outlives->Read(0, outlives->Size()).Data, want.front());
    outlives.reset();
    EXPECT_EQ(openCount(images[0]), 0);
    resetEngine();
}

}  // namespace
