// The commands that open the other subsystems' windows build the request the window needs from the
// tree's and the list's selection, and put the window's own state back afterwards. The windows
// are replaced by recorders set in the main window's slots, as the program sets the real ones.
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uWebAddresses.h"
#include "_shared_units/units/widgets/uHelpWindow.h"
#include "ui/uMainOpen.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QDesktopServices>
#include <QProgressBar>
#include <stdexcept>

namespace {

// Collects every URL it is handed. QDesktopServices::setUrlHandler calls a receiver's slot by
// name, so Open has to be a slot, and this file includes its own moc output for that reason.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl &Url) { Urls << Url; }
};

// One call of the RecoveryMaster recorder. The window's state is sampled while the wizard counts
// as showing, so each field can be compared with the state after the command returns.
struct TWizardCall {
    TRecoverySender Sender;
    bool FullMaster;
    bool Recovering;     // blnRecovering while the wizard showed
    bool MasterShowing;  // the window knew the wizard showed
    bool MasterEnabled;  // actMaster while the wizard showed
};

class MainWindowOpenCommands : public WindowOnFakeMachine {
protected:
    // Redirects HOME before Open and Mount. The Properties test expects the Desktop node's
    // location to be home/Desktop. Then it finds the fixture's nodes and entries and installs the
    // recorders last.
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        // The Desktop of a home of the test's own: its entry's location is that folder.
        savedHome = qgetenv("HOME");
        // The temporary home starts empty, so mkdir fails only if that folder cannot be made.
        ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
        qputenv("HOME", home.path().toLocal8Bit());
        SetHelpFolder(plendor::test::sourcePath(QStringLiteral("resources/help")));
        Open();
        // Mount gives the image's drive index, or a negative value when the image is not mounted.
        image = Mount(QStringLiteral("fat16.img"));
        ASSERT_GE(image, 0);
        root = Folders.GetDriveRootNode(image);
        ASSERT_NE(root, nullptr);
        rootEntry = root->Data;
        // Climbs from the drive's root to the topmost node. That node lists the drives as items,
        // so selecting rootEntry there means "the drive's item among the drives".
        group = root;
        while (group->Parent())
            group = group->Parent();
        documents = FindNodeByPath(GetNodePath(root) + QStringLiteral("\\Documents"));
        oldProjects = FindNodeByPath(GetNodePath(root) + QStringLiteral("\\Old Projects"));
        ASSERT_NE(documents, nullptr);
        ASSERT_NE(oldProjects, nullptr);
        // EntryNamed scans the list's current rows, so Documents must be shown before the three
        // entries are looked up.
        w->SelectNode(documents);
        letter = EntryNamed(QStringLiteral("old letter.txt"));
        transfer = EntryNamed(QStringLiteral("Überweisung März.txt"));
        reports = EntryNamed(QStringLiteral("Reports"));
        ASSERT_GE(letter, 0);
        ASSERT_GE(transfer, 0);
        ASSERT_GE(reports, 0);
        Record();
    }

    void TearDown() override
    {
        // Only the help test creates a help window. The pointer is deleted here so no window
        // outlives its test.
        delete HelpWindow();
        SetHelpFolder(QString());
        // qgetenv gives a null array when HOME was unset, and HOME is put back only when it had a
        // value.
        if (!savedHome.isNull())
            qputenv("HOME", savedHome);
        // The wizard recorder replaces OnAnalyseProgress and the recovery tests toggle
        // blnRecovering. Both are reset here so the next test starts from the window's own state.
        OnAnalyseProgress = nullptr;
        blnRecovering = false;
        WindowOnFakeMachine::TearDown();
    }

    // Every window the commands open is a recorder.
    void Record()
    {
        TMainOpenSlots &s = w->OpenSlots;
        // Samples blnRecovering, IsMasterShowing and actMaster's availability at call time. It
        // then takes over OnAnalyseProgress as the real wizard's results page does, and can throw.
        // The tests then check that the window puts its own progress hook and flags back, also
        // after a throw.
        s.RecoveryMaster = [this](TRecoverySender sender, bool full) {
            wizard.push_back({sender, full, blnRecovering, w->IsMasterShowing(), w->actMaster->isEnabled()});
            // The wizard's results page takes the progress hook while it analyses.
            OnAnalyseProgress = [](double) {};
            if (failWindow)
                throw std::runtime_error("the wizard failed");
        };
        s.HexViewer = [this](const THexViewerInfo &info) { hex.push_back(info); };
        // Answers true, as if the dialog ended with OK. PropertiesAskAboutWhatIsSelected relies on
        // this for its final check of the list's selection.
        s.Properties = [this](const TPropertiesInfo &info) {
            properties.push_back(info);
            return true;
        };
        // windowAnswer is the drive the dialog "picked". Its default of -1 means nothing was
        // picked, and a drive index makes the window show that drive among the drives.
        s.FindPartitions = [this](int drive) {
            findPartitions.push_back(drive);
            return windowAnswer;
        };
        s.CreateVirtualPartition = [this](int drive) {
            virtualPartitions.push_back(drive);
            return windowAnswer;
        };
        // Always answers false, so an image command is only recorded and never followed by any
        // change in the window.
        s.CreateImage = [this](int drive) {
            createImage.push_back(drive);
            return false;
        };
        // The flag records whether the preview was asked for from the recovery list rather than
        // the file list.
        s.PreviewFullWindow = [this](int file, bool fromRecoveryList) { preview.push_back({file, fromRecoveryList}); };
    }

    // The entry of the listed item with that name, or -1.
    int EntryNamed(const QString &name) const
    {
        // Returns the first row whose file number is valid and whose name matches exactly. Rows
        // with a wrong number are skipped rather than indexed into Files.List.
        for (int row = 0; row < List()->Model()->rowCount(); ++row) {
            const int n = List()->Model()->FileNumberAt(row);
            if (!Files.IsWrongNumber(n) && Files.List[size_t(n)].FileInfo.strName == name)
                return n;
        }
        return -1;
    }

    // Selects the node and exactly these items of its list, as a user would before a command.
    void Show(TTreeNode *node, const std::vector<int> &items)
    {
        // ASSERT_* in a void helper returns only from this helper, not from the test. The caller
        // then carries on with whatever selection was reached.
        w->SelectNode(node);
        ASSERT_EQ(w->SelectedNode(), node);
        // Clearing first makes an empty items vector mean that nothing is selected in the list.
        List()->SelectionModel()->clearSelection();
        for (int item : items) {
            bool listed = false;
            // Selects every row carrying the item, and fails with the missing number when no row
            // lists it.
            for (int row = 0; row < List()->Model()->rowCount(); ++row)
                if (List()->Model()->FileNumberAt(row) == item) {
                    List()->SelectionModel()->select(List()->Model()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
                    listed = true;
                }
            ASSERT_TRUE(listed) << item;
        }
        // Availability is recomputed from the new selection, as the window does after a user's
        // click.
        w->CheckActionsEnabled();
    }

    // Runs the command whatever its availability says: a shortcut can reach it while that is
    // stale, so the command decides itself.
    static void Run(QAction *action)
    {
        // QAction::trigger does nothing on a disabled action. Enabling it first lets the command's
        // own checks decide, as the tests need.
        action->setEnabled(true);
        action->trigger();
    }

    QTemporaryDir home;
    QByteArray savedHome;
    // Each stays -1 until SetUp finds it. The fixture's names are then resolved once per test.
    int image = -1, rootEntry = -1, letter = -1, transfer = -1, reports = -1;
    TTreeNode *root = nullptr, *group = nullptr, *documents = nullptr, *oldProjects = nullptr;

    // Switches set per case: failWindow makes the wizard recorder throw, and windowAnswer is what
    // the partition dialogs return.
    bool failWindow = false;
    int windowAnswer = -1;
    std::vector<TWizardCall> wizard;
    std::vector<THexViewerInfo> hex;
    std::vector<TPropertiesInfo> properties;
    std::vector<int> findPartitions, virtualPartitions, createImage;
    std::vector<std::pair<int, bool>> preview;
};

// Recovering is expected true for the recovery commands and false for the full wizard. For
// example, "Recover with a file selected" expects actMaster disabled while the wizard shows, and
// actMaster's own case expects it enabled.
TEST_F(MainWindowOpenCommands, RecoveryCommandsTellTheWizardWhichSelectionToRecover)
{
    const struct {
        const char *What;
        QAction *Action;
        bool WithItem;
        bool Fails;
        TRecoverySender Sender;
        bool Full;
        bool Recovering;  // the window counts as recovering while the wizard shows
    } cases[] = {
        {"Recover with a file selected", w->actRecovery, true, false, rsFiles, false, true},
        {"Recover with nothing selected", w->actRecovery, false, false, rsFolders, false, true},
        {"Recover from the tree's menu", w->acttvFoldersRecovery, true, false, rsFolders, false, true},
        {"Recover the recovery list", w->actRecoveryFromList, false, false, rsRecoveryList, false, true},
        {"a wizard that fails", w->actRecovery, true, true, rsFiles, false, true},
        {"the full wizard", w->actMaster, true, false, rsMaster, true, false},
        {"the full wizard failing", w->actMaster, false, true, rsMaster, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Either the old letter alone or nothing. The line after the command checks that the same
        // selection survives.
        Show(documents, c.WithItem ? std::vector<int>{letter} : std::vector<int>{});
        wizard.clear();
        failWindow = c.Fails;
        // The failing cases go through the same checks below. So a throwing wizard must still
        // leave the window not recovering, with the master free and the status bar's hook back.
        Run(c.Action);
        ASSERT_EQ(wizard.size(), 1u);
        EXPECT_EQ(wizard[0].Sender, c.Sender);
        EXPECT_EQ(wizard[0].FullMaster, c.Full);
        EXPECT_EQ(wizard[0].Recovering, c.Recovering);
        EXPECT_TRUE(wizard[0].MasterShowing);
        EXPECT_EQ(wizard[0].MasterEnabled, !c.Recovering);
        // Afterwards, also after a failure: not recovering, the actions free again, the
        // analysis progress back on the status bar.
        EXPECT_FALSE(blnRecovering);
        EXPECT_FALSE(w->IsMasterShowing());
        EXPECT_TRUE(w->actMaster->isEnabled());
        // The recorder left an empty hook behind. A non-empty hook that moves the status bar's
        // position to 0.42 shows the window installed its own again.
        ASSERT_TRUE(OnAnalyseProgress);
        OnAnalyseProgress(0.42);
        EXPECT_DOUBLE_EQ(w->frStatusBar->AnalysePosition(), 0.42);
        // Puts the status bar back to 0 so the next case starts from a clean position.
        OnAnalyseProgress(0);
        EXPECT_EQ(List()->GetSelected(), c.WithItem ? letter : -1);
    }
}

TEST_F(MainWindowOpenCommands, HexViewerShowsADriveOrAFileButNeverAFolder)
{
    const struct {
        const char *What;
        TTreeNode *Node;
        std::vector<int> Items;
        QAction *Action;
        bool Analysing;
        bool Opens;
        THexViewerObject Object;
        int File;  // the file shown, -1 for a drive
    } cases[] = {
        {"a file item", documents, {letter}, w->actHexViewer, false, true, hvoFile, letter},
        {"a folder item", documents, {reports}, w->actHexViewer, false, false, hvoDrive, -1},
        {"two file items", documents, {letter, transfer}, w->actHexViewer, false, false, hvoDrive, -1},
        {"the drive's item among the drives", group, {rootEntry}, w->actHexViewer, false, true, hvoDrive, -1},
        {"the drive's node without an item", root, {}, w->actHexViewer, false, true, hvoDrive, -1},
        {"the drive's node from the tree's menu", root, {}, w->acttvFoldersHexViewer, false, true, hvoDrive, -1},
        {"a folder's node from the tree's menu", documents, {}, w->acttvFoldersHexViewer, false, false, hvoDrive, -1},
        {"a file item while an analysis runs", documents, {letter}, w->actHexViewer, true, false, hvoDrive, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Show(c.Node, c.Items);
        hex.clear();
        // The flag is set only around the command and cleared before the checks, so the next
        // case's Show runs with no analysis.
        blnAnalysing = c.Analysing;
        Run(c.Action);
        blnAnalysing = false;
        ASSERT_EQ(hex.size(), c.Opens ? 1u : 0u);
        if (!c.Opens)
            continue;
        EXPECT_EQ(hex[0].HexViewerObject, c.Object);
        EXPECT_EQ(hex[0].DriveNumber, image);
        // A drive's viewer carries no location; only a file's viewer is checked for its fields
        // below.
        if (c.File < 0) {
            EXPECT_TRUE(hex[0].Location.isEmpty());
            continue;
        }
        // The request carries its own TFile. Its name, first cluster, size and parent cluster are
        // compared with the list's entry for that file.
        const TFile &file = Files.List[size_t(c.File)];
        EXPECT_EQ(hex[0].aFile.FileInfo.strName, file.FileInfo.strName);
        EXPECT_EQ(hex[0].aFile.FileInfo.FirstCluster, file.FileInfo.FirstCluster);
        EXPECT_EQ(hex[0].aFile.FileInfo.aSize, file.FileInfo.aSize);
        EXPECT_EQ(hex[0].aFile.ParentCluster, file.ParentCluster);
        EXPECT_EQ(hex[0].Location, GetFileLocation(file));
        // The letter lives in Documents, so its location is that folder's path with backslashes.
        EXPECT_TRUE(hex[0].Location.endsWith(QStringLiteral("\\Documents")));
    }
}

TEST_F(MainWindowOpenCommands, PropertiesAskAboutWhatIsSelected)
{
    // The first system folder's node is the Desktop, whose location follows the HOME set in SetUp.
    TTreeNode *desktop = Folders.SystemFolders(0)->TN;
    ASSERT_NE(desktop, nullptr);
    // A marker, not a drive. The expected drive is whatever Drives.Current holds once the node is
    // selected, read at check time.
    const int current = -2;  // the drive the tree's selection made current
    const QString desktopPath = QDir(home.path()).filePath(QStringLiteral("Desktop"));
    const struct {
        const char *What;
        TTreeNode *Node;
        std::vector<int> Items;
        QAction *Action;
        bool Opens;
        TPropertiesObject Object;
        int Drive;
        int File;
        bool Deleted;
        QString Location;
    } cases[] = {
        {"a deleted file item", documents, {letter}, w->actProperties, true, poFile, image, letter, true,
         GetFileLocation(Files.List[size_t(letter)])},
        {"a live file item", documents, {transfer}, w->actProperties, true, poFile, image, transfer, false,
         GetFileLocation(Files.List[size_t(transfer)])},
        {"two items", documents, {letter, transfer}, w->actProperties, false, poSystem, -1, -1, false, {}},
        {"the drive's item", group, {rootEntry}, w->actProperties, true, poDrive, image, -1, false, {}},
        {"a group's node", group, {}, w->actProperties, true, poSystem, current, -1, false, {}},
        {"a folder's node", documents, {}, w->acttvFoldersProperties, true, poFile, current, documents->Data, false,
         GetNodePath(root)},
        {"a deleted folder's node", oldProjects, {}, w->acttvFoldersProperties, true, poFile, current,
         oldProjects->Data, true, GetNodePath(root)},
        {"the Desktop's node", desktop, {}, w->acttvFoldersProperties, true, poFile, current, desktop->Data, false,
         desktopPath},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Show(c.Node, c.Items);
        properties.clear();
        Run(c.Action);
        ASSERT_EQ(properties.size(), c.Opens ? 1u : 0u);
        if (!c.Opens)
            continue;
        const TPropertiesInfo &p = properties[0];
        EXPECT_EQ(p.PropertiesObject, c.Object);
        // Resolves the marker. For example, the group's node expects Drives.Current, while the
        // drive's item expects the image's index.
        EXPECT_EQ(p.DriveNumber, c.Drive == current ? Drives.Current : c.Drive);
        // Only a file request carries a file number, a deleted flag and a location.
        if (c.Object != poFile)
            continue;
        EXPECT_EQ(p.FileNumber, c.File);
        EXPECT_EQ(p.IsFileDeleted, c.Deleted);
        EXPECT_EQ(p.Location, c.Location);
    }
    // The list is shown anew after OK, its item still selected.
    Show(documents, {letter});
    w->actProperties->trigger();
    EXPECT_EQ(List()->GetSelected(), letter);
}

TEST_F(MainWindowOpenCommands, DriveToolsWorkOnTheDriveInQuestionAndShowWhatTheyMade)
{
    ASSERT_TRUE(PlugDisk());
    // Partition gives the drive index of a FAT32 partition on the plugged disk, or a negative
    // value.
    const int partition = Partition(dsFAT32);
    ASSERT_GE(partition, 0);
    TTreeNode *partitionNode = Folders.GetDriveRootNode(partition);
    ASSERT_NE(partitionNode, nullptr);
    TTreeNode *drives = Folders.GetRootGroupNode(ncMyComputer);
    ASSERT_NE(drives, nullptr);
    const struct {
        const char *What;
        TTreeNode *Node;
        std::vector<int> Items;
        QAction *Action;
        std::vector<int> *Calls;
        // -1 means the window was opened with no particular drive, while -99 means it was never
        // opened.
        int Drive;  // the drive the window was opened for; -99: not opened
    } cases[] = {
        {"lost partitions from a folder", documents, {}, w->actFindPartitions, &findPartitions, image},
        {"lost partitions from a drive's item", drives, {partitionNode->Data}, w->actFindPartitions, &findPartitions,
         partition},
        {"lost partitions among the drives without an item", drives, {}, w->actFindPartitions, &findPartitions, -1},
        {"a virtual partition from a folder", documents, {}, w->actCreateVirtualPartition, &virtualPartitions, image},
        {"a virtual partition among the drives without an item", drives, {}, w->actCreateVirtualPartition,
         &virtualPartitions, -1},
        {"an image of a partition", partitionNode, {}, w->actCreateImage, &createImage, partition},
        {"an image of a partition's item", drives, {partitionNode->Data}, w->actCreateImage, &createImage, partition},
        {"an image among the drives without an item", drives, {}, w->actCreateImage, &createImage, -99},
        {"an image of a mounted image", documents, {}, w->actCreateImage, &createImage, -99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Show(c.Node, c.Items);
        // Calls points at the recorder that belongs to the case's action, so only that one is
        // cleared and checked.
        c.Calls->clear();
        Run(c.Action);
        if (c.Drive == -99) {
            EXPECT_TRUE(c.Calls->empty());
            continue;
        }
        ASSERT_EQ(c.Calls->size(), 1u);
        EXPECT_EQ(c.Calls->front(), c.Drive);
    }

    // The partition the user picked, or the virtual partition made, is shown among the drives
    // with its item selected; nothing picked leaves the window as it was.
    for (QAction *action : {w->actFindPartitions, w->actCreateVirtualPartition}) {
        SCOPED_TRACE(action->objectName().toStdString());
        Show(documents, {});
        windowAnswer = -1;
        action->trigger();
        EXPECT_EQ(w->SelectedNode(), documents);
        windowAnswer = partition;
        action->trigger();
        EXPECT_EQ(w->SelectedNode(), drives);
        EXPECT_EQ(List()->GetSelected(), partitionNode->Data);
    }
}

TEST_F(MainWindowOpenCommands, FullScreenPreviewOnlyForAFileOfAFolder)
{
    const struct {
        const char *What;
        TTreeNode *Node;
        std::vector<int> Items;
        bool Opens;
    } cases[] = {
        {"a file item", documents, {letter}, true},
        {"a folder item", documents, {reports}, false},
        {"the drive's item among the drives", group, {rootEntry}, false},
        {"nothing selected", documents, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Show(c.Node, c.Items);
        preview.clear();
        Run(w->actPreviewFullScreen);
        ASSERT_EQ(preview.size(), c.Opens ? 1u : 0u);
        if (c.Opens) {
            // False because the request comes from the file list, not the recovery list.
            EXPECT_EQ(preview[0], std::make_pair(letter, false));
        }
    }
}

TEST_F(MainWindowOpenCommands, HelpShowsTheMainTopicAndFeedbackTheSupportPage)
{
    w->actHelp->trigger();
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_TRUE(HelpWindow()->isVisible());
    // The help window is created by the command. TearDown deletes it.
    EXPECT_EQ(HelpWindow()->CurrentTopic(), QStringLiteral("main_about.htm"));

    TUrlRecorder desktop;
    // Both schemes go to the local recorder's Open slot. They are unset right after the command,
    // before any assertion, so no handler outlives the recorder.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &desktop, "Open");
    w->actFeedback->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(desktop.Urls.size(), 1);
    // Exactly one URL was opened, and it is the support page's URL.
    EXPECT_EQ(desktop.Urls.front(), QUrl(GetSupportPageURL()));
}

}  // namespace

#include "MainWindowOpenCommandsTest.moc"
