// The main window's recover command on a folder of a fixture image, the recovery wizard driven
// page by page as a user clicks through it, the files written into a temporary folder and
// compared with what the fixture script wrote.
#include "MainWindowFixture.h"

#include "app/uRecoveryLink.h"
#include "core/uSettings.h"
#include "engine/e_uDeletedData.h"
#include "engine/e_uGeneral.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveOptions.h"
#include "recovery/uSaveProgress.h"
#include "recovery/uFinish.h"
#include "tests/support/FinishLines.h"
#include "recovery/uCheckRecoverType.h"
#include "ui/uChangeFirstCluster.h"
#include "ui/uStatusBar.h"
#include "ui/uFileList.h"
#include "ui/uFileListModel.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/SleuthKit.h"
#include "tests/ui/WizardDriver.h"
#include "_shared_units/units/widgets/uMessageBoxes.h"
#include "_shared_units/units/widgets/uFileExists.h"
#include "_shared_units/units/uPlainText.h"
#include "recovery/uImageOptions.h"
#include "recovery/ftp/uFTPOptions.h"
#include "tests/recovery/ftp/FtpTestServer.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using plendor::test::filePathsBelow;
using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::sha256Of;
using plendor::test::WaitUntil;

struct TFolderCase {
    const char *Image;
    const char *Folder;
};

// The little-endian number of N bytes at At of Bytes.
quint64 le(const QByteArray &Bytes, qint64 At, int N)
{
    quint64 v = 0;
    for (int i = N - 1; i >= 0; --i)
        v = (v << 8) | quint8(Bytes[At + i]);
    return v;
}

class RecoveryWizardWindow : protected MainWindowFixture {
protected:
    // A copy of a fixture in Dir, open for the test to change it (File, with its boot sector
    // Boot) before the window mounts it; empty when it could not be made.
    static QString ChangedCopy(const QTemporaryDir &Dir, const QString &Fixture,
                               const std::function<bool(QFile &File, const QByteArray &Boot)> &Change)
    {
        const QString image = Dir.filePath(Fixture);
        if (!QFile::copy(fixturePath(Fixture), image))
            return {};
        QFile::setPermissions(image, QFile::ReadOwner | QFile::WriteOwner);
        QFile f(image);
        if (!f.open(QIODevice::ReadWrite))
            return {};
        const QByteArray boot = f.read(512);
        return boot.size() == 512 && Change(f, boot) ? image : QString();
    }

    void Open()
    {
        OpenWindow();
        InstallRecoveryMaster(w.get());
        Master_Recovery_Remember = false;
        Master_Recovery_Type = 0;
        Master_Recovery_Folders = true;
        Master_Recovery_ADS = true;
        Master_Recovery_CanReplaceSymbols = false;
        Master_AutoClose = false;
        started = QDateTime::currentDateTime();
    }
    void Close()
    {
        RemoveRecoveryMaster();
        OnRecoveryProgress = nullptr;
        CloseWindow();
    }

    // The drive of Image analysed, and the node at Path ("A/B") below its root selected.
    bool SelectFolder(const QString &Image, const QString &Path)
    {
        QPersistentModelIndex at = MountByCommand(QFileInfo(Image).isAbsolute() ? Image : fixturePath(Image));
        if (!at.isValid() || !Expand(at))
            return false;
        for (const QString &part : Path.split(u'/', Qt::SkipEmptyParts)) {
            TTreeNode *n = Node(at);
            TTreeNode *child = nullptr;
            for (int i = 0; n && i < n->Count() && !child; ++i)
                if (n->Item(i)->Text == part)
                    child = n->Item(i);
            if (!child)
                return false;
            at = Index(child);
            if (!Expand(at))
                return false;
        }
        w->tvFolders->setCurrentIndex(at);
        return WaitUntil([&] { return !w->IsFunctionWorking; });
    }

    // Runs the command as its menu item does; the wizard's pages are answered as a user
    // would: Next on the type page, the target typed on the options page, Finish at the end.
    void Recover(QAction *Command)
    {
        ASSERT_TRUE(Command->isEnabled());
        RunWizardCommand(Command, [&](TfRecoveryMaster *m) {
            pages << m->ActivePage();
            if (OnPage)
                OnPage(m->ActivePage());
            AnswerSaveInto(m, target.path());
        });
        ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
    }

    // Every recoverable file of the record below Folder came out under Folder in the target
    // with the bytes the script wrote, and its time stamp from the disk.
    void ExpectRecovered(const QString &Image, const QString &Folder)
    {
        const auto written = filePathsBelow(target.path());
        int checked = 0;
        for (const auto &e : plendor::test::ReadFixtureRecord(Image.section(u'.', 0, 0))) {
            if (!e.recoverable || !e.path.startsWith(Folder + u'/'))
                continue;
            QString path = e.path;
            const int colon = path.lastIndexOf(u':');
            if (colon > path.lastIndexOf(u'/')) {
                if (path.left(colon).count(u'/') == 0 && !path.left(colon).contains(u'.'))
                    continue;  // a folder's own stream has no file to sit beside
                path[colon] = u'~';
            }
            const auto f = written.find(path);
            if (f == written.end()) {
                ADD_FAILURE() << "not recovered: " << path.toStdString();
                continue;
            }
            ++checked;
            EXPECT_EQ(sha256Of(f->second).toStdString(), e.sha.toStdString()) << path.toStdString();
            if (colon < 0)
                EXPECT_LT(QFileInfo(f->second).lastModified(), started.addSecs(-60)) << path.toStdString();
        }
        EXPECT_GT(checked, 1);
        for (const TSaveFailure &f : fRecoveryMaster->LastSummary.Failures)
            ADD_FAILURE() << f.Name.toStdString() << ": " << f.Reason.toStdString();
    }

    // Shows a message box as the program does and saves a picture of the screen with it
    // when PLENDOR_SCREENSHOT_DIR names a folder; answers OK.
    static TMsgButton PictureOfBox(const TMsgRequest &Request, const char *Name)
    {
        const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return mbOK;
        QTimer grab;
        grab.setInterval(100);
        int tries = 0;
        QObject::connect(&grab, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box && ++tries < 100)  // ten seconds for the box to show
                return;
            if (box) {
                QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + QLatin1String(Name));
                box->accept();
            }
            grab.stop();
        });
        grab.start();
        ShowMessageBox(Request, fRecoveryMaster);
        return mbOK;
    }

    // The folder's Recover command run through the wizard into target, each "File Already
    // Exists" question answered by Answer (handed the question's window): what the finish page
    // said, its picture saved as PictureName.
    struct TFinishSeen {
        QString Summary;
        QStringList Listed;
    };
    TFinishSeen RecoverAnswering(const std::function<void(TfFileExists &)> &Answer, const char *PictureName)
    {
        TfFileExists prompt(w.get());
        fFileExists = &prompt;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() == &prompt && prompt.isVisible())
                Answer(prompt);
        });
        answer.start();
        TFinishSeen seen;
        RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
            if (m->ActivePage() != 8) {
                AnswerSaveInto(m, target.path());
                return;
            }
            // The summary with the headings of the list's groups, and the lines under them.
            seen.Summary = (QStringList{m->frmFinish->lblSummary->text()} + plendor::test::FinishListLines(*m->frmFinish, true)).join(u'\n');
            seen.Listed = plendor::test::FinishListLines(*m->frmFinish, false);
            Picture(m, PictureName);
            m->btnNext->click();
        });
        fFileExists = nullptr;
        return seen;
    }

    QTemporaryDir target;
    QDateTime started;
    QList<int> pages;
    std::function<void(int)> OnPage;  // every page the driver meets, before it answers
};

class RecoverFolder : public ::testing::TestWithParam<TFolderCase>, protected RecoveryWizardWindow {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

TEST_P(RecoverFolder, FilesComeOutWithTheirBytesTimesAndStreams)
{
    const TFolderCase &c = GetParam();
    if (!haveFixture(QString::fromLatin1(c.Image)))
        GTEST_SKIP() << "fixture " << c.Image << " missing";
    ASSERT_TRUE(SelectFolder(QString::fromLatin1(c.Image), QString::fromLatin1(c.Folder)));
    Recover(w->acttvFoldersRecovery);
    EXPECT_EQ(pages.value(0), 7);
    EXPECT_TRUE(pages.contains(8)) << "the finish page shows";
    ExpectRecovered(QString::fromLatin1(c.Image), QString::fromLatin1(c.Folder));
}

const TFolderCase kFolders[] = {{"fat16.img", "Documents"}, {"fat16.img", "Pictures"}, {"ntfs.img", "Documents"},
                                {"ntfs.img", "Compressed"}, {"ntfs.img", "Sparse"}};
INSTANTIATE_TEST_SUITE_P(Fixtures, RecoverFolder, ::testing::ValuesIn(kFolders));

// A cluster chain that loops, a folder that holds itself and its parent: the walk ends and
// writes each file once, never more than its size.
class RecoverDamagedFolder : public RecoverFolder {};

TEST_P(RecoverDamagedFolder, WalkEndsWithEachFileOnce)
{
    const TFolderCase &c = GetParam();
    if (!haveFixture(QString::fromLatin1(c.Image)))
        GTEST_SKIP() << "fixture " << c.Image << " missing";
    const QString folder = QString::fromLatin1(c.Folder);
    ASSERT_TRUE(SelectFolder(QString::fromLatin1(c.Image), folder));
    Recover(w->acttvFoldersRecovery);
    const TSaveSummary &s = fRecoveryMaster->LastSummary;
    const auto written = filePathsBelow(target.path());
    int recorded = 0;
    for (const auto &e : plendor::test::ReadFixtureRecord(QString::fromLatin1(c.Image).section(u'.', 0, 0)))
        recorded += !e.folder && e.path.startsWith(folder + u'/') && !e.path.section(u'/', -1).contains(u':');
    EXPECT_EQ(int(written.size()), s.Written);
    EXPECT_LE(s.Written + s.Skipped + int(s.Failures.size()), recorded) << "no entry is met twice";
    for (const auto &[rel, path] : written)
        EXPECT_LE(QFileInfo(path).size(), 16484) << rel.toStdString();
}

const TFolderCase kDamaged[] = {{"fat16-loop.img", "Frag"}, {"fat16-selfparent.img", "Documents/Reports"}};
INSTANTIATE_TEST_SUITE_P(Fixtures, RecoverDamagedFolder, ::testing::ValuesIn(kDamaged));

class RecoverCancel : public ::testing::Test, protected RecoveryWizardWindow {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

// A remembered recovery type goes past the type page at once.
TEST_F(RecoverCancel, RememberedTypeSkipsTheTypePage)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("fat16.img"), QStringLiteral("Documents")));
    Master_Recovery_Remember = true;
    Recover(w->acttvFoldersRecovery);
    Master_Recovery_Remember = false;
    EXPECT_FALSE(pages.contains(7)) << "pages seen: " << pages.size();
    EXPECT_EQ(pages.value(0), 10);
    EXPECT_TRUE(pages.contains(8));
    EXPECT_GT(fRecoveryMaster->LastSummary.Written, 0);
}

// The progress page names the file being written and how far the run is; the finish page
// sums the run up.
TEST_F(RecoverCancel, ProgressAndFinishPagesReportTheRun)
{
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture ntfs.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("ntfs.img"), QStringLiteral("Documents")));
    QString fileLine, percent;
    int bar = -1;
    const auto recovery = RecoveryMasterLink.OnRecovery;
    int calls = 0;
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace,
                                               const TSaveCopyNaming &copies) {
        const TFileSaveResult r = recovery(n, ads, name, below, replace, copies);
        // Halfway through the run the page shows where it is.
        if (++calls == 3) {
            TfrmSaveProgress *p = fRecoveryMaster->frmSaveProgress;
            QTest::qWait(450);  // the file name is refreshed every 400 ms
            fileLine = p->lblRecoveryFile->text();
            percent = p->lblProgress->text();
            bar = p->pbMain->value();
            Picture(fRecoveryMaster, "recovery-progress.png");
        }
        return r;
    };
    QString summary;
    OnPage = [&](int page) {
        if (page == 8) {
            summary = fRecoveryMaster->frmFinish->findChild<QLabel *>(QStringLiteral("lblSummary"))->text();
            Picture(fRecoveryMaster, "recovery-finish.png");
        }
    };
    Recover(w->acttvFoldersRecovery);
    EXPECT_EQ(fRecoveryMaster->ActivePage(), 8);
    EXPECT_TRUE(fileLine.startsWith(QStringLiteral("File: "))) << fileLine.toStdString();
    EXPECT_TRUE(percent.endsWith(u'%')) << percent.toStdString();
    EXPECT_GT(bar, 0);
    const TSaveSummary &s = fRecoveryMaster->LastSummary;
    EXPECT_TRUE(summary.startsWith(QStringLiteral("%1 files recovered").arg(s.Written))) << summary.toStdString();
}

TEST_F(RecoverCancel, InTheMiddleOfAFileLeavesNoFileUnderItsName)
{
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture ntfs.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("ntfs.img"), QStringLiteral("Sparse")));
    Answer = [](const TMsgRequest &) { return mbOK; };
    // Cancel on the progress page after the first block of the first file, the stop question
    // answered yes.
    bool pressed = false;
    const auto recovery = RecoveryMasterLink.OnRecovery;
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace,
                                               const TSaveCopyNaming &copies) {
        const auto progress = OnRecoveryProgress;
        OnRecoveryProgress = [&, progress](Int64 bytes) {
            if (progress)
                progress(bytes);
            if (!pressed) {
                pressed = true;
                fRecoveryMaster->btnNext->click();
            }
        };
        return recovery(n, ads, name, below, replace, copies);
    };
    Recover(w->acttvFoldersRecovery);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(fRecoveryMaster->LastSummary.Cancelled);
    EXPECT_TRUE(filePathsBelow(target.path()).empty()) << "neither a part file nor a temporary one stays";
}

// A save cancelled after its first file, then Back from its finish page and a save of the
// same selection into another folder: the second run writes every file, whole, and its finish
// page says nothing of a cancel.
TEST_F(RecoverCancel, ASaveAfterACancelledOneWritesEveryFile)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("fat16.img"), QStringLiteral("Pictures")));
    Answer = [](const TMsgRequest &) { return mbOK; };
    QTemporaryDir first;
    ASSERT_TRUE(first.isValid());
    int run = 0, calls = 0;
    const auto recovery = RecoveryMasterLink.OnRecovery;
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace,
                                        const TSaveCopyNaming &copies) {
        const TFileSaveResult r = recovery(n, ads, name, below, replace, copies);
        // Cancel on the progress page once the first run's first file is written, the stop
        // question answered yes.
        if (run == 0 && ++calls == 1)
            fRecoveryMaster->btnNext->click();
        return r;
    };
    struct TFinish {
        QString Summary, Comment;
        TSaveSummary Run;
    } finish[2];
    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
        switch (m->ActivePage()) {
        case 7: m->btnNext->click(); break;
        case 10:
            m->frmSaveOptions->edPath->setText(run == 0 ? first.path() : target.path());
            m->btnNext->click();
            break;
        case 8:
            finish[run] = {m->frmFinish->lblSummary->text(), m->lblComments->text(), m->LastSummary};
            Picture(m, run == 0 ? "recovery-cancelled-finish.png" : "recovery-after-cancel-finish.png");
            if (run++ == 0)
                m->btnBack->click();
            else
                m->btnNext->click();
            break;
        default: break;
        }
    });
    ASSERT_EQ(run, 2);
    EXPECT_TRUE(finish[0].Run.Cancelled);
    EXPECT_EQ(finish[0].Run.Written, 1);
    EXPECT_FALSE(finish[1].Run.Cancelled) << finish[1].Summary.toStdString();
    EXPECT_TRUE(finish[1].Summary.startsWith(QStringLiteral("4 files recovered"))) << finish[1].Summary.toStdString();
    for (const QString &said : {finish[1].Summary, finish[1].Comment})
        EXPECT_FALSE(said.contains(QStringLiteral("cancel"), Qt::CaseInsensitive)) << said.toStdString();
    ExpectRecovered(QStringLiteral("fat16.img"), QStringLiteral("Pictures"));
}

class WizardPages : public ::testing::Test, protected RecoveryWizardWindow {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

// A folder whose file lies in a torn record (ntfs-torn.img with Small/resident.txt's record
// 80 holding the previous write's sequence number at bytes 510-511, across its resident
// data): the main window's recover command writes it with the bytes the script wrote, and
// the finish page names it on a line of its own with the reason the status bar gives.
TEST_F(WizardPages, TheFinishPageNamesAFileWrittenFromATornRecord)
{
    if (!haveFixture(QStringLiteral("ntfs-torn.img")))
        GTEST_SKIP() << "fixture ntfs-torn.img missing";
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    const QString image = ChangedCopy(source, QStringLiteral("ntfs-torn.img"), [](QFile &f, const QByteArray &boot) {
        const qint64 record = qint64(le(boot, 48, 8)) * le(boot, 11, 2) * quint8(boot[13]) + 80 * 1024;
        if (!f.seek(record))
            return false;
        const QByteArray head = f.read(512);
        if (!head.startsWith("FILE"))
            return false;
        const quint64 before = (le(head, qint64(le(head, 4, 2)), 2) - 1) & 0xFFFF;
        const char two[] = {char(before & 0xFF), char(before >> 8)};
        return f.seek(record + 510) && f.write(two, 2) == 2;
    });
    ASSERT_FALSE(image.isEmpty());
    ASSERT_TRUE(SelectFolder(image, QStringLiteral("Small")));
    QString summary;
    QStringList listed;
    OnPage = [&](int page) {
        if (page != 8 || !summary.isEmpty())
            return;
        TfrmFinish *f = fRecoveryMaster->frmFinish;
        summary = (QStringList{f->lblSummary->text()} + plendor::test::FinishListLines(*f, true)).join(u'\n');
        listed = plendor::test::FinishListLines(*f, false);
        Picture(fRecoveryMaster, "h-ntfs-finish-torn-record.png");
        if (const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR"); !dir.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QStringLiteral("/h-ntfs-finish-torn-record-screen.png"));
    };
    Recover(w->acttvFoldersRecovery);
    const auto files = filePathsBelow(target.path());
    for (const auto &e : plendor::test::ReadFixtureRecord(QStringLiteral("ntfs-torn"))) {
        if (e.folder || e.sha.size() != 64 || !e.path.startsWith(QStringLiteral("Small/")))
            continue;
        ASSERT_TRUE(files.count(e.path)) << e.path.toStdString();
        EXPECT_EQ(sha256Of(files.at(e.path)).toStdString(), e.sha.toStdString()) << e.path.toStdString();
    }
    EXPECT_TRUE(summary.startsWith(QStringLiteral("2 files recovered"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("1 file was written from a damaged record")))
        << summary.toStdString();
    ASSERT_EQ(listed.size(), 1) << listed.join(u'|').toStdString();
    EXPECT_TRUE(listed[0].startsWith(QStringLiteral("Small/resident.txt: Damaged record: its MFT record 80 was written "
                                                    "only in part (bytes 0 to 511")))
        << listed[0].toStdString();

    // Again into an empty folder, the other file refused as the engine refuses a file whose
    // first cluster a live file holds: the refusal stands under a heading of its own, apart
    // from the torn record's.
    ASSERT_TRUE(QDir(target.path()).removeRecursively() && QDir().mkpath(target.path()));
    const auto recovery = RecoveryMasterLink.OnRecovery;
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace,
                                        const TSaveCopyNaming &copies) {
        if (QFileInfo(name).fileName() != QLatin1String("tiny.txt"))
            return recovery(n, ads, name, below, replace, copies);
        TFileSaveResult refused;
        refused.Status = TFileSaveStatus::Damaged;
        refused.Message = QStringLiteral("%1: not written: %2")
                              .arg(name, DeletedFirstClusterProblem(5, TClusterUse::InUse, QStringLiteral("Small/new.txt")));
        return refused;
    };
    summary.clear();
    listed.clear();
    QStringList headings;
    OnPage = [&](int page) {
        if (page != 8 || !summary.isEmpty())
            return;
        TfrmFinish *f = fRecoveryMaster->frmFinish;
        summary = f->lblSummary->text();
        headings = plendor::test::FinishListLines(*f, true);
        listed = plendor::test::FinishListLines(*f, false);
        Picture(fRecoveryMaster, "finish-refused-beside-torn.png");
    };
    Recover(w->acttvFoldersRecovery);
    RecoveryMasterLink.OnRecovery = recovery;
    EXPECT_TRUE(summary.startsWith(QStringLiteral("1 file recovered"))) << summary.toStdString();
    EXPECT_EQ(headings, (QStringList{QStringLiteral("1 file could not be recovered:"),
                                     QStringLiteral("1 file was written from a damaged record, so what it holds may be "
                                                    "wrong:")}));
    ASSERT_EQ(listed.size(), 2) << listed.join(u'|').toStdString();
    EXPECT_TRUE(listed[0].startsWith(QStringLiteral("Small/tiny.txt: "))) << listed[0].toStdString();
    EXPECT_TRUE(listed[0].contains(QStringLiteral("belongs to Small/new.txt now"))) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].startsWith(QStringLiteral("Small/resident.txt: Damaged record:"))) << listed[1].toStdString();
}

// A deleted FAT32 picture whose lost high half leaves two starts that begin as a PNG, saved by
// the recover command with the first-cluster question answered Save All into a folder that
// holds the user's own "high picture (2).png": the question about that name is headed with
// the file as found and names what stands there, each copy is written (the second under the
// next free number, the user's file untouched), counted, and named on the finish page with
// the first cluster it was read from.
TEST_F(WizardPages, SaveAllWritesEveryCopyAndTheFinishPageNamesEach)
{
    if (!haveFixture(QStringLiteral("fat32-hiword.img")))
        GTEST_SKIP() << "fixture fat32-hiword.img missing";
    const Int64 real = 70358, low = 4822;
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    // A PNG start where the picture's low half points, its cluster freed in both tables: a
    // candidate before the real one (their high halves' order: a PNG's row says nothing of how
    // it ends).
    const QString image = ChangedCopy(source, QStringLiteral("fat32-hiword.img"), [low](QFile &f, const QByteArray &boot) {
        if (!f.seek(plendor::test::Fat32ClusterOffset(boot, low)) || f.write(QByteArray::fromHex("89504E470D0A1A0A")) != 8)
            return false;
        if (!f.seek(0))
            return false;
        QByteArray whole = f.readAll();
        plendor::test::Fat32FreeCluster(whole, low);
        return f.seek(0) && f.write(whole) == whole.size();
    });
    ASSERT_FALSE(image.isEmpty());
    ASSERT_TRUE(QDir().mkpath(target.filePath(QStringLiteral("High Folder"))));
    QFile own(target.filePath(QStringLiteral("High Folder/high picture (2).png")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly) && own.write("the user's own") == 14);
    own.close();
    ASSERT_TRUE(SelectFolder(image, QStringLiteral("High Folder")));
    TfChangeFirstCluster dialog(w.get());
    TfChangeFirstCluster *previous = fChangeFirstCluster;
    fChangeFirstCluster = &dialog;
    dialog.cbDontShow->setChecked(false);
    int chosen = 0;
    QTimer answerCluster;
    answerCluster.setInterval(20);
    QObject::connect(&answerCluster, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &dialog || !dialog.isVisible())
            return;
        ++chosen;
        dialog.btnSaveAll->click();
    });
    answerCluster.start();
    QString heading, standing;
    const auto [summary, listed] = RecoverAnswering(
        [&](TfFileExists &prompt) {
            heading = prompt.lblName->text();
            standing = prompt.lblStanding->isVisibleTo(&prompt) ? prompt.lblStanding->text() : QString();
            Picture(&prompt, "file-exists-copy-both-names.png");
            prompt.btnRenameAll->click();
        },
        "finish-save-all-copies.png");
    fChangeFirstCluster = previous;
    EXPECT_GE(chosen, 1);
    EXPECT_EQ(heading, QStringLiteral("high picture.png"));
    EXPECT_EQ(standing, QStringLiteral("Already there: high picture (2).png"));
    const TSaveSummary &s = fRecoveryMaster->LastSummary;
    EXPECT_TRUE(s.Failures.empty()) << s.Failures[0].Name.toStdString() << ": " << s.Failures[0].Reason.toStdString();
    const auto files = filePathsBelow(target.path());
    ASSERT_TRUE(files.count(QStringLiteral("High Folder/high picture (3).png"))) << "the second copy";
    EXPECT_TRUE(plendor::test::readWholeFile(files.at(QStringLiteral("High Folder/high picture.png"))).startsWith("\x89PNG"));
    EXPECT_EQ(plendor::test::readWholeFile(files.at(QStringLiteral("High Folder/high picture (2).png"))), QByteArray("the user's own"));
    for (const auto &e : plendor::test::ReadFixtureRecord(QStringLiteral("fat32-hiword")))
        if (e.path == QLatin1String("High Folder/high picture.png") && e.sha.size() == 64)
            EXPECT_EQ(sha256Of(files.at(QStringLiteral("High Folder/high picture (3).png"))).toStdString(), e.sha.toStdString())
                << "the second copy is the picture";
    // Every copy written counts, and each is named with its start.
    EXPECT_EQ(s.Written, int(files.size()) - 1) << "all but the user's file";
    EXPECT_TRUE(listed.contains(QStringLiteral("High Folder/high picture.png: from first cluster 0x%1, written as "
                                               "High Folder/high picture.png").arg(low, 0, 16)))
        << listed.join(u'\n').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("High Folder/high picture.png: from first cluster 0x%1, written as "
                                               "High Folder/high picture (3).png").arg(real, 0, 16)))
        << listed.join(u'\n').toStdString();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("%1 files recovered").arg(s.Written))) << summary.toStdString();
}

// The target page refuses a folder where nothing can be written, with the reason, and stays;
// another folder then takes the files.
TEST_F(WizardPages, TargetWhereNothingCanBeWrittenIsRefusedOnItsPage)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("fat16.img"), QStringLiteral("Music")));
    QStringList refused;
    // Nobody may create files in /sys, root included (CI runs the tests as root, where a
    // folder's permissions stop nothing); a folder without write permission stops the rest.
    if (QFileInfo(QStringLiteral("/sys/kernel")).isDir())
        refused << QStringLiteral("/sys/kernel/Recovered files");
    QTemporaryDir locked;
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(locked.path()).constData(), 0555), 0);
        refused << locked.filePath(QStringLiteral("Recovered files"));
    }
    if (refused.isEmpty())
        GTEST_SKIP() << "no folder here refuses files to this user";
    bool pictured = false;
    Answer = [&](const TMsgRequest &r) {
        if (r.Icon == TMsgIcon::Warning && !pictured) {
            pictured = true;
            return PictureOfBox(r, "recovery-target-refused.png");
        }
        return (r.Buttons & mbOK) ? mbOK : r.Default;
    };
    QStringList stayed;
    OnPage = [&](int page) {
        if (page != 10 || !stayed.isEmpty())
            return;
        for (const QString &path : refused) {
            fRecoveryMaster->frmSaveOptions->edPath->setText(path);
            const int asked = int(questions.size());
            fRecoveryMaster->btnNext->click();
            stayed << QString::number(fRecoveryMaster->ActivePage());
            EXPECT_EQ(int(questions.size()), asked + 1) << path.toStdString();
            if (questions.size() > asked) {
                EXPECT_TRUE(questions.last().contains(path)) << questions.last().toStdString();
                EXPECT_TRUE(questions.last().contains(QStringLiteral("cannot be written to")))
                    << questions.last().toStdString();
            }
        }
    };
    Recover(w->acttvFoldersRecovery);
    ::chmod(QFile::encodeName(locked.path()).constData(), 0755);
    EXPECT_EQ(stayed, QStringList(refused.size(), QStringLiteral("10"))) << "the page stays after each refusal";
    EXPECT_TRUE(pages.contains(8));
    EXPECT_GT(fRecoveryMaster->LastSummary.Written, 0);
    EXPECT_TRUE(fRecoveryMaster->LastSummary.Refused.isEmpty());
}

// "Recover as many as fit?" answered yes: the large file that does not fit is skipped and
// listed, the smaller ones after it are written with their bytes.
TEST_F(WizardPages, FilesThatDoNotFitAreSkippedAndSmallerOnesAfterThemWritten)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("fat16.img"), QStringLiteral("Pictures")));
    // Room for the three small pictures and a little more, not for sunset.png (17,634 bytes),
    // which the folder lists between beach.jpg and deleted photo.jpg.
    fRecoveryMaster->Environment.FreeSpace = [](const QString &, Int64 &Free, Int64 &Block) {
        Free = 3654 + 4242 + 4363 + 500;
        Block = 1;
        return true;
    };
    QStringList written;
    const auto recovery = RecoveryMasterLink.OnRecovery;
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace,
                                               const TSaveCopyNaming &copies) {
        written << QFileInfo(name).fileName();
        return recovery(n, ads, name, below, replace, copies);
    };
    QString summary, skipped;
    bool invitation = true;
    OnPage = [&](int page) {
        if (page != 8 || !summary.isEmpty())
            return;
        TfrmFinish *f = fRecoveryMaster->frmFinish;
        summary = f->lblSummary->text();
        summary = (QStringList{summary} + plendor::test::FinishListLines(*f, true)).join(u'\n');
        const QStringList lines = plendor::test::FinishListLines(*f, false);
        skipped = lines.size() == 1 ? lines[0] : QString();
        invitation = f->pnShare->isVisibleTo(f);
        Picture(fRecoveryMaster, "recovery-finish-partial.png");
    };
    Recover(w->acttvFoldersRecovery);
    EXPECT_EQ(questions.filter(QStringLiteral("Recover as many as fit?")).size(), 1) << questions.join(u'\n').toStdString();
    EXPECT_EQ(written, (QStringList{"logo.bmp", "beach.jpg", "deleted photo.jpg"}));
    const TSaveSummary &s = fRecoveryMaster->LastSummary;
    EXPECT_EQ(s.NotFit, QStringList{"Pictures/Holiday 2023/sunset.png"});
    EXPECT_TRUE(s.Failures.empty());
    const auto files = filePathsBelow(target.path());
    EXPECT_EQ(files.size(), 3u);
    for (const auto &e : plendor::test::ReadFixtureRecord(QStringLiteral("fat16")))
        if (files.count(e.path))
            EXPECT_EQ(sha256Of(files.at(e.path)).toStdString(), e.sha.toStdString()) << e.path.toStdString();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("3 files recovered"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("1 file did not fit"))) << summary.toStdString();
    EXPECT_TRUE(skipped.startsWith(QStringLiteral("Pictures/Holiday 2023/sunset.png: "))) << skipped.toStdString();
    EXPECT_FALSE(invitation) << "no invitation after a partial recovery";
}

// A sparse file's holes take no room on a target that keeps them. The folder Sparse of ntfs.img
// holds 6 MiB of files, a few KiB of them data; the target has 1 MiB free. The options page
// says the data and the holes apart; the question before the run comes only where the target
// keeps no holes, with the room the files take there, and the run then leaves them out.
struct TRoomCase {
    const char *What;
    bool HoldsHoles;
};

class SparseRoom : public ::testing::TestWithParam<TRoomCase>, protected RecoveryWizardWindow {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

TEST_P(SparseRoom, TheRoomAskedForIsTheRoomTheRunTakes)
{
    const TRoomCase &c = GetParam();
    if (!haveFixture(QStringLiteral("ntfs.img")))
        GTEST_SKIP() << "fixture ntfs.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("ntfs.img"), QStringLiteral("Sparse")));
    constexpr qint64 kFree = 1 << 20;
    constexpr qint64 kLengths = 4194304 + 2097152;  // sparse.bin and all hole.bin
    fRecoveryMaster->Environment.FreeSpace = [](const QString &, Int64 &Free, Int64 &Block) {
        Free = kFree;
        Block = 4096;
        return true;
    };
    fRecoveryMaster->Environment.HoldsHoles = [&c](const QString &) { return c.HoldsHoles; };
    const std::string name = std::string("recovery-room-") + (c.HoldsHoles ? "holes" : "no-holes");
    Answer = [&](const TMsgRequest &r) {
        if (r.Text.contains(QStringLiteral("Recover as many as fit?")))
            return PictureOfBox(r, (name + "-question.png").c_str());
        return (r.Buttons & mbOK) ? mbOK : r.Default;
    };
    QString required, summary;
    OnPage = [&](int page) {
        if (page == 10 && required.isEmpty()) {
            required = fRecoveryMaster->frmSaveOptions->lblSpaceRequired->text();
            Picture(fRecoveryMaster, (name + "-page10.png").c_str());
        }
        if (page == 8 && summary.isEmpty()) {
            summary = fRecoveryMaster->frmFinish->lblSummary->text();
            Picture(fRecoveryMaster, (name + "-finish.png").c_str());
        }
    };
    Recover(w->acttvFoldersRecovery);

    // "Space required: 60 KB (61,440 bytes), and 5.94 MB (6,230,016 bytes) of holes"
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Space required: .+ \\(([\\d,]+) bytes\\), and .+ \\(([\\d,]+) bytes\\) of holes$"))
            .match(required);
    ASSERT_TRUE(m.hasMatch()) << required.toStdString();
    const qint64 data = m.captured(1).remove(u',').toLongLong(), holes = m.captured(2).remove(u',').toLongLong();
    EXPECT_EQ(data + holes, kLengths);
    EXPECT_GE(data, 60000) << "sparse.bin holds three runs of 20,000 bytes";
    EXPECT_LT(data, kFree);

    const QStringList asked = questions.filter(QStringLiteral("Recover as many as fit?"));
    const TSaveSummary &s = fRecoveryMaster->LastSummary;
    if (c.HoldsHoles) {
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
        EXPECT_TRUE(s.NotFit.isEmpty()) << s.NotFit.join(u'\n').toStdString();
        EXPECT_EQ(s.BytesWritten, data);
        EXPECT_EQ(s.HoleBytes, holes);
        EXPECT_TRUE(summary.contains(QStringLiteral(" of holes"))) << summary.toStdString();
        ExpectRecovered(QStringLiteral("ntfs.img"), QStringLiteral("Sparse"));
    } else {
        ASSERT_EQ(asked.size(), 1) << questions.join(u'\n').toStdString();
        EXPECT_EQ(asked[0].toStdString(), "The files need 6 MB (6,291,456 bytes), but the target has only 1 MB "
                                          "(1,048,576 bytes) free. Recover as many as fit?");
        EXPECT_EQ(s.NotFit.size(), 2) << s.NotFit.join(u'\n').toStdString();
        EXPECT_EQ(s.Written, 0);
    }
}

const TRoomCase kRoomCases[] = {{"KeepsHoles", true}, {"KeepsNone", false}};
INSTANTIATE_TEST_SUITE_P(Targets, SparseRoom, ::testing::ValuesIn(kRoomCases),
                         [](const ::testing::TestParamInfo<TRoomCase> &i) { return std::string(i.param.What); });

// A file of 4 GB or more bound for a FAT target: the question before the run and the finish
// page say the same of it. It is not written, the question says it will fail, and the finish
// page counts it among the failed with why. The volume is tests/fixtures/make_sparse_ntfs.py's
// (big.vmdk 1 TiB long between two small files), made at test time.
TEST_F(WizardPages, AFileTooLargeForFatIsSaidToFailBeforeAndAfterTheRun)
{
    if (!plendor::test::HaveTools({QStringLiteral("mkntfs"), QStringLiteral("ntfscp"), QStringLiteral("ntfstruncate")}))
        GTEST_SKIP() << "mkntfs or ntfs-3g's tools are not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("sparse.img"));
    const plendor::test::TToolRun made = plendor::test::RunTool(
        QStringLiteral("python3"), {plendor::test::sourcePath(QStringLiteral("tests/fixtures/make_sparse_ntfs.py")), image});
    ASSERT_TRUE(made.Ok) << made.Err.toStdString();
    ASSERT_TRUE(SelectFolder(image, QString()));
    fRecoveryMaster->Environment.IsFatTarget = [](const QString &) { return true; };
    fRecoveryMaster->Environment.HoldsHoles = [](const QString &) { return false; };
    fRecoveryMaster->Environment.FreeSpace = [](const QString &, Int64 &, Int64 &) { return false; };
    QString asked;
    Answer = [&](const TMsgRequest &r) {
        if (r.Text.contains(QStringLiteral("4 GB or more"))) {
            asked = r.Text;
            return PictureOfBox(r, "targets-fat-4gb-question.png");
        }
        return (r.Buttons & mbOK) ? mbOK : r.Default;
    };
    QString summary;
    QStringList listed;
    OnPage = [&](int page) {
        if (page != 8 || !summary.isEmpty())
            return;
        TfrmFinish *f = fRecoveryMaster->frmFinish;
        summary = (QStringList{f->lblSummary->text()} + plendor::test::FinishListLines(*f, true)).join(u'\n');
        listed = plendor::test::FinishListLines(*f, false);
        Picture(fRecoveryMaster, "targets-fat-4gb-finish.png");
    };
    Recover(w->acttvFoldersRecovery);

    EXPECT_EQ(asked.toStdString(), "The target's FAT file system cannot hold files of 4 GB or more: such files will not "
                                   "be written, and the finish page lists them as failed. Go on?");
    const TSaveSummary &s = fRecoveryMaster->LastSummary;
    ASSERT_EQ(s.Failures.size(), 1u);
    EXPECT_EQ(s.Failures[0].Name.section(u'/', -1), QStringLiteral("big.vmdk"));
    EXPECT_EQ(s.Skipped, 0);
    EXPECT_TRUE(summary.contains(QStringLiteral(", 0 skipped, 1 failed."))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("1 file could not be recovered:"))) << summary.toStdString();
    EXPECT_EQ(listed.filter(QStringLiteral("big.vmdk: the target cannot hold a file this large")).size(), 1)
        << listed.join(u'\n').toStdString();
    EXPECT_TRUE(filePathsBelow(target.path()).size() >= 2u);
    for (const auto &[path, file] : filePathsBelow(target.path()))
        EXPECT_FALSE(path.endsWith(QStringLiteral("big.vmdk"))) << path.toStdString();
}

// The finish page after all, some and none of the four chosen files were written: the count
// in its singular or plural form, the comment, and the invitation only when all came back.
struct TFinishCase {
    const char *What;
    std::vector<const char *> Written;  // the others fail
    const char *Summary;                // how the summary starts
    const char *Comment;                // how the wizard's comment starts
    bool Invitation;
};

class FinishTexts : public ::testing::TestWithParam<TFinishCase>, protected RecoveryWizardWindow {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

TEST_P(FinishTexts, CountCommentAndInvitationFollowTheRun)
{
    const TFinishCase &c = GetParam();
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("fat16.img"), QStringLiteral("Pictures")));
    const auto recovery = RecoveryMasterLink.OnRecovery;
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace,
                                               const TSaveCopyNaming &copies) {
        for (const char *kept : c.Written)
            if (QFileInfo(name).fileName() == QLatin1String(kept))
                return recovery(n, ads, name, below, replace, copies);
        TFileSaveResult failed;
        failed.Status = TFileSaveStatus::WriteFailed;
        failed.Error = EIO;
        failed.Message = QStringLiteral("writing %1 failed: Input/output error").arg(name);
        return failed;
    };
    QString summary, comment;
    bool invitation = false;
    int listed = -1;
    OnPage = [&](int page) {
        if (page != 8 || !summary.isEmpty())
            return;
        TfrmFinish *f = fRecoveryMaster->frmFinish;
        summary = f->lblSummary->text();
        comment = fRecoveryMaster->lblComments->text();
        invitation = f->pnShare->isVisibleTo(f);
        listed = int(plendor::test::FinishListLines(*f, false).size());
        Picture(fRecoveryMaster, ("recovery-finish-" + std::string(c.What) + ".png").c_str());
    };
    Recover(w->acttvFoldersRecovery);
    EXPECT_TRUE(summary.startsWith(QLatin1String(c.Summary))) << summary.toStdString();
    EXPECT_TRUE(comment.startsWith(QLatin1String(c.Comment))) << comment.toStdString();
    EXPECT_EQ(invitation, c.Invitation);
    EXPECT_EQ(listed, 4 - int(c.Written.size())) << "each failure is listed";
}

const TFinishCase kFinishCases[] = {
    {"all", {"logo.bmp", "beach.jpg", "sunset.png", "deleted photo.jpg"}, "4 files recovered", "The recovery is complete.",
     true},
    {"one", {"logo.bmp"}, "1 file recovered (", "Some files could not be recovered.", false},
    {"none", {}, "0 files recovered", "No file could be recovered.", false},
};
INSTANTIATE_TEST_SUITE_P(Runs, FinishTexts, ::testing::ValuesIn(kFinishCases),
                         [](const ::testing::TestParamInfo<TFinishCase> &i) { return std::string(i.param.What); });

// However the wizard ends, the status bar goes back from "Recovering files..." to what is
// selected: after a recovery that wrote nothing (every file of the folder lies past the end
// of a cut image), one that wrote everything, and a wizard closed before anything ran.
struct TWizardEndCase {
    const char *What;
    bool CutImage;    // Frag of fat16.img cut just before the folder's first file
    int LeaveOnPage;  // closes the wizard there (-1: save and finish)
    bool ByEscape;    // the Esc key rather than Close
    bool Written;     // files were written
    bool OneFile;     // a file chosen in the list is recovered rather than the folder
};

class WizardEnds : public ::testing::TestWithParam<TWizardEndCase>, protected RecoveryWizardWindow {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

TEST_P(WizardEnds, StatusBarShowsTheSelectionAgain)
{
    const TWizardEndCase &c = GetParam();
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    QString image = QStringLiteral("fat16.img");
    QTemporaryDir cut;
    if (c.CutImage) {
        // The folder's own entries lie below sector 1556, every file of it from there on.
        image = cut.filePath(QStringLiteral("cut.img"));
        ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("fat16.img")), image));
        QFile f(image);
        ASSERT_TRUE(f.resize(1556 * 512));
    }
    ASSERT_TRUE(SelectFolder(image, QStringLiteral("Frag")));
    TfrStatusBar *bar = w->frStatusBar;
    QString selected = QStringLiteral("Frag");
    QAction *command = w->acttvFoldersRecovery;
    if (c.OneFile) {
        auto *list = static_cast<TfrFileList *>(w->frFileList);
        ASSERT_GT(list->Model()->rowCount(), 0);
        const int file = list->Model()->Items().back().FileNumber;
        list->SelectItem(file);
        selected = Files.List[size_t(file)].FileInfo.strName;
        command = w->actRecovery;
    }
    ASSERT_TRUE(WaitUntil([&] { return bar->arCaptions[0]->text() == selected; }))
        << bar->arCaptions[0]->text().toStdString();
    QString during;
    w->CheckActionsEnabled();
    ASSERT_TRUE(command->isEnabled());
    RunWizardCommand(command, [&](TfRecoveryMaster *m) {
        during = bar->arCaptions[0]->text();
        if (m->ActivePage() == c.LeaveOnPage) {
            if (c.ByEscape)
                QTest::keyClick(m, Qt::Key_Escape);
            else
                m->btnClose->click();
            return;
        }
        AnswerSaveInto(m, target.path());
    });
    EXPECT_EQ(during, StatusBar[3]) << "while the wizard shows";
    EXPECT_FALSE(blnRecovering);
    EXPECT_EQ(bar->arCaptions[0]->text(), selected);
    EXPECT_EQ(fRecoveryMaster->LastSummary.Written > 0, c.Written);
    if (c.LeaveOnPage < 0) {
        EXPECT_EQ(fRecoveryMaster->LastSummary.Failures.empty(), c.Written);
    }
}

const TWizardEndCase kWizardEnds[] = {
    {"NothingWritten", true, -1, false, false, false},
    {"TheFileNotWritten", true, -1, false, false, true},
    {"AllWritten", false, -1, false, true, false},
    {"TheFileWritten", false, -1, false, true, true},
    {"ClosedOnTheTypePage", false, 7, false, false, false},
    {"EscOnTheSaveOptions", false, 10, true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Ways, WizardEnds, ::testing::ValuesIn(kWizardEnds),
                         [](const ::testing::TestParamInfo<TWizardEndCase> &i) { return std::string(i.param.What); });

// The finish page after a run that asked whether to write over files already in the target:
// the keyboard focus is on the wizard's own button, so Enter finishes; the share pictures
// take no focus.
TEST_F(WizardPages, EnterOnTheFinishPageAfterTheQuestionsFinishes)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("fat16.img"), QStringLiteral("Pictures")));
    // A first run fills the target; the second meets every file there.
    Recover(w->acttvFoldersRecovery);
    ASSERT_GT(fRecoveryMaster->LastSummary.Written, 1);
    pages.clear();
    TfFileExists prompt(w.get());
    fFileExists = &prompt;
    // The question, answered as a user does: the first file under the name typed, every
    // other one under its proposal, so that every file is written and the invitation shows.
    int asked = 0;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &prompt || !prompt.isVisible())
            return;
        (++asked == 1 ? prompt.btnRename : prompt.btnRenameAll)->click();
    });
    answer.start();
    QString focused, focusedName;
    bool shareTakesFocus = true;
    bool closedByEnter = false;
    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
        if (m->ActivePage() != 8) {
            AnswerSaveInto(m, target.path());
            return;
        }
        // The wizard's own focus: the control that has the keys while the wizard is active.
        QWidget *focus = m->focusWidget();
        focused = focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing");
        focusedName = focus && qobject_cast<QAbstractButton *>(focus) ? qobject_cast<QAbstractButton *>(focus)->text()
                                                                        : QString();
        shareTakesFocus = false;
        for (QPushButton *b : m->frmFinish->pnShare->findChildren<QPushButton *>())
            shareTakesFocus = shareTakesFocus || b->focusPolicy() != Qt::NoFocus || b->autoDefault();
        Picture(m, "recovery-finish-after-questions.png");
        // Enter on a share picture would open a web address: not pressed there.
        if (focus && m->frmFinish->pnShare->isAncestorOf(focus)) {
            m->btnNext->click();
            return;
        }
        QTest::keyClick(focus ? focus : m, Qt::Key_Return);
        closedByEnter = !m->isVisible();
        if (!closedByEnter)
            m->btnNext->click();
    });
    fFileExists = nullptr;
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(focusedName.toStdString(), fRecoveryMaster->btnNext->text().toStdString()) << focused.toStdString();
    EXPECT_FALSE(shareTakesFocus);
    EXPECT_TRUE(closedByEnter) << "Enter finished the wizard";
    const int first = fRecoveryMaster->LastSummary.Written;
    EXPECT_TRUE(fRecoveryMaster->frmFinish->pnShare->isVisibleTo(fRecoveryMaster->frmFinish)) << "every file written";
    EXPECT_EQ(int(filePathsBelow(target.path()).size()), 2 * first) << "each file a second time, renamed";
}

// A folder whose names meet once repaired (a:b.txt, a*b.txt, ... beside the real a_b.txt),
// saved with "Replace characters" ticked into a target that already holds a_b.txt: the one
// question is about that file, Replace All writes over it alone, every file of the folder is
// there afterwards with its bytes, the real names stay their files' and the finish page counts
// what is there and names each file written under another name.
TEST_F(WizardPages, RepairedNamesCostNoFileAndTheFinishPageNamesThem)
{
    if (!haveFixture(QStringLiteral("ntfs-clash.img")))
        GTEST_SKIP() << "fixture ntfs-clash.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("ntfs-clash.img"), QStringLiteral("Clash")));
    Master_Recovery_CanReplaceSymbols = true;
    Master_Recovery_UnknownSymbols = QStringLiteral("_");
    ASSERT_TRUE(QDir().mkpath(target.filePath(QStringLiteral("Clash"))));
    QFile old(target.filePath(QStringLiteral("Clash/a_b.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older a_b.txt");
    old.close();
    QStringList asked;
    const auto [summary, listed] = RecoverAnswering(
        [&](TfFileExists &prompt) {
            asked << prompt.lblName->text();
            prompt.btnReplaceAll->click();
        },
        "recovery-finish-renamed.png");
    EXPECT_EQ(asked, QStringList{QStringLiteral("a_b.txt")}) << "only the file that stood there before";

    // Every file of the folder, by its bytes, under its own name or a numbered repair (in the
    // order the folder lists them), the stream beside its file.
    const std::map<QString, QString> expected = {
        {"a*b.txt", "a_b (2).txt"}, {"a?b.txt", "a_b (3).txt"}, {"a|b.txt", "a_b (4).txt"},
        {"a\"b.txt", "a_b (5).txt"}, {"a<b.txt", "a_b (6).txt"}, {"a>b.txt", "a_b (7).txt"},
        {"a\\b.txt", "a_b (8).txt"}, {"a:b.txt", "a_b (9).txt"}, {"a_b.txt", "a_b.txt"},
        {"c" + QString(QChar(0x85)) + "d.txt", "c_d (2).txt"}, {"c_d.txt", "c_d.txt"}, {"s.txt", "s.txt"},
        {"s.txt~x", "s.txt~x"}, {"s.txt:x", "s (2).txt~x"}};
    const auto written = filePathsBelow(target.path());
    int files = 0;
    for (const auto &e : plendor::test::ReadFixtureRecord(QStringLiteral("ntfs-clash"))) {
        if (e.folder || !e.path.startsWith(QStringLiteral("Clash/")))
            continue;
        SCOPED_TRACE(e.path.toStdString());
        const auto to = expected.find(e.path.mid(6));
        ASSERT_NE(to, expected.end());
        const auto file = written.find("Clash/" + to->second);
        ASSERT_NE(file, written.end()) << "not recovered as " << to->second.toStdString();
        EXPECT_EQ(sha256Of(file->second), e.sha);
        ++files;
    }
    EXPECT_EQ(files, 14);  // 13 files and the stream beside s.txt
    EXPECT_EQ(int(filePathsBelow(target.path()).size()), 14) << "nothing else, the older a_b.txt replaced";
    const TSaveSummary &s = fRecoveryMaster->LastSummary;
    EXPECT_EQ(s.Written, 13);
    EXPECT_TRUE(s.Failures.empty());
    EXPECT_EQ(s.Renamed.size(), 10u);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("13 files recovered"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("10 files or folders were written under other names than their own:")))
        << summary.toStdString();
    // Each with why.
    for (const char *line : {"Clash/a:b.txt: written as Clash/a_b (9).txt: ", "Clash/s.txt:x: written as Clash/s (2).txt~x: "})
        EXPECT_EQ(listed.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(QString::fromUtf8(line))
                                                   + QStringLiteral(".+")))
                      .size(),
                  1)
            << line << " in " << listed.join(u'\n').toStdString();
}

// The folder of clashing names saved a second time into the folder that already holds them,
// every question answered with Rename (the proposal as it stands): each question is headed
// with the name as found (a:b.txt, not its repair a_b.txt), every file comes out a second
// time under a new name, and the finish page names each of them, its count that of its lines.
TEST_F(WizardPages, FinishPageNamesEveryFileWrittenUnderAnotherNameWhateverTheAnswer)
{
    if (!haveFixture(QStringLiteral("ntfs-clash.img")))
        GTEST_SKIP() << "fixture ntfs-clash.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("ntfs-clash.img"), QStringLiteral("Clash")));
    Master_Recovery_CanReplaceSymbols = true;
    Master_Recovery_UnknownSymbols = QStringLiteral("_");
    Recover(w->acttvFoldersRecovery);
    const int first = fRecoveryMaster->LastSummary.Written;
    ASSERT_EQ(first, 13);
    const auto before = filePathsBelow(target.path());
    ASSERT_EQ(before.size(), 14u);

    QStringList asked;
    QString standing;
    const auto [summary, listed] = RecoverAnswering(
        [&](TfFileExists &prompt) {
            asked << prompt.lblName->text();
            if (asked.back() == QLatin1String("a:b.txt")) {
                // Which file Replace would write over, beside the name as found.
                standing = prompt.lblStanding->isVisibleTo(&prompt) ? prompt.lblStanding->text() : QString();
                Picture(&prompt, "file-exists-name-as-found.png");
            }
            prompt.btnRename->click();
        },
        "recovery-finish-every-rename.png");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Already there: a_b( \\(\\d+\\))?\\.txt$")).match(standing).hasMatch())
        << standing.toStdString();

    const auto after = filePathsBelow(target.path());
    EXPECT_EQ(after.size(), 2 * before.size()) << "every file a second time";
    const TSaveSummary &s = fRecoveryMaster->LastSummary;
    EXPECT_EQ(s.Written, first);
    // Each file of this run was written under a new name, so each is named, once.
    EXPECT_EQ(s.Renamed.size(), after.size() - before.size());
    EXPECT_EQ(listed.size(), int(s.Renamed.size()));
    EXPECT_TRUE(summary.contains(QStringLiteral("%1 files or folders were written under other names than their own:")
                                     .arg(s.Renamed.size())))
        << summary.toStdString();
    QSet<QString> newPaths;
    for (const auto &[path, file] : after)
        if (!before.count(path))
            newPaths.insert(QStringLiteral("Clash/") + path.section(u'/', -1));
    for (const TSaveRenamed &r : s.Renamed) {
        EXPECT_TRUE(newPaths.contains(r.Written)) << r.Written.toStdString();
        EXPECT_FALSE(r.Reason.isEmpty()) << r.Found.toStdString();
        EXPECT_TRUE(listed.contains(QStringLiteral("%1: written as %2: %3")
                                        .arg(VisibleMarks(r.Found), VisibleMarks(r.Written), VisibleMarks(r.Reason))))
            << r.Found.toStdString();
    }
    // The real a_b.txt is asked about under its name, a:b.txt under its own.
    EXPECT_EQ(asked.count(QStringLiteral("a_b.txt")), 1) << asked.join(u'\n').toStdString();
    EXPECT_EQ(asked.count(QStringLiteral("a:b.txt")), 1) << asked.join(u'\n').toStdString();
}

// The recovery type's picture fades into the heading; Next pressed within the fade leaves the
// whole picture of the chosen type there, not a blend, on every page that follows.
TEST_F(WizardPages, HeadingPictureIsWholeAfterNextWithinTheFade)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("fat16.img"), QStringLiteral("Music")));
    QImage onPage10, expected;
    bool fading = false;
    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
        switch (m->ActivePage()) {
        case 7:
            if (expected.isNull()) {
                // From the burn picture to the save picture: Next within the first steps. The
                // fade takes fewer steps here, so the test waits less.
                m->frmCheckRecoverType->AnimationStep = 24;
                m->frmCheckRecoverType->rbBurn->click();
                ASSERT_TRUE(WaitUntil([&] { return !m->frmCheckRecoverType->tmrAnimation->isActive(); }));
                m->frmCheckRecoverType->rbSave->click();
                QTest::qWait(40);
                fading = m->frmCheckRecoverType->tmrAnimation->isActive();
                expected = RecoverTypePicture(0, false);
                m->btnNext->click();
            }
            break;
        case 10:
            if (onPage10.isNull()) {
                // Waits for the fade to end: 24 steps of 16 ms.
                WaitUntil([&] { return !m->frmCheckRecoverType->tmrAnimation->isActive(); });
                onPage10 = m->imgLogo->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
            }
            m->btnClose->click();
            break;
        default: break;
        }
    });
    ASSERT_FALSE(expected.isNull());
    EXPECT_TRUE(fading) << "Next was pressed within the fade";
    EXPECT_TRUE(onPage10 == expected) << "the heading shows the save picture whole";
}

// Next's caption and the heading of the output pages: Upload on the FTP folder page, and the
// image's own headings on the file and writing pages of an ISO image.
TEST_F(WizardPages, OutputPagesNameTheirOutput)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    ASSERT_TRUE(SelectFolder(QStringLiteral("fat16.img"), QStringLiteral("Music")));
    struct TShown {
        QString Heading, Comment, Next;
    };
    std::map<int, TShown> shown;
    const QString iso = target.filePath(QStringLiteral("music.iso"));
    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
        const int page = m->ActivePage();
        if (!shown.count(page))
            shown[page] = {m->lblHeading->text(), m->lblComments->text(), m->btnNext->text()};
        switch (page) {
        case 7:
            m->frmCheckRecoverType->rbCreateISO->click();
            m->btnNext->click();
            break;
        case 17:
            m->frmImageOptions->edPath->setText(iso);
            m->btnNext->click();
            break;
        case 15: {
            Picture(m, "wizard-iso-page15.png");
            m->btnNext->click();
            break;
        }
        case 16:
            if (m->btnNext->text() == TextOr(e_Controls[19], "Finish")) {
                Picture(m, "wizard-iso-page16.png");
                m->btnNext->click();
            }
            break;
        default: break;
        }
    });
    // The FTP road to its folder page, against a server on this machine.
    TFtpTestServer server(TFtpTestServer::Plain);
    ASSERT_GT(server.Port(), 0);
    Master_FTP_ServerName = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    Master_FTP_UserName = QStringLiteral("user");
    Master_FTP_RememberPassword = false;
    Master_FTP_RemoteDir.clear();
    RunWizardCommand(w->acttvFoldersRecovery, [&](TfRecoveryMaster *m) {
        const int page = m->ActivePage();
        switch (page) {
        case 7: m->frmCheckRecoverType->rbFTPUpload->click(); break;
        case 20:
            m->frmFTPOptions->edPassword->setText(QStringLiteral("secret"));
            m->frmFTPOptions->cbPlain->setChecked(true);
            break;
        case 21:
            shown[page] = {m->lblHeading->text(), m->lblComments->text(), m->btnNext->text()};
            m->btnClose->click();
            return;
        default: break;
        }
        m->btnNext->click();
    });
    Master_FTP_Plain = false;

    const struct {
        int Page;
        QString Heading, Next;
    } expected[] = {
        {15, MasterFileSelection[16], e_Controls[13]},
        {16, MasterFinalAction[16], e_Controls[1]},
        {21, MasterFTPClient[0], e_Controls[23]},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.Page);
        ASSERT_TRUE(shown.count(e.Page));
        EXPECT_EQ(shown[e.Page].Heading.toStdString(), e.Heading.toStdString());
        EXPECT_EQ(shown[e.Page].Next.toStdString(), e.Next.toStdString());
        EXPECT_FALSE(shown[e.Page].Heading.contains(QStringLiteral("disc"), Qt::CaseInsensitive));
        EXPECT_FALSE(shown[e.Page].Comment.contains(QStringLiteral("disc"), Qt::CaseInsensitive))
            << shown[e.Page].Comment.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(iso));
}

}  // namespace
