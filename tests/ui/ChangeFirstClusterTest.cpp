// The change-first-cluster dialog on the FAT32 volume whose deleted entries lost the high word
// of their first cluster (fat32-hiword.img). In the copy used here the lost low half of two
// deleted pictures also points at a free cluster that begins like a PNG, so the FAT reader finds
// two candidates for each, in the order of their high halves: the planted low one first, then
// the real one (a PNG's row says nothing of how it ends).
// The dialog is shown without a modal loop and its buttons pressed; where the writer asks it
// through the FAT reader's hook, the answer is given as the dialog shows.
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uGeneral.h"
#include "engine/e_uSectors.h"
#include "engine/fat/e_uFAT.h"
#include "engine/fat/e_uFATBootSector.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/TestSupport.h"
#include "ui/uChangeFirstCluster.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace plendor::test;

namespace {

const QByteArray kPngStart = QByteArray::fromHex("89504E470D0A1A0A");

struct Picture {
    const char *name;  // as the analysis names the deleted entry
    const char *path;  // in the fixture's record
    Int64 low = 0, real = 0;
    QString sha;
    Int64 size = 0;
};

class ChangeFirstClusterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveFixture(QStringLiteral("fat32-hiword.img")) || !haveFixture(QStringLiteral("fat12.img")))
            GTEST_SKIP() << "fixtures not built";
        ASSERT_TRUE(FDir.isValid());
        const QRegularExpression note(QStringLiteral("real first cluster (\\d+), left (\\d+)"));
        for (const FixtureEntry &r : ReadFixtureRecord(QStringLiteral("fat32-hiword")))
            for (Picture &p : FPictures)
                if (r.path == QLatin1String(p.path) && !r.damage) {
                    p.sha = r.sha;
                    p.size = r.size;
                } else if (r.path == QLatin1String(p.path)) {
                    const QRegularExpressionMatch m = note.match(r.note);
                    ASSERT_TRUE(m.hasMatch()) << r.note.toStdString();
                    p.real = m.captured(1).toLongLong();
                    p.low = m.captured(2).toLongLong();
                }
        for (const Picture &p : FPictures)
            ASSERT_TRUE(p.low > 0 && p.real > 0xFFFF && !p.sha.isEmpty()) << p.path;

        // The copy: a PNG start planted where each picture's low half points.
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
        const QString original = fixturePath(QStringLiteral("fat32-hiword.img"));
        ASSERT_TRUE(Drives.Mount(original));
        Drives.GetInfo(0, true, true, false);
        QByteArray image = readWholeFile(original);
        for (const Picture &p : FPictures) {
            const TDriveInfo &d = Drives.List[0];
            const qsizetype at = qsizetype(FATClusterSector(d, p.low) * d.BytesPerSector);
            ASSERT_TRUE(at > 0 && at + kPngStart.size() < image.size());
            image.replace(at, kPngStart.size(), kPngStart);
            plendor::test::Fat32FreeCluster(image, p.low);
        }
        Drives.List.clear();
        CloseDriveHandle();
        FImage = FDir.filePath(QStringLiteral("hiword-twice.img"));
        QFile f(FImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(image) == image.size());
        f.close();

        // Another drive before it, so that clearing that one renumbers the pictures.
        ASSERT_TRUE(MountAndAnalyse(fixturePath(QStringLiteral("fat12.img"))));
        ASSERT_TRUE(MountAndAnalyse(FImage));
        FDrive = 1;
        FPrevious = fChangeFirstCluster;
        fChangeFirstCluster = &FDialog;
        FDialog.OnChangePreview = [this] { ++FPreviewChanges; };
    }

    void TearDown() override
    {
        if (FDialog.isVisible())
            FDialog.done(cfcCancel);
        fChangeFirstCluster = FPrevious;
        FAT.OnShowChangeFirstClusterForm = nullptr;
        blnRecovering = false;
        Files.List.clear();
        Drives.List.clear();
        CloseDriveHandle();
    }

    static bool MountAndAnalyse(const QString &image)
    {
        if (!Drives.Mount(image))
            return false;
        const int d = Drives.Count() - 1;
        Drives.GetInfo(d, true, true, false);
        blnAnalysing = true;
        AnalyseDrive(d);
        blnAnalysing = false;
        return Drives.List[size_t(d)].Analysed == aiFull;
    }

    // The file number of a picture's deleted entry.
    int Entry(const Picture &p) const
    {
        for (size_t i = 0; i < Files.List.size(); ++i) {
            const TFileInfo &f = Files.List[i].FileInfo;
            if (f.aDriveNumber == FDrive && f.blnDeleted && !f.blnFolder && f.strName == QLatin1String(p.name))
                return int(i);
        }
        return -1;
    }

    // The entry with its candidates worked out, as the preview and the writer see it.
    TFile Searched(const Picture &p)
    {
        const int n = Entry(p);
        EXPECT_GE(n, 0) << p.name;
        if (n < 0)
            return {};
        FAT.ChangeFileFirstCluster(Files.List[size_t(n)].FileInfo);
        return Files.List[size_t(n)];
    }

    QStringList Rows() const
    {
        QStringList out;
        const QAbstractItemModel *m = FDialog.dgData->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
        return out;
    }

    QTemporaryDir FDir;
    QString FImage;
    int FDrive = -1;
    Picture FPictures[2] = {{"high sunset.png", "high sunset.png", 0, 0, {}, 0},
                            {"high picture.png", "High Folder/high picture.png", 0, 0, {}, 0}};
    TfChangeFirstCluster FDialog;
    TfChangeFirstCluster *FPrevious = nullptr;
    int FPreviewChanges = 0;
};

// "89 50 4E ...|.PNG..." for the bytes, eight a row.
QStringList RowsOf(const QByteArray &bytes)
{
    QStringList out;
    for (qsizetype i = 0; i < bytes.size(); i += 8) {
        const QByteArray row = bytes.mid(i, 8);
        QString chars;
        for (char c : row)
            chars += uchar(c) >= 32 && uchar(c) <= 126 ? QChar(uchar(c)) : QChar(u'.');
        out << QString::fromLatin1(row.toHex(' ').toUpper()) + QLatin1Char('|') + chars;
    }
    return out;
}

TEST_F(ChangeFirstClusterTest, TheRowsAreTheCandidatesFirstClusterCutToTheFileSize)
{
    const Picture &p = FPictures[0];
    const TFile searched = Searched(p);
    ASSERT_EQ(searched.FileInfo.FirstClusters(), (std::vector<Int64>{p.low, p.real}));
    const Int64 clusterBytes = FATClusterBytes(Drives.List[size_t(FDrive)]);
    const QByteArray real = FAT.GetClusterData(FDrive, p.real, clusterBytes);
    const struct {
        const char *what;
        Int64 size;
        Int64 firstCluster;
        int selectedRow;
        int rows;
    } cases[] = {
        {"100 bytes at the real candidate", 100, p.real, 1, 13},
        {"larger than a cluster: one cluster", p.size, p.real, 1, int(clusterBytes / 8)},
        {"at the planted candidate", 8, p.low, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFile record = searched;
        record.FileInfo.aSize = c.size;
        record.FileInfo.FirstCluster = c.firstCluster;
        FDialog.PrefillForm(record, true, false);
        FDialog.show();
        EXPECT_EQ(FDialog.lbClusters->count(), 2);
        EXPECT_EQ(FDialog.lbClusters->item(0)->text(), QStringLiteral("%1").arg(p.low, 12, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(FDialog.lbClusters->item(1)->text(), QStringLiteral("%1").arg(p.real, 12, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(FDialog.lbClusters->currentRow(), c.selectedRow);
        const QByteArray expected =
            c.firstCluster == p.real ? real.left(qsizetype(c.size)) : FAT.GetClusterData(FDrive, p.low, 8).left(8);
        EXPECT_EQ(FDialog.bufData, expected);
        EXPECT_EQ(Rows(), RowsOf(expected));
        EXPECT_EQ(Rows().size(), c.rows);
        FDialog.done(cfcCancel);
    }
    // The real candidate begins like the picture, and the last of 13 rows holds 4 bytes.
    TFile record = searched;
    record.FileInfo.aSize = 100;
    record.FileInfo.FirstCluster = p.real;
    FDialog.PrefillForm(record, true, false);
    EXPECT_EQ(Rows().front(), QStringLiteral("89 50 4E 47 0D 0A 1A 0A|.PNG...."));
    EXPECT_EQ(Rows().back().section(QLatin1Char('|'), 0, 0).split(QLatin1Char(' ')).size(), 4);
    EXPECT_TRUE(FDialog.windowTitle().contains(QLatin1String(p.name))) << FDialog.windowTitle().toStdString();
}

// Asked for the preview: it opens on the entry's own candidate and changes nothing; each pick
// goes into the entry at once, found by its id even after another drive's files were cleared;
// Cancel puts the entry's first cluster back.
TEST_F(ChangeFirstClusterTest, ThePreviewsEntryChangesOnlyByPicksAndCancelPutsItBack)
{
    const Picture &p = FPictures[0];
    int n = Entry(p);
    Searched(p);
    Files.List[size_t(n)].FileInfo.FirstCluster = p.real;  // picked earlier
    const TFileId id = Files.List[size_t(n)].Id;
    TFile record = Files.List[size_t(n)];
    FDialog.PrefillForm(record, false, true);
    FDialog.show();
    EXPECT_FALSE(FDialog.btnSaveAll->isVisible());
    EXPECT_FALSE(FDialog.cbDontShow->isVisible());
    EXPECT_EQ(FDialog.lbClusters->currentRow(), 1);
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.FirstCluster, p.real) << "opening changed the entry";
    EXPECT_EQ(FPreviewChanges, 0);

    // The drive before the pictures is analysed again: every picture's file number moves.
    blnAnalysing = true;
    AnalyseDrive(0);
    blnAnalysing = false;
    ASSERT_NE(Files.IndexOfId(id), n);
    const int oldNumberHolds = n;
    const Int64 oldNumbersCluster = Files.List[size_t(oldNumberHolds)].FileInfo.FirstCluster;
    n = Files.IndexOfId(id);
    ASSERT_GE(n, 0);

    FDialog.lbClusters->setCurrentRow(0);
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.FirstCluster, p.low);
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.strName, QLatin1String(p.name));
    EXPECT_EQ(Files.List[size_t(oldNumberHolds)].FileInfo.FirstCluster, oldNumbersCluster)
        << "the pick landed on the file that now has the old number";
    EXPECT_EQ(FPreviewChanges, 1);
    EXPECT_EQ(FDialog.bufData.left(8), kPngStart);

    FDialog.btnCancel->click();
    EXPECT_FALSE(FDialog.isVisible());
    EXPECT_EQ(Files.List[size_t(n)].FileInfo.FirstCluster, p.real);
    EXPECT_EQ(FPreviewChanges, 2) << "the preview shows the first cluster put back";
}

// Asked by the writer: the writer's record takes the pick with OK or Save All, and keeps its
// first cluster with Cancel, Esc or the close box, whatever was picked before.
TEST_F(ChangeFirstClusterTest, TheWritersRecordTakesThePickOnlyWhenItIsConfirmed)
{
    const Picture &p = FPictures[0];
    const TFile searched = Searched(p);
    ASSERT_EQ(searched.FileInfo.FirstCluster, p.low);
    const struct {
        const char *what;
        std::function<void(TfChangeFirstCluster &)> close;
        int result;
        Int64 firstCluster;
    } cases[] = {
        {"OK", [](TfChangeFirstCluster &d) { d.btnOk->click(); }, cfcOk, p.real},
        {"Save All", [](TfChangeFirstCluster &d) { d.btnSaveAll->click(); }, cfcSaveAll, p.real},
        {"Cancel", [](TfChangeFirstCluster &d) { d.btnCancel->click(); }, cfcCancel, p.low},
        {"Esc", [](TfChangeFirstCluster &d) { d.reject(); }, cfcCancel, p.low},
        {"close box", [](TfChangeFirstCluster &d) { d.close(); }, cfcCancel, p.low},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFile record = searched;
        FDialog.PrefillForm(record, true, false);
        FDialog.show();
        EXPECT_TRUE(FDialog.btnSaveAll->isVisible());
        EXPECT_EQ(FDialog.intModalResult, cfcCancel);
        FDialog.lbClusters->setCurrentRow(1);
        EXPECT_EQ(record.FileInfo.FirstCluster, p.low) << "a pick reached the writer before the answer";
        c.close(FDialog);
        EXPECT_FALSE(FDialog.isVisible());
        EXPECT_EQ(FDialog.result(), c.result);
        EXPECT_EQ(record.FileInfo.FirstCluster, c.firstCluster);
        EXPECT_EQ(record.FileInfo.FirstClusters(), searched.FileInfo.FirstClusters());
    }
    // One candidate only: no question, the kept answer.
    TFile one = searched;
    one.FileInfo.EditFirstClusters() = {p.real};
    FDialog.intModalResult = cfcSaveAll;
    EXPECT_EQ(ShowChangeFirstClusterForm(one, true, false), cfcSaveAll);
    EXPECT_FALSE(FDialog.isVisible());
}

// A recovery run through the writer and the FAT reader's hook as the main window sets it. The
// user picks the real (second) candidate, ticks "Don't show in this session" and answers; the
// answer holds for the rest of the run: after Save All every picture is written once per
// candidate, each copy from its own candidate whatever was picked; after OK the asked picture
// is written once from the pick, and the later one once from its first candidate (the low one).
TEST_F(ChangeFirstClusterTest, TheAnswerWithTheBoxTickedHoldsForTheRestOfTheRun)
{
    const struct {
        const char *what;
        QPushButton *TfChangeFirstCluster::*button;
        bool copies;
    } cases[] = {
        {"Save All", &TfChangeFirstCluster::btnSaveAll, true},
        {"OK", &TfChangeFirstCluster::btnOk, false},
    };
    // The entries are as the analysis left them: the writer searches the candidates itself.
    FAT.OnShowChangeFirstClusterForm = ShowChangeFirstClusterForm;
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = FDir.filePath(QStringLiteral("run%1").arg(run++));
        ASSERT_TRUE(QDir().mkpath(out));
        // The answer is given as the dialog shows, in the modal loop the writer started.
        int shown = 0;
        TfChangeFirstCluster *dialog = &FDialog;
        struct Answerer : QObject {
            std::function<void()> onShow;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Show)
                    onShow();
                return false;
            }
        } answerer;
        answerer.onShow = [&] {
            ++shown;
            QTimer::singleShot(0, dialog, [&] {
                dialog->lbClusters->setCurrentRow(1);
                dialog->cbDontShow->setChecked(true);
                (dialog->*c.button)->click();
            });
        };
        FDialog.installEventFilter(&answerer);
        FDialog.cbDontShow->setChecked(false);  // what a recovery does as it starts
        blnRecovering = true;
        for (const Picture &p : FPictures) {
            const bool asked = &p == &FPictures[0];
            const int n = Entry(p);
            ASSERT_GE(n, 0);
            // A "%2" in the target's name stays where it is in the copies' names.
            const QString stem = out + QLatin1Char('/') + QString::fromLatin1(p.name).chopped(4) + QStringLiteral(" %2");
            const QString target = stem + QStringLiteral(".png");
            const TFileSaveResult saved = SaveFileToDisk(Files.List[size_t(n)], target);
            EXPECT_TRUE(saved.ok()) << saved.Message.toStdString();
            const QString second = stem + QStringLiteral(" (2).png");
            // The low candidate's data, or the picture itself.
            TFile low = Files.List[size_t(n)];
            low.FileInfo.FirstCluster = p.low;
            low.FileInfo.FirstClustersChanged = true;
            const QByteArray lowData = ReadFileData(low, -1, 0, p.size);
            ASSERT_EQ(lowData.size(), p.size);
            ASSERT_NE(sha256(lowData), p.sha);
            if (c.copies) {
                EXPECT_EQ(readWholeFile(target), lowData) << p.name;
                EXPECT_EQ(sha256(readWholeFile(second)), p.sha) << p.name;
            } else {
                EXPECT_FALSE(QFile::exists(second)) << p.name;
                if (asked)
                    EXPECT_EQ(sha256(readWholeFile(target)), p.sha) << p.name << " is not from the pick";
                else
                    EXPECT_EQ(readWholeFile(target), lowData) << p.name;
            }
        }
        blnRecovering = false;
        FDialog.removeEventFilter(&answerer);
        EXPECT_EQ(shown, 1) << "asked again in the same run";
        EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), c.copies ? 4 : 2);
    }
}

}  // namespace
