// The main window on volumes as users bring them: a stick written by mkfs.vfat and mtools
// whose deleted files the recovery command brings back as icat gives them, and cut copies of
// images, of which the window says what is missing and whose folders past the end show as
// damaged rather than empty.
#include "MainWindowFixture.h"

#include "ui/uFileListModel.h"
#include "ui/uFileListTexts.h"

#include "app/uRecoveryLink.h"
#include "core/uSettings.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uSaveOptions.h"
#include "tests/support/SleuthKit.h"
#include "tests/ui/WizardDriver.h"
#include "ui/uFileList.h"
#include "ui/uProperties.h"
#include "ui/uStatusBar.h"
#include "engine/e_uEngineTexts.h"
#include "engine/e_uFoundFileReader.h"
#include "_shared_units/units/uNumbers.h"

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <map>

namespace {

using namespace plendor::test;

// A deleted short name lost its first letter ("?03.txt"): it is written with the replacement
// symbol instead of asking for a name.
class UserVolumesWindow : public WizardWindowFixture {
protected:
    // A 96 MiB stick (MiB of it kept when less); empty when the tools are missing.
    QString Stick(int KeepMiB = 0)
    {
        const QString image = dir.filePath(QStringLiteral("stick.img"));
        const QString why = MakeStickImage(image, record);
        if (!why.isEmpty()) {
            EXPECT_TRUE(why.contains(QLatin1String("not installed"))) << why.toStdString();
            return {};
        }
        if (KeepMiB <= 0)
            return image;
        const QString cut = dir.filePath(QStringLiteral("stick head.img"));
        QFile in(image), out(cut);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.read(Int64(KeepMiB) << 20)) <= 0)
            return {};
        return cut;
    }

    // The node named Name below At, or an invalid index.
    QPersistentModelIndex Child(const QPersistentModelIndex &At, const QString &Name)
    {
        if (TTreeNode *n = Node(At))
            for (int i = 0; i < n->Count(); ++i)
                if (n->Item(i)->Text == Name)
                    return Index(n->Item(i));
        return {};
    }

    // Runs the recovery command on the selected folder, answering the wizard as a user does.
    void Recover()
    {
        ASSERT_TRUE(w->acttvFoldersRecovery->isEnabled());
        RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) { AnswerSaveInto(m, target.path()); });
        ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
    }

    std::vector<TStickFile> record;
    QTemporaryDir target;
};

// The written file for an fls path: below the target, under its path from the volume's root
// (a deleted short name may differ in its first letter, which the entry lost).
QString WrittenFor(const QString &Target, const TFlsEntry &e)
{
    const QString key = e.Path.toLower();
    const qsizetype slash = key.lastIndexOf(u'/');
    QDirIterator it(Target, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = QDir(Target).relativeFilePath(p).toLower();
        const QString tail = rel.right(key.size());
        if (rel.size() > key.size() && rel[rel.size() - key.size() - 1] != u'/')
            continue;
        if (tail == key || (e.Deleted && tail.left(slash + 1) == key.left(slash + 1) && tail.mid(slash + 2) == key.mid(slash + 2)))
            return p;
    }
    return {};
}

TEST_F(UserVolumesWindow, RecoveryCommandBringsDeletedFilesBackAsIcatGivesThem)
{
    if (!HaveTools({QStringLiteral("fls"), QStringLiteral("icat")}))
        GTEST_SKIP() << "The Sleuth Kit is not installed";
    const QString image = Stick();
    if (image.isEmpty())
        GTEST_SKIP() << "mkfs.vfat or mtools is not installed";
    const QPersistentModelIndex root = MountByCommand(image);
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(Expand(root));
    w->tvFolders->setCurrentIndex(root);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    Recover();
    for (const TSaveFailure &f : fRecoveryMaster->LastSummary.Failures)
        ADD_FAILURE() << f.Name.toStdString() << ": " << f.Reason.toStdString();
    EXPECT_EQ(fRecoveryMaster->LastSummary.Skipped, 0);
    int deleted = 0;
    for (const TFlsEntry &e : Fls(image)) {
        if (e.Folder || !e.Deleted)
            continue;
        SCOPED_TRACE(e.Path.toStdString());
        const QString written = WrittenFor(target.path(), e);
        if (written.isEmpty()) {
            QStringList all;
            QDirIterator it(target.path(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                all << QDir(target.path()).relativeFilePath(it.next());
            all.sort();
            ADD_FAILURE() << "not recovered; written: " << all.join(u'\n').toStdString();
            continue;
        }
        const TToolRun icat = Icat(image, e.Address);
        ASSERT_TRUE(icat.Ok);
        EXPECT_EQ(sha256(readWholeFile(written)), sha256(icat.Out));
        ++deleted;
    }
    EXPECT_EQ(deleted, 10);
}

// A camera's card emptied the way Windows empties one (make_card.py): the recovery command on
// DCIM writes every photo, also those of the deleted folder found at its high half, as the
// script wrote it, though each entry kept only the low half of its first cluster, which
// points into a deleted video's old bytes.
TEST_F(UserVolumesWindow, RecoveryCommandWritesTheCardsPhotosFromWhereTheyWereWritten)
{
    const QString image = dir.filePath(QStringLiteral("card.img"));
    std::vector<TCardFile> card;
    const QString why = MakeCardImage(image, card);
    if (why.contains(QLatin1String("not installed")))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    const QPersistentModelIndex root = MountByCommand(image);
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(Expand(root));
    const QPersistentModelIndex dcim = Child(root, QStringLiteral("DCIM"));
    ASSERT_TRUE(dcim.isValid());
    w->tvFolders->setCurrentIndex(dcim);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    Recover();
    for (const TSaveFailure &f : fRecoveryMaster->LastSummary.Failures)
        ADD_FAILURE() << f.Name.toStdString() << ": " << f.Reason.toStdString();
    // Written under their paths, each deleted name with its lost first letter replaced.
    std::map<QString, QString> written;
    QDirIterator it(target.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QStringList parts = QDir(target.path()).relativeFilePath(p).split(u'/');
        parts = parts.mid(parts.indexOf(QStringLiteral("DCIM")));
        for (qsizetype i = 1; i < parts.size(); ++i)
            parts[i] = parts[i].mid(1).toUpper();
        written[parts.join(u'/')] = sha256Of(p);
    }
    int photos = 0;
    for (const TCardFile &f : card) {
        if (f.Sha256.isEmpty())
            continue;
        QStringList parts = f.Path.split(u'/');
        for (qsizetype i = 1; i < parts.size(); ++i)
            parts[i] = parts[i].mid(1);
        const QString key = parts.join(u'/');
        ASSERT_TRUE(written.count(key)) << f.Path.toStdString() << " not written";
        EXPECT_EQ(written[key].toStdString(), f.Sha256.toStdString()) << f.Path.toStdString();
        ++photos;
    }
    EXPECT_EQ(photos, 5);
}

// The first 2 MiB of the stick hold the root and its first folders' entries but not the
// later folders' clusters: the mount says how much is missing, once (the analysis does not
// say it again), and such a folder says it is damaged where it would say it is empty.
TEST_F(UserVolumesWindow, CutStickSaysWhatIsMissingAndShowsDamagedFolders)
{
    const QString image = Stick(2);
    if (image.isEmpty())
        GTEST_SKIP() << "mkfs.vfat or mtools is not installed";
    const QPersistentModelIndex root = MountByCommand(image);
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(WaitUntil([&] { return !questions.filter(QStringLiteral("are missing")).isEmpty(); }))
        << "mounting said nothing: " << questions.join(u'\n').toStdString();
    EXPECT_TRUE(questions.filter(QStringLiteral("are missing")).front().contains(QLatin1String("94 MB")))
        << questions.join(u'\n').toStdString();
    questions.clear();
    ASSERT_TRUE(Expand(root));
    EXPECT_TRUE(questions.filter(QStringLiteral("are missing")).isEmpty()) << "the analysis says it again";

    const QPersistentModelIndex folder = Child(root, QStringLiteral("Проекты"));
    ASSERT_TRUE(folder.isValid());
    w->tvFolders->setCurrentIndex(folder);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    auto *list = static_cast<TfrFileList *>(w->frFileList);
    ASSERT_TRUE(WaitUntil([&] { return list->EmptyFolderNote()->isVisible(); })) << "the folder shows nothing at all";
    EXPECT_TRUE(list->EmptyFolderNote()->text().contains(QLatin1String("damaged"))) << list->EmptyFolderNote()->text().toStdString();
    Picture(w.get(), "cut-stick-damaged-folder.png");

    // A folder that lies before the end lists its files, as ever.
    const QPersistentModelIndex documents = Child(root, QStringLiteral("Documents"));
    ASSERT_TRUE(documents.isValid());
    w->tvFolders->setCurrentIndex(documents);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    EXPECT_FALSE(list->EmptyFolderNote()->isVisible());
}

// The first 100 KiB of ntfs.img end inside its MFT: the records of Music's file and of most
// later folders' files are missing. Music's index still names tone.wav: it is listed with a
// bad prognosis. A folder whose missing files no index names (the deleted Old
// Projects/Archive) says it is damaged where it would say it is empty; a folder whose records
// are all there lists its files.
TEST_F(UserVolumesWindow, CutNtfsImageShowsDamagedFolders)
{
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture ntfs.img not built";
    const QString image = dir.filePath(QStringLiteral("ntfs head.img"));
    {
        QFile in(fixturePath(QStringLiteral("ntfs.img"))), out(image);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(in.read(100 << 10)), 100 << 10);
    }
    const QPersistentModelIndex root = MountByCommand(image);
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(WaitUntil([&] { return !questions.filter(QStringLiteral("are missing")).isEmpty(); }))
        << "mounting said nothing: " << questions.join(u'\n').toStdString();
    ASSERT_TRUE(Expand(root));

    auto *list = static_cast<TfrFileList *>(w->frFileList);
    const auto show = [&](const QPersistentModelIndex &folder) {
        w->tvFolders->setCurrentIndex(folder);
        return WaitUntil([&] { return !w->IsFunctionWorking; });
    };
    const QPersistentModelIndex music = Child(root, QStringLiteral("Music"));
    ASSERT_TRUE(music.isValid());
    ASSERT_TRUE(show(music));
    ASSERT_TRUE(WaitUntil([&] { return list->Model()->rowCount() == 1; })) << "Music lists what its index names";
    const int tone = list->Model()->FileNumberAt(0);
    EXPECT_EQ(Files.List[size_t(tone)].FileInfo.strName, QStringLiteral("tone.wav"));
    EXPECT_EQ(FileSubItem(tone, 2, false), e_Files[4]);
    EXPECT_FALSE(list->EmptyFolderNote()->isVisible());

    const QPersistentModelIndex old = Child(root, QStringLiteral("Old Projects"));
    ASSERT_TRUE(old.isValid());
    ASSERT_TRUE(Expand(old));
    const QPersistentModelIndex archive = Child(old, QStringLiteral("Archive"));
    ASSERT_TRUE(archive.isValid());
    ASSERT_TRUE(show(archive));
    ASSERT_TRUE(WaitUntil([&] { return list->EmptyFolderNote()->isVisible(); })) << "the folder shows nothing at all";
    EXPECT_TRUE(list->EmptyFolderNote()->text().contains(QLatin1String("damaged"))) << list->EmptyFolderNote()->text().toStdString();
    Picture(w.get(), "cut-ntfs-damaged-folder.png");

    const QPersistentModelIndex documents = Child(root, QStringLiteral("Documents"));
    ASSERT_TRUE(documents.isValid());
    ASSERT_TRUE(Expand(documents));
    const QPersistentModelIndex reports = Child(documents, QStringLiteral("Reports"));
    ASSERT_TRUE(reports.isValid());
    ASSERT_TRUE(show(reports));
    EXPECT_FALSE(list->EmptyFolderNote()->isVisible());
}

// A volume image whose first boot sector was zeroed opens as the volume it is, read through
// its backup boot sector (FAT32 at sector 6, NTFS at the volume's last sector): its folder
// lists the files fls lists there (the FAT32 stick's through the same backup, the NTFS
// partition's from the intact copy, which The Sleuth Kit alone can read).
TEST_F(UserVolumesWindow, VolumeWithAZeroedBootSectorOpensThroughItsBackup)
{
    if (!HaveTools({QStringLiteral("fls")}))
        GTEST_SKIP() << "The Sleuth Kit is not installed";
    for (const bool ntfs : {false, true}) {
        SCOPED_TRACE(ntfs ? "NTFS" : "FAT32");
        QString image, listed;
        if (ntfs) {
            if (!haveFixture(QStringLiteral("disk.img")))
                GTEST_SKIP() << "disk.img fixture not built";
            listed = fixturePath(QStringLiteral("disk.img"));
            image = dir.filePath(QStringLiteral("ntfs partition.img"));
            QFile in(listed), out(image);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && in.seek(75776 * 512) && out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(in.read(49152 * 512)), 49152 * 512);
        } else {
            image = Stick();
            if (image.isEmpty())
                GTEST_SKIP() << "mkfs.vfat or mtools is not installed";
            listed = image;
        }
        {
            QFile f(image);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(QByteArray(512, '\0')), 512);
        }
        QStringList expected;
        for (const TFlsEntry &e : Fls(listed, ntfs ? 75776 : 0))
            if (e.Path.startsWith(QLatin1String("Documents/")) && !e.Path.mid(10).contains(u'/') && !e.Path.contains(u':'))
                expected << LoosePathKey(e.Path.mid(10));
        expected.sort();
        ASSERT_FALSE(expected.isEmpty());

        const QPersistentModelIndex root = MountByCommand(image);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(Expand(root));
        const int drive = Node(root)->Data < 0 ? -1 : Files.List[size_t(Node(root)->Data)].FileInfo.aDriveNumber;
        ASSERT_FALSE(Drives.IsWrongNumber(drive));
        EXPECT_EQ(Drives.List[size_t(drive)].DriveSystem, ntfs ? dsNTFS : dsFAT32);
        const QPersistentModelIndex documents = Child(root, QStringLiteral("Documents"));
        ASSERT_TRUE(documents.isValid()) << "the volume's folders are listed";
        w->tvFolders->setCurrentIndex(documents);
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
        auto *list = static_cast<TfrFileList *>(w->frFileList);
        QStringList shown;
        for (int row = 0; row < list->Model()->rowCount(); ++row) {
            const TFileInfo &f = Files.List[size_t(list->Model()->FileNumberAt(row))].FileInfo;
            shown << LoosePathKey(f.strName);
        }
        shown.sort();
        EXPECT_EQ(shown.join(u'|').toStdString(), expected.join(u'|').toStdString());
        Picture(w.get(), ntfs ? "backup-boot-ntfs.png" : "backup-boot-fat32.png");
    }
}

// Folders of cut images that the image gives only in part, live or deleted, each from a
// volume made as a user fills one (mkfs.vfat and mtools; mkntfs and ntfs-3g). The analysis
// and the recovery's finish page name the folder; a folder of which the image holds nothing
// says it is damaged, never that it is empty; a folder whose index lies partly past the end
// lists what its whole index blocks name, the files whose records are gone with prognosis
// Bad and the whole reason in the list hint and among the status bar's rows (a window as wide
// as the test screen's cuts its label, whose room StatusBarTest measures), and Properties shows
// the start of that status. Byte counts carry thousands separators.
TEST_F(UserVolumesWindow, CutImageFoldersReadInPartAreNamedAndNeverEmpty)
{
    const struct {
        const char *Image;
        int KiB;               // the head kept
        const char *Folder;    // below the root
        int PastEnd;           // entries listed from its index whose records lie past the end
        const char *Picture;
    } cases[] = {
        // 256 MB FAT32 cut at the first sector of the deleted folder Mail's directory (its
        // files and the live Music after it are gone).
        {"fat32-cut.img", 4213, "Mail", 0, "cut-fat32-deleted-folder.png"},
        // NTFS cut at the first of Big's index blocks split off in the second round: the
        // blocks before it name files whose records lie after it.
        {"ntfs-rounds.img", 1660, "Big", 112, "cut-ntfs-index-entries.png"},
    };
    auto *properties = new TfProperties(w.get());
    fProperties = properties;
    w->OpenSlots.Properties = [](const TPropertiesInfo &Info) { return fProperties && fProperties->ShowFor(Info); };
    w->resize(1500, 800);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Image);
        if (!haveFixture(QString::fromLatin1(c.Image))) {
            ADD_FAILURE() << "fixture " << c.Image << " not built";
            continue;
        }
        const QString image = dir.filePath(QStringLiteral("cut ") + QString::fromLatin1(c.Image));
        {
            QFile in(fixturePath(QString::fromLatin1(c.Image))), out(image);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(in.read(Int64(c.KiB) << 10)), Int64(c.KiB) << 10);
        }
        questions.clear();
        const QPersistentModelIndex root = MountByCommand(image);
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(Expand(root));
        const QString folder = QString::fromLatin1(c.Folder);
        const QString path = QLatin1Char('/') + folder;
        const QStringList named = questions.filter(QStringLiteral("could be read only in part"));
        ASSERT_EQ(named.size(), 1) << questions.join(u'\n').toStdString();
        EXPECT_TRUE(named.front().contains(path)) << named.front().toStdString();

        const QPersistentModelIndex node = Child(root, folder);
        ASSERT_TRUE(node.isValid());
        w->tvFolders->setCurrentIndex(node);
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
        auto *list = static_cast<TfrFileList *>(w->frFileList);
        if (c.PastEnd == 0) {
            ASSERT_TRUE(WaitUntil([&] { return list->EmptyFolderNote()->isVisible(); })) << "the folder shows nothing at all";
            EXPECT_EQ(list->EmptyFolderNote()->text().toStdString(), e_MessageText(26).toStdString());
        } else {
            w->actViewDetails->trigger();
            ASSERT_TRUE(WaitUntil([&] { return list->Model()->rowCount() > c.PastEnd; }));
            EXPECT_FALSE(list->EmptyFolderNote()->isVisible());
            std::vector<int> gone;
            for (const TShownItem &item : list->Model()->Items())
                if (FoundFileDataProblem(item.FileNumber).contains(QLatin1String("its MFT record lies past the end")))
                    gone.push_back(item.FileNumber);
            ASSERT_EQ(int(gone.size()), c.PastEnd);
            const int n = gone.front();
            EXPECT_EQ(FileSubItem(n, 2, false), e_Files[4]) << "the list's prognosis";
            const TDriveInfo &d = Drives.List[size_t(Files.List[size_t(n)].FileInfo.aDriveNumber)];
            const QString reason = FormatText(e_Files[17], {FoundFileDataProblem(n)});
            EXPECT_TRUE(reason.contains(FormatNumber(d.SectorsCount * d.BytesPerSector - d.MissingBytes)))
                << reason.toStdString();
            EXPECT_TRUE(GetFileHint(n, false, true, false).split(QStringLiteral("\r\n")).contains(reason));
            // The status bar gives the reason (whole where the window is wide enough).
            int row = 0;
            while (list->Model()->FileNumberAt(row) != n)
                ++row;
            list->CurrentView()->selectionModel()->setCurrentIndex(list->Model()->index(row, 0),
                                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ASSERT_TRUE(WaitUntil([&] {
                for (const TStatusItem &item : w->frStatusBar->StatusItems())
                    if (item.sCaption == reason)
                        return true;
                return false;
            })) << "the status bar does not give the reason";
            // Properties: the status begins where it begins.
            QString status;
            int cursor = -1;
            QTimer::singleShot(0, properties, [&] {
                status = properties->edFileStatus->text();
                cursor = properties->edFileStatus->cursorPosition();
                Picture(properties, "cut-ntfs-properties.png");
                properties->reject();
            });
            w->actProperties->trigger();
            EXPECT_TRUE(status.endsWith(reason)) << status.toStdString();
            EXPECT_EQ(cursor, 0) << "Properties shows the end of the status";
        }
        Picture(w.get(), c.Picture);

        // The finish page names it among the folders read in part.
        w->tvFolders->setCurrentIndex(root);
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
        Recover();
        EXPECT_TRUE(fRecoveryMaster->LastSummary.PartFolders.contains(path))
            << fRecoveryMaster->LastSummary.PartFolders.join(u' ').toStdString();
    }
    fProperties = nullptr;
}

// An ext4 volume: opening it says which file system it holds and asks whether to run the deep
// scan, instead of calling an empty list a complete analysis.
TEST_F(UserVolumesWindow, OtherFileSystemSaysWhatItIsAndOffersTheDeepScan)
{
    if (!HaveTools({QStringLiteral("mkfs.ext4")}))
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    const QString image = dir.filePath(QStringLiteral("linux.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(8 << 20));
    }
    ASSERT_TRUE(RunTool(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image}).Ok);
    QStringList asked;
    Answer = [&asked](const TMsgRequest &r) {
        if (r.Buttons & mbYes)
            asked << r.Text;
        return (r.Buttons & mbNo) ? mbNo : mbOK;
    };
    const QPersistentModelIndex root = MountByCommand(image);
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(Expand(root));
    ASSERT_EQ(asked.size(), 1) << questions.join(u'\n').toStdString();
    EXPECT_TRUE(asked.front().contains(QLatin1String("ext4"))) << asked.front().toStdString();
    EXPECT_TRUE(asked.front().contains(QLatin1String("deep scan"))) << asked.front().toStdString();
    EXPECT_TRUE(questions.filter(QStringLiteral("analysed completely")).isEmpty());
}

// Cut copies of the committed fixtures: the window says what is missing when it mounts them.
TEST_F(UserVolumesWindow, CutFixturesSayWhatIsMissing)
{
    const struct {
        const char *image;
        int keepMiB;
    } cases[] = {{"fat32.img", 3}, {"ntfs.img", 8}, {"disk.img", 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image);
        if (!haveFixture(QString::fromLatin1(c.image)))
            continue;
        const QString cut = dir.filePath(QStringLiteral("cut ") + QString::fromLatin1(c.image));
        {
            QFile in(fixturePath(QString::fromLatin1(c.image))), out(cut);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            ASSERT_GT(out.write(in.read(Int64(c.keepMiB) << 20)), 0);
        }
        questions.clear();
        ASSERT_TRUE(MountByCommand(cut).isValid());
        EXPECT_TRUE(WaitUntil([&] { return !questions.filter(QStringLiteral("are missing")).isEmpty(); }))
            << questions.join(u'\n').toStdString();
    }
}

}  // namespace
