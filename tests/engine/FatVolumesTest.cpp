// Whole FAT volumes made by tests/fixtures/make_fat.sh: what the analysis finds against
// The Sleuth Kit's listing (fls -r -p) and the script's own record, and the recovered bytes
// through both the write-out routine and the data reader.
#include "engine/e_uFoundPaths.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

using namespace plendor::test;

namespace {

// Paths compared as fls shows them, with two differences that are no faults: a deleted
// short name lost its first letter (fls shows "_", we show "?"), and we show a short name's
// extension lower-cased whatever its case flag says, where fls keeps it as stored.
// Everything else, the case of a name's base included, must agree.
QString looseKey(const QString &path)
{
    QStringList parts;
    for (QString p : path.split(QLatin1Char('/'))) {
        if (p.startsWith(QLatin1Char('_')))
            p[0] = QLatin1Char('?');
        const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            p = p.left(dot) + p.mid(dot).toLower();
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// The script's record holds the names it asked for: a deleted short name's lost first
// letter and the case the short entry keeps are not in it.
QString recordKey(const QString &path)
{
    QStringList parts;
    for (const QString &p : path.split(QLatin1Char('/')))
        parts << p.mid(1).toLower();
    return parts.join(QLatin1Char('/'));
}

struct Found {
    int number = -1;
    bool folder = false;
    bool deleted = false;
    Int64 size = 0;
};

struct Analysed {
    int drive = -1;
    QMultiMap<QString, Found> byKey;        // looseKey -> entries
    QMultiMap<QString, Found> byRecordKey;  // recordKey -> entries
    QStringList fullPaths;
};

Analysed analyseImage(const QString &image)
{
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
    InstallFATReader();
    Analysed a;
    if (!Drives.Mount(image) || Drives.Count() < 1)
        return a;
    a.drive = 0;
    Drives.GetInfo(0, true, true, false);
    blnAnalysing = true;
    AnalyseDrive(0);
    blnAnalysing = false;
    const TFoundPaths paths(0);
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFile &f = Files.List[i];
        if ((f.FileInfo.FirstCluster < 0 && f.FileInfo.FirstCluster != pcUnknownFirstCluster) || f.ParentCluster == pcLostAndFound)
            continue;
        const QString path = paths.PathOf(int(i));
        const Found found{int(i), f.FileInfo.blnFolder, f.FileInfo.blnDeleted, f.FileInfo.aSize};
        a.byKey.insert(looseKey(path), found);
        a.byRecordKey.insert(recordKey(path), found);
        a.fullPaths << path + (f.FileInfo.blnDeleted ? QStringLiteral(" *") : QString());
    }
    return a;
}

struct FlsLine {
    bool folder;
    bool deleted;
    QString path;
};

std::vector<FlsLine> readFls(const QString &name)
{
    std::vector<FlsLine> out;
    const QString text = QString::fromUtf8(readWholeFile(sourcePath(QStringLiteral("tests/fixtures/%1.fls").arg(name))));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const QString head = line.left(tab);
        const QString path = line.mid(tab + 1);
        // The Sleuth Kit's own virtual entries and the volume label are no directory entries.
        if (head.startsWith(QLatin1Char('v')) || head.startsWith(QLatin1Char('V')) || path.startsWith(QLatin1Char('$'))
            || path.endsWith(QLatin1String("(Volume Label Entry)")))
            continue;
        out.push_back({head.startsWith(QLatin1Char('d')), head.contains(QLatin1Char('*')), path});
    }
    return out;
}

using TsvRow = plendor::test::FixtureEntry;

std::vector<TsvRow> readTsv(const QString &name)
{
    return plendor::test::ReadFixtureRecord(name);
}

class FatVolumes : public ::testing::TestWithParam<const char *> {};

TEST_P(FatVolumes, FindsEveryListedEntryOnceAndRecoversTheBytes)
{
    const QString name = QString::fromLatin1(GetParam());
    const QString image = fixturePath(name + QStringLiteral(".img"));
    if (!haveFixture(name + QStringLiteral(".img")))
        GTEST_SKIP() << "fixture " << name.toStdString() << " not built";

    const Analysed a = analyseImage(image);
    ASSERT_EQ(a.drive, 0);
    EXPECT_EQ(Drives.List[0].Analysed, aiFull) << "the analysis ended early";

    // Each entry once.
    QSet<QString> seen;
    for (const QString &p : a.fullPaths) {
        EXPECT_FALSE(seen.contains(p)) << "listed twice: " << p.toStdString();
        seen.insert(p);
    }

    const std::vector<TsvRow> rows = readTsv(name);
    const std::vector<FlsLine> listed = readFls(name);
    ASSERT_FALSE(rows.empty() || listed.empty()) << "the listings of " << name.toStdString() << " are missing";
    // Entries below a damaged entry are what a walk through a folder loop shows again.
    // (A lost high word of a first cluster is no such damage: those files must recover.)
    QStringList damaged;
    for (const TsvRow &r : rows)
        if (r.damage && !r.note.startsWith(QLatin1String("hiword")))
            damaged << r.path;
    auto belowDamage = [&](const QString &path) {
        for (const QString &d : damaged)
            if (path.startsWith(d + QLatin1Char('/')))
                return true;
        return false;
    };

    for (const FlsLine &l : listed) {
        if (belowDamage(l.path))
            continue;
        bool match = false;
        const auto range = a.byKey.equal_range(looseKey(l.path));
        for (auto it = range.first; it != range.second; ++it)
            match = match || (it->folder == l.folder && it->deleted == l.deleted);
        EXPECT_TRUE(match) << name.toStdString() << ": missing " << (l.folder ? "folder " : "file ")
                           << (l.deleted ? "(deleted) " : "") << l.path.toStdString();
    }

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    blnRecovering = true;
    int n = 0;
    for (const TsvRow &r : rows) {
        if (!r.recoverable || damaged.contains(r.path))
            continue;
        const Found *hit = nullptr;
        const auto range = a.byRecordKey.equal_range(recordKey(r.path));
        for (auto it = range.first; it != range.second; ++it)
            if (!it->folder && it->size == r.size && it->deleted == r.deleted)
                hit = &*it;
        // A deleted file whose directory entry was overwritten may be beyond finding.
        if (!hit && r.note.contains(QLatin1String("entry overwritten")))
            continue;
        if (!hit) {
            ADD_FAILURE() << name.toStdString() << ": not found: " << r.path.toStdString();
            continue;
        }
        const TFile file = Files.List[size_t(hit->number)];
        const QString target = out.filePath(QStringLiteral("f%1").arg(n++));
        const TFileSaveResult saved = SaveFileToDisk(file, target);
        EXPECT_TRUE(saved.ok()) << r.path.toStdString() << ": " << saved.Message.toStdString();
        EXPECT_EQ(sha256(readWholeFile(target)), r.sha) << "saved " << r.path.toStdString();
        EXPECT_EQ(sha256(ReadFileData(file, -1, 0, r.size)), r.sha) << "read " << r.path.toStdString();
    }
    blnRecovering = false;
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FatVolumes,
                         ::testing::Values("fat12", "fat16", "fat32", "fat16-loop", "fat16-selfparent", "fat32-hiword",
                                           "fat16-reused"),
                         [](const auto &info) {
                             std::string s = info.param;
                             std::replace(s.begin(), s.end(), '-', '_');
                             return s;
                         });

}  // namespace

namespace {

// Offset of the 32-byte directory entry whose name bytes are name11, or -1.
qsizetype entryOffset(const QByteArray &image, const QByteArray &name11)
{
    for (qsizetype at = image.indexOf(name11); at >= 0; at = image.indexOf(name11, at + 1))
        if (at % 32 == 0)
            return at;
    return -1;
}

}  // namespace

// A size field larger than the file's chain (or than the whole volume) is damage: a live
// file still ends at its end-of-chain mark and nothing is longer than the entry's size; an
// entry whose size the volume cannot hold, live or deleted, shows nothing and is not
// written, its size named.
TEST(FatDamagedSizes, ChainsStayBoundedAndTheSaveSaysWhatHappened)
{
    struct Case {
        const char *fixture;
        const char *path;  // as the script recorded it
        QByteArray name11;
        Cardinal size;
        TFileSaveStatus status;
        bool oneCluster;  // the live chain is one cluster long
    } cases[] = {
        {"fat16", "README.TXT", "README  TXT", 0xFFFFFFF0u, TFileSaveStatus::Damaged, true},
        {"fat16", "README.TXT", "README  TXT", 100000, TFileSaveStatus::ShortData, true},
        {"fat16", "Music/removed.wav", "\xE5" "EMOVED WAV", 0xFFFFFFF0u, TFileSaveStatus::Damaged, false},
        {"fat32", "README.TXT", "README  TXT", 0xFFFFFFF0u, TFileSaveStatus::Damaged, true},
        {"fat32", "Music/removed.wav", "\xE5" "EMOVED WAV", 0xFFFFFFF0u, TFileSaveStatus::Damaged, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.path + " size " + std::to_string(c.size));
        const QString name = QString::fromLatin1(c.fixture);
        if (!haveFixture(name + QStringLiteral(".img")))
            GTEST_SKIP() << "fixture " << c.fixture << " not built";
        const TsvRow *original = nullptr;
        const std::vector<TsvRow> rows = readTsv(name);
        for (const TsvRow &r : rows)
            if (r.path == QLatin1String(c.path) && !r.damage)
                original = &r;
        ASSERT_TRUE(original);

        QByteArray image = readWholeFile(fixturePath(name + QStringLiteral(".img")));
        const qsizetype at = entryOffset(image, c.name11);
        ASSERT_GE(at, 0) << "no directory entry";
        for (int i = 0; i < 4; ++i)
            image[at + 28 + i] = char(c.size >> (8 * i));
        const QString copy = dir.filePath(QStringLiteral("damaged%1.img").arg(n));
        {
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(image), image.size());
        }

        const Analysed a = analyseImage(copy);
        ASSERT_EQ(a.drive, 0);
        const TFile *file = nullptr;
        for (auto it = a.byRecordKey.constBegin(); it != a.byRecordKey.constEnd(); ++it)
            if (it.key() == recordKey(QLatin1String(c.path)) && !it->folder && it->size == Int64(c.size))
                file = &Files.List[size_t(it->number)];
        ASSERT_TRUE(file) << "the damaged entry was not found";
        const TDriveInfo &d = Drives.List[0];
        const Int64 cb = FATClusterBytes(d);
        const Int64 room = (FATLastDataCluster(d) - 1) * cb;

        // What the data reader gives (the preview shows it) stays bounded by the chain; an
        // entry the volume cannot hold gives nothing.
        const QByteArray data = ReadFileData(*file, -1, 0, Int64(c.size));
        if (c.status == TFileSaveStatus::Damaged) {
            EXPECT_TRUE(data.isEmpty());
        } else {
            EXPECT_LE(data.size(), room);
            EXPECT_LT(data.size(), Int64(c.size));
            if (c.oneCluster)
                EXPECT_EQ(data.size(), cb) << "a live file ends at its end-of-chain mark";
            else
                EXPECT_EQ(data.size() % cb, 0);
            EXPECT_EQ(sha256(data.left(original->size)), original->sha) << "the file's own bytes come first";
            EXPECT_EQ(ReadFileData(*file, -1, data.size() - 10, 1000), data.right(10));
        }

        const QString target = dir.filePath(QStringLiteral("out%1").arg(n++));
        blnRecovering = true;
        const TFileSaveResult saved = SaveFileToDisk(*file, target);
        blnRecovering = false;
        EXPECT_EQ(saved.Status, c.status) << saved.Message.toStdString();
        if (c.status == TFileSaveStatus::Damaged) {
            EXPECT_TRUE(saved.Message.contains(QStringLiteral("its size of %1 bytes is more than the volume's data area holds")
                                                   .arg(c.size)))
                << saved.Message.toStdString();
            EXPECT_EQ(saved.BytesWritten, 0);
            EXPECT_FALSE(QFile::exists(target));
            continue;
        }
        const QByteArray written = readWholeFile(target);
        EXPECT_EQ(saved.BytesWritten, written.size());
        EXPECT_EQ(written, data);
    }
    Files.List.clear();
    Drives.List.clear();
    CloseDriveHandle();
}
