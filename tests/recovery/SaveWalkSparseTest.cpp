// Sparse files saved by the save walk through the engine's own link, from an NTFS volume made
// with mkntfs and ntfs-3g's tools (a file copied in, then made far longer by ntfstruncate, which
// extends it as a sparse run): a file takes the room of the bytes it stores on a target that
// keeps holes, so a 40 GB file of 8 KB of data is written to a target with 1 GB free; on a
// target that keeps no holes it takes its whole length and is left out. The summary says the
// data written and the holes apart.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "platform/BlockDevices.h"
#include "platform/FileBeneath.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveWalk.h"
#include "tests/support/MountAndAnalyse.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace plendor::test;

namespace {

constexpr Int64 kGiB = Int64(1) << 30;

struct TSparsePlant {
    const char *Name;
    int DataBytes;  // written at the start of the file
    Int64 Length;   // what ntfstruncate makes it
};
const TSparsePlant kPlants[] = {
    {"disk.vmdk", 8192, 40 * kGiB},
    {"base.db", 1 << 20, 9 * kGiB},
};
const char *const kPlain = "notes.txt";  // a small file without holes, beside them

QByteArray plantedData(int i, int size)
{
    QByteArray out(size, '\0');
    for (int k = 0; k < size; ++k)
        out[k] = char((k * 7 + i * 131 + k / 509) & 0xFF);
    return out;
}

// Where data lies in a file: the ranges SEEK_DATA and SEEK_HOLE give.
std::vector<std::pair<Int64, Int64>> dataRanges(const QString &Path)
{
    std::vector<std::pair<Int64, Int64>> out;
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    off_t at = 0;
    for (;;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole <= data)
            break;
        out.push_back({Int64(data), Int64(hole)});
        at = hole;
    }
    ::close(fd);
    return out;
}

class SaveWalkSparse : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTools({QStringLiteral("mkntfs"), QStringLiteral("ntfscp"), QStringLiteral("ntfstruncate"),
                        QStringLiteral("ntfsls")}))
            GTEST_SKIP() << "mkntfs or ntfs-3g's tools are not installed";
        ASSERT_TRUE(FDir.isValid());
        const QString image = FDir.filePath(QStringLiteral("sparse.img"));
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(16 << 20));
        }
        const TToolRun mkfs = RunTool(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-f"), QStringLiteral("-q"),
                                                                  QStringLiteral("-s"), QStringLiteral("512"), QStringLiteral("-c"),
                                                                  QStringLiteral("4096"), image});
        ASSERT_TRUE(mkfs.Ok) << mkfs.Err.toStdString();
        const auto put = [&](const QString &Name, const QByteArray &Bytes) {
            const QString source = FDir.filePath(QStringLiteral("source-") + Name);
            QFile f(source);
            if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size())
                return false;
            f.close();
            return RunTool(QStringLiteral("ntfscp"), {QStringLiteral("-f"), image, source, Name}).Ok;
        };
        for (int i = 0; i < int(std::size(kPlants)); ++i)
            ASSERT_TRUE(put(QString::fromLatin1(kPlants[i].Name), plantedData(i, kPlants[i].DataBytes)));
        FPlain = QByteArrayLiteral("a file of the user's, without holes\n");
        ASSERT_TRUE(put(QString::fromLatin1(kPlain), FPlain));
        // Each planted file's record number, as ntfsls lists the root: "   64 disk.vmdk".
        const TToolRun ls = RunTool(QStringLiteral("ntfsls"), {QStringLiteral("-i"), image});
        ASSERT_TRUE(ls.Ok) << ls.Err.toStdString();
        std::map<QString, QString> inodes;
        for (const QString &line : QString::fromUtf8(ls.Out).split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\s*(\\d+)\\s+(.+)$")).match(line);
            if (m.hasMatch())
                inodes[m.captured(2)] = m.captured(1);
        }
        for (const TSparsePlant &p : kPlants) {
            const QString inode = inodes[QString::fromLatin1(p.Name)];
            ASSERT_FALSE(inode.isEmpty()) << p.Name << " is not in the volume's root";
            const TToolRun t = RunTool(QStringLiteral("ntfstruncate"), {QStringLiteral("-f"), image, inode, QStringLiteral("0x80"),
                                                                        QString(), QString::number(p.Length)});
            ASSERT_TRUE(t.Ok) << t.Err.toStdString();
        }

        InstallEngine();
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
        FDrive = MountAndAnalyse(image);
        ASSERT_GE(FDrive, 0) << "the volume could not be mounted";
        TSelectedFiles chosen;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            if (f.aDriveNumber != FDrive || f.blnFolder || f.blnDeleted)
                continue;
            for (const TSparsePlant &p : kPlants)
                if (f.strName == QLatin1String(p.Name)) {
                    EXPECT_EQ(f.aSize, p.Length) << p.Name;
                    chosen.push_back({Files.List[i].Id, false});
                }
            if (f.strName == QLatin1String(kPlain))
                chosen.push_back({Files.List[i].Id, false});
        }
        ASSERT_EQ(chosen.size(), std::size(kPlants) + 1);
        RecoveryMasterLink.ResetToDefaults();
        RecoveryMasterLink.OnGetSelectedFiles = [chosen](TSelectedFiles &s, bool &e, bool &d) {
            s = chosen;
            e = d = true;
        };
        FTarget = FDir.filePath(QStringLiteral("out"));
    }

    void TearDown() override
    {
        RecoveryMasterLink.ResetToDefaults();
        RecoveryMasterLink.OnGetSelectedFiles = nullptr;
        blnRecovering = false;
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
    }

    QTemporaryDir FDir;
    QString FTarget;
    QByteArray FPlain;
    int FDrive = -1;
};

// A target with 1 GB free: the sparse files fit where the target keeps holes and are left out,
// each named, where it keeps none; the small file is written either way.
TEST_F(SaveWalkSparse, AFileTakesTheRoomOfTheBytesItStores)
{
    // The target's own file system must keep holes for the first case to be written at all.
    if (!SystemSaveEnvironment().HoldsHoles(FDir.path()))
        GTEST_SKIP() << "the temporary folder's file system keeps no holes";
    const struct {
        const char *Name;
        bool HoldsHoles;
    } cases[] = {{"a target that keeps holes", true}, {"a target that keeps none", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(FTarget).removeRecursively();
        TSaveOptions o;
        o.Target = FTarget;
        TSaveEnvironment env = SystemSaveEnvironment();
        env.Pump = [] {};
        env.FreeSpace = [](const QString &, Int64 &Free, Int64 &Block) {
            Free = kGiB;
            Block = 4096;
            return true;
        };
        env.HoldsHoles = [&c](const QString &) { return c.HoldsHoles; };
        blnRecovering = true;
        const TSaveSummary s = TSaveWalk(RecoveryMasterLink, o, env).Run();
        blnRecovering = false;

        ASSERT_TRUE(s.Refused.isEmpty()) << s.Refused.toStdString();
        EXPECT_TRUE(s.Failures.empty()) << s.Failures[0].Name.toStdString() << ": " << s.Failures[0].Reason.toStdString();
        QFile plain(FTarget + QLatin1Char('/') + QLatin1String(kPlain));
        ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
        EXPECT_EQ(plain.readAll(), FPlain);
        if (!c.HoldsHoles) {
            QStringList names;
            for (const TSparsePlant &p : kPlants)
                names << QString::fromLatin1(p.Name);
            QStringList notFit = s.NotFit;
            notFit.sort();
            names.sort();
            EXPECT_EQ(notFit, names);
            EXPECT_EQ(s.Written, 1);
            EXPECT_EQ(s.BytesWritten, FPlain.size());
            EXPECT_EQ(s.HoleBytes, 0);
            continue;
        }
        EXPECT_TRUE(s.NotFit.isEmpty()) << s.NotFit.join(u',').toStdString();
        EXPECT_FALSE(s.NoSpace);
        EXPECT_EQ(s.Written, int(std::size(kPlants)) + 1);
        Int64 data = FPlain.size(), holes = 0;
        for (int i = 0; i < int(std::size(kPlants)); ++i) {
            const TSparsePlant &p = kPlants[i];
            SCOPED_TRACE(p.Name);
            data += p.DataBytes;
            holes += p.Length - p.DataBytes;
            const QString path = FTarget + QLatin1Char('/') + QLatin1String(p.Name);
            EXPECT_EQ(QFileInfo(path).size(), p.Length);
            // Data only where it was planted, and it is the planted bytes; the rest reads as
            // zeros because it is a hole.
            const auto ranges = dataRanges(path);
            ASSERT_FALSE(ranges.empty());
            EXPECT_EQ(ranges.front().first, 0);
            EXPECT_LE(ranges.back().second, Int64(p.DataBytes) + 4096);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.read(p.DataBytes), plantedData(i, p.DataBytes));
        }
        EXPECT_EQ(s.BytesWritten, data);
        EXPECT_EQ(s.HoleBytes, holes);
    }
}

// The volume of tests/fixtures/make_sparse_ntfs.py (big.vmdk: 8 KiB of data made Length bytes
// long, between a.txt and z.txt), made at test time in Dir, mounted and analysed, its three
// files chosen for the save walk; the sha256 of big.vmdk's data in DataSha. A fatal failure
// where it could not be made.
void chooseSparseVolume(const QTemporaryDir &Dir, Int64 Length, QString &DataSha)
{
    const QString image = Dir.filePath(QStringLiteral("sparse.img"));
    const TToolRun made = RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_sparse_ntfs.py")),
                                                              image, QString::number(Length)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("big.vmdk\t")))
            DataSha = line.section(u'\t', 2, 2);
    ASSERT_FALSE(DataSha.isEmpty()) << made.Out.toStdString();

    InstallEngine();
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    const int drive = MountAndAnalyse(image);
    ASSERT_GE(drive, 0) << "the volume could not be mounted";
    TSelectedFiles chosen;
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.aDriveNumber == drive && !f.blnFolder && !f.blnDeleted && !f.strName.startsWith(u'$'))
            chosen.push_back({Files.List[i].Id, false});
    }
    ASSERT_EQ(chosen.size(), 3u);
    RecoveryMasterLink.ResetToDefaults();
    RecoveryMasterLink.OnGetSelectedFiles = [chosen](TSelectedFiles &Selection, bool &e, bool &d) {
        Selection = chosen;
        e = d = true;
    };
}

void forgetSparseVolume()
{
    plendor::TFileBeneath::ActAsIfLacking({});
    RecoveryMasterLink.ResetToDefaults();
    RecoveryMasterLink.OnGetSelectedFiles = nullptr;
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
}

// big.vmdk as written to a target without holes: its data, then zeros to its length, all
// of them stored (no range of it a hole).
void expectZerosWritten(const QString &Path, Int64 Length, Int64 Data, const QString &DataSha)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), Length);
    EXPECT_EQ(sha256(bytes.left(Data)), DataSha);
    EXPECT_EQ(bytes.mid(Data), QByteArray(Length - Data, '\0'));
    const auto ranges = dataRanges(Path);
    ASSERT_EQ(ranges.size(), 1u) << "a hole was left in it";
    EXPECT_EQ(ranges[0], std::make_pair(Int64(0), Length));
}

// A target that keeps no holes (FAT) gets a sparse file's holes written as zeros, a chunk at
// a time (a file of 8 KiB of data made 3 MiB long): it reads back as its data and then zeros,
// and a stop signal that comes among the zeros ends the run as Cancel does, nothing of the
// file left.
TEST(SaveWalkSparseZeros, ATargetWithoutHolesGetsZerosAndAStopAmongThemLeavesNothing)
{
    if (!HaveTools({QStringLiteral("mkntfs"), QStringLiteral("ntfscp"), QStringLiteral("ntfstruncate")}))
        GTEST_SKIP() << "mkntfs or ntfs-3g's tools are not installed";
    constexpr Int64 kLength = 3 << 20, kData = 8192;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString dataSha;
    chooseSparseVolume(dir, kLength, dataSha);
    if (HasFatalFailure())
        return;
    plendor::TFileBeneath::ActAsIfLacking({.Holes = true});
    static std::atomic<int> received;
    const struct {
        const char *Name;
        bool Stop;
    } cases[] = {{"written whole", false}, {"a stop among the zeros", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString target = dir.filePath(QStringLiteral("out-%1").arg(c.Stop));
        TSaveOptions o;
        o.Target = target;
        TSaveEnvironment env = SystemSaveEnvironment();
        env.Pump = [] {};
        env.HoldsHoles = [](const QString &) { return false; };
        received = 0;
        struct sigaction own {}, old {};
        own.sa_handler = [](int) { ++received; };
        ASSERT_EQ(::sigaction(SIGTERM, &own, &old), 0);
        // The bytes written so far, by the engine's progress: past the data and a megabyte of
        // zeros, the signal comes.
        Int64 progress = 0;
        const auto before = OnRecoveryProgress;
        OnRecoveryProgress = [&](Int64 n) {
            progress += n;
            if (c.Stop && progress > kData + (1 << 20) && progress - n <= kData + (1 << 20))
                ::raise(SIGTERM);
        };
        blnRecovering = true;
        const TSaveSummary s = TSaveWalk(RecoveryMasterLink, o, env).Run();
        blnRecovering = false;
        OnRecoveryProgress = before;
        ::sigaction(SIGTERM, &old, nullptr);

        const QString big = target + QStringLiteral("/big.vmdk");
        EXPECT_TRUE(s.Failures.empty()) << s.Failures[0].Name.toStdString() << ": " << s.Failures[0].Reason.toStdString();
        EXPECT_EQ(s.HoleBytes, 0);
        for (const auto &[name, path] : filePathsBelow(target))
            EXPECT_FALSE(name.section(u'/', -1).startsWith(QLatin1String(".plendor-"))) << name.toStdString();
        if (c.Stop) {
            EXPECT_TRUE(s.Cancelled);
            EXPECT_EQ(received.load(), 1);
            EXPECT_FALSE(QFileInfo::exists(big));
            continue;
        }
        EXPECT_FALSE(s.Cancelled);
        EXPECT_EQ(s.Written, 3);
        expectZerosWritten(big, kLength, kData, dataSha);
    }
    forgetSparseVolume();
}

// A FAT target keeps no holes by its type in the mount table, whatever the hole probe answers:
// fusefat (a FAT driver through FUSE) refuses to set a file's length with EPERM, which the
// probe once took for holes kept, so the file failed at its end; a probe that finds holes on
// the real file system below does not count either. The file's whole length is its room: with
// 1 MiB free, the 3 MiB file is left out and named; a file system that reports no room known
// lets it be tried. The target's device is given each type by a mount table of the test's own.
TEST(SaveWalkSparseZeros, AFatTargetKeepsNoHolesByItsTypeWhateverTheProbeSays)
{
    if (!HaveTools({QStringLiteral("mkntfs"), QStringLiteral("ntfscp"), QStringLiteral("ntfstruncate")}))
        GTEST_SKIP() << "mkntfs or ntfs-3g's tools are not installed";
    constexpr Int64 kLength = 3 << 20, kData = 8192;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (SystemSaveEnvironment().IsFatTarget(dir.path()))
        GTEST_SKIP() << "the temporary folder lies on a FAT file system";
    QString dataSha;
    chooseSparseVolume(dir, kLength, dataSha);
    if (HasFatalFailure())
        return;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &st), 0);
    const QString table = dir.filePath(QStringLiteral("mountinfo"));
    plendor::SystemRoot &root = plendor::CurrentSystemRoot();
    const plendor::SystemRoot before = root;
    const struct {
        const char *What;
        const char *Type;    // the mount table's type of the target's device
        bool LengthRefused;  // setting a file's length fails with EPERM, as on fusefat
        Int64 Free;          // the room the target reports; -1: not known
        bool Written;        // else left out: it does not fit
    } cases[] = {
        {"fusefat: the probe fails", "fuse.fusefat", true, -1, true},
        {"vfat: the probe finds holes", "vfat", false, -1, true},
        {"another FUSE program that refuses lengths", "fuse.other", true, -1, true},
        {"fusefat with 1 MiB free", "fuse.fusefat", true, 1 << 20, false},
        {"fusefat with 4 MiB free", "fuse.fusefat", true, 4 << 20, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("36 25 %1:%2 / /media/card rw,nosuid,nodev shared:1 - %3 fusefat rw\n")
                    .arg(major(st.st_dev))
                    .arg(minor(st.st_dev))
                    .arg(QLatin1String(c.Type))
                    .toUtf8());
        f.close();
        root.MountInfo = table.toStdString();
        plendor::TFileBeneath::ActAsIfLacking({.Length = c.LengthRefused});
        const QString target = dir.filePath(QStringLiteral("out-%1").arg(&c - cases));
        TSaveOptions o;
        o.Target = target;
        TSaveEnvironment env = SystemSaveEnvironment();
        env.Pump = [] {};
        env.FreeSpace = [&c](const QString &, Int64 &Free, Int64 &Block) {
            Free = c.Free;
            Block = 4096;
            return c.Free >= 0;
        };
        blnRecovering = true;
        const TSaveSummary s = TSaveWalk(RecoveryMasterLink, o, env).Run();
        blnRecovering = false;
        plendor::TFileBeneath::ActAsIfLacking({});
        root = before;

        EXPECT_TRUE(s.Failures.empty()) << s.Failures[0].Name.toStdString() << ": " << s.Failures[0].Reason.toStdString();
        EXPECT_EQ(s.HoleBytes, 0);
        EXPECT_EQ(s.Written, c.Written ? 3 : 2);
        EXPECT_EQ(s.NotFit, c.Written ? QStringList() : QStringList{QStringLiteral("big.vmdk")});
        if (c.Written)
            expectZerosWritten(target + QStringLiteral("/big.vmdk"), kLength, kData, dataSha);
        else
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/big.vmdk")));
    }
    forgetSparseVolume();
}

}  // namespace
