// What FAT folders say of their names, on cards made at test time by the card scripts of
// tests/fixtures/ (mkfs.fat and mtools, then entries written as damage or a driver leaves them):
//   make_fat_two_names.py   a photo folder's listing that a second live folder entry names too:
//                           each name says so, naming the other, in the list and in the save's
//                           lines, and the save writes the files under each, also where both
//                           names lie in one folder; as written, nothing is said. A folder that
//                           names itself or one above it (fat16-selfparent) is a loop no output
//                           follows, and no second name;
//   make_fat_long_names.py  a folder whose short entry begins a piece of its parent's listing
//                           read on past a broken chain: where pieces of its long name were
//                           there, it says its long name could not be read whole; where none
//                           were, and its short name only looks made from a long one (mtools'
//                           "2023-~14", fusefat's "~14"), that it may not have been.
// Which files each card's folders hold, and where they are written, the table of
// FatFolderOwnersTest checks.
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "tests/bench/BenchRun.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/engine/PlantedCard.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plendor::test;

namespace {

bool haveCardTools()
{
    return HaveTools({QStringLiteral("mkfs.fat"), QStringLiteral("mcopy"), QStringLiteral("python3")});
}

// The doubt of the live folder named Name on the card analysed; Kind None where it is not listed.
TFileDoubt folderDoubt(const char *Name)
{
    for (size_t i = 0; i < Files.List.size(); ++i) {
        const TFileInfo &f = Files.List[i].FileInfo;
        if (f.blnFolder && !f.blnDeleted && f.strName == QString::fromUtf8(Name))
            return FoundFileDoubt(int(i));
    }
    ADD_FAILURE() << Name << " is not listed";
    return {};
}

struct TTwoNamesCase {
    const char *Layout;
    const char *Cluster;  // the listing's first cluster as the lines name it ("": nothing said)
    const char *Second = "Backup/Camera 2023";
};

void PrintTo(const TTwoNamesCase &c, std::ostream *os) { *os << c.Layout; }

class FatTwoNames : public ::testing::TestWithParam<TTwoNamesCase> {};

TEST_P(FatTwoNames, EachLiveNameOfOneListingSaysSoNamingTheOther)
{
    const TTwoNamesCase &c = GetParam();
    if (!haveCardTools())
        GTEST_SKIP() << "mkfs.fat, mcopy or python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("card.img"));
    const TToolRun made = MakeCard(QStringLiteral("make_fat_two_names.py"), image, {QString::fromUtf8(c.Layout)});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    const QString a = QStringLiteral("DCIM/100CANON"), b = QString::fromUtf8(c.Second);
    const auto says = [&c](const QString &Other) {
        return QStringLiteral("its listing (cluster %1) is named by the live folder entry of %2 too: nothing shows which "
                              "name is its own, so the files in it are written under each")
            .arg(QString::fromUtf8(c.Cluster), Other);
    };
    {
        const TAnalysedImage analysed(image);
        ASSERT_EQ(analysed.Volumes.size(), 1u);
        const TFileDoubt onA = folderDoubt("100CANON"), onB = folderDoubt(b.section(u'/', -1).toUtf8().constData());
        if (!*c.Cluster) {
            EXPECT_EQ(onA.Kind, TFileDoubtKind::None) << onA.Reason.toStdString();
            EXPECT_EQ(onB.Kind, TFileDoubtKind::None) << onB.Reason.toStdString();
        } else {
            EXPECT_EQ(onA.Kind, TFileDoubtKind::SharedListing);
            EXPECT_EQ(onA.Reason, says(b));
            EXPECT_EQ(onB.Kind, TFileDoubtKind::SharedListing);
            EXPECT_EQ(onB.Reason, says(a));
        }
        // The files of the listing are not in doubt: each is its own bytes, under either name.
        for (size_t i = 0; i < Files.List.size(); ++i)
            if (!Files.List[i].FileInfo.blnFolder)
                EXPECT_EQ(FoundFileDoubt(int(i)).Kind, TFileDoubtKind::None) << Files.List[i].FileInfo.strName.toStdString();
    }

    // The save says it on both folders, once each, and writes each file under both names.
    if (!QFileInfo(BenchTool()).isExecutable())
        return;
    const TBenchRun save = RunBench({QStringLiteral("save"), image, dir.filePath(QStringLiteral("saved"))});
    EXPECT_EQ(save.ExitCode, 0) << save.Err.toStdString();
    const QStringList lines = QString::fromUtf8(save.Err).split(u'\n', Qt::SkipEmptyParts);
    const QStringList said = lines.filter(QStringLiteral("its listing (cluster"));
    if (!*c.Cluster) {
        EXPECT_TRUE(said.isEmpty()) << save.Err.toStdString();
        return;
    }
    EXPECT_EQ(said, QStringList({a + QStringLiteral(": ") + says(b), b + QStringLiteral(": ") + says(a)}))
        << save.Err.toStdString();
    for (const QString &folder : {a, b})
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("saved/") + folder)).entryList(QDir::Files).size(), 20) << folder.toStdString();
}

const TTwoNamesCase kTwoNames[] = {
    {"healthy", ""},
    {"two-names", "0x4"},
    {"fat16", "0x3"},
    {"siblings", "0x4", "DCIM/101CANON"},
};

INSTANTIATE_TEST_SUITE_P(Cards, FatTwoNames, ::testing::ValuesIn(kTwoNames),
                         [](const ::testing::TestParamInfo<TTwoNamesCase> &info) {
                             std::string name = info.param.Layout;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A folder entry that names the listing it lies in, or one above it, is a loop that no output
// follows: nothing is said of a second name.
TEST(FatNames, AFolderThatNamesItselfOrOneAboveItIsNoSecondName)
{
    if (!haveFixture(QStringLiteral("fat16-selfparent.img")))
        GTEST_SKIP() << "fat16-selfparent.img is not built";
    const TAnalysedImage analysed(fixturePath(QStringLiteral("fat16-selfparent.img")));
    ASSERT_EQ(analysed.Volumes.size(), 1u);
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (Files.List[i].FileInfo.blnFolder)
            EXPECT_NE(FoundFileDoubt(int(i)).Kind, TFileDoubtKind::SharedListing) << Files.List[i].FileInfo.strName.toStdString();
}

// Sorted's listing is read on in pieces past its chain, which both copies free. A subfolder whose
// short entry begins a piece, with no slot of its long name before it, says its long name may not
// have been read whole: its short name looks made from one, as a user's own name may too. One
// whose long name's slots it carries in part says the name could not be read whole.
TEST(FatNames, AShortNameThatOnlyLooksMadeFromALongOneSaysItsLongNameMayBeLost)
{
    if (!haveCardTools())
        GTEST_SKIP() << "mkfs.fat, mcopy or python3 is not installed";
    const QString may = QStringLiteral("its long name may not have been read whole (it begins a piece of its listing read "
                                       "on past a broken chain, and its short name looks made from a long one): it is "
                                       "listed under its short name");
    const QString cut = QStringLiteral("its long name could not be read whole (its listing was read in pieces): it is listed "
                                       "under its short name");
    const struct {
        const char *Layout, *Maybe, *Cut;
    } cases[] = {
        {"sorted", "2023-~14", "2023-~19"},
        {"sorted-fuse", "~14", "~19"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Layout);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString image = dir.filePath(QStringLiteral("card.img"));
        const TToolRun made = MakeCard(QStringLiteral("make_fat_long_names.py"), image, {QString::fromUtf8(c.Layout)});
        ASSERT_TRUE(made.Ok) << made.Err.toStdString();
        const TAnalysedImage analysed(image);
        ASSERT_EQ(analysed.Volumes.size(), 1u);
        // Both are read in part as well (their own chains are free too): the name is said first.
        const TFileDoubt maybe = folderDoubt(c.Maybe), whole = folderDoubt(c.Cut);
        EXPECT_TRUE(maybe.Reason.startsWith(may + QLatin1String("; "))) << maybe.Reason.toStdString();
        EXPECT_TRUE(whole.Reason.startsWith(cut + QLatin1String("; "))) << whole.Reason.toStdString();
        // No other folder's name is in doubt.
        int named = 0;
        for (size_t i = 0; i < Files.List.size(); ++i)
            named += Files.List[i].FileInfo.blnFolder && FoundFileDoubt(int(i)).Reason.contains(QLatin1String("long name"));
        EXPECT_EQ(named, 2);
    }
}

// A live short entry listed without its long name says why, by what the card shows: the long
// name's slots right before it marked deleted (a writer that moved the file and left the entry
// live; fls joins the deleted slots to it), or a whole sector of zeros before it, as a lost
// sector leaves it, where its slots may have lain.
TEST(FatNames, AShortNameListedWithoutItsLongNameSaysWhatTheCardShows)
{
    if (!haveCardTools())
        GTEST_SKIP() << "mkfs.fat, mcopy or python3 is not installed";
    const struct {
        const char *Script, *Layout, *Short, *Why;
    } cases[] = {
        {"make_fat_long_names.py", "parts-deleted", "HOLIDA~2.jpg",
         "its long name could not be read whole (the parts of it before its entry are marked deleted): it is listed under "
         "its short name"},
        {"make_fat_listing_zeros.py", "lost-long", "QUARTE~7.ppt",
         "its long name may not have been read whole (it follows a stretch of zeros in its listing, where its parts may "
         "have lain, and its short name looks made from a long one): it is listed under its short name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Layout);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString image = dir.filePath(QStringLiteral("card.img"));
        const TToolRun made = MakeCard(QString::fromUtf8(c.Script), image, {QString::fromUtf8(c.Layout)});
        ASSERT_TRUE(made.Ok) << made.Err.toStdString();
        const TAnalysedImage analysed(image);
        ASSERT_EQ(analysed.Volumes.size(), 1u);
        int found = 0, named = 0;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const bool it = Files.List[i].FileInfo.strName == QString::fromUtf8(c.Short) && !Files.List[i].FileInfo.blnDeleted;
            const QString why = FoundFileDoubt(int(i)).Reason;
            named += why.contains(QLatin1String("long name"));
            if (!it)
                continue;
            ++found;
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.Why))) << why.toStdString();
        }
        EXPECT_EQ(found, 1);
        EXPECT_EQ(named, 1);  // no other name is in doubt
    }
}

}  // namespace
