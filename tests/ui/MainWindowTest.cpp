// The main window with the real engine on a small FAT image: a command handed over by a
// second copy mounts it, expanding its volume runs the analysis in the progress window,
// and the tree then shows the folders, the deleted ones too.
#include "tests/support/TestSupport.h"

#include "_shared_units/units/uMessages.h"
#include "app/uCommandChannel.h"
#include "app/uMainWindowLink.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uAnalyseProgress.h"
#include "ui/uMain.h"

#include <QAbstractItemModelTester>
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

bool WaitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveFixture(QStringLiteral("fat16.img")))
            GTEST_SKIP() << "fixture fat16.img missing";
        QApplication::setQuitOnLastWindowClosed(false);
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        questions.clear();
        SetMessageHandler([this](const TMsgRequest &r) {
            questions << r.Text;
            return (r.Buttons & mbOK) ? mbOK : r.Default;
        });
        channelPath = dir.filePath(QStringLiteral("channel"));
        channel = std::make_unique<TCommandChannel>();
        ASSERT_EQ(channel->Open(channelPath), TChannelOpen::coListening);
        CommandMailslot = channel.get();
        InstallMainWindowHooks();
        w = std::make_unique<TfMain>();
        tester = std::make_unique<QAbstractItemModelTester>(w->FolderModel,
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        w->show();
        ASSERT_TRUE(WaitFor([&] { return !w->FLoading; }));
    }

    void TearDown() override
    {
        tester.reset();
        w.reset();
        CommandMailslot = nullptr;
        MainWindowHooks = {};
        channel.reset();
        SetMessageHandler(nullptr);
        while (Drives.Count() > 0)
            Drives.Delete(Drives.Count() - 1);
        Files.List.clear();
        Folders.List.clear();
    }

    // Hands the image over as a second copy would and waits for its drive root in the tree.
    TTreeNode *MountByCommand(const QString &image)
    {
        const int before = Drives.Count();
        EXPECT_EQ(SendCommand(channelPath, QStringLiteral("dsk_file ") + image), TSendResult::srSent);
        if (!WaitFor([&] { return Drives.Count() > before; }))
            return nullptr;
        return Folders.GetDriveRootNode(Drives.Count() - 1);
    }

    // Every folder's node carries its own entry, and every node with a number is a folder's.
    void ExpectConsistentTree()
    {
        for (const TFolder &f : Folders.List) {
            ASSERT_FALSE(Files.IsWrongNumber(f.Id));
            if (f.TN) {
                EXPECT_EQ(f.TN->Data, f.Id);
                EXPECT_TRUE(w->FolderModel->IndexOf(f.TN).isValid());
            }
        }
        w->FolderModel->ForEach([&](TTreeNode *n) {
            if (n->Data >= 0) {
                EXPECT_GE(Folders.FolderOfNode(n), 0) << n->Text.toStdString();
            }
        });
    }

    static QStringList ChildTexts(const TTreeNode *n)
    {
        QStringList r;
        for (int i = 0; i < n->Count(); ++i)
            r << n->Item(i)->Text;
        return r;
    }

    QTemporaryDir dir, config;
    QString channelPath;
    QStringList questions;
    std::unique_ptr<TCommandChannel> channel;
    std::unique_ptr<TfMain> w;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(MainWindowTest, HandedOverImageIsAnalysedWhenItsVolumeIsExpanded)
{
    TTreeNode *root = MountByCommand(fixturePath(QStringLiteral("fat16.img")));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(Folders.NodeCanBeAnalysed(root));

    w->tvFolders->expand(w->FolderModel->IndexOf(root));
    ASSERT_TRUE(WaitFor([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }));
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
    ASSERT_TRUE(WaitFor([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }));
    root = Folders.GetDriveRootNode(Drives.Count() - 1);
    EXPECT_EQ(ChildTexts(root).count(QStringLiteral("Documents")), 1);
    ExpectConsistentTree();
}

TEST_F(MainWindowTest, CancelStopsTheAnalysisBeforeTheWindowCloses)
{
    TTreeNode *root = MountByCommand(fixturePath(QStringLiteral("fat16.img")));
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
    ASSERT_TRUE(WaitFor([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }));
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
    WaitFor([] { return false; }, 400);
    EXPECT_EQ(Drives.Count(), before);  // not run meanwhile ...
    EXPECT_EQ(CommandMailslot->PendingCount(), 1);
    w->ChangeAnalysingStatus(-1, false);
    EXPECT_TRUE(WaitFor([&] { return Drives.Count() == before + 1; }));  // ... nor lost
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
