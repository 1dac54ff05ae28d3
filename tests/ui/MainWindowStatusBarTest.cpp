// The running window's status bar: it follows the tree's and the list's selection, and its
// clock stands still while any question or dialog of the window waits for the user.
#include "tests/ui/WindowOnFakeMachine.h"
#include "tests/ui/DeepScanAnswer.h"

#include "_shared_units/units/uFileChooser.h"
#include "ui/uDeepAnalyseMessage.h"
#include "ui/uFolderTreeIcons.h"
#include "ui/uStatusBar.h"
#include "tests/support/SleuthKit.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

using plendor::test::WaitUntil;

TEST_F(WindowOnFakeMachine, StatusBarFollowsTheTreeAndTheList)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    TfrStatusBar *bar = w->frStatusBar;
    auto headline = [bar] { return bar->arCaptions[0]->text(); };

    TTreeNode *root = Folders.GetDriveRootNode(image);
    ASSERT_NE(root, nullptr);
    w->SelectNode(root);
    EXPECT_TRUE(WaitUntil([&] { return headline() == Drives.List[size_t(image)].Caption; })) << headline().toStdString();
    EXPECT_FALSE(bar->imgIcon->pixmap().isNull());

    TTreeNode *documents = FindNodeByPath(GetNodePath(root) + QStringLiteral("\\Documents"));
    ASSERT_NE(documents, nullptr);
    w->SelectNode(documents);
    ASSERT_TRUE(WaitUntil([&] { return headline() == QStringLiteral("Documents"); })) << headline().toStdString();

    // A file chosen in the list: its name, and as it was deleted, its state.
    int letter = -1;
    for (const TShownItem &item : List()->Model()->Items())
        if (Files.List[size_t(item.FileNumber)].FileInfo.strName == QStringLiteral("old letter.txt"))
            letter = item.FileNumber;
    ASSERT_GE(letter, 0);
    List()->SelectItem(letter);
    ASSERT_TRUE(WaitUntil([&] { return headline() == QStringLiteral("old letter.txt"); })) << headline().toStdString();
    QStringList parameters;
    for (int r = 2; r < int(bar->StatusItems().size()) && r < StatusRows; ++r)
        parameters << bar->arCaptions[r]->text() + u' ' + bar->arValues[r]->text();
    EXPECT_TRUE(parameters.contains(StatusBar[22] + u' ' + StatusBar[24])) << parameters.join(u',').toStdString();
}

// A deleted picture on a card (mkfs.vfat, mtools) whose clusters now hold text: no start of it
// begins as a JPEG does. It has more rows than the other files: every one is shown, and the
// reason comes before its resolution, so that a window too narrow for all of them drops the
// resolution and keeps the reason.
TEST_F(WindowOnFakeMachine, ADeletedPictureInDoubtShowsEveryRowAndTheReasonBeforeItsResolution)
{
    if (!plendor::test::HaveTools({QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy"), QStringLiteral("mdel"),
                                   QStringLiteral("mmd")}))
        GTEST_SKIP() << "mkfs.vfat or mtools is not installed";
    const QString card = config.filePath(QStringLiteral("card.img"));
    {
        QFile f(card);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(40 << 20));
    }
    using plendor::test::RunTool;
    ASSERT_TRUE(RunTool(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-s"),
                                                      QStringLiteral("1"), card})
                    .Ok);
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "this is plain text, not a picture\n";
    const QString photo = config.filePath(QStringLiteral("PHOTO.JPG"));
    {
        QFile p(photo);
        ASSERT_TRUE(p.open(QIODevice::WriteOnly) && p.write(text) == text.size());
    }
    ASSERT_TRUE(RunTool(QStringLiteral("mmd"), {QStringLiteral("-i"), card, QStringLiteral("::/DCIM")}).Ok);
    ASSERT_TRUE(RunTool(QStringLiteral("mcopy"), {QStringLiteral("-i"), card, photo, QStringLiteral("::/DCIM/")}).Ok);
    ASSERT_TRUE(RunTool(QStringLiteral("mdel"), {QStringLiteral("-i"), card, QStringLiteral("::/DCIM/PHOTO.JPG")}).Ok);

    Open();
    w->resize(2600, 800);
    const int drive = MountFile(card);
    ASSERT_GE(drive, 0);
    TTreeNode *dcim = FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(drive)) + QStringLiteral("\\DCIM"));
    ASSERT_NE(dcim, nullptr);
    w->SelectNode(dcim);
    int n = -1;
    ASSERT_TRUE(WaitUntil([&] {
        for (const TShownItem &item : List()->Model()->Items())
            if (Files.List[size_t(item.FileNumber)].FileInfo.strName.endsWith(QLatin1String("HOTO.jpg"), Qt::CaseInsensitive))
                n = item.FileNumber;
        return n >= 0;
    })) << "the deleted picture is listed";
    TfrStatusBar *bar = w->frStatusBar;
    const QString name = Files.List[size_t(n)].FileInfo.strName;
    List()->SelectItem(n);
    ASSERT_TRUE(WaitUntil([&] { return bar->arCaptions[0]->text() == name; })) << "the status bar tells of the picture";

    const TStatusItems &items = bar->StatusItems();
    int reason = -1, resolution = -1;
    for (int r = 0; r < int(items.size()); ++r) {
        if (items[size_t(r)].sCaption.contains(QLatin1String("does not begin as a .jpg does")))
            reason = r;
        if (items[size_t(r)].sCaption == StatusBar[35])
            resolution = r;
    }
    ASSERT_GE(reason, 0) << "the reason is a row";
    ASSERT_GE(resolution, 0) << "the picture's resolution is a row";
    EXPECT_LT(reason, resolution);
    EXPECT_EQ(bar->PhotoResolutionPos, resolution);
    // Name, type, modified, created, size, state, prognosis, the reason, the resolution.
    EXPECT_EQ(items.size(), 9u);
    ASSERT_LE(int(items.size()), StatusRows) << "every row has a place";
    auto shows = [bar](int Row) { return !bar->arCaptions[Row]->text().isEmpty() && !bar->pnInfo[Row / 2]->isHidden(); };
    // With room for every panel, every row shows.
    ASSERT_LT(reason / 2, resolution / 2);
    const int reasonRight = bar->pnInfo[reason / 2]->geometry().right();
    bar->resize(bar->pnInfo[resolution / 2]->geometry().right() + 20, bar->height());
    bar->CheckPanelsVisible();
    for (int r = 0; r < int(items.size()); ++r)
        EXPECT_TRUE(shows(r)) << "row " << r << " with room for all";
    // Narrower: the panels on the right go, the reason's stays while the resolution's goes.
    bar->resize(reasonRight + 20, bar->height());
    bar->CheckPanelsVisible();
    EXPECT_TRUE(bar->pnInfo[resolution / 2]->isHidden()) << "the resolution's panel goes";
    EXPECT_TRUE(shows(reason));
    if (const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR"); !dir.isEmpty())
        w->grab().save(dir + QStringLiteral("/status-bar-picture-in-doubt.png"));
}

// A drive chosen in the list shows its own picture and is told about as a drive: a mounted
// image in the drives view, and a partition in the list of a disk image's partitions. While
// a recovery runs the status bar shows the drive's picture and says so; afterwards the
// selection comes back.
TEST_F(WindowOnFakeMachine, StatusBarShowsTheSelectedDriveAndTheRunningRecovery)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    const int disk = Mount(QStringLiteral("disk.img"));
    ASSERT_GE(image, 0);
    ASSERT_GE(disk, 0);
    TfrStatusBar *bar = w->frStatusBar;
    auto headline = [bar](int Row) { return bar->arCaptions[Row]->text(); };
    const auto pictures = QString(qgetenv("PLENDOR_SCREENSHOT_DIR"));

    // The drives view of the mounted images: the image's row.
    w->SelectNode(Folders.GetRootGroupNode(ncMountedPartitions));
    ASSERT_TRUE(WaitUntil([&] { return CurrentViewCategory == vcDrives && List()->Model()->rowCount() > 0; }));
    TTreeNode *imageRoot = Folders.GetDriveRootNode(image);
    ASSERT_NE(imageRoot, nullptr);
    List()->SelectItem(imageRoot->Data);
    const TDriveInfo &imageDrive = Drives.List[size_t(image)];
    EXPECT_EQ(imageDrive.DriveIcon, int(tiMountedDrive));
    EXPECT_TRUE(WaitUntil([&] { return headline(0) == imageDrive.Caption; })) << headline(0).toStdString();
    EXPECT_EQ(bar->IconIndex(), FolderTreeIconIndex(tiMountedDrive));
    if (!pictures.isEmpty())
        w->grab().save(pictures + QStringLiteral("/status-bar-image-selected.png"));

    // The disk image's partitions: drives, not folders.
    w->SelectNode(Folders.GetDriveRootNode(disk));
    ASSERT_TRUE(WaitUntil([&] { return CurrentViewCategory == vcSubDrives && List()->Model()->rowCount() > 0; }));
    const int partitionEntry = List()->Model()->Items().front().FileNumber;
    const int partition = Files.List[size_t(partitionEntry)].FileInfo.aDriveNumber;
    List()->SelectItem(partitionEntry);
    EXPECT_TRUE(WaitUntil([&] { return headline(0) == Drives.List[size_t(partition)].Caption; }))
        << headline(0).toStdString();
    EXPECT_EQ(headline(1), Drives.GetDriveTypeCaption(partition));
    EXPECT_NE(headline(1), e_General[6]);
    EXPECT_EQ(bar->IconIndex(), FolderTreeIconIndex(Drives.List[size_t(partition)].DriveIcon));

    // A recovery of a file: the drive's picture and the recovery headline while the wizard
    // is open.
    TTreeNode *documents = FindNodeByPath(GetNodePath(Folders.GetDriveRootNode(image)) + QStringLiteral("\\Documents"));
    ASSERT_NE(documents, nullptr);
    w->SelectNode(documents);
    ASSERT_TRUE(WaitUntil([&] { return headline(0) == QStringLiteral("Documents"); }));
    ASSERT_GT(List()->Model()->rowCount(), 0);
    const int file = List()->Model()->Items().back().FileNumber;
    List()->SelectItem(file);
    ASSERT_TRUE(WaitUntil([&] { return headline(0) == Files.List[size_t(file)].FileInfo.strName; }));
    w->CheckActionsEnabled();
    QString duringHeadline;
    int duringIcon = -2;
    w->OpenSlots.RecoveryMaster = [&](TRecoverySender, bool) {
        duringHeadline = headline(0);
        duringIcon = bar->IconIndex();
        if (!pictures.isEmpty())
            w->grab().save(pictures + QStringLiteral("/status-bar-recovering.png"));
    };
    ASSERT_TRUE(w->actRecovery->isEnabled());
    w->actRecovery->trigger();
    EXPECT_EQ(duringHeadline, StatusBar[3]);
    EXPECT_EQ(duringIcon, FolderTreeIconIndex(Drives.List[size_t(image)].DriveIcon));
    EXPECT_FALSE(blnRecovering);
    EXPECT_EQ(headline(0), Files.List[size_t(file)].FileInfo.strName);
}

TEST_F(WindowOnFakeMachine, QuestionsOfTheWindowStopTheStatusBarClock)
{
    Open();
    const int image = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(image, 0);
    ASSERT_TRUE(PlugDisk());
    int disk = -1;
    for (int i = 0; i < Drives.Count(); ++i)
        if (Drives.List[size_t(i)].DriveType == dkFixedDisk || Drives.List[size_t(i)].DriveType == dkRemovableDisk)
            disk = i;
    ASSERT_GE(disk, 0);
    TfrStatusBar *bar = w->frStatusBar;

    // Every question is answered with Cancel, noting whether the clock stood still meanwhile.
    int asked = 0, pausedWhileAsked = 0;
    auto note = [&] {
        ++asked;
        if (bar->Clock().IsPaused())
            ++pausedWhileAsked;
    };
    Answer = [&](const TMsgRequest &) {
        note();
        return mbCancel;
    };
    SetFileChooserHandler([&](const TFileChooseRequest &) {
        note();
        return QStringList();
    });

    const struct {
        const char *Name;
        std::function<void()> Ask;
    } cases[] = {
        {"closing the window", [&] { w->close(); }},
        {"stopping the analysis",
         [&] {
             blnAnalysing = true;
             w->actStopAnalyse->setEnabled(true);
             w->actStopAnalyse->trigger();
             EXPECT_TRUE(blnAnalysing);  // Cancel keeps it running
             blnAnalysing = false;
         }},
        {"leaving the drive under analysis",
         [&] {
             w->SelectNode(Folders.GetDriveRootNode(image));
             blnAnalysing = true;
             Drives.Current = image;
             w->SelectNode(Folders.GetRootGroupNode(ncMyComputer));
             blnAnalysing = false;
         }},
        {"the deep scan of a disk",
         [&] {
             DeepScanAnswer::TScoped cancel([&](TfDeepAnalyseMessage &d) {
                 note();
                 d.btnCancel->click();
             });
             w->tvFolders->expand(w->FolderModel->IndexOf(Folders.GetDriveRootNode(disk)));
         }},
        {"mounting an image", [&] { w->actMountImage->trigger(); }},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.Name);
        asked = pausedWhileAsked = 0;
        t.Ask();
        w->CheckActionsEnabled();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(pausedWhileAsked, asked);
        EXPECT_EQ(bar->Clock().PauseDepth(), 0);
    }
    EXPECT_TRUE(w->isVisible());
    SetFileChooserHandler(nullptr);
}

}  // namespace
