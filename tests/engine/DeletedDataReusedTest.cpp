// Deleted NTFS files whose clusters files written later took (ntfs-reused.img,
// tests/fixtures/make_ntfs_reused.sh: mkntfs and ntfs-3g, a photo's clusters taken by a newer
// photo, another's by a random file): judged and handled as on FAT, by the volume's $Bitmap.
// One whose first cluster is in use is bad, shows no data as its own and is not written; one
// whose clusters are still free is judged by its data and written as icat gives it.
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
    int Prognosis;  // once shown
    bool Written;   // else refused: another file holds its first cluster
};

void PrintTo(const TReusedCase &c, std::ostream *os) { *os << c.Path; }

const TReusedCase kCases[] = {
    {"Photos/old.jpg", prBad, false},    // a newer photo took its clusters: it begins FF D8 FF
    {"Photos/other.jpg", prBad, false},  // a random file took its first cluster
    {"Photos/free.jpg", prGood, true},   // deleted, its clusters still free
    {"old.dat", prUncertain, true},      // the same, of a type the signatures do not know
    {"Photos/new.jpg", prGood, true},
    {"random.bin", prGood, true},
};

class DeletedDataReused : public ::testing::TestWithParam<TReusedCase> {};

TEST_P(DeletedDataReused, IsJudgedAndWrittenByTheVolumesBitmap)
{
    const TReusedCase &c = GetParam();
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
        EXPECT_EQ(row->intact, c.Written);

    const TAnalysedImage a(fixturePath(kImage));
    ASSERT_EQ(a.Volumes.size(), 1u);
    const int n = a.FilesOf(a.Volumes.front()).value(LoosePathKey(path), -1);
    ASSERT_GE(n, 0);
    Files.GetPrognosis(n);
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.intPrognosis, c.Prognosis);

    const QString problem = FoundFileDataProblem(n);
    EXPECT_EQ(problem.contains(QLatin1String("belongs to another file now")), !c.Written) << problem.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("out"));
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target);
    blnRecovering = false;
    if (!c.Written) {
        EXPECT_EQ(r.Status, TFileSaveStatus::Damaged);
        EXPECT_TRUE(r.Message.contains(QLatin1String("not written"))) << r.Message.toStdString();
        EXPECT_FALSE(QFile::exists(target));
        return;
    }
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(sha256(readWholeFile(target)), row->sha);
}

INSTANTIATE_TEST_SUITE_P(Files, DeletedDataReused, ::testing::ValuesIn(kCases));

}  // namespace
