// The full recovery wizard as a user goes through it from the main window's Master command:
// a fixture image chosen as the drive, JPEG files only, deleted files only; the results page
// analyses the drive in place, and the checked files are saved into a temporary folder and
// compared with what the fixture script wrote. Stopping the analysis at once, and closing the
// wizard while it runs, keep what was found and end cleanly.
#include "MainWindowFixture.h"

#include "app/uRecoveryLink.h"
#include "core/uSettings.h"
#include "engine/e_uGeneral.h"
#include "recovery/uCheckRecoverType.h"
#include "recovery/uMasterAnalyseType.h"
#include "recovery/uMasterChooseDrive.h"
#include "recovery/uMasterFileOptions.h"
#include "recovery/uMasterFileTypes.h"
#include "recovery/uMasterReAnalyse.h"
#include "recovery/uMasterResult.h"
#include "recovery/uRecoveryMaster.h"
#include "recovery/uSaveOptions.h"
#include "_shared_units/units/widgets/uRename.h"
#include "tests/support/FinishLines.h"
#include "tests/support/FixtureRecord.h"
#include "tests/support/SlashNamesVolume.h"
#include "tests/support/SleuthKit.h"
#include "tests/ui/WizardDriver.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTimer>

#include <map>

namespace {

using plendor::test::fixturePath;
using plendor::test::haveFixture;
using plendor::test::sha256Of;

// Name and size of a listed or recorded file. A deleted FAT entry without a long name has
// lost its first letter on the disk, so names compare from their second character on.
using TNameSize = std::pair<QString, qint64>;
TNameSize Key(const QString &Name, qint64 Size)
{
    return {Name.mid(1).toLower(), Size};
}

class FullWizardWindow : public ::testing::Test, protected MainWindowFixture {
protected:
    void SetUp() override
    {
        Master_ShowOnStartup = ShowOnStartup;
        OpenWindow();
        InstallRecoveryMaster(w.get());
        Master_Recovery_Remember = false;
        Master_Recovery_Type = 0;
        Master_AutoClose = false;
        // A deleted short name has lost its first letter: it is saved with the stand-in.
        Master_Recovery_CanReplaceSymbols = true;
    }
    void TearDown() override
    {
        Master_ShowOnStartup = false;
        RemoveRecoveryMaster();
        OnRecoveryProgress = nullptr;
        CloseWindow();
    }

    // The drive of Image (a fixture's name, or a path), mounted as the command channel mounts
    // it; -1 when it failed.
    int Mount(const QString &Image)
    {
        const QPersistentModelIndex root = MountByCommand(QFileInfo(Image).isAbsolute() ? Image : fixturePath(Image));
        if (!root.isValid() || Files.IsWrongNumber(Node(root)->Data))
            return -1;
        return Files.List[size_t(Node(root)->Data)].FileInfo.aDriveNumber;
    }

    // Chooses only the type Ext on the file-type page.
    static void ChooseOnlyType(TfrmMasterFileTypes *page, const QString &Ext)
    {
        page->rbFileTypes->click();
        page->actClearSelection->trigger();
        const TMasterFileTypes &types = e_uSignatures::MasterFileTypes;
        for (const QModelIndex &t : page->TypeNodes())
            if (types[size_t(t.data(TfrmMasterFileTypes::NodeDataRole).toInt())].Ext.compare(u'.' + Ext, Qt::CaseInsensitive) == 0)
                page->FileTypesModel->setData(t, Qt::Checked, Qt::CheckStateRole);
    }

    // Runs the Master command; OnPage answers each page shown (true: it handled the page).
    // The default answers go through the wizard to the end with JPG and deleted only.
    void RunMaster(int Drive, const std::function<bool(TfRecoveryMaster *)> &OnPage = {})
    {
        ASSERT_TRUE(w->actMaster->isEnabled());
        RunWizardCommand(w->actMaster, [&](TfRecoveryMaster *m) {
            const int page = m->ActivePage();
            if (pages.isEmpty() || pages.back() != page)
                pages << page;
            if (!(OnPage && OnPage(m))) {
                switch (page) {
                case 0:
                case 2:
                case 7:
                case 8: m->btnNext->click(); break;
                case 1:
                    m->frmMasterChooseDrive->SetDriveNumber(Drive);
                    m->btnNext->click();
                    break;
                case 3:
                    ChooseOnlyType(m->frmMasterFileTypes, QStringLiteral("JPG"));
                    m->btnNext->click();
                    break;
                case 4:
                    m->frmMasterFileOptions->cbDeletedOnly->setChecked(true);
                    m->btnNext->click();
                    break;
                case 5: m->btnNext->click(); break;
                case 6:
                    if (!m->frmMasterResult->IsWorking()) {
                        listed = Listed(m);
                        m->btnNext->click();
                    }
                    break;
                case 10:
                    m->frmSaveOptions->edPath->setText(target.path());
                    m->btnNext->click();
                    break;
                default: break;
                }
            }
        });
        ASSERT_FALSE(fRecoveryMaster->isVisible());
    }

    // The same with every type, to the end; Headings and Lines are the finish page's, which is
    // pictured as Shot.
    void RunMasterEveryType(int Drive, QStringList &Headings, QStringList &Lines, const char *Shot)
    {
        RunMaster(Drive, [&](TfRecoveryMaster *m) {
            switch (m->ActivePage()) {
            case 3: m->btnNext->click(); return true;  // every type
            case 8:
                Headings = plendor::test::FinishListLines(*m->frmFinish, true);
                Lines = plendor::test::FinishListLines(*m->frmFinish, false);
                Picture(m, Shot);
                return false;
            default: return false;
            }
        });
    }

    // The rows of the results page: name and size.
    static std::multiset<TNameSize> Listed(TfRecoveryMaster *m)
    {
        std::multiset<TNameSize> out;
        TfrmMasterResult *r = m->frmMasterResult;
        for (int row = 0; row < r->Model->rowCount(); ++row) {
            const int n = r->Results.FileNumberOf(size_t(r->Model->ResultRow(row)));
            out.insert(Key(Files.List[size_t(n)].FileInfo.strName, Files.List[size_t(n)].FileInfo.aSize));
        }
        return out;
    }

    // The deleted JPEG files of the fixture's record.
    static std::multiset<TNameSize> DeletedJpegs(const QString &Name)
    {
        std::multiset<TNameSize> out;
        for (const auto &e : plendor::test::ReadFixtureRecord(Name))
            if (!e.folder && e.deleted && e.path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
                out.insert(Key(e.path.section(u'/', -1), e.size));
        return out;
    }

    bool ShowOnStartup = false;
    QTemporaryDir target;
    QList<int> pages;
    std::multiset<TNameSize> listed;
};

TEST_F(FullWizardWindow, DeletedJpegsOfTheImageAreListedAndSavedWithTheirBytes)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    const int drive = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(drive, 0);
    RunMaster(drive);
    EXPECT_EQ(pages.mid(0, 5), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(pages.contains(6) && pages.contains(10) && pages.contains(8)) << "results, save options, finish";
    const auto expected = DeletedJpegs(QStringLiteral("fat16"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(listed, expected);
    // Saved below the folders they lay in on the drive, each with the bytes the script wrote.
    std::map<TNameSize, QString> saved;
    QDirIterator it(target.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        saved[Key(f.fileName(), f.size())] = f.filePath();
    }
    EXPECT_EQ(saved.size(), expected.size());
    int checked = 0;
    for (const auto &e : plendor::test::ReadFixtureRecord(QStringLiteral("fat16"))) {
        if (!e.recoverable || !e.deleted || !e.path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
            continue;
        ++checked;
        const auto at = saved.find(Key(e.path.section(u'/', -1), e.size));
        ASSERT_NE(at, saved.end()) << e.path.toStdString();
        EXPECT_EQ(sha256Of(at->second).toStdString(), e.sha.toStdString()) << e.path.toStdString();
        // The folders as on the drive; a deleted FAT name has lost its first letter.
        EXPECT_EQ(QFileInfo(QDir(target.path()).relativeFilePath(at->second)).path(), QFileInfo(e.path).path());
    }
    EXPECT_EQ(checked, int(expected.size()));
    EXPECT_EQ(fRecoveryMaster->LastSummary.Written, int(expected.size()));
    EXPECT_TRUE(fRecoveryMaster->LastSummary.Failures.empty());
    EXPECT_NE(Drives.List[size_t(drive)].Analysed, aiNone);
}

// The results road with "Replace characters" unticked, on a card made by mkfs.vfat and mtools
// whose folders KEEP and HOLD and file READ.TXT were deleted: their short names lost their
// first letters ("?EEP", "?OLD", "?EAD.TXT"). The first folder is asked about in the Rename
// Folder question, where the user ticks the box with "-"; the other folder and the file then
// take "-" without a question, the files in the folders keep their long names, and the finish
// page names the folders and the file written in another form.
TEST_F(FullWizardWindow, FoldersOfTheResultsAreAskedAboutAndSaidAsFilesAre)
{
    QTemporaryDir images;
    const QString image = images.filePath(QStringLiteral("keep.img"));
    QString why = plendor::test::MakeMtoolsVolume(image, {{QStringLiteral("KEEP/"), {}, 0},
                                                         {QStringLiteral("HOLD/"), {}, 0},
                                                         {QStringLiteral("Live/"), {}, 0},
                                                         {QStringLiteral("KEEP/Note one.txt"), "first note", 0},
                                                         {QStringLiteral("KEEP/Note two.txt"), "second note", 0},
                                                         {QStringLiteral("HOLD/Old list.txt"), "old list", 0},
                                                         {QStringLiteral("READ.TXT"), "read me", 0},
                                                         {QStringLiteral("Live/Live file.txt"), "live", 0}});
    for (const char *gone : {"KEEP", "HOLD", "READ.TXT"})
        if (why.isEmpty())
            why = plendor::test::MtoolsDeleteTree(image, QString::fromLatin1(gone));
    if (!why.isEmpty()) {
        EXPECT_TRUE(why.contains(QLatin1String("not installed"))) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    const int drive = Mount(image);
    ASSERT_GE(drive, 0);
    // The box unticked, for this test only; the program's rename dialog, for this test only,
    // answered as a user does: the box ticked, "-" typed in it.
    QStringList asked;
    const TRenameQuestion dialog(w.get(), [&](TfRename &question) {
        asked << question.windowTitle() + QStringLiteral(": ") + question.edOldFileName->text();
        Picture(&question, "rename-folder-question.png");
        question.cbReplaceSymbols->setChecked(true);
        question.edUnknownSymbols->setText(QStringLiteral("-"));
        question.btnRename->click();
    });
    QStringList headings, lines;
    RunMasterEveryType(drive, headings, lines, "rename-folder-finish.png");
    EXPECT_TRUE(Master_Recovery_CanReplaceSymbols) << "the box ticked in the question is kept as the setting";
    EXPECT_EQ(asked, QStringList{QStringLiteral("Rename Folder: ?EEP")}) << asked.join(u'|').toStdString();
    QStringList written;
    for (QDirIterator it(target.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        written << QDir(target.path()).relativeFilePath(it.next());
    // The short name's extension is listed in the case its entry's flag gives: compared
    // without regard to case.
    for (QString &f : written)
        f = f.toLower();
    written.sort();
    EXPECT_EQ(written, (QStringList{QStringLiteral("-ead.txt"), QStringLiteral("-eep/note one.txt"),
                                    QStringLiteral("-eep/note two.txt"), QStringLiteral("-old/old list.txt")}))
        << written.join(u'|').toStdString();
    EXPECT_EQ(plendor::test::readWholeFile(target.filePath(QStringLiteral("-EEP/Note one.txt"))), "first note");
    EXPECT_EQ(headings, QStringList{QStringLiteral("3 files or folders were written under other names than their own:")})
        << headings.join(u'|').toStdString();
    for (QString &l : lines)
        l = l.toLower();
    lines.sort();
    // Each with why: the folder asked about with the name the question gave it, the others
    // repaired with the character chosen there.
    const QString repaired = QStringLiteral(": a file name holds no control characters, no \\ / : * ? \" < > | and at most "
                                            "255 bytes; written with \"-\" in place of ?");
    EXPECT_EQ(lines, (QStringList{QStringLiteral("?ead.txt: written as -ead.txt") + repaired,
                                  QStringLiteral("?eep: written as -eep: the name given in answer to a question, with \"-\" "
                                                 "in place of ?"),
                                  QStringLiteral("?old: written as -old") + repaired}))
        << lines.join(u'|').toStdString();
}

// A FAT32 volume whose deleted long names hold "/" (tests/support/SlashNamesVolume.h): the
// results road keeps each name whole, a folder "gone/dir" one folder and a file "del/x.txt"
// one file at the root, each repaired as a backslash is, and the finish page names them.
TEST_F(FullWizardWindow, NamesHoldingASlashAreOneNameOnTheResultsRoad)
{
    QTemporaryDir images;
    const QString image = images.filePath(QStringLiteral("slash.img"));
    if (const QString why = plendor::test::MakeSlashNamesVolume(image); !why.isEmpty()) {
        EXPECT_TRUE(why.contains(QLatin1String("not installed"))) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    const int drive = Mount(image);
    ASSERT_GE(drive, 0);
    Master_Recovery_UnknownSymbols = QStringLiteral("_");
    QStringList headings, lines;
    RunMasterEveryType(drive, headings, lines, "slash-names-finish.png");
    std::map<QString, QByteArray> expected;
    for (const plendor::test::TSlashFile &f : plendor::test::SlashNamesLayout()) {
        QStringList path;
        for (const QString &name : f.Path)
            path << QString(name).replace(u'/', u'_').replace(u'\\', u'_');
        if (f.Deleted)
            expected[path.join(u'/')] = f.Data;
    }
    EXPECT_EQ(plendor::test::filesBelow(target.path()), expected);
    EXPECT_EQ(headings, QStringList{QStringLiteral("3 files or folders were written under other names than their own:")})
        << headings.join(u'|').toStdString();
    lines.sort();
    const QString repaired = QStringLiteral(": a file name holds no control characters, no \\ / : * ? \" < > | and at most "
                                            "255 bytes; written with \"_\" in place of /");
    EXPECT_EQ(lines, (QStringList{QStringLiteral("del/x.txt: written as del_x.txt") + repaired,
                                  QStringLiteral("gone/dir/g/2.txt: written as gone_dir/g_2.txt") + repaired,
                                  QStringLiteral("gone/dir: written as gone_dir") + repaired}))
        << lines.join(u'|').toStdString();
}

// The full wizard recovers as a recovery from the window does: once it has closed, the
// status bar tells about the selection again, not about a recovery.
TEST_F(FullWizardWindow, StatusBarShowsTheSelectionAgainAfterTheWizard)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    const int drive = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(drive, 0);
    w->SelectNode(Folders.GetDriveRootNode(drive));
    TfrStatusBar *bar = w->frStatusBar;
    const QString caption = Drives.List[size_t(drive)].Caption;
    ASSERT_TRUE(plendor::test::WaitUntil([&] { return bar->arCaptions[0]->text() == caption; }));
    RunMaster(drive);
    ASSERT_TRUE(pages.contains(8));
    EXPECT_FALSE(blnRecovering);
    EXPECT_EQ(bar->arCaptions[0]->text(), caption);
}

// Next pressed as soon as the analysis found its first file, the question answered yes: the
// page stays with the files found so far, all of them checked and all of them deleted JPEGs;
// or the wizard closed then: it asks, stops and closes once the analysis has returned.
struct TStopCase {
    const char *Name;
    bool Close;
};

class FullWizardStop : public FullWizardWindow, public ::testing::WithParamInterface<TStopCase> {};

TEST_P(FullWizardStop, KeepsWhatWasFoundAndEndsCleanly)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    const int drive = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(drive, 0);
    Answer = [](const TMsgRequest &) { return mbOK; };
    bool stopped = false, allChecked = false;
    int rows = -1;
    const auto added = Files.OnAdded;
    Files.OnAdded = [&](int n) {
        added(n);
        TfRecoveryMaster *m = fRecoveryMaster;
        if (stopped || !m || m->ActivePage() != 6 || !m->frmMasterResult->IsWorking())
            return;
        stopped = true;
        if (GetParam().Close)
            m->close();
        else
            m->btnNext->click();
    };
    const std::multiset<TNameSize> expected = DeletedJpegs(QStringLiteral("fat16"));
    std::multiset<TNameSize> seen;
    RunMaster(drive, [&](TfRecoveryMaster *m) {
        if (m->ActivePage() != 6)
            return false;
        TfrmMasterResult *r = m->frmMasterResult;
        if (!r->IsWorking() && rows < 0) {
            rows = r->Model->rowCount();
            allChecked = r->Model->CheckedCount() == rows;
            seen = Listed(m);
            m->btnClose->click();
        }
        return true;
    });
    Files.OnAdded = added;
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(blnAnalysing);
    if (!GetParam().Close) {
        ASSERT_GE(rows, 0);
        EXPECT_TRUE(allChecked);
        EXPECT_LE(seen.size(), expected.size());
        for (const auto &s : seen)
            EXPECT_TRUE(expected.count(s)) << s.first.toStdString();
    }
    EXPECT_FALSE(fRecoveryMaster->isVisible());
    EXPECT_FALSE(blnRecovering);
    EXPECT_EQ(Drives.List[size_t(drive)].Analysed, aiPartial) << "the analysis did not reach the end";
}

// With the start-up setting on, the window's first show opens the wizard on its welcome page.
class FullWizardOnStartup : public FullWizardWindow {
protected:
    void SetUp() override
    {
        ShowOnStartup = true;
        FullWizardWindow::SetUp();
    }
};

TEST_F(FullWizardOnStartup, FirstShowOpensTheWizard)
{
    int shown = -1;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (fRecoveryMaster && fRecoveryMaster->isVisible() && shown < 0) {
            shown = fRecoveryMaster->ActivePage();
            fRecoveryMaster->btnClose->click();
        }
    });
    closer.start();
    EXPECT_TRUE(plendor::test::WaitUntil([&] { return shown >= 0; }));
    EXPECT_EQ(shown, 0);
}

const TStopCase kStops[] = {{"NextStops", false}, {"CloseStops", true}};
INSTANTIATE_TEST_SUITE_P(Ways, FullWizardStop, ::testing::ValuesIn(kStops),
                         [](const auto &i) { return std::string(i.param.Name); });

}  // namespace

namespace {

// The wizard keeps one size from page to page, so its buttons stay where they are, and the
// welcome page names the button that goes on by its caption.
TEST_F(FullWizardWindow, ButtonsStayPutAndTheWelcomeNamesNext)
{
    if (!haveFixture(QStringLiteral("fat16.img")))
        GTEST_SKIP() << "fixture fat16.img missing";
    const int drive = Mount(QStringLiteral("fat16.img"));
    ASSERT_GE(drive, 0);
    std::map<int, QRect> nextAt;
    QSize size;
    bool sizeKept = true;
    QString welcome;
    RunMaster(drive, [&](TfRecoveryMaster *m) {
        if (!size.isValid())
            size = m->size();
        sizeKept = sizeKept && m->size() == size;
        nextAt.emplace(m->ActivePage(), QRect(m->btnNext->mapTo(m, QPoint(0, 0)), m->btnNext->size()));
        if (m->ActivePage() == 0 && welcome.isEmpty()) {
            welcome = m->lblComments->text();
            const QString pictures = qEnvironmentVariable("PLENDOR_SCREENSHOT_DIR");
            if (!pictures.isEmpty())
                m->grab().save(pictures + QStringLiteral("/wizard-welcome.png"));
        }
        return false;
    });
    EXPECT_TRUE(sizeKept);
    ASSERT_GE(nextAt.size(), 5u);
    for (const auto &[page, at] : nextAt)
        EXPECT_EQ(at.topLeft(), nextAt.begin()->second.topLeft()) << "page " << page;
    EXPECT_TRUE(welcome.contains(TextOr(e_Controls[18], "Next"))) << welcome.toStdString();
    EXPECT_FALSE(welcome.contains(e_Controls[19])) << welcome.toStdString();
}

}  // namespace
