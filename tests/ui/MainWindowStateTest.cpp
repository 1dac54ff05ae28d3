// What the main window keeps and asks, on the real window with the engine on fixture images:
// settings changed through its own actions survive closing and reopening, the close question
// names running work, Up, Refresh and the end of a deep scan refill the list as the user
// expects, Mount Image asks through the file chooser, and typed paths take either separator.
#include "tests/support/TestSupport.h"
#include "tests/ui/DeepScanAnswer.h"

#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"
#include "core/uSettings.h"
#include "engine/e_uDrives.h"
#include "engine/e_uFiles.h"
#include "engine/e_uFolders.h"
#include "engine/e_uGeneral.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uMain.h"
#include "ui/uMainEvents.h"
#include "ui/uDeepAnalyseMessage.h"

#include <QAbstractItemView>
#include <QAction>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::WaitUntil;

// Fixture that drives a real TfMain against the global engine lists (Drives, Files, Folders).
// Settings live in a temporary folder, and message boxes and the file chooser are answered by
// handlers that record each request. SetUp and TearDown must stay paired so that no drive, setting
// or handler carries over into the next test.
class MainWindowStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Different tests need different images. Skipping when either image is absent turns every
        // test in the file into a skip instead of a failure on a machine without fixtures.
        if (!haveFixture(QStringLiteral("fat16.img")) || !haveFixture(QStringLiteral("carve.img")))
            GTEST_SKIP() << "fixtures fat16.img and carve.img missing";
        // Without this, closing the window in CloseWindow or in a close case could end the
        // application, and later WaitUntil calls would have no event loop to pump.
        QApplication::setQuitOnLastWindowClosed(false);
        SetLanguageFolder(plendor::test::sourcePath(QStringLiteral("resources/Language")));
        // Points the platform configuration location at the temporary folder, so the user's own
        // configuration is neither read nor written.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // Tests delete this file to start fresh, and check that it exists to learn whether a close
        // saved the settings.
        settingsFile = config.filePath(QStringLiteral("Settings.ini"));
        SetSettingsFileName(settingsFile);
        ResetSettingsToDefaults();
        // Every request is kept in asked. The test's answer function picks the button when one is
        // set; otherwise OK is pressed when offered, and the request's default button when it is
        // not.
        SetMessageHandler([this](const TMsgRequest &r) {
            asked.push_back(r);
            return answer ? answer(r) : ((r.Buttons & mbOK) ? mbOK : r.Default);
        });
        // Hands back chosen as the user's pick. MountImageAsksForEveryImageKind clears it to act
        // out a cancelled choice.
        SetFileChooserHandler([this](const TFileChooseRequest &r) {
            chooserAsked.push_back(r);
            return chosen;
        });
    }

    void TearDown() override
    {
        // Turned off before the window is destroyed, as CloseQuestionFollowsWhatRuns also does
        // after each case, because the window may still be open here.
        if (w)
            w->FCanAskOnClose = false;
        // The window goes first, then the engine state it shows.
        w.reset();
        ForgetEngine();
        SetMessageHandler(nullptr);
        SetFileChooserHandler(nullptr);
        // Empty names and defaults again, so the next test starts from the same globals that SetUp
        // expects.
        SetLanguageFolder(QString());
        SetSettingsFileName(QString());
        ResetSettingsToDefaults();
    }

    // Empties the global engine state: drives, then the file and folder lists, then the
    // running-work flags, which CloseQuestionFollowsWhatRuns sets by hand.
    static void ForgetEngine()
    {
        // Deleting from the end means the index Count() - 1 is valid on every pass. For example,
        // with 2 drives it deletes index 1, then index 0.
        while (Drives.Count() > 0)
            Drives.Delete(Drives.Count() - 1);
        Files.List.clear();
        Folders.List.clear();
        blnAnalysing = blnRecovering = blnSearching = false;
    }

    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // with a window that may still be loading.
    void Open()
    {
        w = std::make_unique<TfMain>();
        w->show();
        ASSERT_TRUE(WaitUntil([&] { return !w->FLoading; }));
    }

    // Closes the window (answering the close question with OK) and forgets its drives, as a
    // program that ends does.
    void CloseWindow()
    {
        // close() is true only when the close went through. With no answer set, the handler
        // presses OK, so this asserts that any close question was accepted.
        ASSERT_TRUE(w->close());
        w.reset();
        ForgetEngine();
    }

    // Returns the root node of the drive just mounted, taken as the last drive, or nullptr when no
    // drive was added before WaitUntil gave up. For example, with 1 drive before, it returns
    // GetDriveRootNode(1).
    TTreeNode *Mount(const char *image)
    {
        const int before = Drives.Count();
        Drives.Mount(fixturePath(QString::fromLatin1(image)));
        if (!WaitUntil([&] { return Drives.Count() > before && !w->IsFunctionWorking; }))
            return nullptr;
        return Folders.GetDriveRootNode(Drives.Count() - 1);
    }

    // The volume's root, analysed.
    TTreeNode *AnalysedVolume()
    {
        TTreeNode *root = Mount("fat16.img");
        if (!root)
            return nullptr;
        // Expanding the root in the tree is what starts the analysis here. The wait below holds
        // until the flag and the progress display are gone and the root can no longer be analysed.
        w->tvFolders->expand(w->FolderModel->IndexOf(root));
        if (!WaitUntil([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing() && !Folders.NodeCanBeAnalysed(root); }))
            return nullptr;
        // The root is looked up again rather than reusing the pointer from before the analysis.
        return Folders.GetDriveRootNode(Drives.Count() - 1);
    }

    // Selects through the tree's current index, as a click would. The wait's result is ignored, so
    // a timeout shows up only in the caller's later checks.
    void Select(TTreeNode *n)
    {
        w->tvFolders->setCurrentIndex(w->FolderModel->IndexOf(n));
        WaitUntil([&] { return !w->IsFunctionWorking && !w->tmrtvFoldersChanged->isActive(); });
    }

    TTreeNode *Group(int code) const { return Folders.GetRootGroupNode(code); }
    TfrFileList *List() const { return static_cast<TfrFileList *>(w->frFileList); }
    // Found by object name; the tests take index 0 of its sizes to be the folder tree.
    QSplitter *MainSplitter() const { return w->findChild<QSplitter *>(QStringLiteral("pnMain")); }

    // Searches direct children only, with an exact, case-sensitive text match. A null parent gives
    // nullptr, because the loop condition tests n.
    static TTreeNode *Child(TTreeNode *n, const QString &text)
    {
        for (int i = 0; n && i < n->Count(); ++i)
            if (n->Item(i)->Text == text)
                return n->Item(i);
        return nullptr;
    }

    // Replaces every %s, not only the first. For example, Filled("No %s", "x") gives "No x".
    static QString Filled(QString text, const QString &arg) { return text.replace(QLatin1String("%s"), arg); }

    QTemporaryDir config;
    QString settingsFile;
    std::vector<TMsgRequest> asked;
    std::function<TMsgButton(const TMsgRequest &)> answer;
    std::vector<TFileChooseRequest> chooserAsked;
    QStringList chosen;
    // Declared last, so it is destroyed before the handlers' state and the temporary folder.
    std::unique_ptr<TfMain> w;
};

// Each setting is changed through the window, the window closed, Settings.ini read back, and
// a new window opened on it shows the setting again.
TEST_F(MainWindowStateTest, SettingsSurviveCloseAndReopen)
{
    // Change acts through the window, InFile checks the globals after they are reloaded from
    // Settings.ini, and Shown checks the reopened window.
    struct Case {
        const char *Name;
        std::function<void()> Change;
        std::function<bool()> InFile;
        std::function<bool()> Shown;
    };
    // The list keeps one set of settings for the drives group (FileListDisks_*) and another for
    // file lists (FileList_*). These two helpers select one group of each kind.
    auto drives = [&] { Select(Group(ncMountedPartitions)); };
    auto files = [&] { Select(Group(ncLibraries)); };
    const Case cases[] = {
        {"drives in the details style with a wider column",
         [&] {
             drives();
             w->actViewDetails->trigger();
             // Set directly on the report view, as dragging the header would.
             List()->ReportView()->setColumnWidth(1, 222);
         },
         [] { return FileListDisks_ViewStyle == 1 && FileListDisks_Column1Width == 222 && FileList_ViewStyle == 2; },
         [&] {
             drives();
             return List()->ViewStyle == 1 && w->actViewDetails->isChecked()
                    && List()->ReportView()->columnWidth(1) == 222;
         }},
        {"files as large icons, by size, descending",
         [&] {
             files();
             w->actViewLargeIcons->trigger();
             w->actSortBySize->trigger();
             w->actSortDescending->trigger();
         },
         [] {
             // Besides the changed values, this checks that the drives' settings kept their
             // values, so the two sets do not overwrite each other.
             return FileList_ViewStyle == 0 && FileList_SortIndex == 2 && FileList_SortRevers == -1
                    && FileListDisks_ViewStyle == 4 && FileListDisks_SortRevers == 1;
         },
         [&] {
             files();
             return List()->ViewStyle == 0 && List()->FilesSortIndex == 2 && List()->FilesSortRevers == -1
                    && w->actSortBySize->isChecked() && w->actSortDescending->isChecked();
         }},
        {"files in the details style, closed while drives show",
         [&] {
             files();
             w->actViewDetails->trigger();
             List()->ReportView()->setColumnWidth(0, 333);
             // Ends on the drives view, so the window closes while the files' style is off screen;
             // it must still be saved.
             drives();
         },
         [] { return FileList_ViewStyle == 1 && FileList_Column0Width == 333 && FileListDisks_ViewStyle == 4; },
         [&] {
             files();
             return List()->ViewStyle == 1 && List()->ReportView()->columnWidth(0) == 333;
         }},
        {"drives sorted by name, descending",
         [&] {
             drives();
             // Only the direction is toggled; the sort index is checked to stay at 0.
             w->actSortDescending->trigger();
         },
         [] { return FileListDisks_SortIndex == 0 && FileListDisks_SortRevers == -1 && FileList_SortRevers == 1; },
         [&] {
             drives();
             return List()->FilesSortRevers == -1 && w->actSortDescending->isChecked();
         }},
        {"normal window bounds",
         [&] {
             // Returning to the normal state first makes setGeometry set the normal bounds. The
             // wait covers a platform that applies geometry later.
             w->showNormal();
             w->setGeometry(3, 5, 794, 592);
             WaitUntil([&] { return w->geometry() == QRect(3, 5, 794, 592); });
         },
         [] { return !Main_Maximize && Main_Left == 3 && Main_Top == 5 && Main_Width == 794 && Main_Height == 592; },
         [&] { return !w->isMaximized() && w->geometry() == QRect(3, 5, 794, 592); }},
        {"maximised, keeping the last normal bounds",
         [&] {
             w->showNormal();
             w->setGeometry(2, 4, 793, 591);
             // Waits until the settings globals hold the normal bounds before maximising, so the
             // saved bounds are 2, 4, 793, 591 and not the maximised ones.
             WaitUntil([&] { return Main_Left == 2 && Main_Width == 793; });
             w->showMaximized();
             WaitUntil([&] { return w->isMaximized(); });
         },
         [] { return Main_Maximize && Main_Left == 2 && Main_Top == 4 && Main_Width == 793 && Main_Height == 591; },
         [&] {
             // The platform moves the window back after the state change: waited for, not assumed.
             w->showNormal();
             WaitUntil([&] { return !w->isMaximized() && w->geometry() == QRect(2, 4, 793, 591); });
             return w->geometry() == QRect(2, 4, 793, 591);
         }},
        {"preview, image bar and drive map off",
         [&] {
             // Each action toggles a panel. The recovery list is left alone and checked to stay
             // on, so toggling one panel is shown not to touch another.
             w->actPreview->trigger();
             w->actImageBar->trigger();
             w->actDiskManager->trigger();
         },
         [] { return !Preview_IsOn && !Main_ImageBar && !DiskManager_IsOn && RecoveryList_IsOn; },
         [&] {
             return !w->blnPreview && !w->actPreview->isChecked() && !w->tbImageBar->isVisible() && !w->blnDiskManager
                    && w->blnRecoveryList;
         }},
        {"a wider folder tree",
         [&] {
             // Moves 40 pixels from the second pane to the tree, keeping the total. The expected
             // 320 holds only if the tree opens 280 wide.
             QList<int> sizes = MainSplitter()->sizes();
             const int more = 40;
             sizes[0] += more;
             sizes[1] -= more;
             MainSplitter()->setSizes(sizes);
         },
         [] { return Main_TreeWidth == 280 + 40; },
         [&] { return MainSplitter()->sizes().value(0) == 280 + 40; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Deleted so that values saved by an earlier case cannot carry over.
        QFile::remove(settingsFile);
        ResetSettingsToDefaults();
        Open();
        // A mounted drive gives both the drives and the file lists something to show.
        ASSERT_NE(Mount("fat16.img"), nullptr);
        c.Change();
        CloseWindow();
        ASSERT_TRUE(QFileInfo::exists(settingsFile));

        // Reset before loading, so InFile cannot pass on values still left in memory.
        ResetSettingsToDefaults();
        ASSERT_TRUE(LoadSettings());
        EXPECT_TRUE(c.InFile());

        Open();
        ASSERT_NE(Mount("fat16.img"), nullptr);
        EXPECT_TRUE(c.Shown());
        CloseWindow();
    }
}

// Without a kept size the window fits the screen it opens on instead of a fixed size.
TEST_F(MainWindowStateTest, WithoutAKeptSizeTheWindowFitsTheScreen)
{
    // With the other bounds at their defaults after the reset in SetUp, only the maximised flag
    // needs clearing for the window to open normal.
    Main_Maximize = false;
    Open();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect r = w->geometry();
    EXPECT_TRUE(screen.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    // The width must be at least three quarters of the screen or the minimum width, whichever is
    // larger, but no more than the screen. For a 1920 screen and an 800 minimum, that is max(800,
    // 1440) = 1440; for a 1000 screen, it is max(800, 750) = 800.
    EXPECT_GE(r.width(), std::min(screen.width(), std::max(w->minimumWidth(), screen.width() * 3 / 4)));
    // Centred within one pixel, which allows for rounding when the sizes differ by an odd amount.
    EXPECT_LE(std::abs(r.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(r.center().y() - screen.center().y()), 1);
}

// The close question names running work (closing stops it) and is the plain question
// otherwise; Cancel keeps the window and everything in it, OK stops the work and saves.
TEST_F(MainWindowStateTest, CloseQuestionFollowsWhatRuns)
{
    struct Case {
        const char *Name;
        bool Analysing, Recovering, Searching;
        TMsgButton Answer;
        int Text;  // index into e_Message
    };
    const Case cases[] = {
        {"nothing runs", false, false, false, mbOK, 18},
        {"nothing runs, cancelled", false, false, false, mbCancel, 18},
        {"an analysis runs", true, false, false, mbOK, 20},
        {"an analysis runs, cancelled", true, false, false, mbCancel, 20},
        {"a recovery runs", false, true, false, mbOK, 20},
        {"a search runs", false, false, true, mbOK, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(settingsFile);
        Open();
        // The flags are set by hand with no real work behind them, so only the question and the
        // flags' reset are checked.
        blnAnalysing = c.Analysing;
        blnRecovering = c.Recovering;
        blnSearching = c.Searching;
        asked.clear();
        // Captures c by reference and is cleared right after close(), so later requests fall back
        // to the default answer.
        answer = [&](const TMsgRequest &) { return c.Answer; };
        const bool closed = w->close();
        answer = nullptr;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front().Text, e_Message[c.Text]);
        EXPECT_EQ(asked.front().Icon, TMsgIcon::Question);
        EXPECT_EQ(asked.front().Buttons, unsigned(mbOK | mbCancel));
        EXPECT_EQ(closed, c.Answer == mbOK);
        // OK both closes the window and writes Settings.ini; Cancel does neither.
        EXPECT_EQ(QFileInfo::exists(settingsFile), c.Answer == mbOK);
        if (c.Answer == mbOK) {
            EXPECT_FALSE(blnAnalysing || blnRecovering || blnSearching);
        } else {
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(blnAnalysing, c.Analysing);
            EXPECT_EQ(blnSearching, c.Searching);
        }
        // Cleanup as in TearDown, needed inside the loop because after Cancel the window is still
        // open.
        w->FCanAskOnClose = false;
        w.reset();
        ForgetEngine();
    }
    // If the two texts were equal, the text check above would pass whichever one the window chose.
    EXPECT_NE(e_Message[18], e_Message[20]);
}

// Up selects the parent, and in the list the folder just left, also when the parent lists
// drives.
TEST_F(MainWindowStateTest, UpSelectsTheFolderWeCameFrom)
{
    Open();
    TTreeNode *root = AnalysedVolume();
    ASSERT_NE(root, nullptr);
    const QString volume = GetNodePath(root);
    const struct {
        QString From, To;
    } cases[] = {
        {volume + QStringLiteral("\\Documents\\Reports"), volume + QStringLiteral("\\Documents")},
        {volume + QStringLiteral("\\Documents"), volume},
        {volume + QStringLiteral("\\Old Projects\\Archive"), volume + QStringLiteral("\\Old Projects")},
        {volume, QString()},  // the group listing the drives
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.From.toStdString());
        TTreeNode *from = FindNodeByPath(c.From);
        ASSERT_NE(from, nullptr);
        Select(from);
        // The file number of the folder's own entry; after Up, the list must have this entry
        // selected.
        const int left = from->Data;
        w->actNavigateUp->trigger();
        WaitUntil([&] { return !w->IsFunctionWorking && !w->tmrtvFoldersChanged->isActive(); });
        ASSERT_NE(w->SelectedNode(), nullptr);
        EXPECT_EQ(w->SelectedNode(), from->Parent());
        // In the last case, the parent is the group listing the drives, and its path is just its
        // text.
        EXPECT_EQ(GetNodePath(w->SelectedNode()), c.To.isEmpty() ? w->SelectedNode()->Text : c.To);
        EXPECT_EQ(List()->GetSelected(), left);
    }
}

// Refresh refills the list, keeps its selected item and gives the list the focus.
TEST_F(MainWindowStateTest, RefreshKeepsTheSelectedItem)
{
    Open();
    TTreeNode *root = AnalysedVolume();
    ASSERT_NE(root, nullptr);
    Select(root);
    TTreeNode *pictures = Child(root, QStringLiteral("Pictures"));
    ASSERT_NE(pictures, nullptr);
    List()->SelectItem(pictures->Data);
    ASSERT_EQ(List()->GetSelected(), pictures->Data);
    w->activateWindow();
    // Focus goes to the tree first, so the check at the end shows that Refresh moved it to the
    // list.
    w->tvFolders->setFocus();
    int refills = 0;
    // Counts list refills; the action runs synchronously, so the checks that follow need no wait.
    QObject::connect(List()->Model(), &QAbstractItemModel::modelReset, [&] { ++refills; });

    w->actRefresh->trigger();
    EXPECT_GT(refills, 0);
    EXPECT_EQ(w->SelectedNode(), root);
    EXPECT_EQ(List()->GetSelected(), pictures->Data);
    if (QApplication::focusWidget())  // the offscreen window may never become active
        EXPECT_EQ(QApplication::focusWidget(), List()->CurrentView());
}

// A folder left behind no longer gets the deep scan's delayed refresh, and a refill still
// running when the next folder is chosen gives way to that folder's.
TEST_F(MainWindowStateTest, LeavingAFolderStopsItsPendingRefresh)
{
    Open();
    TTreeNode *root = AnalysedVolume();
    ASSERT_NE(root, nullptr);
    Select(root);
    TTreeNode *documents = Child(root, QStringLiteral("Documents"));
    TTreeNode *pictures = Child(root, QStringLiteral("Pictures"));
    ASSERT_TRUE(documents && pictures);

    // Started by hand, as the deep scan's delayed refresh would be; selecting Documents must stop
    // it.
    w->MainEvents->tmrContentAnalyseRefresh->start();
    Select(documents);
    EXPECT_FALSE(w->MainEvents->tmrContentAnalyseRefresh->isActive());

    // Documents' refill is still at work (it lets events through) when Pictures is chosen.
    w->IsFunctionWorking = true;
    w->tvFolders->setCurrentIndex(w->FolderModel->IndexOf(pictures));
    EXPECT_TRUE(w->CanBeTerminated);
    EXPECT_TRUE(w->tmrtvFoldersChanged->isActive());
    // Clearing the flag stands for the refill seeing the request and returning; the timer then
    // fills Pictures.
    w->IsFunctionWorking = false;  // it saw the request and ended
    ASSERT_TRUE(WaitUntil([&] { return !w->tmrtvFoldersChanged->isActive(); }));
    EXPECT_EQ(w->cbPath->currentText(), GetNodePath(pictures));
    EXPECT_EQ(QPersistentModelIndex(w->FolderModel->IndexOf(pictures)), w->SelectedFolder);
    const int rows = List()->Model()->rowCount();
    ASSERT_GT(rows, 0);
    // Every row must belong to Pictures, meaning its parent cluster is Pictures' first cluster.
    for (int r = 0; r < rows; ++r)
        EXPECT_EQ(Files.List[size_t(List()->Model()->FileNumberAt(r))].ParentCluster,
                  Files.List[size_t(pictures->Data)].FileInfo.FirstCluster);
}

// Mount Image asks through the file chooser for every image kind, opens in the folder of the
// last image (the home folder at first) and mounts what was chosen.
TEST_F(MainWindowStateTest, MountImageAsksForEveryImageKind)
{
    Open();
    const QString image = fixturePath(QStringLiteral("carve.img"));
    // Kept with a trailing slash, because the chooser's folder and the saved setting are compared
    // with this exact string.
    const QString imageFolder = QFileInfo(image).absolutePath() + u'/';
    const int before = Drives.Count();

    // Set before the action, because the chooser handler answers while the action runs.
    chosen = {image};
    w->actMountImage->trigger();
    ASSERT_EQ(chooserAsked.size(), 1u);
    const TFileChooseRequest &r = chooserAsked.front();
    EXPECT_TRUE(r.Multiple);
    EXPECT_EQ(QDir(r.Folder), QDir::home());
    ASSERT_EQ(r.Filters.size(), 3u);
    EXPECT_EQ(r.Filters[0].Name, Main[4]);
    EXPECT_EQ(r.Filters[1].Name, Main[18]);
    EXPECT_EQ(r.Filters[2].Name, Main[5]);
    for (const char *kind : {"*.img", "*.dd", "*.raw", "*.bin", "*.iso", "*.dsk", "*.hdd", "*.vdi", "*.vhd", "*.vhdx",
                             "*.vmdk"})
        EXPECT_TRUE(r.Filters[0].Patterns.contains(QString::fromLatin1(kind))) << kind;
    for (const char *kind : {"*.img", "*.dd", "*.raw", "*.bin", "*.iso"})
        EXPECT_TRUE(r.Filters[1].Patterns.contains(QString::fromLatin1(kind))) << kind;
    EXPECT_EQ(r.Filters[2].Patterns, QStringList{QStringLiteral("*")});
    EXPECT_FALSE(r.Filters[0].Name.isEmpty() || r.Filters[1].Name.isEmpty() || r.Filters[2].Name.isEmpty());
    // Checked with no wait, so the mount completes inside the action.
    ASSERT_EQ(Drives.Count(), before + 1);
    // The new drive is appended at the index that was the count before.
    EXPECT_EQ(Drives.List[size_t(before)].Drive, image);
    EXPECT_NE(Folders.GetDriveRootNode(before), nullptr);

    // Cancelled the next time: it opened where the image lay, and nothing more is mounted.
    chosen.clear();
    w->actMountImage->trigger();
    ASSERT_EQ(chooserAsked.size(), 2u);
    EXPECT_EQ(chooserAsked.back().Folder, imageFolder);
    EXPECT_EQ(Drives.Count(), before + 1);
    // Closing saves the last image folder; it is read back into globals that were reset first.
    CloseWindow();
    ResetSettingsToDefaults();
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(MountImage_Create, imageFolder);
}

// A deep scan asks for confirmation first; Cancel leaves the drive unread, OK scans, and the
// list then shows what was found.
TEST_F(MainWindowStateTest, DeepScanQuestionAndTheRefreshAtItsEnd)
{
    Open();
    TTreeNode *root = Mount("carve.img");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(Drives.IsPhysical(Drives.Count() - 1));
    Select(root);
    const int entry = root->Data;

    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        asked.clear();
        // Answers the deep-scan dialog by clicking OK or Cancel, for the length of this pass only.
        DeepScanAnswer::TScoped confirm([ok](TfDeepAnalyseMessage &d) { (ok ? d.btnOk : d.btnCancel)->click(); });
        // Refills once the scan has ended (the drive is then marked as deeply analysed).
        const int drive = Drives.Count() - 1;
        int refillsAfterScan = 0;
        // Counts only refills after the scan ended and the drive was marked, not those while it
        // ran.
        const auto counting = QObject::connect(List()->Model(), &QAbstractItemModel::modelReset, [&] {
            if (!blnAnalysing && Drives.List[size_t(drive)].DeepAnalysed != aiNone)
                ++refillsAfterScan;
        });
        // The connection is dropped right after this call, so any counted refill happens before
        // the call returns.
        w->Analyse(entry, false, false, true, nullptr);
        QObject::disconnect(counting);
        root = Folders.GetDriveRootNode(Drives.Count() - 1);
        ASSERT_NE(root, nullptr);
        // Exactly one dialog is expected in each pass, and no message box besides it.
        EXPECT_EQ(DeepScanAnswer::Shown(), 1);
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(blnAnalysing);
        if (!ok) {
            // After Cancel, the drive can still be analysed and is not marked as deeply analysed.
            EXPECT_TRUE(Folders.NodeCanBeAnalysed(root));
            EXPECT_EQ(Drives.List[size_t(Drives.Count() - 1)].DeepAnalysed, aiNone);
            continue;
        }
        EXPECT_NE(Drives.List[size_t(Drives.Count() - 1)].DeepAnalysed, aiNone);
        // The scan shows its folder (the drive's, or the drive itself); the list was filled
        // again once it had ended, with what it found there.
        TTreeNode *shown = w->SelectedNode();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown == root || shown->Parent() == root) << shown->Text.toStdString();
        EXPECT_GT(refillsAfterScan, 0);
        ASSERT_GT(List()->Model()->rowCount(), 0);
        // Every row must be a direct child of the folder shown, compared through the parent
        // cluster.
        const Int64 shownCluster = Files.List[size_t(shown->Data)].FileInfo.FirstCluster;
        for (int r = 0; r < List()->Model()->rowCount(); ++r)
            EXPECT_EQ(Files.List[size_t(List()->Model()->FileNumberAt(r))].ParentCluster, shownCluster);
    }
}

// Typed paths take "\" and "/" alike, also a volume named by a device node, which holds "/"
// itself.
TEST_F(MainWindowStateTest, AddressBoxTakesBothSeparators)
{
    Open();
    TTreeNode *root = AnalysedVolume();
    ASSERT_NE(root, nullptr);
    const QString volume = GetNodePath(root);
    const struct {
        QString Typed;
        QString Reached;  // empty: a warning, the selection stays
    } cases[] = {
        {volume + QStringLiteral("\\Documents"), QStringLiteral("Documents")},
        {volume + QStringLiteral("/Documents"), QStringLiteral("Documents")},
        {volume + QStringLiteral("/Documents/Reports"), QStringLiteral("Reports")},
        {volume + QStringLiteral("\\Documents/Reports\\"), QStringLiteral("Reports")},
        {volume + QStringLiteral("/Old Projects/Archive/"), QStringLiteral("Archive")},
        {volume + QStringLiteral("/"), root->Text},
        {volume + QStringLiteral("/documents"), QString()},
        {volume + QStringLiteral("//Documents"), QString()},
        {volume + QStringLiteral("x/Documents"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        Select(root);
        asked.clear();
        w->cbPath->setEditText(c.Typed);
        // Return in the address box is what starts the navigation.
        QTest::keyClick(w->cbPath, Qt::Key_Return);
        ASSERT_NE(w->SelectedNode(), nullptr);
        if (c.Reached.isEmpty()) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked.front().Text, Filled(Message[3], c.Typed));
            EXPECT_EQ(w->SelectedNode(), root);
        } else {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(w->SelectedNode()->Text, c.Reached);
        }
    }

    // The same volume as a system volume named by its device node.
    TDriveInfo &d = Drives.List[size_t(Drives.Count() - 1)];
    // Turns the drive's record into a system volume named by a device node, so its path contains
    // "/" that must not be taken as a separator.
    d.DriveType = 1;
    d.DriveLetter = QStringLiteral("/dev/sdz1");
    ASSERT_EQ(GetNodePath(root), QStringLiteral("/dev/sdz1:\\"));
    for (const QString &typed : {QStringLiteral("/dev/sdz1:/Documents/Reports"),
                                 QStringLiteral("/dev/sdz1:\\Documents\\Reports"), QStringLiteral("/dev/sdz1:")}) {
        SCOPED_TRACE(typed.toStdString());
        asked.clear();
        TTreeNode *n = FindNodeByPath(typed);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Text, typed.endsWith(u':') ? root->Text : QStringLiteral("Reports"));
    }
    // A shortened device name, and text directly after the colon with no separator, both find
    // nothing.
    EXPECT_EQ(FindNodeByPath(QStringLiteral("/dev/sdz")), nullptr);
    EXPECT_EQ(FindNodeByPath(QStringLiteral("/dev/sdz1:x/Documents")), nullptr);
}

}  // namespace
