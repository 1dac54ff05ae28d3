// The recovery list in the running window over two analysed images: files of both drives
// listed by the window's Add to Recovery List, then drive A's results cleared (a reopen) or
// drive A removed. Every row left must name drive B's file and give that file's bytes, as
// the fixture's own record of them says; A's rows are gone, and the wizard is handed exactly
// B's files. Also: a file added by the command and again by a drag from the file list is one
// row, and the list's keys are its own while it has the focus.
#include "MainWindowFixture.h"

#include "engine/e_uGeneral.h"
#include "tests/support/FixtureRecord.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "ui/uRecoveryList.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QTest>

#include <map>
#include <memory>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::ReadFixtureRecord;
using plendor::test::WaitUntil;

// Joined by newlines, so a failing EXPECT_EQ prints one name per line.
std::string Joined(const QStringList &Lines)
{
    return Lines.join(u'\n').toStdString();
}

// Each test needs both FAT images; otherwise it is skipped. record maps each image to path and
// SHA-256 for the recoverable files the fixture records.
class RecoveryListWindow : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        for (const char *image : {"fat12.img", "fat16.img"})
            if (!haveFixture(QString::fromLatin1(image)))
                GTEST_SKIP() << "fixture " << image << " missing";
        OpenWindow();
        for (const char *name : {"fat12", "fat16"})
            for (const plendor::test::FixtureEntry &e : ReadFixtureRecord(QString::fromLatin1(name)))
                if (e.recoverable && !e.folder)
                    record[name][e.path] = e.sha;
    }
    void TearDown() override { CloseWindow(); }

    TfrRecoveryList *Recovery() const { return static_cast<TfrRecoveryList *>(w->frRecoveryList); }
    TfrFileList *List() const { return static_cast<TfrFileList *>(w->frFileList); }
    // Treats the tree node's Data as an index in Files.List and returns that entry's drive number.
    int DriveOf(const QPersistentModelIndex &i) const { return Files.List[size_t(Node(i)->Data)].FileInfo.aDriveNumber; }

    // Returns an invalid index when mounting or expanding fails, so callers only need to check
    // isValid.
    QPersistentModelIndex MountAndAnalyse(const char *Image)
    {
        const QPersistentModelIndex root = MountByCommand(fixturePath(QString::fromLatin1(Image)));
        if (root.isValid() && !Expand(root))
            return {};
        return root;
    }

    // Shows the volume's Documents folder and selects its files in the file list.
    void SelectDocuments(const QPersistentModelIndex &Volume)
    {
        const QString address = GetNodePath(Node(Volume)) + QStringLiteral("\\Documents");
        GoToPath(address);
        // Waits until the window is idle and its path box shows the address, so the file list
        // shows this folder before rows are read.
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && w->cbPath->currentText() == address; }))
            << address.toStdString();
        // Flushed first, so every row of the folder is in the model before the loop reads it.
        List()->FlushPendingFiles();
        const TFileListModel *rows = List()->Model();
        QItemSelectionModel *selection = List()->SelectionModel();
        selection->clearSelection();
        int files = 0;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const int n = rows->FileNumberAt(r);
            // Skips rows without a file and folders, so only files get selected.
            if (n >= 0 && !Files.List[size_t(n)].FileInfo.blnFolder) {
                selection->select(rows->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
                ++files;
            }
        }
        // More than three files, so the later checks cover a real set and not a single row.
        ASSERT_GT(files, 3);
    }

    void AddDocuments(const QPersistentModelIndex &Volume)
    {
        SelectDocuments(Volume);
        // The command must be visible for this selection before it is triggered.
        ASSERT_TRUE(w->actAddToRecoveryList->isVisible());
        w->actAddToRecoveryList->trigger();
    }

    // "image:name" for each file number, its name checked against its drive and its bytes
    // against the fixture's record of Documents/name.
    QStringList Named(const std::vector<int> &FileNumbers, const std::map<int, const char *> &ImageOfDrive)
    {
        QStringList out;
        for (int n : FileNumbers) {
            // A row whose number no longer names a file shows as "(no file)" instead of failing on
            // the index.
            if (Files.IsWrongNumber(n)) {
                out << QStringLiteral("(no file)");
                continue;
            }
            const TFile &f = Files.List[size_t(n)];
            const auto image = ImageOfDrive.find(f.FileInfo.aDriveNumber);
            if (image == ImageOfDrive.end()) {
                // A row of a drive not in the map shows with its drive number, so it stands out in
                // the comparison.
                out << QStringLiteral("(drive %1) %2").arg(f.FileInfo.aDriveNumber).arg(f.FileInfo.strName);
                continue;
            }
            const QString path = QStringLiteral("Documents/") + f.FileInfo.strName;
            // Reads the whole file by its size and hashes it. The bytes, not just the name, must
            // match the fixture's record.
            const QByteArray bytes = ReadFileData(f, -1, 0, f.FileInfo.aSize);
            const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
            const auto &files = record[image->second];
            const auto expected = files.find(path);
            EXPECT_TRUE(expected != files.end() && expected->second == sha)
                << image->second << " " << path.toStdString() << ": the row's bytes are not the file's";
            out << QString::fromLatin1(image->second) + u':' + f.FileInfo.strName;
        }
        // Sorted, so the comparison does not depend on row order.
        out.sort();
        return out;
    }

    // The names the fixture records for an image's Documents folder (files only, one level).
    QStringList Documents(const char *Image) const
    {
        QStringList out;
        // mid(10) drops "Documents/", and a single slash keeps direct children only.
        for (const auto &[path, sha] : record.at(Image))
            if (path.startsWith(QStringLiteral("Documents/")) && path.count(u'/') == 1)
                out << QString::fromLatin1(Image) + u':' + path.mid(10);
        out.sort();
        return out;
    }

    std::map<std::string, std::map<QString, QString>> record;  // image -> path -> sha256
};

TEST_F(RecoveryListWindow, RowsOfOneDriveKeepNamingItsFilesWhenTheOtherDriveIsClearedOrRemoved)
{
    const QPersistentModelIndex a = MountAndAnalyse("fat12.img");
    const QPersistentModelIndex b = MountAndAnalyse("fat16.img");
    ASSERT_TRUE(a.isValid() && b.isValid());
    // Worked case: if A's entries lie first, then clearing or removing A moves B's entries to
    // lower indexes, which the rows must follow.
    ASSERT_LT(DriveOf(a), DriveOf(b)) << "B's entries must lie behind A's, so that clearing A renumbers them";

    // What the wizard gets when the user recovers from the list.
    std::vector<int> handedOver;
    // The wizard slot is replaced and records the list's file numbers at the moment of handover.
    w->OpenSlots.RecoveryMaster = [&](TRecoverySender Sender, bool) {
        EXPECT_EQ(Sender, rsRecoveryList);
        handedOver = static_cast<TfrRecoveryList *>(fMain->frRecoveryList)->FileNumbers();
    };

    const struct {
        const char *What;
        std::function<void()> Do;
    } cases[] = {
        {"A's results cleared by a reopen",
         [&] {
             // A reopen is reached through the tree: select A's node, refresh the commands, and
             // check the reopen command is offered.
             w->tvFolders->setCurrentIndex(a);
             w->CheckActionsEnabled();
             ASSERT_TRUE(w->acttvFoldersReopen->isVisible());
             w->acttvFoldersReopen->trigger();
             ASSERT_TRUE(WaitUntil([&] { return !blnAnalysing && !w->IsAnalyseProgressShowing(); }));
         }},
        {"drive A removed",
         [&] {
             const int before = Drives.Count();
             Drives.UnmountImages({DriveOf(a)});
             ASSERT_TRUE(WaitUntil([&] { return Drives.Count() == before - 1; }));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts empty and adds both volumes' Documents files, then checks all of them
        // name the right bytes before A is changed.
        Recovery()->ClearList();
        ASSERT_NO_FATAL_FAILURE(AddDocuments(a));
        ASSERT_NO_FATAL_FAILURE(AddDocuments(b));
        const int driveB = DriveOf(b);
        QStringList both = Documents("fat12") + Documents("fat16");
        both.sort();
        ASSERT_EQ(Joined(Named(Recovery()->FileNumbers(), {{DriveOf(a), "fat12"}, {driveB, "fat16"}})), Joined(both));

        c.Do();
        ASSERT_FALSE(HasFatalFailure());
        // B's tree node must survive A's change, since DriveOf(b) is read after it.
        ASSERT_TRUE(b.isValid());
        EXPECT_EQ(Joined(Named(Recovery()->FileNumbers(), {{DriveOf(b), "fat16"}})), Joined(Documents("fat16")));
        // A direct count check besides Named, so leftover rows of A fail even when their names
        // happen to match B's files.
        EXPECT_EQ(Recovery()->Model()->rowCount(), int(Documents("fat16").size())) << "A's rows are left";
        // The rows are drawn from B's entries too.
        for (int r = 0; r < Recovery()->Model()->rowCount(); ++r) {
            // The display text must name a B file too, so the model draws from B's entries and not
            // only from the numbers FileNumbers reports.
            const QString shown = Recovery()->Model()->index(r, 0).data().toString();
            EXPECT_TRUE(Documents("fat16").contains(QStringLiteral("fat16:") + shown)) << shown.toStdString();
        }

        handedOver.clear();
        // The command must still be enabled, since B's rows remain.
        ASSERT_TRUE(w->actRecoveryFromList->isEnabled());
        w->actRecoveryFromList->trigger();
        EXPECT_EQ(Joined(Named(handedOver, {{DriveOf(b), "fat16"}})), Joined(Documents("fat16")));
    }
}

TEST_F(RecoveryListWindow, AFileAddedByTheCommandAndByADragIsOneRow)
{
    const QPersistentModelIndex a = MountAndAnalyse("fat12.img");
    ASSERT_TRUE(a.isValid());
    // Disabled while the list is empty.
    EXPECT_FALSE(w->actRecoveryFromList->isEnabled());
    ASSERT_NO_FATAL_FAILURE(AddDocuments(a));
    const int rows = Recovery()->Model()->rowCount();
    EXPECT_EQ(rows, int(Documents("fat12").size()));
    EXPECT_TRUE(w->actRecoveryFromList->isEnabled());

    // The same files dragged from the file list onto the recovery list.
    const std::unique_ptr<QMimeData> dragged(
        List()->Model()->mimeData(List()->SelectionModel()->selectedIndexes()));
    ASSERT_TRUE(dragged);
    const QPoint at = Recovery()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(Recovery(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(Recovery(), &drop);
    EXPECT_EQ(Recovery()->Model()->rowCount(), rows);

    // A folder dragged alone is a row of its own.
    w->tvFolders->setCurrentIndex(a);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && List()->Model()->rowCount() > 0; }));
    List()->FlushPendingFiles();
    int folderRow = -1;
    for (int r = 0; r < List()->Model()->rowCount() && folderRow < 0; ++r)
        if (List()->Model()->data(List()->Model()->index(r, 0), Qt::DisplayRole).toString() == QStringLiteral("Documents"))
            folderRow = r;
    ASSERT_GE(folderRow, 0);
    const std::unique_ptr<QMimeData> folder(List()->Model()->mimeData({List()->Model()->index(folderRow, 0)}));
    QDragEnterEvent enterFolder(at, Qt::CopyAction, folder.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(Recovery(), &enterFolder);
    EXPECT_TRUE(enterFolder.isAccepted());
    QDropEvent dropFolder(QPointF(at), Qt::CopyAction, folder.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(Recovery(), &dropFolder);
    // A folder is an entry of its own, so it adds exactly one row, separate from its files already
    // listed.
    EXPECT_EQ(Recovery()->Model()->rowCount(), rows + 1);
}

TEST_F(RecoveryListWindow, KeysAndSelectAllActOnTheListWhileItHasTheFocus)
{
    const QPersistentModelIndex a = MountAndAnalyse("fat12.img");
    ASSERT_TRUE(a.isValid());
    ASSERT_NO_FATAL_FAILURE(AddDocuments(a));
    std::vector<TPropertiesInfo> properties;
    int fullScreen = 0;
    // Both slots are replaced: Properties records what it is asked to show, and the full-window
    // preview counts calls. Alt+Enter must reach the first and never the second.
    w->OpenSlots.Properties = [&](const TPropertiesInfo &Info) {
        properties.push_back(Info);
        return false;
    };
    w->OpenSlots.PreviewFullWindow = [&](int, bool) { ++fullScreen; };
    const int fileListSelected = int(List()->SelectionModel()->selectedRows().size());

    QAbstractItemView *view = Recovery()->CurrentView();
    // The window is made active and the view focused, waited for, so the key events and Select All
    // go to the list.
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    view->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return view->hasFocus(); }));
    w->actSelectAll->trigger();
    EXPECT_EQ(Recovery()->SelectionModel()->selectedRows().size(), Recovery()->Model()->rowCount());
    // Select All on the list leaves the file list's selection as it was.
    EXPECT_EQ(int(List()->SelectionModel()->selectedRows().size()), fileListSelected);

    // The last row is selected, so the properties must name that row's file.
    Recovery()->SelectFileNumber(Recovery()->FileNumbers().back());
    QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier);
    ASSERT_EQ(properties.size(), 1u) << "Alt+Enter in the list opens the row's properties";
    EXPECT_EQ(fullScreen, 0);
    EXPECT_EQ(properties[0].PropertiesObject, poFile);
    EXPECT_EQ(properties[0].FileNumber, Recovery()->FileNumbers().back());
    EXPECT_EQ(properties[0].Location, GetFileLocation(Files.List[size_t(properties[0].FileNumber)]));

    const int rows = Recovery()->Model()->rowCount();
    const int drives = Drives.Count();
    // Delete removes one row, and the drive count must not change.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(Recovery()->Model()->rowCount(), rows - 1);
    EXPECT_EQ(Drives.Count(), drives) << "Delete in the list removes a row, never a drive";
}

}  // namespace
