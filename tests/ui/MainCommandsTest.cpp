// The main window's commands that act in the window itself: closing virtual partitions and
// unmounting images over what is selected, the list's selection commands, and saving and
// loading an analysis through the window's file dialogs.
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uFileChooser.h"
#include "engine/e_uAnalysisFileSave.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTimer>

namespace {

// Lists compared as one line each, so that a failure reads as text.
std::string Lines(const QStringList &l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

using plendor::test::fixturePath;

class MainCommands : public WindowOnFakeMachine {
protected:
    void TearDown() override
    {
        SetFileChooserHandler(nullptr);
        WindowOnFakeMachine::TearDown();
    }

    // Every drive's caption with the image or disk it reads, sorted.
    static QStringList DriveList()
    {
        QStringList r;
        for (const TDriveInfo &d : Drives.List)
            r << d.Caption + QStringLiteral(" @ ") + QFileInfo(d.Drive).fileName();
        r.sort();
        return r;
    }

    static int DriveOfImage(const QString &fixture)
    {
        for (int d = 0; d < Drives.Count(); ++d)
            if (Drives.List[size_t(d)].Drive == fixturePath(fixture))
                return d;
        return -1;
    }

    int RootEntry(int drive) const { return Folders.GetDriveRootNode(drive)->Data; }

    // Every row below a drive's root names a folder, or is the placeholder of a folder not
    // read yet (its only child): no empty row the user could select.
    void ExpectNoEmptyRows(int drive)
    {
        std::function<void(TTreeNode *)> walk = [&](TTreeNode *n) {
            for (int c = 0; c < n->Count(); ++c) {
                TTreeNode *child = n->Item(c);
                if (child->Data == ncNil)
                    EXPECT_TRUE(Folders.NodeCanBeAnalysed(n)) << "placeholder beside folders in " << n->Text.toStdString();
                else
                    EXPECT_FALSE(child->Text.isEmpty()) << "an empty row in " << n->Text.toStdString();
                walk(child);
            }
        };
        if (TTreeNode *root = Folders.GetDriveRootNode(drive))
            walk(root);
    }

    // Every folder of the tree is an entry of a drive still in the list.
    static void ExpectTreeOfLiveDrives()
    {
        for (const TFolder &f : Folders.List) {
            ASSERT_FALSE(Files.IsWrongNumber(f.Id));
            const int d = Files.List[size_t(f.Id)].FileInfo.aDriveNumber;
            EXPECT_TRUE(Files.IsLibrary(f.Id) || !Drives.IsWrongNumber(d)) << f.Id;
        }
    }

    // Selects the list's rows of these entries, in this order.
    void SelectItems(const std::vector<int> &entries)
    {
        QItemSelectionModel *selection = List()->SelectionModel();
        selection->clear();
        for (size_t k = 0; k < entries.size(); ++k)
            for (int row = 0; row < List()->Model()->rowCount(); ++row)
                if (List()->Model()->FileNumberAt(row) == entries[k])
                    selection->select(List()->Model()->index(row, 0), (k == 0 ? QItemSelectionModel::ClearAndSelect
                                                                                : QItemSelectionModel::Select)
                                                                           | QItemSelectionModel::Rows);
    }

    // Entries, names, sizes and deleted flags of what the list shows, in its order.
    QStringList Listing() const
    {
        QStringList r;
        for (int row = 0; row < List()->Model()->rowCount(); ++row) {
            const TFileInfo &f = Files.List[size_t(List()->Model()->FileNumberAt(row))].FileInfo;
            r << QStringLiteral("%1 %2 %3%4").arg(f.strName).arg(f.aSize).arg(f.blnDeleted ? "deleted" : "")
                     .arg(f.blnFolder ? " folder" : "");
        }
        return r;
    }

    // The listings of a drive's root and of every folder directly below it, by the nodes the
    // tree holds (nothing is read from the drive).
    QStringList TreeListings(int drive)
    {
        QStringList r;
        TTreeNode *root = Folders.GetDriveRootNode(drive);
        if (!root)
            return r;
        w->SelectNode(root);
        r << QStringLiteral("[root]") << Listing();
        for (int c = 0; c < root->Count(); ++c) {
            TTreeNode *child = root->Item(c);
            if (child->Data < 0)
                continue;
            w->SelectNode(child);
            r << QStringLiteral("[") + child->Text + u']' << Listing();
        }
        return r;
    }
};

// Unmount and Close act on every selected drive of their own kind, whatever else is selected
// and in whatever order it was selected; a whole-disk image takes its partitions along.
TEST_F(MainCommands, CloseAndUnmountTakeEverySelectedDriveOfTheirKind)
{
    Open();
    ASSERT_TRUE(PlugDisk());
    const int volume = Partition(dsFAT32);
    ASSERT_GE(volume, 0);
    // A whole-disk image with two partitions, then two partition images.
    for (const char *image : {"disk.img", "fat16.img", "fat12.img"})
        ASSERT_GE(Mount(QString::fromLatin1(image)), 0) << image;
    for (int k = 0; k < 2; ++k)
        ASSERT_GE(Drives.CreateVirtual(volume, Drives.List[size_t(volume)].FirstSector,
                                       Drives.List[size_t(volume)].SectorsCount),
                  0);
    ASSERT_LT(DriveOfImage(QStringLiteral("disk.img")), DriveOfImage(QStringLiteral("fat16.img")));
    auto virtualPartitions = [] {
        std::vector<int> r;
        for (int d = 0; d < Drives.Count(); ++d)
            if (Drives.IsVirtual(d))
                r.push_back(d);
        return r;
    };
    auto image = [&](const char *name) { return RootEntry(DriveOfImage(QString::fromLatin1(name))); };
    auto question = [](int index, const char *caption) {
        return QString(e_Message[index]).replace(QLatin1String("%s"), QString::fromLatin1(caption));
    };
    // The drives DriveList names for the images and disks read from these files.
    auto reading = [](std::initializer_list<const char *> files) {
        QStringList r;
        for (const TDriveInfo &d : Drives.List)
            for (const char *f : files)
                if (QFileInfo(d.Drive).fileName() == QString::fromLatin1(f))
                    r << d.Caption + QStringLiteral(" @ ") + QFileInfo(d.Drive).fileName();
        r.sort();
        return r;
    };
    auto virtualNames = [&] {
        QStringList r;
        for (int d : virtualPartitions())
            r << Drives.List[size_t(d)].Caption + QStringLiteral(" @ ") + QFileInfo(Drives.List[size_t(d)].Drive).fileName();
        r.sort();
        return r;
    };

    const struct {
        const char *What;
        std::function<void()> Select;
        QAction *Command;  // nullptr: the Delete key in the list
        TMsgButton Answer;
        QString Question;  // empty: none asked
        std::function<QStringList()> Removed;
    } steps[] = {
        // The later image first: deleting the whole-disk image moves the other one down by three.
        {"the two images, the later first, with a volume and a virtual partition",
         [&] {
             w->SelectNode(Folders.GetRootGroupNode(ncMyComputer));
             SelectItems({image("fat16.img"), image("disk.img"), RootEntry(volume), RootEntry(virtualPartitions()[0])});
         },
         w->actUnmountImage, mbOK, e_Message[17], [&] { return reading({"disk.img", "fat16.img"}); }},
        {"the virtual partitions with an image between them",
         [&] {
             SelectItems({RootEntry(virtualPartitions()[1]), image("fat12.img"), RootEntry(virtualPartitions()[0])});
         },
         w->actCloseVirtualPartition, mbOK, e_Message[12], virtualNames},
        {"an image, the question cancelled", [&] { SelectItems({image("fat12.img")}); }, w->actUnmountImage, mbCancel,
         question(16, "fat12.img"), [] { return QStringList(); }},
        {"a volume: nothing to unmount", [&] { SelectItems({RootEntry(volume)}); }, w->actUnmountImage, mbOK, QString(),
         [] { return QStringList(); }},
        // A shortcut can reach the action before its state follows an analysis that began.
        {"an image while an analysis has just begun",
         [&] {
             SelectItems({image("fat12.img")});
             ASSERT_TRUE(w->actUnmountImage->isEnabled());
             blnAnalysing = true;
         },
         w->actUnmountImage, mbOK, QString(), [] { return QStringList(); }},
        {"the Delete key on an image", [&] { SelectItems({image("fat12.img")}); }, nullptr, mbOK,
         question(16, "fat12.img"), [&] { return reading({"fat12.img"}); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        step.Select();
        const QStringList before = DriveList(), expected = step.Removed();
        messages.clear();
        Answer = [&](const TMsgRequest &) { return step.Answer; };
        if (step.Command)
            step.Command->trigger();
        else
            List()->lvFilesKeyDown(Qt::Key_Delete, {});
        Answer = nullptr;
        EXPECT_EQ(Lines(messages), step.Question.toStdString());
        QStringList removed = before;
        for (const QString &d : DriveList())
            removed.removeOne(d);
        EXPECT_EQ(Lines(removed), Lines(expected));
        ExpectTreeOfLiveDrives();
        blnAnalysing = false;
    }
    EXPECT_TRUE(Drives.IsVolume(Partition(dsFAT32)));
}

// Unmount Image acts on the image whose own node is selected in the tree, with nothing chosen
// in the list: an image of a volume (its folders listed) and an image of a whole disk (its
// partitions listed); the image and what lies on it leave the list and the tree.
TEST_F(MainCommands, UnmountActsOnTheImageOfTheSelectedNode)
{
    Open();
    const struct {
        const char *Image;
        TViewCategory View;  // what the list shows for the image's node
    } cases[] = {{"fat16.img", vcFiles}, {"disk.img", vcSubDrives}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Image);
        const QString image = QString::fromLatin1(c.Image);
        const int drive = Mount(image);
        ASSERT_GE(drive, 0);
        w->SelectNode(Folders.GetDriveRootNode(drive));
        ASSERT_EQ(CurrentViewCategory, c.View);
        List()->SelectionModel()->clear();
        w->CheckActionsEnabled();
        EXPECT_TRUE(w->actUnmountImage->isEnabled());
        messages.clear();
        w->actUnmountImage->trigger();
        EXPECT_EQ(Lines(messages), QString(e_Message[16]).replace(QLatin1String("%s"), image).toStdString());
        EXPECT_EQ(DriveOfImage(image), -1) << "unmounted";
        for (const TDriveInfo &d : Drives.List)
            EXPECT_NE(d.Drive, fixturePath(image)) << d.Caption.toStdString();
        ExpectTreeOfLiveDrives();
    }
}

// After Unmount Image on an image's own node the window shows the node the tree selects in
// its place: the address box, the status bar, the current drive and the commands follow it.
TEST_F(MainCommands, AfterUnmountTheWindowFollowsTheNodeNowSelected)
{
    Open();
    const int stays = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(stays, 0);
    const int leaves = Mount(QStringLiteral("fat12.img"));
    ASSERT_GE(leaves, 0);
    const QString gone = Drives.List[size_t(leaves)].Caption;
    w->SelectNode(Folders.GetDriveRootNode(leaves));
    List()->SelectionModel()->clear();
    w->CheckActionsEnabled();
    ASSERT_TRUE(w->actUnmountImage->isEnabled());
    w->actUnmountImage->trigger();
    ASSERT_EQ(DriveOfImage(QStringLiteral("fat12.img")), -1);

    TTreeNode *node = w->SelectedNode();
    ASSERT_NE(node, nullptr);
    // The tree selects the other image's node, the sibling before the one that went.
    ASSERT_EQ(node, Folders.GetDriveRootNode(DriveOfImage(QStringLiteral("fat16.img"))));
    EXPECT_EQ(w->cbPath->currentText().toStdString(), GetNodePath(node).toStdString());
    EXPECT_EQ(Drives.Current, DriveOfImage(QStringLiteral("fat16.img")));
    EXPECT_TRUE(w->actUnmountImage->isEnabled()) << "the image now selected can be unmounted";
    QStringList status;
    for (const TStatusItem &i : w->frStatusBar->StatusItems())
        status << i.sCaption + QStringLiteral(": ") + i.sValue;
    EXPECT_TRUE(status.filter(gone).isEmpty()) << Lines(status);
    EXPECT_FALSE(status.filter(node->Text).isEmpty()) << Lines(status);
}

// Whatever Unmount Image was given (the image's own node, a folder of it, its row in the
// mounted images' group or in My Computer), the status bar then tells about what the window
// shows, never about the image that went.
TEST_F(MainCommands, AfterUnmountTheStatusBarForgetsTheImage)
{
    Open();
    // Mounted first, so that its number stays while the other image comes and goes.
    const int stays = Mount(QStringLiteral("disk.img"));
    ASSERT_GE(stays, 0);
    const struct {
        const char *What;
        std::function<void(int Drive)> Pick;
    } cases[] = {
        {"its own node", [&](int d) {
             w->SelectNode(Folders.GetDriveRootNode(d));
             List()->SelectionModel()->clear();
         }},
        {"a folder of it", [&](int d) {
             w->SelectNode(FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(d)) + QStringLiteral("\\Documents")));
             List()->SelectionModel()->clear();
         }},
        {"its row among the mounted images", [&](int d) {
             w->SelectNode(Folders.GetRootGroupNode(ncMountedPartitions));
             SelectItems({RootEntry(d)});
         }},
        {"its row and the other image's among the mounted images", [&](int d) {
             w->SelectNode(Folders.GetRootGroupNode(ncMountedPartitions));
             SelectItems({RootEntry(d), RootEntry(stays)});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const int leaves = Mount(QStringLiteral("fat16.img"));
        ASSERT_GE(leaves, 0);
        const QString gone = Drives.List[size_t(leaves)].Caption;
        c.Pick(leaves);
        w->CheckActionsEnabled();
        ASSERT_TRUE(w->actUnmountImage->isEnabled());
        // The list tells the status bar about a new selection once it has settled.
        const std::function<bool()> settled = [&] { return !List()->OnChangedTimer()->isActive(); };
        ASSERT_TRUE(plendor::test::WaitUntil(settled)) << "the list's selection did not settle";
        const QStringList before = StatusBarRows();
        w->actUnmountImage->trigger();
        ASSERT_EQ(DriveOfImage(QStringLiteral("fat16.img")), -1);
        ASSERT_TRUE(plendor::test::WaitUntil(settled)) << "the list's selection did not settle";
        const QStringList after = StatusBarRows();
        EXPECT_TRUE(after.filter(gone).isEmpty()) << Lines(after);
        EXPECT_NE(after, before) << Lines(after);
        // What the window shows now, told afresh.
        w->ChangeHint();
        EXPECT_EQ(Lines(after), Lines(StatusBarRows()));
    }
}

// Select All selects every item of the list, Invert Selection flips each one.
TEST_F(MainCommands, SelectAllAndInvertSelection)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    TTreeNode *documents = FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(image)) + QStringLiteral("\\Documents"));
    ASSERT_NE(documents, nullptr);
    w->SelectNode(documents);
    const int rows = List()->Model()->rowCount();
    ASSERT_GT(rows, 2);
    const int first = List()->Model()->FileNumberAt(0);
    auto selected = [&] {
        QList<int> r = List()->SelectedFileNumbers();
        std::sort(r.begin(), r.end());
        return r;
    };
    auto allBut = [&](int skipped) {
        QList<int> r;
        for (int row = 0; row < rows; ++row)
            if (List()->Model()->FileNumberAt(row) != skipped)
                r << List()->Model()->FileNumberAt(row);
        std::sort(r.begin(), r.end());
        return r;
    };
    const struct {
        const char *What;
        std::function<void()> Do;
        QList<int> Selected;
    } steps[] = {
        {"the first item", [&] { SelectItems({first}); }, {first}},
        {"inverted", [&] { w->actInvertSelection->trigger(); }, allBut(first)},
        {"all", [&] { w->actSelectAll->trigger(); }, allBut(-1)},
        {"inverted again", [&] { w->actInvertSelection->trigger(); }, {}},
        {"inverted once more", [&] { w->actInvertSelection->trigger(); }, allBut(-1)},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        EXPECT_EQ(selected(), step.Selected);
    }
}

// What the window's dialogs offer for an analysis file, and a save and a load through them
// give back the same folders, both onto the image still mounted and onto an image that had
// been unmounted meanwhile (added back after the user agreed).
TEST_F(MainCommands, SaveAndLoadGiveBackTheSameFolders)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    TTreeNode *root = Folders.GetDriveRootNode(image);
    w->SelectNode(root);
    EXPECT_FALSE(w->actSaveAnalysisInfo->isEnabled());
    w->Analyse(root->Data, false, false, false, root);
    ASSERT_TRUE(w->actSaveAnalysisInfo->isEnabled());
    const QStringList analysed = TreeListings(image);
    ASSERT_GT(analysed.size(), 20);

    const QString file = config.filePath(QStringLiteral("analysis"));
    std::vector<TFileChooseRequest> requests;
    SetFileChooserHandler([&](const TFileChooseRequest &r) {
        requests.push_back(r);
        return QStringList{file};
    });
    messages.clear();
    w->actSaveAnalysisInfo->trigger();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].Save);
    EXPECT_EQ(requests[0].FileName, TSaveAnalysisInfo::GetDefaultFileName(QStringLiteral("dai")));
    ASSERT_FALSE(requests[0].Filters.empty());
    EXPECT_EQ(Lines(requests[0].Filters[0].Patterns), "*.dai");
    // The name was chosen without its suffix: the file gets it.
    const QString saved = file + QStringLiteral(".dai");
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).startsWith(s_SaveAnalysisInfo[6])) << messages.value(0).toStdString();

    SetFileChooserHandler([&](const TFileChooseRequest &r) {
        requests.push_back(r);
        return QStringList{saved};
    });
    for (const bool unmountFirst : {false, true}) {
        SCOPED_TRACE(unmountFirst ? "onto an image unmounted meanwhile" : "onto the image still mounted");
        int drive = DriveOfImage(QStringLiteral("fat16.img"));
        if (unmountFirst) {
            w->SelectNode(Folders.GetDriveRootNode(drive));
            w->actUnmountImage->trigger();
            ASSERT_EQ(DriveOfImage(QStringLiteral("fat16.img")), -1);
        }
        messages.clear();
        requests.clear();
        // An image that is not mounted is added back only when the user agrees.
        Answer = [](const TMsgRequest &r) { return (r.Buttons & mbYes) ? mbYes : mbOK; };
        w->actLoadAnalysisInfo->trigger();
        Answer = nullptr;
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_FALSE(requests[0].Save);
        drive = DriveOfImage(QStringLiteral("fat16.img"));
        ASSERT_GE(drive, 0);
        // The drive's nodes are read from the file: nothing is left to analyse.
        TTreeNode *loaded = Folders.GetDriveRootNode(drive);
        ASSERT_NE(loaded, nullptr);
        EXPECT_FALSE(Folders.NodeCanBeAnalysed(loaded));
        EXPECT_GT(loaded->Count(), 1);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.back().startsWith(s_SaveAnalysisInfo[8])) << messages.back().toStdString();
        EXPECT_EQ(Lines(TreeListings(drive)), Lines(analysed));
        ExpectNoEmptyRows(drive);
        ExpectTreeOfLiveDrives();
    }
}

// Loading an analysis fills the tree without visiting it: the drive's deep-scan folder is
// not selected (the next Enter or click on it would offer to start a deep scan) but can be
// opened, both when the file's drive is the one shown and when it is added back.
TEST_F(MainCommands, LoadedAnalysisDoesNotSelectTheDeepScanFolder)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    TTreeNode *root = Folders.GetDriveRootNode(image);
    w->SelectNode(root);
    w->Analyse(root->Data, false, false, false, root);
    const QString saved = config.filePath(QStringLiteral("loaded.dai"));
    SetFileChooserHandler([&](const TFileChooseRequest &) { return QStringList{saved}; });
    w->actSaveAnalysisInfo->trigger();
    ASSERT_TRUE(QFileInfo::exists(saved));

    const auto deepFolderNode = [](int drive) -> TTreeNode * {
        TTreeNode *r = Folders.GetDriveRootNode(drive);
        for (int c = 0; r && c < r->Count(); ++c) {
            const int n = r->Item(c)->Data;
            if (!Files.IsWrongNumber(n) && Files.List[size_t(n)].FileInfo.FirstCluster == pcDeepScanRoot)
                return r->Item(c);
        }
        return nullptr;
    };
    for (const bool unmountFirst : {false, true}) {
        SCOPED_TRACE(unmountFirst ? "onto an image unmounted meanwhile" : "onto the image shown");
        int drive = DriveOfImage(QStringLiteral("fat16.img"));
        w->SelectNode(Folders.GetDriveRootNode(drive));
        if (unmountFirst) {
            w->actUnmountImage->trigger();
            ASSERT_EQ(DriveOfImage(QStringLiteral("fat16.img")), -1);
        }
        Answer = [](const TMsgRequest &r) { return (r.Buttons & mbYes) ? mbYes : mbOK; };
        w->actLoadAnalysisInfo->trigger();
        Answer = nullptr;
        drive = DriveOfImage(QStringLiteral("fat16.img"));
        ASSERT_GE(drive, 0);
        TTreeNode *deep = deepFolderNode(drive);
        ASSERT_NE(deep, nullptr) << "the drive's nodes hold its deep-scan folder";
        ASSERT_NE(w->SelectedNode(), nullptr);
        EXPECT_NE(w->SelectedNode(), deep) << "selected: " << w->SelectedNode()->Text.toStdString();
        EXPECT_TRUE(deep->HasChildren()) << "the deep-scan folder can be opened";
        if (const QString shots = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR"); !shots.isEmpty()) {
            // The drive's node opened, as a user would look for the folder.
            w->tvFolders->expand(w->FolderModel->IndexOf(Folders.GetDriveRootNode(drive)));
            w->grab().save(shots + (unmountFirst ? QStringLiteral("/tree-after-load-analysis-added-back.png")
                                                 : QStringLiteral("/tree-after-load-analysis.png")));
        }
    }
}

// A damaged or unreadable analysis file gives the failure message and changes nothing; a
// cancelled dialog loads nothing and says nothing.
TEST_F(MainCommands, DamagedAnalysisFileKeepsTheCurrentResults)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    TTreeNode *root = Folders.GetDriveRootNode(image);
    w->SelectNode(root);
    w->Analyse(root->Data, false, false, false, root);
    const QString saved = config.filePath(QStringLiteral("good.dai"));
    SetFileChooserHandler([&](const TFileChooseRequest &) { return QStringList{saved}; });
    w->actSaveAnalysisInfo->trigger();
    QFile good(saved);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    ASSERT_GT(bytes.size(), 1000);

    QByteArray newer = bytes;
    newer[7] = 2;  // the version
    const QString failed = s_SaveAnalysisInfo[10];
    const struct {
        const char *What;
        QByteArray Contents;  // null: the dialog is cancelled
        QString Message;      // empty: none shown
    } cases[] = {
        {"cut in the middle", bytes.left(bytes.size() / 2), failed},
        {"cut after its header", bytes.left(40), failed},
        {"cut one byte short", bytes.left(bytes.size() - 1), failed},
        {"empty", QByteArray(""), failed},
        {"of a later version", newer, failed + QStringLiteral("\r\n") + s_SaveAnalysisInfo[11]},
        {"the dialog cancelled", QByteArray(), QString()},
    };
    w->SelectNode(root);
    const QStringList shown = Listing();
    const QStringList drives = DriveList();
    const size_t files = Files.List.size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = config.filePath(QStringLiteral("damaged.dai"));
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(c.Contents);
        damaged.close();
        SetFileChooserHandler([&](const TFileChooseRequest &) {
            return c.Contents.isNull() ? QStringList() : QStringList{path};
        });
        messages.clear();
        w->actLoadAnalysisInfo->trigger();
        EXPECT_EQ(Lines(messages), c.Message.toStdString());
        EXPECT_EQ(Lines(DriveList()), Lines(drives));
        EXPECT_EQ(Files.List.size(), files);
        w->SelectNode(Folders.GetDriveRootNode(image));
        EXPECT_EQ(Lines(Listing()), Lines(shown));
    }
}

// A drive that only had a deep scan counts as analysed: its results can be saved.
TEST_F(MainCommands, DeepScanAloneCanBeSaved)
{
    Open();
    const int image = Mount(QStringLiteral("carve.img"));
    ASSERT_GE(image, 0);
    ASSERT_TRUE(Drives.IsPhysical(image));
    TTreeNode *root = Folders.GetDriveRootNode(image);
    w->SelectNode(root);
    EXPECT_FALSE(w->actSaveAnalysisInfo->isEnabled());
    w->Analyse(root->Data, false, false, false, root);
    ASSERT_EQ(Drives.List[size_t(image)].Analysed, aiNone);
    ASSERT_NE(Drives.List[size_t(image)].DeepAnalysed, aiNone);
    EXPECT_TRUE(w->actSaveAnalysisInfo->isEnabled());
    const QString saved = config.filePath(QStringLiteral("deep.dai"));
    SetFileChooserHandler([&](const TFileChooseRequest &) { return QStringList{saved}; });
    messages.clear();
    w->actSaveAnalysisInfo->trigger();
    EXPECT_TRUE(QFileInfo::exists(saved));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(s_SaveAnalysisInfo[6])) << messages.front().toStdString();
}

}  // namespace
