// The main window's actions, settings and keyboard: which actions the tree's selection and the
// engine's state allow, the window's settings read when shown and written when closed, the
// address box taking Backspace from Up, keys stepping over the separators and one click on the
// selected node opening it.
#include "tests/support/TestSupport.h"

#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;

using plendor::test::WaitUntil;

class MainWindowActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        SetSettingsFileName(config.filePath(QStringLiteral("Settings.ini")));
        ResetSettingsToDefaults();
        questions.clear();
        SetMessageHandler([this](const TMsgRequest &r) {
            questions << r.Text;
            return (r.Buttons & mbOK) ? mbOK : r.Default;
        });
    }

    void Open()
    {
        w = std::make_unique<TfMain>();
        w->show();
        ASSERT_TRUE(WaitUntil([&] { return !w->FLoading; }));
    }

    void TearDown() override
    {
        w.reset();
        SetLanguageFolder(QString());
        SetMessageHandler(nullptr);
        while (Drives.Count() > 0)
            Drives.Delete(Drives.Count() - 1);
        Files.List.clear();
        Folders.List.clear();
        blnAnalysing = blnRecovering = blnSearching = false;
        SetSettingsFileName(QString());
        ResetSettingsToDefaults();
    }

    // Mounts the FAT image and gives the root node of its volume.
    TTreeNode *MountFat()
    {
        if (!haveFixture(QStringLiteral("fat16.img")))
            return nullptr;
        const int before = Drives.Count();
        Drives.Mount(fixturePath(QStringLiteral("fat16.img")));
        if (!WaitUntil([&] { return Drives.Count() > before; }))
            return nullptr;
        return Folders.GetDriveRootNode(Drives.Count() - 1);
    }

    QModelIndex IndexOf(TTreeNode *n) const { return w->FolderModel->IndexOf(n); }

    QTemporaryDir config;
    QStringList questions;
    std::unique_ptr<TfMain> w;
};

// What a selection in the tree and the engine's state allow.
TEST_F(MainWindowActionsTest, ActionsFollowTheTreeAndTheEngineState)
{
    Open();
    TTreeNode *root = MountFat();
    if (!root)
        GTEST_SKIP() << "fixture fat16.img missing";
    TTreeNode *group = root->Parent();
    ASSERT_NE(group, nullptr);

    struct Case {
        const char *Name;
        TTreeNode *Node;
        bool Analysing;
        bool FindPartitions, CreateImage, UnmountImage, MountImage, StopVisible, TreeHexViewer;
    };
    const Case cases[] = {
        {"nothing selected", nullptr, false, false, false, false, true, false, false},
        // The drives view without a list item has no drive in question.
        {"group of the mounted image", group, false, true, false, false, true, false, false},
        {"volume of the mounted image", root, false, true, false, true, true, false, true},
        {"volume while analysing", root, true, false, false, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        blnAnalysing = false;
        if (c.Node)
            w->tvFolders->setCurrentIndex(IndexOf(c.Node));
        else
            w->tvFolders->selectionModel()->clearCurrentIndex();
        blnAnalysing = c.Analysing;
        w->CheckActionsEnabled();
        EXPECT_EQ(w->actFindPartitions->isEnabled(), c.FindPartitions);
        EXPECT_EQ(w->actCreateVirtualPartition->isEnabled(), c.FindPartitions);
        EXPECT_EQ(w->actCreateImage->isEnabled(), c.CreateImage);
        EXPECT_EQ(w->actUnmountImage->isEnabled(), c.UnmountImage);
        EXPECT_EQ(w->actMountImage->isEnabled(), c.MountImage);
        EXPECT_EQ(w->actMaster->isEnabled(), c.MountImage);
        EXPECT_EQ(w->actStopAnalyse->isVisible(), c.StopVisible);
        EXPECT_EQ(w->acttvFoldersHexViewer->isEnabled(), c.TreeHexViewer);
        EXPECT_FALSE(w->actCloseVirtualPartition->isVisible());
    }
    blnAnalysing = false;
    // Reopen of a volume only once it has been read.
    w->tvFolders->setCurrentIndex(IndexOf(root));
    w->CheckActionsEnabled();
    EXPECT_FALSE(w->acttvFoldersReopen->isVisible());
    EXPECT_FALSE(w->actSaveAnalysisInfo->isEnabled());
    w->tvFolders->expand(IndexOf(root));
    ASSERT_TRUE(WaitUntil([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing() && Drives.GetAnalysedCount() > 0; }));
    w->CheckActionsEnabled();
    EXPECT_TRUE(w->acttvFoldersReopen->isVisible());
    EXPECT_TRUE(w->actSaveAnalysisInfo->isEnabled());
    EXPECT_TRUE(w->actRecovery->isEnabled());
}

// The keys the main window reads when it is created come back from the controls at close,
// also after the user changed them; a maximised window keeps its normal bounds.
TEST_F(MainWindowActionsTest, WindowSettingsRoundTrip)
{
    Main_Left = 40;
    Main_Top = 30;
    Main_Width = 900;
    Main_Height = 650;
    Main_ImageBar = true;
    Main_CommunityBar = false;
    Main_TreeWidth = 260;
    Main_RightPanelsWidth = 240;
    DiskManager_IsOn = false;
    Preview_IsOn = false;
    RecoveryList_IsOn = true;
    Open();
    EXPECT_TRUE(w->actImageBar->isChecked());
    EXPECT_TRUE(w->tbImageBar->isVisible());
    EXPECT_FALSE(w->tbCommunity->isVisible());
    EXPECT_FALSE(w->blnPreview);
    EXPECT_FALSE(w->actPreview->isChecked());
    EXPECT_TRUE(w->blnRecoveryList);
    EXPECT_FALSE(w->blnDiskManager);
    EXPECT_FALSE(w->frPreview->isVisible());
    EXPECT_TRUE(w->frRecoveryList->isVisible());
    EXPECT_EQ(w->tvFolders->parentWidget()->width(), 260);

    // The user turns the community bar and the preview on, the recovery list off, and
    // maximises the window.
    w->actCommunityBar->trigger();
    w->actPreview->trigger();
    w->actRecoveryList->trigger();
    EXPECT_TRUE(w->tbCommunity->isVisible());
    EXPECT_TRUE(w->frPreview->isVisible());
    EXPECT_FALSE(w->frRecoveryList->isVisible());
    w->showMaximized();
    WaitUntil([] { return false; }, 400);
    w->FCanAskOnClose = false;
    ASSERT_TRUE(w->close());
    EXPECT_TRUE(Main_ImageBar);
    EXPECT_TRUE(Main_CommunityBar);
    EXPECT_TRUE(Preview_IsOn);
    EXPECT_FALSE(RecoveryList_IsOn);
    EXPECT_FALSE(DiskManager_IsOn);
    EXPECT_EQ(Main_TreeWidth, 260);
    EXPECT_TRUE(Main_Maximize);
    EXPECT_EQ(Main_Width, 900);
    EXPECT_EQ(Main_Height, 650);

    // Written to the file and read back.
    ResetSettingsToDefaults();
    ASSERT_TRUE(LoadSettings());
    EXPECT_TRUE(Main_CommunityBar);
    EXPECT_TRUE(Preview_IsOn);
    EXPECT_FALSE(RecoveryList_IsOn);
    EXPECT_TRUE(Main_Maximize);
    EXPECT_EQ(Main_Width, 900);
}

// The address box takes Backspace from Up while it has the focus and gives it back when it
// loses it; a typed path that was not gone to goes back to the selected node's path.
TEST_F(MainWindowActionsTest, AddressBoxTakesBackspaceWhileFocused)
{
    Open();
    TTreeNode *root = MountFat();
    if (!root)
        GTEST_SKIP() << "fixture fat16.img missing";
    w->tvFolders->setCurrentIndex(IndexOf(root));
    const QString path = GetNodePath(root);
    // A refill still running from the mount takes the new node on its retry timer.
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && w->cbPath->currentText() == path; }))
        << w->cbPath->currentText().toStdString();
    // The window may have been activated meanwhile with the real focus in the address box:
    // the focus goes to the tree first, so the box's own focus events below are the only ones.
    w->tvFolders->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() != w->cbPath && !w->actNavigateUp->shortcut().isEmpty(); }));
    EXPECT_EQ(w->actNavigateUp->shortcut(), QKeySequence(Qt::Key_Backspace));

    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w->cbPath, &in);
    EXPECT_TRUE(w->actNavigateUp->shortcut().isEmpty());
    w->cbPath->setEditText(QStringLiteral("Z:\\typed"));

    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w->cbPath, &out);
    EXPECT_EQ(w->actNavigateUp->shortcut(), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ(w->cbPath->currentText(), path);
}

// Arrow keys step over a separator to the next real node in their direction; a click on a
// separator leaves the selection where it was and opens no menu.
TEST_F(MainWindowActionsTest, KeysStepOverSeparators)
{
    Open();
    if (!MountFat())
        GTEST_SKIP() << "fixture fat16.img missing";
    int separator = -1;
    for (int i = 1; i + 1 < w->FolderModel->TopCount() && separator < 0; ++i)
        if (w->FolderModel->TopItem(i)->Data == ncSeparator)
            separator = i;
    ASSERT_GT(separator, 0) << "the tree shows no separator between its groups";
    const QModelIndex above = w->tvFolders->indexAbove(w->FolderModel->index(separator, 0));
    const QModelIndex below = w->FolderModel->index(separator + 1, 0);
    w->tvFolders->setFocus();
    w->tvFolders->setCurrentIndex(above);

    QTest::keyClick(w->tvFolders, Qt::Key_Down);
    EXPECT_EQ(w->tvFolders->currentIndex(), below);
    QTest::keyClick(w->tvFolders, Qt::Key_Up);
    EXPECT_EQ(w->tvFolders->currentIndex(), above);

    const QRect r = w->tvFolders->visualRect(w->FolderModel->index(separator, 0));
    QTest::mouseClick(w->tvFolders->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(w->tvFolders->currentIndex(), above);
}

// One click on the selected unread volume analyses and opens it; a click that selects a node
// only selects it. The tree menu names Expand or Collapse by the node's state.
TEST_F(MainWindowActionsTest, ClickOnTheSelectedNodeOpensIt)
{
    Open();
    TTreeNode *root = MountFat();
    if (!root)
        GTEST_SKIP() << "fixture fat16.img missing";
    w->tvFolders->setCurrentIndex(IndexOf(root->Parent()));
    ProcessMessages(true);
    QRect r = w->tvFolders->visualRect(IndexOf(root));
    QTest::mouseClick(w->tvFolders->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(w->SelectedNode(), root);
    WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(blnAnalysing || w->IsAnalyseProgressShowing());
    EXPECT_TRUE(Folders.NodeCanBeAnalysed(root));

    w->pmFoldersPopup();
    EXPECT_TRUE(w->actExpand->isEnabled());
    EXPECT_EQ(w->actExpand->text(), Main[0]);

    r = w->tvFolders->visualRect(IndexOf(root));
    QTest::mouseClick(w->tvFolders->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(WaitUntil([&] { return !Folders.NodeCanBeAnalysed(root) && !w->IsAnalyseProgressShowing() && !blnAnalysing; }));
    EXPECT_TRUE(w->IsNodeExpanded(root));
    w->pmFoldersPopup();
    EXPECT_EQ(w->actExpand->text(), Main[1]);
}

// A right click on a node that is not selected selects it first: the menu's items act on it.
TEST_F(MainWindowActionsTest, RightClickSelectsTheNodeBeforeItsMenuOpens)
{
    Open();
    TTreeNode *root = MountFat();
    if (!root)
        GTEST_SKIP() << "fixture fat16.img missing";
    w->tvFolders->setCurrentIndex(IndexOf(root->Parent()));
    ProcessMessages(true);
    ASSERT_EQ(w->SelectedNode(), root->Parent());

    TTreeNode *selectedWhenShown = nullptr;
    bool expandWhenShown = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!w->pmFolders->isVisible())
            return;
        selectedWhenShown = w->SelectedNode();
        expandWhenShown = w->actExpand->isEnabled();
        w->pmFolders->hide();
    });
    closer.start();
    const QPoint at = w->tvFolders->visualRect(IndexOf(root)).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->tvFolders->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w->tvFolders->viewport(), &menu);
    EXPECT_EQ(selectedWhenShown, root);
    EXPECT_TRUE(expandWhenShown);
    EXPECT_EQ(w->SelectedNode(), root);
}

// Open of a list folder selects its node; Reopen waits while an analysis runs.
TEST_F(MainWindowActionsTest, OpenAndReopenOfAListFolder)
{
    Open();
    TTreeNode *root = MountFat();
    if (!root)
        GTEST_SKIP() << "fixture fat16.img missing";
    w->tvFolders->expand(IndexOf(root));
    ASSERT_TRUE(WaitUntil([&] { return !Folders.NodeCanBeAnalysed(root) && !w->IsAnalyseProgressShowing() && !blnAnalysing; }));
    w->tvFolders->setCurrentIndex(IndexOf(root));
    TTreeNode *folder = nullptr;
    for (int i = 0; i < root->Count() && !folder; ++i)
        if (root->Item(i)->Data >= 0)
            folder = root->Item(i);
    ASSERT_NE(folder, nullptr);
    std::vector<int> selection{folder->Data};
    w->GetListSelection = [&] { return selection; };
    w->CheckActionsEnabled();
    EXPECT_TRUE(w->actOpen->isVisible());
    w->actOpen->trigger();
    EXPECT_EQ(w->SelectedNode(), folder);

    // Several items: Reopen does nothing; one item while analysing: nothing either.
    w->tvFolders->setCurrentIndex(IndexOf(root));
    selection = {folder->Data, folder->Data};
    w->actReopen->trigger();
    EXPECT_EQ(w->SelectedNode(), root);
    selection = {folder->Data};
    blnAnalysing = true;
    w->actReopen->trigger();
    EXPECT_EQ(w->SelectedNode(), root);
    blnAnalysing = false;
    w->GetListSelection = nullptr;
}

}  // namespace
