// Deleted FAT32 files on both sides of cluster 65536 whose entries lost the high half of their
// first cluster, as Windows leaves them, or kept it, as Linux and cameras leave them, and
// files written around live files, on cards whose tables disagree or whose image is cut
// (tests/fixtures/make_high_cards.py): every entry whose first cluster is at most 65535 is
// searched; a start a live file's chain holds is never a candidate nor written, and an entry
// whose kept start a live file holds is refused with that file named; a file with a type is
// offered every start that begins as its type, those from which it also ends as its type
// first; a file without one the first start where its clusters are free and its own low
// start; a start the table alone marks used is written and said; an end mark followed by a
// camera's zeros to the end of the last cluster ends the file as its type, after a start at
// which the data ends exactly, and not where the mark and the zeros are another deleted
// photo's end and slack. The search over many files at once (the outputs' road) gives each
// entry what the search of one file gives.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFoundFileReader.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uPrognoses.h"
#include "engine/fat/e_uFAT.h"
#include "tests/engine/AnalysedImage.h"
#include "tests/support/SleuthKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <string>

using namespace plendor::test;

namespace {

enum class TWritten {
    Own,      // byte for byte as the script wrote it
    Other,    // written, from another file's start
    Refused,  // not written; the reason holds Why
};

struct THighCardCase {
    const char *Kind;
    const char *Path;                 // as the script recorded it
    std::vector<Int64> Candidates;    // after the search
    TPrognosis Prognosis;
    TWritten Written;
    const char *Why = "";             // of a refusal, or of the doubt written beside the file
};

const THighCardCase kCases[] = {
    // Both 3 and 0x10003 begin as a JPEG does; each photo's data ends as a JPEG only from its
    // own start, which comes first.
    {"typed", "IMG_A.JPG", {3, 0x10003}, prGood, TWritten::Own},
    {"typed", "IMG_B.JPG", {0x10003, 3}, prGood, TWritten::Own},
    // No type row: the first start from which the whole file lies in free clusters, then its
    // own low start where that holds data.
    {"typed", "FILL.BIN", {400}, prUncertain, TWritten::Own},
    {"untyped", "ONE.DAT", {3}, prUncertain, TWritten::Own},
    {"untyped", "NOTES.TXT", {0x10003, 3}, prUncertain, TWritten::Own},
    // Written around the live S2.BIN: its own start, read skipping S2's clusters.
    {"frag", "TODO.TXT", {0x100}, prUncertain, TWritten::Own},
    {"fragwin", "TODO.TXT", {0x100}, prUncertain, TWritten::Own},
    {"fragdir", "DIR/TODO.TXT", {0x100}, prUncertain, TWritten::Own},
    // An older file's bytes at 0x10100 pass the whole-run test: both are offered, that one
    // first (the question picks the other, below).
    {"fragold", "TODO.TXT", {0x10100, 0x100}, prUncertain, TWritten::Other},
    // The low half lies in a live file: never a candidate.
    {"livelow", "DATA.BIN", {0x10100}, prUncertain, TWritten::Own},
    // The kept start 0x10800 is NEW2.TXT's now: not searched, refused with its owner named.
    {"livehigh", "OLDG.JPG", {0x800}, prGood, TWritten::Own},
    {"livehigh", "OLDH.JPG", {}, prBad, TWritten::Refused, "belongs to NEW/NEW2"},
    {"taken", "DOC.PDF", {4}, prGood, TWritten::Own},
    // Its start belongs to NEW.JPG now, its low start lies in the PDF's old bytes: bad, and
    // written from there as any file whose start is not of its type.
    {"taken", "OLD.JPG", {}, prBad, TWritten::Other, "does not begin as a .jpg does"},
    // Its only free start of its type is Q.JPG's, whose data does not end where OLD's size
    // does: uncertain, not good. Both entries claim that start, and each names the other.
    {"takenjpg", "OLD.JPG", {0x11}, prUncertain, TWritten::Other, "that the deleted ?.jpg claims too"},
    {"takenjpg", "Q.JPG", {0x11}, prGood, TWritten::Own, "that the deleted ?LD.jpg claims too"},
    // The first FAT all bad-cluster marks, the second intact: the second is read.
    {"badfat1", "P2.JPG", {0x400}, prGood, TWritten::Own},
    // The first FAT marks the start end-of-chain, no live file holds it: written, and said.
    {"eocfat1", "P2.JPG", {0x400}, prGood, TWritten::Own, "is marked in use in the volume's table"},
    // The image ends before P2's start: lost with the missing part, named, not written.
    {"cut", "P1.JPG", {0x200}, prGood, TWritten::Own},
    {"cut", "P2.JPG", {}, prBad, TWritten::Refused, "past the end of the image"},
    // Photos padded with zeros after the end mark end as a JPEG does: PAD1's own start comes
    // before OTHER's, whose data read for PAD1's size holds the mark by chance in its last
    // sector; PAD2, its only start, is good. OTHER's own data ends in the mark, PAD1's start
    // read for OTHER's size in more zeros than a cluster: free clusters, no padding.
    {"padded", "PAD1.JPG", {0x10100, 0x100}, prGood, TWritten::Own},
    {"padded", "PAD2.JPG", {0x200}, prGood, TWritten::Own},
    {"padded", "OTHER.JPG", {0x100, 0x10100}, prGood, TWritten::Own},
    // Photos a few bytes apart in size at one low half: read for LONG's size, SHORT's end mark
    // and the zeros of its slack look like a camera's padding; LONG's own start, at which its
    // data ends exactly, comes first.
    {"slack", "LONG.JPG", {0x10300, 0x300}, prGood, TWritten::Own},
    {"slack", "SHORT.JPG", {0x300, 0x10300}, prGood, TWritten::Own},
    // A padded photo 2 bytes longer than SHORT2: at SHORT2's start the mark ends exactly at
    // SHORT2's size, so it is SHORT2's end and its slack, and PADS's own padded start comes first.
    {"slack", "PADS.JPG", {0x10400, 0x400}, prGood, TWritten::Own},
    {"slack", "SHORT2.JPG", {0x400, 0x10400}, prGood, TWritten::Own},
    // A padded photo whose only start is its own ends as its type, though its copy without the
    // zeros (whose own start a live file holds now) ends exactly there too: both claim it.
    {"slack", "PONLY.JPG", {0x500}, prGood, TWritten::Own, "that the deleted ?OPY.jpg claims too"},
    {"slack", "COPY.JPG", {0x500}, prGood, TWritten::Own, "that the deleted ?ONLY.jpg claims too"},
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
        for (QString &p : parts)
            p[0] = u'_';  // a deleted file's folders here are deleted too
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
        if (c.Written == TWritten::Refused) {
            EXPECT_EQ(r.Status, TFileSaveStatus::Damaged);
            EXPECT_TRUE(r.Message.contains(QLatin1String(c.Why))) << r.Message.toStdString();
            EXPECT_FALSE(QFile::exists(target));
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
        const QByteArray written = readWholeFile(target);
        EXPECT_EQ(written.size(), f->Size);
        EXPECT_EQ(sha256(written).toStdString() == f->Sha256.toStdString(), c.Written == TWritten::Own);
        // What is written beside the file: nothing, or the doubt of the case.
        const TFileDoubt doubt = FoundFileDoubt(n);
        EXPECT_EQ(doubt.Reason.isEmpty(), !*c.Why) << doubt.Reason.toStdString();
        EXPECT_TRUE(doubt.Reason.contains(QLatin1String(c.Why))) << doubt.Reason.toStdString();
    }
}

// The wizard's question offers both starts of the text written around a live file on a card
// where an older file's bytes pass the whole-run test, and the one picked (the second) is
// written byte for byte.
TEST_F(HighCard, TheStartChosenAtTheQuestionIsWrittenByteForByte)
{
    std::vector<TCardFile> record;
    const QString image = Image("fragold", record);
    if (FWhy.contains(QLatin1String("not installed")))
        GTEST_SKIP() << FWhy.toStdString();
    ASSERT_FALSE(image.isEmpty()) << FWhy.toStdString();
    const TCardFile *todo = Recorded(record, QStringLiteral("TODO.TXT"));
    ASSERT_NE(todo, nullptr);
    const TAnalysedImage o(image);
    const int n = EntryOf(o, *todo);
    ASSERT_GE(n, 0);
    std::vector<Int64> offered;
    FAT.OnShowChangeFirstClusterForm = [&](TFile &aFile, bool, bool) {
        offered = aFile.FileInfo.FirstClusters();
        aFile.FileInfo.FirstCluster = offered.back();
        return 1;
    };
    QTemporaryDir out;
    blnRecovering = true;
    const TFileSaveResult r = SaveFileToDisk(Files.List[size_t(n)], out.filePath(QStringLiteral("TODO.TXT")));
    blnRecovering = false;
    FAT.OnShowChangeFirstClusterForm = nullptr;
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_EQ(offered, (std::vector<Int64>{0x10100, 0x100}));
    EXPECT_EQ(sha256Of(out.filePath(QStringLiteral("TODO.TXT"))), todo->Sha256);
}

// The outputs search every file they are about to write in one pass; each entry then holds
// what its own search gives, and is not searched again; its prognosis is then worked out with
// the others' and is what its own gives.
TEST_F(HighCard, TheSearchOverManyFilesGivesWhatEachFilesSearchGives)
{
    for (const char *kind : {"typed", "untyped", "taken", "fragold", "livehigh", "takenjpg", "cut", "padded", "slack"}) {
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
        EXPECT_GE(searched, 1);
        // And the prognoses worked out for all of them at once (their sectors read ahead) are
        // what each file's own gives.
        std::vector<int> own;
        for (const TFile &f : Files.List) {
            TFileInfo info = f.FileInfo;
            if (!info.aDeepAnalyse && info.intPrognosis == prNotComputed)
                FAT.ChangeFilePrognosis(info, true);
            own.push_back(info.intPrognosis);
        }
        UpdatePrognoses(all);
        for (size_t i = 0; i < Files.List.size(); ++i)
            EXPECT_EQ(Files.List[i].FileInfo.intPrognosis, own[i]) << Files.List[i].FileInfo.strName.toStdString();
    }
}

// The Sleuth Kit reads a deleted entry from the cluster it names: where that is the file's
// start, its bytes are the script's (the card is as users' tools see it), and the program
// writes the same bytes.
TEST_F(HighCard, WhereTheEntryNamesTheStartIcatAgrees)
{
    if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat")}))
        GTEST_SKIP() << "The Sleuth Kit is not installed";
    // IMG_A.JPG and FILL.BIN; TODO.TXT, which The Sleuth Kit too reads around S2.BIN.
    for (const auto &[kind, expected] : {std::pair{"typed", 2}, std::pair{"frag", 1}}) {
        SCOPED_TRACE(kind);
        std::vector<TCardFile> record;
        const QString image = Image(kind, record);
        if (FWhy.contains(QLatin1String("not installed")))
            GTEST_SKIP() << FWhy.toStdString();
        ASSERT_FALSE(image.isEmpty()) << FWhy.toStdString();
        int compared = 0;
        for (const TFlsEntry &e : Fls(image)) {
            const TCardFile *f = nullptr;
            for (const TCardFile &r : record)
                if (r.Deleted && r.Path.mid(1) == e.Path.mid(1) && r.EntryCluster == r.FirstCluster)
                    f = &r;
            if (!f)
                continue;
            SCOPED_TRACE(e.Path.toStdString());
            EXPECT_EQ(sha256(Icat(image, e.Address).Out).toStdString(), f->Sha256.toStdString());
            ++compared;
        }
        EXPECT_EQ(compared, expected);
    }
}

}  // namespace
