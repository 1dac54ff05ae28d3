// The main window's recover command on a folder of a fixture image, the recovery wizard driven
// page by page as a user clicks through it, the files written into a temporary folder and
// compared with what the fixture script wrote.
#include "MainWindowFixture.h"

#include "app/uRecoveryLink.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uRecoveryMasterLink.h"
#include "recovery/uSaveOptions.h"
#include "recovery/uSaveProgress.h"
#include "recovery/uFinish.h"
#include "tests/support/FixtureRecord.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::WaitUntil;

QString sha256Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

// Every regular file below Folder, by its path relative to it.
std::map<QString, QString> filesBelow(const QString &Folder)
{
    std::map<QString, QString> out;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out[QDir(Folder).relativeFilePath(p)] = p;
    }
    return out;
}

struct TFolderCase {
    const char *Image;
    const char *Folder;
};

class RecoveryWizardWindow : protected MainWindowFixture {
protected:
    void Open()
    {
        OpenWindow();
        InstallRecoveryMaster(w.get());
        Master_Recovery_Remember = false;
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
        QPersistentModelIndex at = MountByCommand(fixturePath(Image));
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
        bool busy = false;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            TfRecoveryMaster *m = fRecoveryMaster;
            if (busy || !m || !m->isVisible())
                return;
            busy = true;
            pages << m->ActivePage();
            if (OnPage)
                OnPage(m->ActivePage());
            switch (m->ActivePage()) {
            case 7: m->btnNext->click(); break;
            case 10:
                m->frmSaveOptions->edPath->setText(target.path());
                m->btnNext->click();
                break;
            case 8: m->btnNext->click(); break;
            default: break;
            }
            busy = false;
        });
        driver.start();
        Command->trigger();
        driver.stop();
        ASSERT_TRUE(fRecoveryMaster && !fRecoveryMaster->isVisible());
    }

    // Every recoverable file of the record below Folder came out under Folder in the target
    // with the bytes the script wrote, and its time stamp from the disk.
    void ExpectRecovered(const QString &Image, const QString &Folder)
    {
        const auto written = filesBelow(target.path());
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

    // Saves a picture of the wizard when PLENDOR_SCREENSHOT_DIR names a folder (run under
    // xvfb-run with the xcb platform to see what a user sees).
    static void Picture(QWidget *Wizard, const char *Name)
    {
        const QString dir = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            Wizard->grab().save(dir + QLatin1Char('/') + QLatin1String(Name));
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
    const auto written = filesBelow(target.path());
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
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace) {
        const TFileSaveResult r = recovery(n, ads, name, below, replace);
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
    RecoveryMasterLink.OnRecovery = [&](int n, int ads, const QString &name, const QString &below, bool replace) {
        const auto progress = OnRecoveryProgress;
        OnRecoveryProgress = [&, progress](Int64 bytes) {
            if (progress)
                progress(bytes);
            if (!pressed) {
                pressed = true;
                fRecoveryMaster->btnNext->click();
            }
        };
        return recovery(n, ads, name, below, replace);
    };
    Recover(w->acttvFoldersRecovery);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(fRecoveryMaster->LastSummary.Cancelled);
    EXPECT_TRUE(filesBelow(target.path()).empty()) << "neither a part file nor a temporary one stays";
}

}  // namespace
