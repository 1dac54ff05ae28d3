// Two deleted photos whose entries kept only the low half of their first clusters, on a small
// FAT32 card made at test time (tests/fixtures/make_high_cards.py typed: IMG_A.JPG at 3,
// IMG_B.JPG at 0x10003, both entries pointing at 3), saved through the save walk and the
// engine's writer. Each start, however it was chosen (the search's, one picked in the preview
// or in the first-cluster question, each copy of "Save All"), is said of as what speaks
// against it: the file read from a start the other photo is read from too names it, with its
// candidates and the start it was written from; a file read from a start no other entry takes
// says nothing.
#include "engine/fat/e_uFAT.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveWalk.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace plendor::test;

namespace {

struct TPickCase {
    const char *What;
    bool PreviewPick;   // IMG_B's start set to 3 in the preview's dialog (the list's entry)
    bool QuestionPick;  // IMG_B's start set to 3 in the question the writer asks
    bool SaveAll;       // the question answered "Save All": a copy per start
    // The files named as written from clusters another file claims, each with the start
    // it says it was written from.
    std::map<QString, Int64> Named;
};

void PrintTo(const TPickCase &c, std::ostream *os) { *os << c.What; }

const TPickCase kCases[] = {
    // Each photo's own start comes first (its data ends as a JPEG's only from there).
    {"no pick", false, false, false, {}},
    {"preview pick", true, false, false, {{"_MG_A.jpg", 0x3}, {"_MG_B.jpg", 0x3}}},
    // The question's pick goes into the writer's record only: IMG_A's entry does not know it.
    {"question pick", false, true, false, {{"_MG_B.jpg", 0x3}}},
    {"save all", false, false, true, {{"_MG_A (2).jpg", 0x10003}, {"_MG_B (2).jpg", 0x3}}},
    {"preview pick, then save all", true, false, true, {{"_MG_A.jpg", 0x3}, {"_MG_B (2).jpg", 0x3}}},
};

class PickedStarts : public ::testing::TestWithParam<TPickCase> {
protected:
    void TearDown() override
    {
        FAT.OnShowChangeFirstClusterForm = nullptr;
        RecoveryMasterLink.ResetToDefaults();
        RecoveryMasterLink.OnGetSelectedFiles = nullptr;
        blnRecovering = false;
    }
};

TEST_P(PickedStarts, EachFileIsSaidOfAsTheStartItWasReadFrom)
{
    const TPickCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<TCardFile> record;
    const QString image = dir.filePath(QStringLiteral("typed.img"));
    if (const QString why = MakeHighCardImage(image, QStringLiteral("typed"), record); !why.isEmpty()) {
        if (why.contains(QLatin1String("not installed")))
            GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    const TAnalysedImage a(image);
    ASSERT_EQ(a.Volumes.size(), 1u);
    TSelectedFiles chosen;
    for (TFile &f : Files.List) {
        if (!f.FileInfo.blnDeleted || f.FileInfo.blnFolder)
            continue;
        chosen.push_back({f.Id, false});
        // As the preview's dialog does: the candidates worked out on the entry, the pick set.
        if (c.PreviewPick && f.FileInfo.strName.contains(QLatin1String("MG_B"))) {
            FAT.ChangeFileFirstCluster(f.FileInfo);
            ASSERT_EQ(f.FileInfo.FirstClusters(), (std::vector<Int64>{0x10003, 0x3}));
            f.FileInfo.FirstCluster = 0x3;
            Files.NoteChanged();
        }
    }
    ASSERT_EQ(chosen.size(), 3u);  // the two photos and FILL.BIN
    FAT.OnShowChangeFirstClusterForm = [&c](TFile &f, bool, bool) {
        if (c.QuestionPick && f.FileInfo.strName.contains(QLatin1String("MG_B")))
            f.FileInfo.FirstCluster = 0x3;
        return c.SaveAll ? 10 : 1;
    };
    RecoveryMasterLink.ResetToDefaults();
    RecoveryMasterLink.OnGetSelectedFiles = [&chosen](TSelectedFiles &s, bool &e, bool &d) {
        s = chosen;
        e = d = true;
    };
    TSaveOptions o;
    o.Target = dir.filePath(QStringLiteral("out"));
    o.CanReplaceSymbols = true;
    ASSERT_TRUE(QDir().mkpath(o.Target));
    TSaveEnvironment env = SystemSaveEnvironment();
    env.Pump = [] {};
    blnRecovering = true;
    const TSaveSummary s = TSaveWalk(RecoveryMasterLink, o, env).Run();
    blnRecovering = false;
    EXPECT_TRUE(s.Failures.empty());
    EXPECT_EQ(s.Written, c.SaveAll ? 5 : 3);

    std::map<QString, Int64> named;
    for (const TSaveDoubt &d : s.Uncertain) {
        EXPECT_EQ(d.Kind, TFileDoubtKind::Claimed) << d.Name.toStdString();
        const qsizetype at = d.Reason.lastIndexOf(QLatin1String("and it is written from 0x"));
        ASSERT_GE(at, 0) << d.Reason.toStdString();
        named[d.Name] = d.Reason.mid(at + 25).toLongLong(nullptr, 16);
        // Each names the other photo.
        EXPECT_TRUE(d.Reason.contains(d.Name.contains(QLatin1String("MG_A")) ? QLatin1String("?MG_B.jpg may claim too")
                                                                               : QLatin1String("?MG_A.jpg may claim too")))
            << d.Reason.toStdString();
    }
    EXPECT_EQ(named, c.Named);
    // Every copy named was read from the start its line names.
    for (const TSaveCopy &k : s.Copies)
        if (named.count(k.Written))
            EXPECT_EQ(named[k.Written], k.FirstCluster) << k.Written.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Picks, PickedStarts, ::testing::ValuesIn(kCases));

}  // namespace
