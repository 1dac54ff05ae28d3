// Which of the main window's actions are offered for what the tree and the list show and
// what the engine does: over a machine with a disk (two volumes), a mounted image that gets
// analysed and deep-scanned, and a virtual partition. Also which sort action a list column
// checks, and that an analysis file is never loaded while work that walks the found files
// is still running.
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uFileChooser.h"
#include "_shared_units/units/uPump.h"
#include "engine/e_uAnalysisFileSave.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTimer>

namespace {

// Lists compared as one line each, so that a failure reads as text.
std::string Lines(const QStringList &l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

using plendor::test::WaitUntil;

class MainActionRules : public WindowOnFakeMachine {
protected:
    void TearDown() override
    {
        SetFileChooserHandler(nullptr);
        blnRecovering = blnSearching = false;
        WindowOnFakeMachine::TearDown();
    }

    // The disk with its volumes, the image (not analysed yet) and a virtual partition over
    // the disk's FAT32 volume.
    void Arrange()
    {
        Open();
        ASSERT_TRUE(PlugDisk());
        image = Mount(QStringLiteral("fat16.img"));
        ASSERT_GE(image, 0);
        volume = Partition(dsFAT32);
        ASSERT_GE(volume, 0);
        virtualPartition =
            Drives.CreateVirtual(volume, Drives.List[size_t(volume)].FirstSector, Drives.List[size_t(volume)].SectorsCount);
        ASSERT_TRUE(Drives.IsVirtual(virtualPartition));
        for (int d : {image, volume, virtualPartition})
            ASSERT_NE(Folders.GetDriveRootNode(d), nullptr) << d;
    }

    TTreeNode *RootNode(int drive) const { return Folders.GetDriveRootNode(drive); }
    int RootEntry(int drive) const { return RootNode(drive)->Data; }

    void Show(TTreeNode *node)
    {
        w->SelectNode(node);
        ASSERT_EQ(w->SelectedNode(), node);
    }

    // The entry of the list's row with that caption, or -1.
    int Row(const QString &caption) const
    {
        for (int row = 0; row < List()->Model()->rowCount(); ++row)
            if (List()->Model()->index(row, 0).data().toString() == caption)
                return List()->Model()->FileNumberAt(row);
        return -1;
    }

    // Selects the list's rows of these entries, in this order (nothing for an empty list).
    void SelectItems(std::vector<int> entries)
    {
        QItemSelectionModel *selection = List()->SelectionModel();
        selection->clear();
        bool first = true;
        for (int n : entries) {
            bool found = false;
            for (int row = 0; row < List()->Model()->rowCount() && !found; ++row) {
                if (List()->Model()->FileNumberAt(row) != n)
                    continue;
                const QModelIndex i = List()->Model()->index(row, 0);
                if (first)
                    selection->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                else
                    selection->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                first = false;
                found = true;
            }
            ASSERT_TRUE(found) << "entry " << n << " is not listed";
        }
    }

    // The actions that are offered, by name without "act": visible for those the rules show
    // or hide, enabled for the others (a hidden action is never enabled).
    QString Offered() const
    {
        w->CheckActionsEnabled();
        const struct {
            QAction *Action;
            bool ByVisibility;
        } watched[] = {
            {w->actOpen, true},
            {w->actReopen, true},
            {w->acttvFoldersReopen, true},
            {w->actStopAnalyse, true},
            {w->actMaster, false},
            {w->actRecovery, false},
            {w->actAddToRecoveryList, true},
            {w->actProperties, false},
            {w->actSaveAnalysisInfo, false},
            {w->actFindPartitions, false},
            {w->actCreateVirtualPartition, false},
            {w->actCloseVirtualPartition, true},
            {w->actCreateImage, false},
            {w->actMountImage, false},
            {w->actUnmountImage, false},
            {w->actHexViewer, false},
            {w->acttvFoldersHexViewer, false},
            {w->actFoundFileLocation, true},
            {w->actPreviewFullScreen, true},
        };
        QStringList on;
        for (const auto &a : watched)
            if (a.ByVisibility ? a.Action->isVisible() : a.Action->isEnabled())
                on << a.Action->objectName().mid(3);
        return on.join(u' ');
    }

    // Shows search results below My Computer as the search lists them.
    void ShowSearchResults(const std::vector<int> &entries)
    {
        Show(Folders.GetRootGroupNode(ncMyComputer));
        List()->Clear();
        List()->ChangeViewCategory(vcSearchResults);
        for (int n : entries)
            List()->AddFileToList(n, true, true, true, -1);
        List()->FlushPendingFiles();
        Drives.Current = image;
    }

    int image = -1, volume = -1, virtualPartition = -1;
};

TEST_F(MainActionRules, OfferedActionsFollowTheSelectionTheDriveAndTheEngine)
{
    Arrange();
    const QString deepFolder = SpecialFolderName(e_General[18]);
    int documents = -1, readme = -1, empty = -1, deepRoot = -1;
    // The entries of the image's root, once it has been read.
    auto showImageRoot = [&] {
        Show(RootNode(image));
        documents = Row(QStringLiteral("Documents"));
        readme = Row(QStringLiteral("README.txt"));
        empty = Row(QStringLiteral("empty.txt"));
        deepRoot = Row(deepFolder);
    };
    const struct {
        const char *What;
        std::function<void()> Arrange;
        bool Analysing, Recovering;
        const char *Offered;
        const char *LocationCaption;  // the caption of Open Folder while it shows
    } steps[] = {
        {"the image's root before its analysis", [&] { showImageRoot(); }, false, false,
         "Master Properties FindPartitions CreateVirtualPartition MountImage UnmountImage HexViewer tvFoldersHexViewer"},
        {"the image's root once analysed",
         [&] {
             TTreeNode *root = RootNode(image);
             w->Analyse(root->Data, false, false, false, root);
             ASSERT_NE(Drives.List[size_t(image)].Analysed, aiNone);
             showImageRoot();
             SelectItems({});
         },
         false, false,
         "tvFoldersReopen Master Recovery Properties SaveAnalysisInfo FindPartitions CreateVirtualPartition MountImage "
         "UnmountImage HexViewer tvFoldersHexViewer"},
        {"a folder in the root", [&] { SelectItems({documents}); }, false, false,
         "Open tvFoldersReopen Master Recovery AddToRecoveryList Properties SaveAnalysisInfo FindPartitions "
         "CreateVirtualPartition MountImage UnmountImage tvFoldersHexViewer"},
        {"a file in the root", [&] { SelectItems({readme}); }, false, false,
         "tvFoldersReopen Master Recovery AddToRecoveryList Properties SaveAnalysisInfo FindPartitions "
         "CreateVirtualPartition MountImage UnmountImage HexViewer tvFoldersHexViewer PreviewFullScreen"},
        // Several items: no properties and no hex viewer, recovery stays.
        {"two files in the root", [&] { SelectItems({readme, empty}); }, false, false,
         "tvFoldersReopen Master Recovery AddToRecoveryList SaveAnalysisInfo FindPartitions CreateVirtualPartition "
         "MountImage UnmountImage tvFoldersHexViewer PreviewFullScreen"},
        {"the deep-scan folder before a deep scan", [&] { SelectItems({deepRoot}); }, false, false,
         "Open tvFoldersReopen Master Recovery AddToRecoveryList Properties SaveAnalysisInfo FindPartitions "
         "CreateVirtualPartition MountImage UnmountImage tvFoldersHexViewer"},
        {"a file while the image is analysed", [&] { SelectItems({readme}); }, true, false,
         "StopAnalyse Recovery AddToRecoveryList Properties SaveAnalysisInfo PreviewFullScreen"},
        {"a file while files are recovered", [&] { SelectItems({readme}); }, false, true,
         "tvFoldersReopen Recovery AddToRecoveryList Properties SaveAnalysisInfo PreviewFullScreen"},
        {"the deep-scan folder after a deep scan",
         [&] {
             w->Analyse(deepRoot, true, false, false, nullptr);
             ASSERT_NE(Drives.List[size_t(image)].DeepAnalysed, aiNone);
             showImageRoot();
             SelectItems({deepRoot});
         },
         false, false,
         "Open Reopen tvFoldersReopen Master Recovery AddToRecoveryList Properties SaveAnalysisInfo FindPartitions "
         "CreateVirtualPartition MountImage UnmountImage tvFoldersHexViewer"},
        // Nothing listed yet: nothing to recover.
        {"the root of the disk's volume, not analysed", [&] { Show(RootNode(volume)); }, false, false,
         "Master Properties SaveAnalysisInfo FindPartitions CreateVirtualPartition CreateImage MountImage HexViewer "
         "tvFoldersHexViewer"},
        {"the root of the virtual partition", [&] { Show(RootNode(virtualPartition)); }, false, false,
         "Master Properties SaveAnalysisInfo FindPartitions CloseVirtualPartition CreateImage MountImage HexViewer "
         "tvFoldersHexViewer"},
        {"nothing selected in the tree",
         [&] {
             w->tvFolders->selectionModel()->clearCurrentIndex();
             SelectItems({});
         },
         false, false, "Master SaveAnalysisInfo MountImage"},
        // The drives view asks about its selected item's drive, never the current drive.
        {"My Computer without an item, the image current",
         [&] {
             Show(Folders.GetRootGroupNode(ncMyComputer));
             SelectItems({});
             Drives.Current = image;
         },
         false, false, "Master Properties SaveAnalysisInfo FindPartitions CreateVirtualPartition MountImage"},
        {"My Computer without an item, the virtual partition current",
         [&] { Drives.Current = virtualPartition; }, false, false,
         "Master Properties SaveAnalysisInfo FindPartitions CreateVirtualPartition MountImage"},
        {"My Computer: the analysed image", [&] { SelectItems({RootEntry(image)}); }, false, false,
         "Open Reopen Master Properties SaveAnalysisInfo FindPartitions CreateVirtualPartition MountImage "
         "UnmountImage HexViewer"},
        {"My Computer: the virtual partition", [&] { SelectItems({RootEntry(virtualPartition)}); }, false, false,
         "Open Master Properties SaveAnalysisInfo FindPartitions CloseVirtualPartition CreateImage MountImage "
         "HexViewer"},
        {"My Computer: the volume, not analysed", [&] { SelectItems({RootEntry(volume)}); }, false, false,
         "Open Master Properties SaveAnalysisInfo FindPartitions CreateVirtualPartition CreateImage MountImage "
         "HexViewer"},
        {"My Computer: the image, then the virtual partition",
         [&] { SelectItems({RootEntry(image), RootEntry(virtualPartition)}); }, false, false,
         "Master SaveAnalysisInfo FindPartitions CreateVirtualPartition MountImage UnmountImage"},
        {"My Computer: the virtual partition, then the image",
         [&] { SelectItems({RootEntry(virtualPartition), RootEntry(image)}); }, false, false,
         "Master SaveAnalysisInfo FindPartitions CloseVirtualPartition CreateImage MountImage"},
        {"My Computer while analysing: the image", [&] { SelectItems({RootEntry(image)}); }, true, false,
         "Open StopAnalyse Properties SaveAnalysisInfo"},
        // Search results below a group are found files: recovered, located, not previewed in
        // full screen (that is the folder view's).
        {"search results: a file",
         [&] {
             ShowSearchResults({readme, documents, empty});
             SelectItems({readme});
         },
         false, false,
         "Master Recovery AddToRecoveryList Properties SaveAnalysisInfo FindPartitions CreateVirtualPartition "
         "MountImage UnmountImage HexViewer FoundFileLocation",
         "Menu81"},
        {"search results: a folder", [&] { SelectItems({documents}); }, false, false,
         "Open Master Recovery AddToRecoveryList Properties SaveAnalysisInfo FindPartitions CreateVirtualPartition "
         "MountImage UnmountImage FoundFileLocation",
         "Menu80"},
        {"search results: two files", [&] { SelectItems({readme, empty}); }, false, false,
         "Master Recovery AddToRecoveryList SaveAnalysisInfo FindPartitions CreateVirtualPartition MountImage "
         "UnmountImage"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        blnAnalysing = blnRecovering = false;
        step.Arrange();
        blnAnalysing = step.Analysing;
        blnRecovering = step.Recovering;
        EXPECT_EQ(Offered().toStdString(), std::string(step.Offered));
        // The tree's twins follow the list's actions; Create and Close take turns.
        EXPECT_EQ(w->acttvFoldersRecovery->isEnabled(), w->actRecovery->isEnabled());
        EXPECT_EQ(w->acttvFoldersProperties->isEnabled(), w->actProperties->isEnabled());
        EXPECT_NE(w->actCreateVirtualPartition->isVisible(), w->actCloseVirtualPartition->isVisible());
        if (step.LocationCaption)
            EXPECT_EQ(w->actFoundFileLocation->text(),
                      QString::fromLatin1(step.LocationCaption) == QLatin1String("Menu80") ? Menu[80] : Menu[81]);
    }
    blnAnalysing = blnRecovering = false;
}

// A list column checks the sort action the list's category shows for it, and none that it hides.
TEST_F(MainActionRules, ColumnChecksTheSortActionOfTheCategoryShown)
{
    Arrange();
    const struct {
        const char *What;
        std::function<void()> ShowCategory;
        int Column;
        QAction *Checked;  // nullptr: the action checked before stays checked
    } steps[] = {
        {"drives: name", [&] { Show(Folders.GetRootGroupNode(ncMyComputer)); }, 0, w->actSortByName},
        {"drives: type", [] {}, 1, w->actSortByType},
        {"drives: size", [] {}, 2, w->actSortBySize},
        {"drives: free space", [] {}, 3, w->actSortByFreeSize},
        {"drives: file system", [] {}, 4, w->actSortByFileSystem},
        {"drives: no created column", [] {}, 5, nullptr},
        {"files: name", [&] { Show(RootNode(image)); }, 0, w->actSortByName},
        {"files: size", [] {}, 2, w->actSortBySize},
        {"files: prognosis", [] {}, 3, w->actSortByPrognosis},
        {"files: modified", [] {}, 4, w->actSortByModified},
        {"files: created", [] {}, 5, w->actSortByCreated},
        {"files: no such column", [] {}, 6, nullptr},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        step.ShowCategory();
        QAction *before = w->actSortByName->actionGroup()->checkedAction();
        w->CheckSortActionBySortIndex(step.Column);
        QAction *after = w->actSortByName->actionGroup()->checkedAction();
        EXPECT_EQ(after, step.Checked ? step.Checked : before)
            << (after ? after->objectName().toStdString() : std::string("none"));
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(after->isVisible());
    }
    // A category shown anew checks its own column's action among its own actions.
    FileListDisks_SortIndex = 3;
    Show(Folders.GetRootGroupNode(ncMyComputer));
    EXPECT_TRUE(w->actSortByFreeSize->isChecked());
}

// Loading replaces and renumbers found files: while an analysis, a search or a recovery runs,
// the command asks to stop it and loads nothing.
TEST_F(MainActionRules, LoadingWaitsUntilNothingRuns)
{
    Arrange();
    TTreeNode *root = RootNode(image);
    w->Analyse(root->Data, false, false, false, root);
    ASSERT_NE(Drives.List[size_t(image)].Analysed, aiNone);
    const QString file = config.filePath(QStringLiteral("saved.dai"));
    int chooserCalls = 0;
    SetFileChooserHandler([&](const TFileChooseRequest &) {
        ++chooserCalls;
        return QStringList{file};
    });
    w->actSaveAnalysisInfo->trigger();
    ASSERT_TRUE(QFileInfo::exists(file));
    Show(root);
    const QStringList shown = RowCaptions();
    const size_t files = Files.List.size();

    const struct {
        const char *What;
        bool *Flag;
        TMsgButton Answer;
        bool RunsAfter;
    } cases[] = {
        {"an analysis, stopped", &blnAnalysing, mbOK, false},
        {"an analysis, left to run", &blnAnalysing, mbCancel, true},
        {"a search, stopped", &blnSearching, mbOK, false},
        {"a recovery, left to run", &blnRecovering, mbCancel, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        *c.Flag = true;
        messages.clear();
        chooserCalls = 0;
        Answer = [&](const TMsgRequest &r) { return r.Text == Message[2] ? c.Answer : mbOK; };
        w->actLoadAnalysisInfo->trigger();
        Answer = nullptr;
        EXPECT_EQ(Lines(messages), Message[2].toStdString());
        EXPECT_EQ(chooserCalls, 0);
        EXPECT_EQ(*c.Flag, c.RunsAfter);
        EXPECT_EQ(Files.List.size(), files);
        EXPECT_EQ(Lines(RowCaptions()), Lines(shown));
        *c.Flag = false;
    }

    // A deep scan of the whole disk runs further down the stack when the command comes.
    const int disk = [] {
        for (int d = 0; d < Drives.Count(); ++d)
            if (Drives.IsPhysical(d) && !Drives.IsMounted(d))
                return d;
        return -1;
    }();
    ASSERT_GE(disk, 0);
    for (const TMsgButton stop : {mbCancel, mbOK}) {
        SCOPED_TRACE(stop == mbOK ? "the scan stopped" : "the scan left to run");
        messages.clear();
        chooserCalls = 0;
        bool askedDuringScan = false;
        Answer = [&](const TMsgRequest &r) {
            if (r.Text != Message[2])
                return mbOK;
            askedDuringScan = blnAnalysing;
            return stop;
        };
        // The command comes at the scan's first progress report, as a user's command comes
        // at one of its pumps (a small scan may end before the throttled pump runs at all).
        bool triggered = false;
        const auto progress = OnAnalyseProgress;
        OnAnalyseProgress = [&](double p) {
            if (progress)
                progress(p);
            if (!blnAnalysing || triggered)
                return;
            triggered = true;
            w->actLoadAnalysisInfo->trigger();
        };
        w->Analyse(RootEntry(disk), true, false, false, nullptr);
        OnAnalyseProgress = progress;
        Answer = nullptr;
        ASSERT_TRUE(triggered) << "the scan ended before the command came";
        EXPECT_TRUE(askedDuringScan);
        EXPECT_EQ(chooserCalls, 0);
        EXPECT_FALSE(blnAnalysing);
        EXPECT_EQ(Drives.List[size_t(disk)].DeepAnalysed, stop == mbOK ? aiPartial : aiFull);
        // The image's results are as they were.
        Show(RootNode(image));
        EXPECT_EQ(Lines(RowCaptions()), Lines(shown));
    }

    // Work that lets events through without a flag of its own: the load comes once it has
    // returned, without a question.
    messages.clear();
    chooserCalls = 0;
    int callsInPump = -1;
    QTimer::singleShot(0, w.get(), [&] {
        w->actLoadAnalysisInfo->trigger();
        callsInPump = chooserCalls;
    });
    while (callsInPump < 0)
        ProcessMessages(true);
    EXPECT_EQ(callsInPump, 0);
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return chooserCalls == 1 && !messages.isEmpty(); }));
    EXPECT_TRUE(messages.back().startsWith(s_SaveAnalysisInfo[8])) << messages.back().toStdString();
    Show(RootNode(image));
    EXPECT_EQ(Lines(RowCaptions()), Lines(shown));
}

}  // namespace
