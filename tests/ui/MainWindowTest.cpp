// The main window with the real engine on a small FAT image: a command handed over by a
// second copy mounts it, expanding its volume runs the analysis in the progress window,
// and the tree then shows the folders, the deleted ones too.
#include "tests/support/TestSupport.h"
#include "tests/ui/MainWindowFixture.h"

#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"
#include "app/uCommandChannel.h"
#include "app/uMainWindowLink.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uMain.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;

using plendor::test::WaitUntil;

class MainWindowTest : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        if (!haveFixture(QStringLiteral("fat16.img")))
            GTEST_SKIP() << "fixture fat16.img missing";
        OpenWindow();
        tester = std::make_unique<QAbstractItemModelTester>(w->FolderModel,
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    void TearDown() override
    {
        tester.reset();
        CloseWindow();
    }

    // Hands the image over as a second copy would and waits for its drive root in the tree.
    TTreeNode *MountNode(const QString &image)
    {
        const QPersistentModelIndex root = MountByCommand(image);
        EXPECT_TRUE(root.isValid());
        return root.isValid() ? Node(root) : nullptr;
    }

    static QStringList ChildTexts(const TTreeNode *n)
    {
        QStringList r;
        for (int i = 0; i < n->Count(); ++i)
            r << n->Item(i)->Text;
        return r;
    }

    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(MainWindowTest, HandedOverImageIsAnalysedWhenItsVolumeIsExpanded)
{
    TTreeNode *root = MountNode(fixturePath(QStringLiteral("fat16.img")));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(Folders.NodeCanBeAnalysed(root));

    w->tvFolders->expand(w->FolderModel->IndexOf(root));
    ASSERT_TRUE(WaitUntil([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }));
    EXPECT_EQ(fAnalyseProgress->LastResult, TAnalyseResult::arFinished);
    root = Folders.GetDriveRootNode(Drives.Count() - 1);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(w->tvFolders->isExpanded(w->FolderModel->IndexOf(root)));
    const QStringList top = ChildTexts(root);
    for (const char *name : {"Documents", "Pictures", "Music", "Many", "Old Projects"})
        EXPECT_TRUE(top.contains(QString::fromUtf8(name))) << name << " in " << top.join(u',').toStdString();
    // The deleted folder shows as deleted, and its sub-folder was read one level ahead.
    for (int i = 0; i < root->Count(); ++i)
        if (root->Item(i)->Text == QStringLiteral("Old Projects")) {
            EXPECT_EQ(root->Item(i)->ImageIndex, tiDeletedFolder);
            EXPECT_TRUE(ChildTexts(root->Item(i)).contains(QStringLiteral("Archive")));
        }
    ExpectConsistentTree();
    // Analysing again rebuilds the same folders without doubles.
    w->Analyse(root->Data, true, false, true, root);
    ASSERT_TRUE(WaitUntil([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }));
    root = Folders.GetDriveRootNode(Drives.Count() - 1);
    EXPECT_EQ(ChildTexts(root).count(QStringLiteral("Documents")), 1);
    ExpectConsistentTree();
}

TEST_F(MainWindowTest, HandedOverPathThatNamesNoFileIsReported)
{
    const QString missing = dir.filePath(QStringLiteral("no such disk.img"));
    const int before = Drives.Count();
    // As the mount command and as a bare path (what a user types after the program's name).
    for (const QString &command : {QStringLiteral("dsk_file ") + missing, missing}) {
        questions.clear();
        ASSERT_EQ(SendCommand(channelPath, command), TSendResult::srSent);
        EXPECT_TRUE(WaitUntil([&] { return !questions.isEmpty(); })) << "a message about " << command.toStdString();
        EXPECT_EQ(questions.value(0), FormatText(Message[7], {missing})) << command.toStdString();
        EXPECT_TRUE(questions.value(0).contains(missing)) << questions.value(0).toStdString();
        EXPECT_EQ(Drives.Count(), before);
    }
}

TEST_F(MainWindowTest, CancelStopsTheAnalysisBeforeTheWindowCloses)
{
    TTreeNode *root = MountNode(fixturePath(QStringLiteral("fat16.img")));
    ASSERT_NE(root, nullptr);
    bool runningWhenHidden = false;
    int progressCalls = 0;
    // Cancel as soon as the analysis reports its first progress, from inside its own loop.
    QTimer poke;
    poke.setInterval(1);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (fAnalyseProgress->IsRunning() && fAnalyseProgress->btnCancel->isEnabled()) {
            ++progressCalls;
            fAnalyseProgress->btnCancel->click();
        }
        if (!fAnalyseProgress->isVisible() && fAnalyseProgress->IsRunning())
            runningWhenHidden = true;
    });
    poke.start();
    w->tvFolders->expand(w->FolderModel->IndexOf(root));
    ASSERT_TRUE(WaitUntil([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }));
    poke.stop();
    EXPECT_FALSE(runningWhenHidden);
    // Either the cancel came in time or the analysis had already finished: never "failed".
    EXPECT_NE(fAnalyseProgress->LastResult, TAnalyseResult::arFailed);
    if (progressCalls > 0) {
        EXPECT_EQ(fAnalyseProgress->LastResult, TAnalyseResult::arCancelled);
    }
    ExpectConsistentTree();
}

TEST_F(MainWindowTest, CommandDuringAnAnalysisWaitsAndRuns)
{
    const int before = Drives.Count();
    w->ChangeAnalysingStatus(-1, true);
    EXPECT_EQ(SendCommand(channelPath, QStringLiteral("dsk_file ") + fixturePath(QStringLiteral("fat16.img"))),
              TSendResult::srSent);
    // The command arrives and waits in the channel; the window is told, but leaves it there.
    ASSERT_TRUE(WaitUntil([] { return CommandMailslot->PendingCount() == 1; }));
    for (int i = 0; i < 20; ++i)  // whatever the window got to hear, it has had its turn
        QApplication::processEvents();
    EXPECT_EQ(Drives.Count(), before);  // not run meanwhile ...
    EXPECT_EQ(CommandMailslot->PendingCount(), 1);
    w->ChangeAnalysingStatus(-1, false);
    EXPECT_TRUE(WaitUntil([&] { return Drives.Count() == before + 1; }));  // ... nor lost
    EXPECT_EQ(CommandMailslot->PendingCount(), 0);
}

TEST_F(MainWindowTest, CommandWhileAModalWindowIsOpenRunsOnceItHasClosed)
{
    const int before = Drives.Count();
    QDialog dialog(w.get());
    dialog.setModal(true);
    int drivesWhileOpen = -1, waitingWhileOpen = -1;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(SendCommand(channelPath, QStringLiteral("dsk_file ") + fixturePath(QStringLiteral("fat16.img"))),
                  TSendResult::srSent);
    });
    // The dialog closes half a second after the command arrived (a mount would have run by
    // then), or after a few seconds when it never shows up as waiting.
    QTimer poll;
    int ticks = 0, ticksWaiting = 0;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        ++ticks;
        if (CommandMailslot->PendingCount() == 1)
            ++ticksWaiting;
        if (ticksWaiting > 25 || ticks > 250) {
            drivesWhileOpen = Drives.Count();
            waitingWhileOpen = CommandMailslot->PendingCount();
            dialog.accept();
        }
    });
    poll.start(20);
    dialog.exec();
    poll.stop();
    EXPECT_EQ(drivesWhileOpen, before) << "mounted under an open modal window";
    EXPECT_EQ(waitingWhileOpen, 1);
    EXPECT_TRUE(WaitUntil([&] { return Drives.Count() == before + 1; }));  // run once it closed
    EXPECT_EQ(CommandMailslot->PendingCount(), 0);
}

TEST_F(MainWindowTest, NoEngineEventOutlivesTheWindow)
{
    tester.reset();
    w.reset();
    EXPECT_FALSE(Drives.OnAdded);
    EXPECT_FALSE(OnChangeAnalysingStatus);
    EXPECT_FALSE(OnAnalyseProgress);
    EXPECT_FALSE(Folders.OnShowAnalyseProgress);
    EXPECT_EQ(Folders.FolderTreeView, nullptr);
}

}  // namespace

// Typed paths lead to nodes, analysing on the way; letter case counts; a wrong path warns.
TEST_F(MainWindowTest, PathsOfNodesAndNodesOfPaths)
{
    TTreeNode *root = MountNode(fixturePath(QStringLiteral("fat16.img")));
    ASSERT_NE(root, nullptr);
    const QString volume = GetNodePath(root);
    EXPECT_EQ(volume, root->Text);

    // Not analysed yet: the walk analyses the volume and reads the deleted folder one level on.
    TTreeNode *archive = FindNodeByPath(volume + QStringLiteral("\\Old Projects\\Archive"));
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->Text, QStringLiteral("Archive"));
    EXPECT_EQ(GetNodePath(archive), volume + QStringLiteral("\\Old Projects\\Archive"));

    const struct {
        QString path;
        bool found;
    } cases[] = {
        {volume + QStringLiteral("\\Documents"), true},
        {volume + QStringLiteral("\\Documents\\"), true},
        {volume.toUpper() + QStringLiteral("\\Documents"), false},
        {volume + QStringLiteral("\\documents"), false},
        {volume + QStringLiteral("\\No such folder"), false},
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindNodeByPath(c.path) != nullptr, c.found) << c.path.toStdString();

    questions.clear();
    GoToPath(volume + QStringLiteral("\\Pictures"));
    ASSERT_NE(w->SelectedNode(), nullptr);
    EXPECT_EQ(w->SelectedNode()->Text, QStringLiteral("Pictures"));
    EXPECT_EQ(w->cbPath->currentText(), volume + QStringLiteral("\\Pictures"));
    EXPECT_TRUE(questions.isEmpty());
    GoToPath(QStringLiteral("nowhere\\at all"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(QStringLiteral("nowhere\\at all")));
    EXPECT_EQ(w->SelectedNode()->Text, QStringLiteral("Pictures"));
}

// The folder of a found file, by the selected node or by its parents; parents that loop
// give no path instead of a hang.
TEST_F(MainWindowTest, FileLocationFollowsParentsAndStopsOnALoop)
{
    TTreeNode *root = MountNode(fixturePath(QStringLiteral("fat16.img")));
    ASSERT_NE(root, nullptr);
    const QString volume = root->Text;
    TTreeNode *archive = FindNodeByPath(volume + QStringLiteral("\\Old Projects\\Archive"));
    ASSERT_NE(archive, nullptr);
    const int drive = Files.List[size_t(archive->Data)].FileInfo.aDriveNumber;
    TFile inArchive;
    inArchive.ParentCluster = Files.List[size_t(archive->Data)].FileInfo.FirstCluster;
    inArchive.FileInfo.aDriveNumber = drive;
    inArchive.FileInfo.blnFolder = false;

    w->tvFolders->setCurrentIndex(QModelIndex());
    EXPECT_EQ(GetFileLocation(inArchive), volume + QStringLiteral("\\Old Projects\\Archive"));
    w->SelectNode(archive);
    EXPECT_EQ(GetFileLocation(inArchive), volume + QStringLiteral("\\Old Projects\\Archive"));

    // Two folders that name each other as parent.
    w->tvFolders->setCurrentIndex(QModelIndex());
    TFile a, b;
    a.FileInfo.aDriveNumber = b.FileInfo.aDriveNumber = drive;
    a.FileInfo.strName = QStringLiteral("a");
    b.FileInfo.strName = QStringLiteral("b");
    a.FileInfo.FirstCluster = 900001;
    b.FileInfo.FirstCluster = 900002;
    a.ParentCluster = 900002;
    b.ParentCluster = 900001;
    Files.List.push_back(a);
    Files.List.push_back(b);
    TFile looped = inArchive;
    looped.ParentCluster = 900001;
    EXPECT_EQ(GetFileLocation(looped), QString());
    Files.List.pop_back();
    Files.List.pop_back();
}

// Eleven folders visited keep the last ten; going back and choosing anew drops the newer ones.
TEST_F(MainWindowTest, NavigationHistory)
{
    TTreeNode *root = MountNode(fixturePath(QStringLiteral("fat16.img")));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(FindNodeByPath(root->Text + QStringLiteral("\\Documents")), nullptr);
    std::vector<QPersistentModelIndex> nodes;
    w->FolderModel->ForEach([&](TTreeNode *n) {
        if (n->Data != ncSeparator && n->Data != ncNil)
            nodes.emplace_back(w->FolderModel->IndexOf(n));
    });
    ASSERT_GE(nodes.size(), 11u);
    for (size_t i = 0; i < 11; ++i)
        w->tvFolders->setCurrentIndex(nodes[i]);
    EXPECT_EQ(w->Navigate.aHistory.size(), 10u);
    EXPECT_EQ(w->pmNavigate->actions().size(), 10);
    EXPECT_TRUE(w->actNavigateBack->isEnabled());
    while (w->actNavigateBack->isEnabled())
        w->actNavigateBack->trigger();
    EXPECT_EQ(QPersistentModelIndex(w->tvFolders->currentIndex()), nodes[1]);
    EXPECT_TRUE(w->actNavigateForward->isEnabled());

    w->actNavigateForward->trigger();
    w->actNavigateForward->trigger();
    w->tvFolders->setCurrentIndex(nodes[0]);
    EXPECT_EQ(w->Navigate.aHistory.size(), 4u);
    EXPECT_FALSE(w->actNavigateForward->isEnabled());
    EXPECT_EQ(w->pmNavigate->actions().first()->text(), w->FolderModel->NodeOf(nodes[0])->Text);
}
