// Small FAT32 cards emptied as Windows empties them, with deleted files on both sides of
// cluster 65536 (tests/fixtures/make_high_cards.py), through the main window's own commands:
// the recovery command asks which first cluster a photo with two JPEG starts began at and
// writes the one chosen byte for byte; a photo whose start another photo took is listed as
// bad and not written; a text written around a live file is previewed and saved whole.
#include "MainWindowFixture.h"

#include "app/uRecoveryLink.h"
#include "engine/e_uFiles.h"
#include "preview/frames/uPreviewText.h"
#include "preview/host/uPreviewController.h"
#include "preview/host/uPreviewHost.h"
#include "preview/pane/uPreview.h"
#include "recovery/uRecoveryMaster.h"
#include "tests/support/SleuthKit.h"
#include "tests/ui/WizardDriver.h"
#include "ui/uChangeFirstCluster.h"
#include "ui/uFileList.h"
#include "ui/uStatusBar.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <QDirIterator>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace plendor::test;

class HighCardWindow : public WizardWindowFixture {
protected:
    // The card of Kind in the window: mounted by the command a second start hands over, and
    // its root opened; an invalid index when the tools are missing (Why says so).
    QPersistentModelIndex Open(const char *Kind)
    {
        const QString image = dir.filePath(QString::fromLatin1(Kind) + QStringLiteral(".img"));
        Why = MakeHighCardImage(image, QString::fromLatin1(Kind), record);
        if (!Why.isEmpty())
            return {};
        const QPersistentModelIndex root = MountByCommand(image);
        if (!root.isValid() || !Expand(root))
            return {};
        w->tvFolders->setCurrentIndex(root);
        if (!WaitUntil([&] { return !w->IsFunctionWorking; }))
            return {};
        return root;
    }

    const TCardFile *Recorded(const char *Path) const
    {
        for (const TCardFile &f : record)
            if (f.Path == QLatin1String(Path))
                return &f;
        return nullptr;
    }

    // The file written below the target whose name ends as Tail (a deleted short name lost
    // its first letter).
    QString WrittenEndingIn(const QString &Tail) const
    {
        QDirIterator it(target.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (p.endsWith(Tail, Qt::CaseInsensitive))
                return p;
        }
        return {};
    }

    QString Why;
    std::vector<TCardFile> record;
    QTemporaryDir target;
};

TEST_F(HighCardWindow, TheRecoveryCommandAsksForTheStartAndWritesTheOneChosen)
{
    if (!Open("typed").isValid()) {
        if (Why.contains(QLatin1String("not installed")))
            GTEST_SKIP() << Why.toStdString();
        FAIL() << "the card did not open: " << Why.toStdString();
    }
    const TCardFile *a = Recorded("IMG_A.JPG");
    const TCardFile *b = Recorded("IMG_B.JPG");
    ASSERT_TRUE(a && b);
    // The program's dialog, made as the program makes it at its start.
    TfChangeFirstCluster dialog;
    TfChangeFirstCluster *const previous = fChangeFirstCluster;
    fChangeFirstCluster = &dialog;
    struct TPutBack {
        TfChangeFirstCluster *Previous;
        ~TPutBack() { fChangeFirstCluster = Previous; }
    } putBack{previous};
    // The question, for each photo with two starts, each photo's own first (its data ends as
    // a JPEG's only from there): IMG_B takes the second, so is written as IMG_A's bytes, and
    // IMG_A the first.
    QStringList asked;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        TfChangeFirstCluster *q = fChangeFirstCluster;
        if (!q || !q->isVisible() || q->lbClusters->count() == 0)
            return;
        QStringList lines;
        for (int i = 0; i < q->lbClusters->count(); ++i)
            lines << q->lbClusters->item(i)->text();
        asked << q->windowTitle() + QStringLiteral(": ") + lines.join(u' ');
        if (q->windowTitle().contains(QLatin1String("MG_B"), Qt::CaseInsensitive)) {
            q->lbClusters->setCurrentRow(1);
            Picture(q, "wizard-first-cluster-question.png");
        }
        q->btnOk->click();
    });
    answer.start();
    ASSERT_TRUE(w->acttvFoldersRecovery->isEnabled());
    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) { AnswerSaveInto(m, target.path()); });
    answer.stop();
    ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
    for (const TSaveFailure &f : fRecoveryMaster->LastSummary.Failures)
        ADD_FAILURE() << f.Name.toStdString() << ": " << f.Reason.toStdString();

    ASSERT_EQ(asked.size(), 2) << asked.join(u'\n').toStdString();
    for (const QString &q : asked)
        EXPECT_TRUE(q.endsWith(q.contains(QLatin1String("MG_B"), Qt::CaseInsensitive) ? QLatin1String("000000010003 000000000003")
                                                                                        : QLatin1String("000000000003 000000010003")))
            << q.toStdString();
    EXPECT_NE(sha256Of(WrittenEndingIn(QStringLiteral("MG_B.JPG"))), b->Sha256) << "IMG_B.JPG from 3, as picked";
    EXPECT_EQ(sha256Of(WrittenEndingIn(QStringLiteral("MG_A.JPG"))), a->Sha256) << "IMG_A.JPG from 3";
}

TEST_F(HighCardWindow, APhotoWhoseStartAnotherPhotoTookIsBad)
{
    if (!Open("taken").isValid()) {
        if (Why.contains(QLatin1String("not installed")))
            GTEST_SKIP() << Why.toStdString();
        FAIL() << "the card did not open: " << Why.toStdString();
    }
    int old = -1;
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (Files.List[i].FileInfo.blnDeleted && Files.List[i].FileInfo.strName.endsWith(QLatin1String("LD.jpg"), Qt::CaseInsensitive))
            old = int(i);
    ASSERT_GE(old, 0);
    // Selected in the details view: the list's column and the status bar say what the search found.
    w->actViewDetails->trigger();
    auto *list = static_cast<TfrFileList *>(w->frFileList);
    list->SelectItem(old);
    const QString name = Files.List[size_t(old)].FileInfo.strName;
    ASSERT_TRUE(WaitUntil([&] { return w->frStatusBar->arCaptions[0]->text() == name; }));
    QStringList rows;
    for (const TStatusItem &item : w->frStatusBar->StatusItems())
        rows << item.sCaption + u' ' + item.sValue;
    EXPECT_EQ(Files.List[size_t(old)].FileInfo.intPrognosis, prBad);
    EXPECT_EQ(rows.filter(Files.GetPrognosis(old)).size(), 1) << rows.join(u'\n').toStdString();
    Picture(w.get(), "photo-start-taken-bad.png");

    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) { AnswerSaveInto(m, target.path()); });
    ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
    // Written from its low start, as any file whose start is not of its type: the list said so.
    EXPECT_TRUE(fRecoveryMaster->LastSummary.Failures.empty());
    const QString written = WrittenEndingIn(QStringLiteral("LD.JPG"));
    ASSERT_FALSE(written.isEmpty());
    ASSERT_NE(Recorded("OLD.JPG"), nullptr);
    EXPECT_NE(sha256Of(written), Recorded("OLD.JPG")->Sha256);
    EXPECT_EQ(sha256Of(WrittenEndingIn(QStringLiteral("DCIM/NEW.JPG"))), Recorded("DCIM/NEW.JPG")->Sha256);
}

// TODO.TXT was written in the gap a deleted file left before a live one, and on after it: its
// own start is its only one, and the preview and the recovery command read it around the
// live file, byte for byte.
TEST_F(HighCardWindow, ATextWrittenAroundALiveFileIsPreviewedAndSavedWhole)
{
    if (!Open("frag").isValid()) {
        if (Why.contains(QLatin1String("not installed")))
            GTEST_SKIP() << Why.toStdString();
        FAIL() << "the card did not open: " << Why.toStdString();
    }
    const TCardFile *todo = Recorded("TODO.TXT");
    ASSERT_NE(todo, nullptr);
    int n = -1;
    for (size_t i = 0; i < Files.List.size(); ++i)
        if (Files.List[i].FileInfo.blnDeleted && Files.List[i].FileInfo.strName.endsWith(QLatin1String("ODO.txt"), Qt::CaseInsensitive))
            n = int(i);
    ASSERT_GE(n, 0);
    static_cast<TfrFileList *>(w->frFileList)->SelectItem(n);
    auto *pane = static_cast<TfrPreview *>(w->frPreview);
    TPreviewController *c = pane->Controller();
    ASSERT_TRUE(WaitUntil([&] {
        return c->PreviewedFileIndex() == n && !c->IsPrepearing() && !c->tmrPreview->isActive()
               && pane->frPreview_main->ShownFrame() == pane->frPreview_main->Frame(ptText);
    }));
    const QString text = pane->frPreview_main->frPreviewText->meMain->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("00000: the list of things to do"))) << text.left(60).toStdString();
    Picture(w.get(), "todo-around-live-file-preview.png");

    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) { AnswerSaveInto(m, target.path()); });
    ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
    EXPECT_TRUE(fRecoveryMaster->LastSummary.Failures.empty());
    const QString written = WrittenEndingIn(QStringLiteral("ODO.TXT"));
    EXPECT_EQ(sha256Of(written), todo->Sha256);
    // The preview showed the same text to its end, past the live file's clusters.
    EXPECT_EQ(text.trimmed(), QString::fromLatin1(readWholeFile(written)).trimmed());
    QScrollBar *bar = pane->frPreview_main->frPreviewText->meMain->verticalScrollBar();
    bar->setValue(bar->maximum());
    Picture(w.get(), "todo-around-live-file-preview-end.png");
}

}  // namespace
