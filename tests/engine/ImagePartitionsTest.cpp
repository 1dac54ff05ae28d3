// A whole-disk image lists the partitions of its table when it is mounted: MBR with its chain
// of extended boot records, or a GUID table; each partition becomes a drive of its own with
// its file system read from its boot sector. The table is read through the sector reader, so
// a compressed or VMware image of a disk lists what the raw disk lists.
#include "DriveTestImages.h"
#include "core/uLanguage.h"
#include "engine/e_uFoundPaths.h"
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uFileSystemHooks.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <numeric>
#include <gtest/gtest.h>

namespace {

using namespace drivetest;
using plendor::test::fixturePath;
using plendor::test::haveFixture;

constexpr Int64 kDiskSectors = 64 * 2048;  // 64 MiB

// sfdisk and mkfs.fat live in sbin, which a user's PATH may lack.
QString Tool(const QString &name)
{
    const QString p = QStandardPaths::findExecutable(name);
    return p.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}) : p;
}

bool RunTool(const QString &tool, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(Tool(tool), args);
    if (!p.waitForStarted(60000))
        return false;
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct TVolume {
    Int64 Start;
    const char *FatType;  // "12", "16"
    const char *Label;
};

// What the drive list holds for one partition of the image.
struct TListed {
    Int64 FirstSector;
    Int64 SectorsCount;
    TDriveSystem System;
    QString Caption;
    bool operator==(const TListed &o) const
    {
        return FirstSector == o.FirstSector && SectorsCount == o.SectorsCount && System == o.System &&
               Caption == o.Caption;
    }
};

void PrintTo(const TListed &l, std::ostream *os)
{
    *os << "{" << l.FirstSector << ", " << l.SectorsCount << ", " << int(l.System) << ", "
        << l.Caption.toStdString() << "}";
}

std::vector<TListed> PartitionsOf(int Image)
{
    std::vector<TListed> out;
    for (int i = 0; i < Drives.Count(); ++i)
        if (i != Image && Drives.List[i].Drive == Drives.List[Image].Drive)
            out.push_back({Drives.List[i].FirstSector, Drives.List[i].SectorsCount, Drives.List[i].DriveSystem,
                           Drives.List[i].Caption});
    return out;
}

void PutEntry(QFile &f, Int64 TableSector, int Slot, int Boot, int Type, quint32 Start, quint32 Count)
{
    QByteArray e(16, '\0');
    e[0] = char(Boot);
    e[4] = char(Type);
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = char((Start >> (8 * i)) & 0xFF);
        e[12 + i] = char((Count >> (8 * i)) & 0xFF);
    }
    f.seek(TableSector * 512 + 446 + 16 * Slot);
    f.write(e);
}

const QByteArray kMbrScript = "label: dos\n"
                              "start=2048, size=20480, type=6\n"
                              "start=22528, size=81920, type=5\n"
                              "start=104448, size=20480, type=83\n"
                              "start=24576, size=20480, type=6\n"
                              "start=47104, size=20480, type=1\n";
const QByteArray kGptScript = "label: gpt\n"
                              "start=2048, size=20480, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n"
                              "start=22528, size=20480, type=L\n";

struct TTableCase {
    const char *Name;
    QByteArray Script;  // sfdisk's input; empty: no table is written
    std::vector<TVolume> Volumes;
    std::function<void(QFile &)> Damage;  // hand edits after the tools
    std::vector<TListed> Expected;
};

}  // namespace

TEST(ImagePartitions, MountedDiskListsThePartitionsOfItsTable)
{
    if (Tool(QStringLiteral("sfdisk")).isEmpty() || Tool(QStringLiteral("mkfs.fat")).isEmpty())
        GTEST_SKIP() << "sfdisk or mkfs.fat is not available";
    InstallEngine();
    const QString savedCaption = e_Drives[15];
    e_Drives.Set(15, "Partition %d");
    const std::vector<TVolume> mbrVolumes = {{2048, "16", "FIRST"}, {24576, "16", "LOGICAL1"}, {47104, "12", "LOGICAL2"}};
    const std::vector<TListed> mbrListed = {
        {2048, 20480, dsFAT16, QStringLiteral("Partition 1 (FIRST)")},
        {24576, 20480, dsFAT16, QStringLiteral("Partition 2 (LOGICAL1)")},
        {47104, 20480, dsFAT12, QStringLiteral("Partition 3 (LOGICAL2)")},
        {104448, 20480, dsUnknown, QStringLiteral("Partition 4")},
    };
    const TTableCase cases[] = {
        // Primary, extended (its logical drives in chain order in its place), primary.
        {"extended chain", kMbrScript, mbrVolumes, nullptr, mbrListed},
        {"guid table", kGptScript, {{2048, "16", "DATA"}}, nullptr,
         {{2048, 20480, dsFAT16, QStringLiteral("Partition 1 (DATA)")}, {22528, 20480, dsUnknown, QStringLiteral("Partition 2")}}},
        // Both GUID headers damaged: the protective entry is no partition.
        {"unreadable guid table", kGptScript, {{2048, "16", "DATA"}},
         [](QFile &f) {
             for (Int64 header : {Int64(1), kDiskSectors - 1}) {
                 f.seek(header * 512);
                 f.write("NOT PART");
             }
         },
         {}},
        {"no table", {}, {}, nullptr, {}},
        // 55 AA, but a boot indicator no table holds: boot code, not a partition table.
        {"not a table", kMbrScript, mbrVolumes, [](QFile &f) { PutEntry(f, 0, 3, 0x12, 0x06, 2048, 100); }, {}},
        // Entries that describe no space on the disk are left out, the others stay.
        {"entries off the disk", kMbrScript, mbrVolumes,
         [](QFile &f) {
             PutEntry(f, 0, 2, 0x00, 0x83, quint32(kDiskSectors) + 10, 2048);
             PutEntry(f, 0, 3, 0x00, 0x06, 4096, 0);
         },
         {mbrListed[0], mbrListed[1], mbrListed[2]}},
        // The second extended boot record links back to the first: each logical drive once.
        {"looping chain", kMbrScript, mbrVolumes,
         [](QFile &f) {
             f.seek(22528LL * 512 + 446 + 16);  // the link entry of the first extended boot record
             const QByteArray link = f.read(16);
             const quint32 next = quint32(uchar(link[8])) | quint32(uchar(link[9])) << 8 | quint32(uchar(link[10])) << 16;
             PutEntry(f, 22528 + next, 1, 0x00, 0x05, 0, 81920);
         },
         mbrListed},
    };
    for (const TTableCase &c : cases) {
        SCOPED_TRACE(c.Name);
        DrivesReset reset;
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("disk.img"));
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(kDiskSectors * 512));
        }
        if (!c.Script.isEmpty())
            ASSERT_TRUE(RunTool(QStringLiteral("sfdisk"), {QStringLiteral("-q"), QStringLiteral("--no-reread"),
                                                       QStringLiteral("--no-tell-kernel"), image},
                            c.Script));
        for (const TVolume &v : c.Volumes)
            ASSERT_TRUE(RunTool(QStringLiteral("mkfs.fat"),
                            {QStringLiteral("-F"), QString::fromLatin1(v.FatType), QStringLiteral("--offset"),
                             QString::number(v.Start), QStringLiteral("-n"), QString::fromLatin1(v.Label), image,
                             QStringLiteral("10240")}));
        if (c.Damage) {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.Damage(f);
        }

        std::vector<int> added;
        Drives.OnAdded = [&](int n) { added.push_back(n); };
        ASSERT_TRUE(Drives.Mount(image));
        ASSERT_EQ(Drives.List[0].DriveType, dkDiskImage);
        EXPECT_EQ(PartitionsOf(0), c.Expected);
        // The image is announced first, then each partition with its caption complete.
        std::vector<int> expectedEvents(c.Expected.size() + 1);
        std::iota(expectedEvents.begin(), expectedEvents.end(), 0);
        EXPECT_EQ(added, expectedEvents);
        for (int i = 1; i < Drives.Count(); ++i) {
            EXPECT_EQ(Drives.List[i].DriveType, dkFoundOnImage);
            EXPECT_EQ(Drives.List[i].DriveIcon, DriveHooks::IconIndex(DriveHooks::diMountedImage));
            EXPECT_EQ(Drives.List[i].DefaultSystem, Drives.List[i].DriveSystem);
            EXPECT_EQ(Drives.List[i].DefaultFirstSector, Drives.List[i].FirstSector);
        }
        CloseDriveHandle();
    }
    e_Drives.Set(15, savedCaption);
}

// The disk fixture raw, as a VMware image and as a compressed image lists the same two
// partitions: every form is read through the sector reader, decoded.
TEST(ImagePartitions, EveryImageFormOfADiskListsTheSamePartitions)
{
    if (!haveFixture(QStringLiteral("disk.img")) || !haveFixture(QStringLiteral("disk.vmdk")))
        GTEST_SKIP() << "disk fixtures not built";
    InstallEngine();
    QTemporaryDir dir;
    QString packed;
    {
        DrivesReset reset;
        MessageRecorder boxes;
        ASSERT_TRUE(Drives.Mount(fixturePath(QStringLiteral("disk.img"))));
        Drives.CanSave = true;
        const TSaveResult saved = Drives.Save(0, 0, Drives.List[0].SectorsCount, dir.filePath(QStringLiteral("disk")), true);
        ASSERT_EQ(saved.Status, TSaveStatus::Done) << saved.Message.toStdString();
        packed = saved.FileName;
    }
    const struct {
        QString Path;
        int Kind;
    } forms[] = {
        {fixturePath(QStringLiteral("disk.img")), dkDiskImage},
        {fixturePath(QStringLiteral("disk.vmdk")), dkVMware},
        {packed, dkDiskImage},
    };
    std::vector<TListed> first;
    for (const auto &form : forms) {
        SCOPED_TRACE(form.Path.toStdString());
        DrivesReset reset;
        ASSERT_TRUE(Drives.Mount(form.Path));
        EXPECT_EQ(Drives.List[0].DriveType, form.Kind);
        const std::vector<TListed> listed = PartitionsOf(0);
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].FirstSector, 2048);
        EXPECT_EQ(listed[0].System, dsFAT32);
        EXPECT_EQ(listed[1].FirstSector, 75776);
        EXPECT_EQ(listed[1].System, dsNTFS);
        if (first.empty())
            first = listed;
        EXPECT_EQ(listed, first);
        CloseDriveHandle();
    }
}

// The partitions belong to their image: a search finds them as known partitions, clearing
// the search's results keeps them, mounting the image again adds nothing, and unmounting the
// image takes them along.
TEST(ImagePartitions, PartitionsLiveAndGoWithTheirImage)
{
    if (!haveFixture(QStringLiteral("disk.img")))
        GTEST_SKIP() << "disk.img fixture not built";
    InstallEngine();
    DrivesReset reset;
    const QString image = fixturePath(QStringLiteral("disk.img"));
    ASSERT_TRUE(Drives.Mount(image));
    ASSERT_EQ(Drives.Count(), 3);

    MessageRecorder boxes(mbNo);
    std::vector<int> reported;
    Drives.OnFound = [&](int n) { reported.push_back(n); };
    Drives.Find(0, 0, Drives.List[0].SectorsCount, {dsFAT12, dsFAT16, dsFAT32, dsNTFS});
    Drives.OnFound = nullptr;
    EXPECT_EQ(Drives.Count(), 3);
    EXPECT_EQ(reported, (std::vector<int>{1, 2}));
    Drives.ClearFound();
    EXPECT_EQ(Drives.Count(), 3);

    EXPECT_FALSE(Drives.Mount(image));  // already mounted: said so, nothing added
    EXPECT_EQ(Drives.Count(), 3);

    boxes.Answer = mbOK;
    Drives.UnmountImages({0});
    EXPECT_EQ(Drives.Count(), 0);
    CloseDriveHandle();
}

// An analysis saved with a partition of an image loads back onto that partition, whether the
// image is mounted before the load (the partition is matched) or after it (the loaded
// partition is kept, the image mounts and does not list it a second time).
TEST(ImagePartitions, SavedAnalysisOfAPartitionLoadsBackOnce)
{
    if (!haveFixture(QStringLiteral("disk.img")))
        GTEST_SKIP() << "disk.img fixture not built";
    InstallEngine();
    QTemporaryDir dir;
    const QString image = fixturePath(QStringLiteral("disk.img"));
    const QString saved = dir.filePath(QStringLiteral("disk.dai"));
    auto clearAll = [] {
        Drives.Clear();
        Drives.VMwares.clear();
        Files.List.clear();
        SaveAnalysisInfo = TSaveAnalysisInfo();
        CloseDriveHandle();
    };
    auto listing = [](int drive) {
        const TFoundPaths paths(drive);
        QStringList out;
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (Files.List[i].FileInfo.aDriveNumber == drive && Files.List[i].FileInfo.FirstCluster >= 0)
                out << QStringLiteral("%1|%2|%3").arg(paths.PathOf(int(i))).arg(Files.List[i].FileInfo.aSize)
                           .arg(Files.List[i].FileInfo.blnDeleted);
        out.sort();
        return out;
    };

    DrivesReset reset;
    clearAll();
    MessageRecorder boxes(mbYes);
    ASSERT_TRUE(Drives.Mount(image));
    blnAnalysing = true;
    AnalyseDrive(1);
    blnAnalysing = false;
    ASSERT_EQ(Drives.List[1].Analysed, aiFull);
    const QStringList before = listing(1);
    ASSERT_GT(before.size(), 5);
    ASSERT_TRUE(SaveAnalysisInfo.Save(saved, false));

    for (const bool mountFirst : {true, false}) {
        SCOPED_TRACE(mountFirst ? "mounted, then loaded" : "loaded, then mounted");
        clearAll();
        if (mountFirst)
            ASSERT_TRUE(Drives.Mount(image));
        ASSERT_TRUE(SaveAnalysisInfo.Load(saved, false));
        if (!mountFirst)
            ASSERT_TRUE(Drives.Mount(image));
        ASSERT_EQ(Drives.Count(), 3);
        int fat = -1;
        for (int i = 0; i < Drives.Count(); ++i)
            if (Drives.IsFound(i) && Drives.List[i].FirstSector == 2048) {
                EXPECT_EQ(fat, -1) << "the partition is listed twice";
                fat = i;
            }
        ASSERT_GE(fat, 0);
        EXPECT_EQ(Drives.List[fat].Analysed, aiFull);
        EXPECT_EQ(listing(fat), before);
    }
    clearAll();
}
