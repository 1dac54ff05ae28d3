// Deleted NTFS files whose clusters files written later took (ntfs-reused.img,
// tests/fixtures/make_ntfs_reused.sh: mkntfs and ntfs-3g, a photo's clusters taken by a newer
// photo, another's by a random file), and deleted files whose clusters only the $Bitmap still
// marks used (tests/fixtures/make_ntfs_marked.py, made at test time). A deleted file whose
// first cluster a live file's runs hold is bad, shows no data as its own and is not written,
// and the reason names that file; one whose clusters no live file holds is judged by its data
// and written as icat gives it, with a line saying what the bitmap claims.
#include "engine/e_uAnalysisFileSave.h"
#include "engine/e_uDeletedData.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>


using namespace plendor::test;

namespace {

const QString kImage = QStringLiteral("ntfs-reused.img");

struct TReusedCase {
    const char *Path;
    int Prognosis;      // once shown
    const char *Owner;  // the live file that holds its first cluster: refused; null: written
};

void PrintTo(const TReusedCase &c, std::ostream *os) { *os << c.Path; }

const TReusedCase kCases[] = {
    {"Photos/old.jpg", prBad, "Photos/new.jpg"},  // a newer photo took its clusters: it begins FF D8 FF
    {"Photos/other.jpg", prBad, "random.bin"},    // a random file took its first cluster
    {"Photos/free.jpg", prGood, nullptr},         // deleted, its clusters still free
    {"old.dat", prUncertain, nullptr},            // the same, of a type the signatures do not know
    {"Photos/new.jpg", prGood, nullptr},
    {"random.bin", prGood, nullptr},
};

class DeletedDataReused : public ::testing::TestWithParam<TReusedCase> {};

TEST_P(DeletedDataReused, IsJudgedAndWrittenByTheLiveFilesRuns)
{
    const TReusedCase &c = GetParam();
    const bool written = c.Owner == nullptr;
    if (!haveFixture(kImage))
        GTEST_SKIP() << "fixture missing";
    const QString path = QString::fromUtf8(c.Path);
    const FixtureEntry *row = nullptr;
    const std::vector<FixtureEntry> record = ReadFixtureRecord(QStringLiteral("ntfs-reused"));
    for (const FixtureEntry &e : record)
        if (e.path == path && !e.folder && !e.damage && e.sha != QLatin1String("-"))  // the file's row, not a note
            row = &e;
    ASSERT_NE(row, nullptr);
    // The script's record agrees: a deleted file not written is one whose bytes are gone.
    if (row->deleted)
        EXPECT_EQ(row->intact, written);

    const TAnalysedImage a(fixturePath(kImage));
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int n = a.FilesOf(a.Volumes.front()).value(LoosePathKey(path), -1);
    ASSERT_GE(n, 0);
    Files.GetPrognosis(n);
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.intPrognosis, c.Prognosis);

    const QString problem = FoundFileDataProblem(n);
    if (written)
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    else
        EXPECT_TRUE(problem.contains(QStringLiteral("belongs to %1 now").arg(QString::fromUtf8(c.Owner))))
            << problem.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("out"));
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target);
    blnRecovering = false;
    if (!written) {
        EXPECT_EQ(r.Status, TFileSaveStatus::Damaged);
        EXPECT_TRUE(r.Message.contains(QLatin1String("not written"))) << r.Message.toStdString();
        EXPECT_FALSE(QFile::exists(target));
        return;
    }
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(sha256(readWholeFile(target)), row->sha);
}

INSTANTIATE_TEST_SUITE_P(Files, DeletedDataReused, ::testing::ValuesIn(kCases));

// One file of make_ntfs_marked.py's record.
struct TMarkedFile {
    QString Path;
    long long Size = 0;
    bool Deleted = false;
    QString Sha256;
    QString Record;  // its MFT record number, icat's address
    long long FirstCluster = 0;
};

// Six live and eight deleted files whose clusters the $Bitmap still marks used (a volume not
// cleanly shut down), and taken.jpg, deleted and its first cluster taken by new.jpg.
TEST(DeletedDataMarkedOnly, IsWrittenAsIcatGivesItWithALineAndATakenStartIsStillRefused)
{
    if (!HaveTools({QStringLiteral("python3"), QStringLiteral("mkntfs"), QStringLiteral("ntfscp"),
                    QStringLiteral("convert"), QStringLiteral("icat")}))
        GTEST_SKIP() << "python3, mkntfs, ntfscp, ImageMagick or icat is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("marked.img"));
    const TToolRun made =
        RunTool(QStringLiteral("python3"), {sourcePath(QStringLiteral("tests/fixtures/make_ntfs_marked.py")), image});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    std::vector<TMarkedFile> record;
    for (const QString &line : QString::fromUtf8(made.Out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 6) << line.toStdString();
        record.push_back({f[0], f[1].toLongLong(), f[2] == QLatin1String("1"), f[3], f[4], f[5].toLongLong()});
    }
    ASSERT_EQ(record.size(), 16u);

    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    const auto files = a.FilesOf(a.Volumes.front());
    int marked = 0;
    for (const TMarkedFile &m : record) {
        SCOPED_TRACE(m.Path.toStdString());
        const int n = files.value(LoosePathKey(m.Path), -1);
        ASSERT_GE(n, 0);
        const bool taken = m.Path == QLatin1String("taken.jpg");
        // icat gives every file whole but the one whose start new.jpg took.
        EXPECT_EQ(sha256(Icat(image, m.Record).Out) == m.Sha256, !taken);
        const TFileDoubt doubt = FoundFileDoubt(n);
        const QString problem = FoundFileDataProblem(n);
        Files.GetPrognosis(n);
        const int prognosis = Files.List[size_t(n)].FileInfo.intPrognosis;
        const QString target = dir.filePath(QStringLiteral("out-") + m.Path);
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target);
        blnRecovering = false;
        if (taken) {
            EXPECT_EQ(problem, DeletedFirstClusterProblem(m.FirstCluster, TClusterUse::InUse, QStringLiteral("new.jpg")));
            EXPECT_EQ(prognosis, prBad);
            EXPECT_EQ(r.Status, TFileSaveStatus::Damaged) << r.Message.toStdString();
            EXPECT_FALSE(QFile::exists(target));
            continue;
        }
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        EXPECT_EQ(sha256(readWholeFile(target)), m.Sha256);
        if (!m.Deleted) {
            EXPECT_EQ(doubt.Kind, TFileDoubtKind::None);
            EXPECT_EQ(prognosis, prGood);
            continue;
        }
        ++marked;
        EXPECT_EQ(doubt.Kind, TFileDoubtKind::MarkedOnly);
        EXPECT_EQ(doubt.Reason, DeletedFirstClusterDoubt(m.FirstCluster, TClusterUse::MarkedOnly));
        // Judged by its data as a free start is: a photo that begins as one is good.
        EXPECT_EQ(prognosis, m.Path.endsWith(QLatin1String(".jpg")) ? prGood : prUncertain);
    }
    EXPECT_EQ(marked, 8);

    // An analysis loaded from a file gathers the live files' runs when first asked.
    const QString saved = dir.filePath(QStringLiteral("marked.dai"));
    SaveAnalysisInfo = TSaveAnalysisInfo();
    ASSERT_TRUE(SaveAnalysisInfo.Save(saved, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    Files.Clear(a.Volumes.front(), false);
    ASSERT_TRUE(SaveAnalysisInfo.Load(saved, false)) << SaveAnalysisInfo.FErrorText.toStdString();
    SaveAnalysisInfo = TSaveAnalysisInfo();
    const auto loaded = a.FilesOf(a.Volumes.front());
    const int taken = loaded.value(QStringLiteral("taken.jpg"), -1), free = loaded.value(QStringLiteral("log.txt"), -1);
    ASSERT_GE(taken, 0);
    ASSERT_GE(free, 0);
    EXPECT_TRUE(FoundFileDataProblem(taken).contains(QLatin1String("belongs to new.jpg now")));
    EXPECT_TRUE(FoundFileDataProblem(free).isEmpty());
    EXPECT_EQ(FoundFileDoubt(free).Kind, TFileDoubtKind::MarkedOnly);
}

}  // namespace
