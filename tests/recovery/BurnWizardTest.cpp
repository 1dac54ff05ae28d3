// The burn output through the wizard itself, on libburn "stdio:" pseudo-drives named by
// PLENDOR_BURN_DRIVES: the writer page, the options, the sessions of a disc that holds
// data, the file tree with the imported session, and the burn run; what was burnt is read
// back with xorriso and isoinfo.
#include "FakeLink.h"
#include "WizardPicture.h"
#include "_shared_units/units/uMessages.h"
#include "core/uSettings.h"
#include "recovery/burn/uBurnOptions.h"
#include "recovery/burn/uSelectDevice.h"
#include "recovery/burn/uTrackList.h"
#include "recovery/uFileSelection.h"
#include "recovery/uFinalAction.h"
#include "recovery/uRecoveryMaster.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>

namespace {

// Runs Program and returns its stdout and stderr merged, decoded as local 8-bit text. It waits at
// most 120 s, and Exit, when given, receives the exit code so callers can print the log on
// failure.
QString RunTool(const QString &Program, const QStringList &Args, int *Exit = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Program, Args);
    p.waitForFinished(120000);
    if (Exit)
        *Exit = p.exitCode();
    return QString::fromLocal8Bit(p.readAll());
}

// Copies the whole tree of the image into Out with xorriso; "-osirrox on" allows copying to disk.
// The map returned is keyed by path relative to Out, and a nonzero exit fails the test with the
// tool's log.
std::map<QString, QByteArray> Extract(const QString &Image, const QString &Out)
{
    int exit = 0;
    const QString log = RunTool("xorriso", {"-osirrox", "on", "-indev", Image, "-extract", "/", Out}, &exit);
    EXPECT_EQ(exit, 0) << log.toStdString();
    return plendor::test::filesBelow(Out);
}

// Modification times by path of what xorriso extracts from one view of the image: "ecma119"
// reads the ISO 9660 records, "norock" the Joliet ones, "any" Rock Ridge.
std::map<QString, qint64> TimesIn(const QString &Image, const QString &View, const QString &Out)
{
    int exit = 0;
    const QString log = RunTool("xorriso", {"-osirrox", "on", "-read_fs", View, "-indev", Image, "-extract", "/", Out}, &exit);
    EXPECT_EQ(exit, 0) << log.toStdString();
    // Keys are lower-cased so the same names, such as "photos/a.jpg", serve every view, whatever
    // case a view's names come back in.
    std::map<QString, qint64> out;
    // Folders are listed too, so a directory's own time is checked along with its files' times.
    QDirIterator it(Out, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[QDir(Out).relativeFilePath(path).toLower()] = QFileInfo(path).lastModified().toSecsSinceEpoch();
    }
    return out;
}

// Counts an image's sessions as the lines of xorriso's -toc output that start with "ISO session".
int Sessions(const QString &Image)
{
    const QString toc = RunTool("xorriso", {"-indev", Image, "-toc"});
    return int(toc.count(QRegularExpression(QStringLiteral("^ISO session"), QRegularExpression::MultilineOption)));
}

// Polls until Busy turns false, and fails the test if that takes longer than Ms milliseconds (60 s
// by default).
void WaitWhile(const std::function<bool()> &Busy, int Ms = 60000)
{
    EXPECT_TRUE(plendor::test::WaitFor("the run to end", [&] { return !Busy(); }, Ms));
}

struct BurnWizardTest : ::testing::Test {
    QTemporaryDir Tmp;
    // The fake volume the wizard reads from; SetUp fills it and puts its link in place of
    // RecoveryMasterLink.
    TFakeLink Disk;
    TRecoveryMasterLink Saved;
    TMsgHandler Previous;
    // The text of each message the wizard shows, in order; tests count it and print it on failure.
    QStringList Asked;

    void SetUp() override
    {
        // Without both tools nothing burnt could be checked, so the test is skipped, not failed.
        if (QStandardPaths::findExecutable("xorriso").isEmpty() || QStandardPaths::findExecutable("isoinfo").isEmpty())
            GTEST_SKIP() << "xorriso and isoinfo read what was burnt; one is missing";
        // Entry 1 is a folder "photos" holding entries 2 and 3. a.jpg is 300000 bytes of 'a', and
        // b.txt is the three bytes "bee".
        Disk.Entries[1] = {"photos", true, {}, {2, 3}};
        Disk.Entries[2] = {"a.jpg", false, QByteArray(300000, 'a')};
        Disk.Entries[3] = {"b.txt", false, QByteArray("bee")};
        Disk.Entries[1].MTime = 1300000000;
        Disk.Entries[2].MTime = 1400000000;
        // a.jpg's access and creation times differ from its modification time, so a record that
        // took the wrong time fails the time checks.
        Disk.Entries[2].ATime = 1410000000;
        Disk.Entries[2].CTime = 1390000000;
        Disk.Entries[3].MTime = 1450000000;
        // The folder is the selection, so its two files are what gets burnt.
        Disk.Select(1);
        Saved = RecoveryMasterLink;
        RecoveryMasterLink = Disk.Link;
        Master_Recovery_Type = 1;  // the disc
        // Nothing is remembered, folders are kept, and the wizard does not close itself, so the
        // final page stays up to be inspected.
        Master_Recovery_Remember = false;
        Master_Recovery_Folders = true;
        Master_AutoClose = false;
        // Each question is recorded in Asked and answered Cancel. The previous handler is kept so
        // TearDown can restore it.
        Previous = SetMessageHandler([this](const TMsgRequest &r) {
            Asked << r.Text;
            return mbCancel;
        });
    }
    void TearDown() override
    {
        // Put back whatever was there, none too: this handler dies with the test.
        SetMessageHandler(Previous);
        RecoveryMasterLink = Saved;
        // The drive list must not carry over into the next test.
        qunsetenv("PLENDOR_BURN_DRIVES");
    }
    // The drives are named through the environment; ";" alone names none, as the first test uses.
    void Drives(const QString &List) { qputenv("PLENDOR_BURN_DRIVES", List.toLocal8Bit()); }

    // Runs Steps inside the shown wizard, then closes it.
    void Run(const std::function<void(TfRecoveryMaster &)> &Steps)
    {
        TfRecoveryMaster w;
        // Whenever the wizard asks for its main selection, it gets the fake disk's selection with
        // both flags set.
        w.GetMainSelection = [this](TRecoverySender, TSelectedFiles &s, bool &e, bool &d) {
            s = Disk.Selection;
            e = d = true;
        };
        // A zero-delay timer fires only once ShowFor's event loop runs, so Steps act on the shown
        // wizard. Closing the wizard afterwards ends it so Run can finish.
        QTimer::singleShot(0, &w, [&] {
            Steps(w);
            w.close();
        });
        w.ShowFor(rsFiles);
    }
    // Presses Next on the write page's end; the burn has run.
    static void WaitForRun(TfRecoveryMaster &w)
    {
        // IsWorking is polled for at most 60 s.
        WaitWhile([&] { return w.frmFinalAction->IsWorking(); });
    }
};

}  // namespace

TEST_F(BurnWizardTest, NoWriterShowsTheLabelAndKeepsNextDisabled)
{
    // ";" names no drive, so the scan finds none.
    Drives(";");
    Run([&](TfRecoveryMaster &w) {
        // The wizard opens on page 7, and Next leads to the writer page 12.
        ASSERT_EQ(w.ActivePage(), 7);
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 12);
        EXPECT_FALSE(w.frmSelectDevice->lblNoDevice->isHidden());
        EXPECT_EQ(w.frmSelectDevice->lvDevices->topLevelItemCount(), 0);
        EXPECT_FALSE(w.btnNext->isEnabled());
    });
}

TEST_F(BurnWizardTest, ADriveThatCannotBeWrittenKeepsNextDisabledAndWarnsAtNext)
{
    // A drive that cannot be opened is listed with its reason and refused.
    Drives("stdio:" + Tmp.filePath("no/such/folder/disc.iso"));
    Run([&](TfRecoveryMaster &w) {
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 12);
        ASSERT_EQ(w.frmSelectDevice->lvDevices->topLevelItemCount(), 1);
        EXPECT_TRUE(w.frmSelectDevice->lblNoDevice->isHidden());
        EXPECT_FALSE(w.btnNext->isEnabled());
        EXPECT_FALSE(w.frmSelectDevice->btnErase->isEnabled());
        // btnNextClick calls the handler past the disabled button. The wizard must still stay on
        // page 12 and show exactly one warning.
        w.btnNextClick();
        EXPECT_EQ(w.ActivePage(), 12);
        ASSERT_EQ(Asked.size(), 1);
    });
}

TEST_F(BurnWizardTest, BurnsTheSelectionToABlankDiscAndItReadsBack)
{
    // The image does not exist yet, and the test treats this stdio drive as a blank disc.
    const QString img = Tmp.filePath("blank.iso");
    Drives("stdio:" + img);
    std::vector<int> pages;
    bool success = false, multisessionOffered = false, fileSystemOpen = false;
    Run([&](TfRecoveryMaster &w) {
        pages.push_back(w.ActivePage());
        w.btnNextClick();  // the scan in the busy dialog
        pages.push_back(w.ActivePage());
        ASSERT_TRUE(w.btnNext->isEnabled());
        w.btnNextClick();
        pages.push_back(w.ActivePage());
        multisessionOffered = w.frmBurnOptions->cbMultiSession->isEnabled();
        fileSystemOpen = w.frmBurnOptions->FileSystemEnabled();
        w.frmBurnOptions->edDiscLabel->setText("RESCUED");
        w.btnNextClick();  // a blank disc: no sessions page; the tree is filled
        pages.push_back(w.ActivePage());
        // The two files of "photos".
        EXPECT_EQ(w.frmFileSelection->Tree->FileCount(), 2);
        w.btnNextClick();
        pages.push_back(w.ActivePage());
        WaitForRun(w);
        success = w.frmFinalAction->FFinalSuccess;
    });
    // A blank disc skips the sessions page 14: writer 12, options 13, file tree 15, run 16.
    EXPECT_EQ(pages, (std::vector<int>{7, 12, 13, 15, 16}));
    EXPECT_TRUE(multisessionOffered);
    EXPECT_TRUE(fileSystemOpen);
    ASSERT_TRUE(success) << Asked.join("\n").toStdString();
    const auto files = Extract(img, Tmp.filePath("out"));
    EXPECT_EQ(files.at("photos/a.jpg"), QByteArray(300000, 'a'));
    EXPECT_EQ(files.at("photos/b.txt"), QByteArray("bee"));
    // isoinfo -d prints the primary descriptor, where the label typed on the options page must
    // appear. -J -l lists the Joliet tree.
    EXPECT_TRUE(RunTool("isoinfo", {"-d", "-i", img}).contains("Volume id: RESCUED"));
    EXPECT_TRUE(RunTool("isoinfo", {"-J", "-l", "-i", img}).contains("a.jpg"));
    // Every view's records carry the found modification times, of the folder too (not the
    // last access or the creation).
    for (const char *view : {"ecma119", "norock", "any"}) {
        SCOPED_TRACE(view);
        const auto times = TimesIn(img, view, Tmp.filePath(view));
        EXPECT_EQ(times.at("photos"), 1300000000);
        EXPECT_EQ(times.at("photos/a.jpg"), 1400000000);
        EXPECT_EQ(times.at("photos/b.txt"), 1450000000);
    }
}

// A file whose data is known to be wrong stays off the disc: the write page names it with its
// reason and says how many, the disc holds the others, and the run is no full success.
TEST_F(BurnWizardTest, AFileWhoseDataIsKnownWrongStaysOffTheDiscAndIsNamed)
{
    const QString img = Tmp.filePath("blank.iso");
    Drives("stdio:" + img);
    // The Refused reason marks b.txt's data as wrong, so the writer must leave it out.
    Disk.Entries[3].Refused = "its first cluster 7 belongs to another file now: its data was written over";
    QStringList log;
    QString comment;
    bool success = true, written = false;
    Run([&](TfRecoveryMaster &w) {
        w.btnNextClick();
        w.btnNextClick();
        w.frmBurnOptions->edDiscLabel->setText("RESCUED");
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 15);
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 16);
        WaitForRun(w);
        // IsWorking can turn false before the wizard shows the run's end, so the Finish text is
        // awaited as well.
        ASSERT_TRUE(plendor::test::WaitFor("the run's end to reach the wizard", [&] {
            return w.btnNext->text() == "Finish";
        }));
        log = w.frmFinalAction->lvLog->Lines();
        comment = w.lblComments->text();
        success = w.frmFinalAction->FFinalSuccess;
        // Two outcomes kept apart: the disc write succeeded while the run as a whole did not.
        written = w.frmFinalAction->FWriteSucceeded;
        WizardPicture(&w, "burn-refused-file.png");
    });
    EXPECT_TRUE(written) << log.join('\n').toStdString();
    EXPECT_FALSE(success);
    // The log names the file by its path under the label RESCUED, then gives the Refused reason
    // word for word.
    EXPECT_EQ(log.filter(": not written: ").join('\n').toStdString(),
              "RESCUED/photos/b.txt: not written: its first cluster 7 belongs to another file now: its data was "
              "written over");
    EXPECT_EQ(log.back().toStdString(), "1 file could not be recovered: its data is known to be wrong.");
    EXPECT_EQ(comment.toStdString(), "The disc has been written, but some files could not be recovered: the log says "
                                     "which and why. Finish closes the wizard, Back returns to the previous page.");
    const auto files = Extract(img, Tmp.filePath("out"));
    EXPECT_EQ(files.at("photos/a.jpg"), QByteArray(300000, 'a'));
    EXPECT_EQ(files.count("photos/b.txt"), 0u);
    // No message box appeared: the refused file is reported only in the log and the comment.
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join('\n').toStdString();
}

TEST_F(BurnWizardTest, TheOptionsPageNamesItsNameOptionsAndItsFieldRefusesRefusedCharacters)
{
    Drives("stdio:" + Tmp.filePath("blank.iso"));
    QString folders, replace;
    QStringList typed;
    Run([&](TfRecoveryMaster &w) {
        w.btnNextClick();
        w.btnNextClick();
        // Two Nexts: the scan leads to page 12, and the next one to the options page 13.
        ASSERT_EQ(w.ActivePage(), 13) << Asked.join("\n").toStdString();
        TfrmBurnOptions &page = *w.frmBurnOptions;
        folders = page.cbRestoreFolders->text();
        replace = page.cbReplaceSymbols->text();
        page.cbReplaceSymbols->setChecked(true);
        // Each key's effect is recorded. The field holds one character at a time: 'x' and '-' are
        // taken, while '?', '"' and the blank leave the previous one. After '*' the field shows
        // '_'.
        for (const char *keys : {"*", "x", "?", "\"", "-", " "}) {
            QTest::keyClicks(page.edUnknownSymbols, QString::fromUtf8(keys));
            typed << page.edUnknownSymbols->text();
        }
        WizardPicture(&w, "page13.png");
    });
    EXPECT_EQ(folders, "Keep the folder structure");
    EXPECT_EQ(replace, "Replace characters not allowed in names with");
    EXPECT_EQ(typed, (QStringList{"_", "x", "x", "x", "-", "-"}));
}

TEST_F(BurnWizardTest, AFurtherSessionCarriesTheChosenTrackThroughTheSessionsPage)
{
    // Two sessions written by xorriso, the second keeping the first's files.
    const QString img = Tmp.filePath("two.iso");
    QDir().mkpath(Tmp.filePath("s1"));
    QDir().mkpath(Tmp.filePath("s2"));
    QFile f1(Tmp.filePath("s1/one.txt"));
    f1.open(QIODevice::WriteOnly);
    f1.write("first");
    f1.close();
    QFile f2(Tmp.filePath("s2/two.txt"));
    f2.open(QIODevice::WriteOnly);
    f2.write("second");
    f2.close();
    int exit = 0;
    // The first session puts one.txt at the root, with volume id OLDDISC and Joliet on.
    RunTool("xorriso", {"-dev", "stdio:" + img, "-volid", "OLDDISC", "-joliet", "on", "-map", Tmp.filePath("s1"), "/"},
            &exit);
    ASSERT_EQ(exit, 0);
    // Writing again to the same stdio drive adds a session with s2's file under /more.
    RunTool("xorriso", {"-dev", "stdio:" + img, "-map", Tmp.filePath("s2"), "/more"}, &exit);
    ASSERT_EQ(exit, 0);
    ASSERT_EQ(Sessions(img), 2);

    Drives("stdio:" + img);
    std::vector<int> pages;
    QString label;
    bool fileSystemLocked = false, success = false;
    int sessionRows = 0, importedRows = 0;
    QString selectedText;
    Run([&](TfRecoveryMaster &w) {
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 12);
        ASSERT_TRUE(w.btnNext->isEnabled()) << Asked.join("\n").toStdString();
        w.btnNextClick();
        pages.push_back(w.ActivePage());
        // The label offered on the options page comes from the disc's volume id.
        label = w.frmBurnOptions->DiscLabel();
        // The disc has ISO 9660 and Joliet, so its file system is kept as it stands and the choice
        // is locked.
        fileSystemLocked = !w.frmBurnOptions->FileSystemEnabled();
        w.btnNextClick();
        pages.push_back(w.ActivePage());
        // A disc that holds data gets the sessions page 14 between the options and the file tree.
        ASSERT_EQ(w.ActivePage(), 14);
        QTreeWidgetItem *top = w.frmTrackList->tvTracks->topLevelItem(0);
        // The first child of the disc row is the new-session row, hence the minus 1.
        sessionRows = top->childCount() - 1;  // below the new-session row
        // The preselected row is session 2's track, so Next carries on that session rather than
        // opening a new one.
        selectedText = w.frmTrackList->tvTracks->currentItem()->text(0);
        EXPECT_FALSE(w.frmTrackList->TrackOptions().IsNewSession);
        EXPECT_TRUE(w.btnNext->isEnabled());
        w.btnNextClick();  // imports the last session, then fills the tree
        pages.push_back(w.ActivePage());
        ASSERT_EQ(w.ActivePage(), 15) << Asked.join("\n").toStdString();
        const TRecoveryFileTree &tree = *w.frmFileSelection->Tree;
        const QModelIndex topRow = tree.TopRow();
        // Imported entries come without a check state, while entries to burn carry one, so
        // counting rows without it counts what came from the disc.
        for (int r = 0; r < tree.rowCount(topRow); ++r)
            if (!tree.index(r, 0, topRow).data(Qt::CheckStateRole).isValid())
                ++importedRows;
        EXPECT_EQ(tree.FileCount(), 2);  // the imported files are not written again
        w.btnNextClick();
        pages.push_back(w.ActivePage());
        WaitForRun(w);
        success = w.frmFinalAction->FFinalSuccess;
    });
    EXPECT_EQ(pages, (std::vector<int>{13, 14, 15, 16}));
    EXPECT_EQ(label, "OLDDISC");
    EXPECT_TRUE(fileSystemLocked);
    EXPECT_EQ(sessionRows, 2);
    EXPECT_TRUE(selectedText.startsWith("Track 2")) << selectedText.toStdString();
    EXPECT_EQ(importedRows, 2);  // one.txt and the folder "more"
    ASSERT_TRUE(success) << Asked.join("\n").toStdString();
    // The burn appended a third session.
    EXPECT_EQ(Sessions(img), 3);
    const auto files = Extract(img, Tmp.filePath("out"));
    // The files of sessions 1 and 2 stay at their paths, while the newly burnt folder lands under
    // "Disc".
    EXPECT_EQ(files.at("one.txt"), QByteArray("first"));
    EXPECT_EQ(files.at("more/two.txt"), QByteArray("second"));
    EXPECT_EQ(files.at("Disc/photos/a.jpg"), QByteArray(300000, 'a'));
    EXPECT_EQ(files.at("Disc/photos/b.txt"), QByteArray("bee"));
}

TEST_F(BurnWizardTest, EraseAsksFirstAndLeavesTheDiscBlank)
{
    const QString img = Tmp.filePath("rw.iso");
    QDir().mkpath(Tmp.filePath("old"));
    QFile old(Tmp.filePath("old/data.txt"));
    old.open(QIODevice::WriteOnly);
    old.write("old data");
    old.close();
    int exit = 0;
    // One session with data.txt under /x, so the disc holds data when the wizard scans it.
    const QString log = RunTool("xorriso", {"-dev", "stdio:" + img, "-map", Tmp.filePath("old"), "/x"}, &exit);
    ASSERT_EQ(exit, 0) << log.toStdString();
    Drives("stdio:" + img);
    bool offered = false, stayedAfterNo = false, blankAfter = false;
    QString mediaAfter;
    Run([&](TfRecoveryMaster &w) {
        w.btnNextClick();
        ASSERT_EQ(w.ActivePage(), 12);
        offered = w.frmSelectDevice->btnErase->isEnabled();
        w.frmSelectDevice->btnEraseClick();  // the question is answered Cancel
        // The Cancel answer must leave the page and the disc as they were, with exactly one
        // question asked.
        stayedAfterNo = w.ActivePage() == 12 && Asked.size() == 1;
        // From here each question is answered OK, so the next click erases.
        SetMessageHandler([this](const TMsgRequest &r) {
            Asked << r.Text;
            return mbOK;
        });
        w.frmSelectDevice->btnEraseClick();
        // The erase runs on the run page 16, and when it ends the wizard goes back to page 12.
        EXPECT_EQ(w.ActivePage(), 16);
        WaitWhile([&] { return w.ActivePage() == 16; });
        ASSERT_EQ(w.ActivePage(), 12);  // the erased disc is scanned again
        // After the rescan a device is selected, and it must now report a blank disc.
        const TBurnDevice *d = w.frmSelectDevice->SelectedDevice();
        ASSERT_NE(d, nullptr);
        blankAfter = d->State == TDiscState::Blank;
        // A blank disc has nothing to erase, so the button is disabled again.
        EXPECT_FALSE(w.frmSelectDevice->btnErase->isEnabled());
    });
    EXPECT_TRUE(offered);
    EXPECT_TRUE(stayedAfterNo);
    EXPECT_TRUE(blankAfter) << Asked.join("\n").toStdString();
}
