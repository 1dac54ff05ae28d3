// Deleted FAT32 files on both sides of cluster 65536 whose entries lost the high half of their
// first cluster, as Windows leaves them (tests/fixtures/make_high_cards.py): every such entry
// is searched, whatever its low start holds; a file with a type is offered every free start
// that begins as its type, a file without one takes the first start where its clusters are
// free; a photo whose start another file took is bad and not written. The search over many
// files at once (the outputs' road) gives each entry what the search of one file gives.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/fat/e_uFAT.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <string>

using namespace plendor::test;

namespace {

struct THighCardCase {
    const char *Kind;
    const char *Path;                 // as the script recorded it
    std::vector<Int64> Candidates;    // after the search
    TPrognosis Prognosis;
};

const THighCardCase kCases[] = {
    // Both 3 and 0x10003 begin as a JPEG does: A's start comes first.
    {"typed", "IMG_A.JPG", {3, 0x10003}, prGood},
    {"typed", "IMG_B.JPG", {3, 0x10003}, prGood},
    // No type row: the first start from which the whole file lies in free clusters.
    {"typed", "FILL.BIN", {400}, prUncertain},
    {"untyped", "ONE.DAT", {3}, prUncertain},
    {"untyped", "NOTES.TXT", {0x10003}, prUncertain},
    {"taken", "DOC.PDF", {4}, prGood},
    // Its start belongs to NEW.JPG now, its low start lies in the PDF's old bytes: bad, and
    // written from there as any file whose start is not of its type.
    {"taken", "OLD.JPG", {}, prBad},
};

class HighCard : public ::testing::Test {
protected:
    // The card of Kind, made once per kind for the whole suite.
    const QString &Image(const char *Kind, std::vector<TCardFile> &Record)
    {
        static std::map<std::string, std::pair<QString, std::vector<TCardFile>>> made;
        static QTemporaryDir dir;
        auto &m = made[Kind];
        if (m.first.isEmpty()) {
            const QString image = dir.filePath(QString::fromLatin1(Kind) + QStringLiteral(".img"));
            FWhy = MakeHighCardImage(image, QString::fromLatin1(Kind), m.second);
            if (FWhy.isEmpty())
                m.first = image;
        }
        Record = m.second;
        return m.first;
    }
    QString FWhy;
};

const TCardFile *Recorded(const std::vector<TCardFile> &Record, const QString &Path)
{
    for (const TCardFile &f : Record)
        if (f.Path == Path)
            return &f;
    return nullptr;
}

// The found entry of a recorded file: a deleted short name lost its first letter.
int EntryOf(const TAnalysedImage &o, const TCardFile &f)
{
    QStringList parts = f.Path.split(u'/');
    if (f.Deleted)
        parts.back()[0] = u'_';
    const QList<int> hits = o.FilesOf(o.Volumes.front()).values(LoosePathKey(parts.join(u'/')));
    return hits.size() == 1 ? hits.front() : -1;
}

TEST_F(HighCard, EveryLowStartIsSearchedAndTheFileJudgedByWhatTheSearchFound)
{
    for (const THighCardCase &c : kCases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.Path);
        std::vector<TCardFile> record;
        const QString image = Image(c.Kind, record);
        if (FWhy.contains(QLatin1String("not installed")))
            GTEST_SKIP() << FWhy.toStdString();
        ASSERT_FALSE(image.isEmpty()) << FWhy.toStdString();
        const TCardFile *f = Recorded(record, QString::fromLatin1(c.Path));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->Deleted);
        const TAnalysedImage o(image);
        ASSERT_EQ(o.Volumes.size(), 1u);
        const int n = EntryOf(o, *f);
        ASSERT_GE(n, 0);
        ASSERT_EQ(Files.List[size_t(n)].FileInfo.FirstCluster, f->EntryCluster) << "the high half is cleared";

        UpdatePrognosis(n);
        EXPECT_EQ(Files.List[size_t(n)].FileInfo.intPrognosis, c.Prognosis);

        TFile searched = Files.List[size_t(n)];
        FAT.ChangeFileFirstCluster(searched.FileInfo);
        EXPECT_EQ(searched.FileInfo.FirstClusters(), c.Candidates);

        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("file"));
        blnRecovering = true;
        const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], target);
        blnRecovering = false;
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        const QByteArray written = readWholeFile(target);
        if (c.Candidates.empty()) {
            EXPECT_EQ(written.size(), f->Size);
            EXPECT_FALSE(written.startsWith(QByteArray::fromHex("FFD8FF"))) << "written from its low start";
        } else if (c.Candidates.front() == f->FirstCluster) {
            EXPECT_EQ(sha256(written).toStdString(), f->Sha256.toStdString()) << "written from its first candidate";
        } else {
            // Written, without the question, from the first candidate: another file's start.
            EXPECT_NE(sha256(written).toStdString(), f->Sha256.toStdString());
            EXPECT_TRUE(written.startsWith(QByteArray::fromHex("FFD8FF")));
        }
    }
}

// The wizard's question picks the start (here the second), and the copy is the file.
TEST_F(HighCard, TheStartChosenAtTheQuestionIsWrittenByteForByte)
{
    std::vector<TCardFile> record;
    const QString image = Image("typed", record);
    if (FWhy.contains(QLatin1String("not installed")))
        GTEST_SKIP() << FWhy.toStdString();
    ASSERT_FALSE(image.isEmpty()) << FWhy.toStdString();
    const TCardFile *b = Recorded(record, QStringLiteral("IMG_B.JPG"));
    ASSERT_NE(b, nullptr);
    const TAnalysedImage o(image);
    const int n = EntryOf(o, *b);
    ASSERT_GE(n, 0);
    std::vector<Int64> offered;
    FAT.OnShowChangeFirstClusterForm = [&](TFile &aFile, bool, bool) {
        offered = aFile.FileInfo.FirstClusters();
        aFile.FileInfo.FirstCluster = offered.back();
        return 1;
    };
    QTemporaryDir out;
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], out.filePath(QStringLiteral("IMG_B.JPG")));
    blnRecovering = false;
    FAT.OnShowChangeFirstClusterForm = nullptr;
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(offered, (std::vector<Int64>{3, 0x10003}));
    EXPECT_EQ(sha256Of(out.filePath(QStringLiteral("IMG_B.JPG"))), b->Sha256);
}

// The outputs search every file they are about to write in one pass; each entry then holds
// what its own search gives, and is not searched again.
TEST_F(HighCard, TheSearchOverManyFilesGivesWhatEachFilesSearchGives)
{
    for (const char *kind : {"typed", "untyped", "taken"}) {
        SCOPED_TRACE(kind);
        std::vector<TCardFile> record;
        const QString image = Image(kind, record);
        if (FWhy.contains(QLatin1String("not installed")))
            GTEST_SKIP() << FWhy.toStdString();
        ASSERT_FALSE(image.isEmpty()) << FWhy.toStdString();
        const TAnalysedImage o(image);
        std::vector<int> all;
        std::vector<TFileInfo> alone;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            all.push_back(int(i));
            TFileInfo f = Files.List[i].FileInfo;
            FAT.ChangeFileFirstCluster(f);
            alone.push_back(f);
        }
        FAT.SearchFirstClusters(all);
        int searched = 0;
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            SCOPED_TRACE(f.strName.toStdString());
            EXPECT_EQ(f.FirstClustersChanged, alone[i].FirstClustersChanged);
            EXPECT_EQ(f.FirstClusters(), alone[i].FirstClusters());
            EXPECT_EQ(f.FirstCluster, alone[i].FirstCluster);
            searched += f.FirstClustersChanged;
        }
        EXPECT_GE(searched, 2);
    }
}

// The Sleuth Kit reads a deleted entry from the cluster it names: where that is the file's
// start, its bytes are the script's (the card is as users' tools see it), and the program
// writes the same bytes.
TEST_F(HighCard, WhereTheEntryNamesTheStartIcatAgrees)
{
    if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat")}))
        GTEST_SKIP() << "The Sleuth Kit is not installed";
    std::vector<TCardFile> record;
    const QString image = Image("typed", record);
    if (FWhy.contains(QLatin1String("not installed")))
        GTEST_SKIP() << FWhy.toStdString();
    ASSERT_FALSE(image.isEmpty()) << FWhy.toStdString();
    int compared = 0;
    for (const TFlsEntry &e : Fls(image)) {
        const TCardFile *f = nullptr;
        for (const TCardFile &r : record)
            if (r.Path.mid(1) == e.Path.mid(1) && r.EntryCluster == r.FirstCluster)
                f = &r;
        if (!f)
            continue;
        SCOPED_TRACE(e.Path.toStdString());
        EXPECT_EQ(sha256(Icat(image, e.Address).Out).toStdString(), f->Sha256.toStdString());
        ++compared;
    }
    EXPECT_EQ(compared, 2);  // IMG_A.JPG and FILL.BIN
}

}  // namespace
