// Find File in the running window over an analysed FAT image: what a search lists below the
// drive or a folder, the address box and status bar while results show, the one message of a
// search without a match, every way a running search is stopped (its results stay and
// nothing is said, and no result is added under a number that changed meaning), and the
// way from a result to the folder that holds it.
#include "tests/ui/WindowOnFakeMachine.h"

#include "_shared_units/units/uPump.h"
#include "ui/uFind.h"
#include "ui/uStatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {

using plendor::test::WaitUntil;

QString Fmt(QString Text, const QString &Arg)
{
    const qsizetype at = Text.indexOf(QLatin1String("%s"));
    return at < 0 ? Text : Text.replace(at, 2, Arg);
}

class MainWindowSearch : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        Open();
        drive = Mount(QStringLiteral("fat16.img"));
        ASSERT_GE(drive, 0);
        root = Folders.GetDriveRootNode(drive);
        ASSERT_NE(root, nullptr);
        w->SelectNode(root);
        w->Analyse(root->Data, false, false, false, root);
        root = Folders.GetDriveRootNode(drive);
        ASSERT_TRUE(root && !Folders.NodeCanBeAnalysed(root));
        w->SelectNode(root);
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && List()->Model()->rowCount() > 0; }));
        Answer = [this](const TMsgRequest &r) {
            captions << r.Caption;
            return (r.Buttons & mbOK) ? mbOK : r.Default;
        };
    }

    // Runs Find File with the dialog filled by Fill. Midway, when set, runs at the search's
    // first look at the events after its first result: the dialog stays open longer than the
    // pump's interval, so that look lets events through.
    void Find(const std::function<void(TfFind &)> &Fill, const std::function<void()> &Midway = {})
    {
        ProcessMessages(true);
        midwayRan = false;
        auto *watch = new QTimer(w.get());
        watch->setInterval(0);
        QObject::connect(watch, &QTimer::timeout, w.get(), [this, watch, Midway] {
            if (!blnSearching || !(List()->HasPendingFiles() || List()->Model()->rowCount() > 0))
                return;
            watch->stop();
            searchingCaption = w->actFindFile->text();
            midwayRan = true;
            Midway();
        });
        QTimer::singleShot(Midway ? 80 : 0, w.get(), [this, Fill, Midway, watch] {
            ASSERT_TRUE(fFind->isVisible());
            clockPausedInDialog = w->frStatusBar->Clock().IsPaused();
            Fill(*fFind);
            if (Midway)
                watch->start();
            fFind->btnFind->click();
        });
        w->actFindFile->trigger();
        delete watch;
        if (w && CurrentViewCategory == vcSearchResults)
            List()->FlushPendingFiles();
    }

    static std::function<void(TfFind &)> Text(const char *Typed)
    {
        return [Typed](TfFind &d) { d.cmbText->setEditText(QString::fromUtf8(Typed)); };
    }

    QStringList ResultNames() const
    {
        QStringList r;
        for (const TShownItem &item : List()->Model()->Items())
            r << Files.List[size_t(item.FileNumber)].FileInfo.strName;
        r.sort();
        return r;
    }

    // Names of the entries below a folder's first cluster, all levels down.
    static QStringList NamesBelow(Int64 FirstCluster, int Drive)
    {
        QStringList r;
        QSet<Int64> seen{FirstCluster};
        QList<Int64> folders{FirstCluster};
        while (!folders.isEmpty()) {
            const Int64 c = folders.takeFirst();
            for (Int64 n : Drives.GetParentClusters(Drive, c)) {
                const TFileInfo &f = Files.List[size_t(n)].FileInfo;
                r << f.strName;
                if (f.blnFolder && f.FirstCluster >= 0 && !seen.contains(f.FirstCluster)) {
                    seen.insert(f.FirstCluster);
                    folders << f.FirstCluster;
                }
            }
        }
        r.sort();
        return r;
    }

    int drive = -1;
    TTreeNode *root = nullptr;
    QStringList captions;
    QString searchingCaption;
    bool midwayRan = false;
    bool clockPausedInDialog = false;
};

}  // namespace

TEST_F(MainWindowSearch, MatchesBelowTheDriveOrTheSelectedFolder)
{
    Find(Text("*.TXT"));
    EXPECT_EQ(CurrentViewCategory, vcSearchResults);
    EXPECT_TRUE(clockPausedInDialog);
    EXPECT_FALSE(w->frStatusBar->Clock().IsPaused());
    QStringList txt;
    for (const QString &n : NamesBelow(pcDriveRoot, drive))
        if (n.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            txt << n;
    EXPECT_EQ(ResultNames(), txt);
    EXPECT_EQ(txt.size(), 313);
    EXPECT_TRUE(messages.isEmpty());
    // The address box names the search in its first item, which stands for no folder.
    EXPECT_EQ(w->cbPath->currentIndex(), 0);
    EXPECT_EQ(w->cbPath->currentText(), Fmt(Main[3], GetNodePath(root)));
    EXPECT_FALSE(w->cbPath->itemData(0).value<QPersistentModelIndex>().isValid());
    // The status bar names the text and counts what was found.
    w->ChangeHint();
    ASSERT_GE(w->frStatusBar->StatusItems().size(), 2u);
    EXPECT_EQ(w->frStatusBar->StatusItems()[0].sCaption, Fmt(StatusBar[7], QStringLiteral("*.TXT")));
    EXPECT_EQ(w->frStatusBar->StatusItems()[1].sCaption, Fmt(StatusBar[8], QStringLiteral("313")));
    EXPECT_EQ(w->actFindFile->text(), Menu[18]);

    // The window's filter holds for the results too: with deleted files hidden, none is listed.
    w->actShowDeleted->trigger();
    ASSERT_FALSE(w->ShowDeleted);
    w->SelectNode(root);
    Find(Text("*.TXT"));
    int deletedTxt = 0;
    for (const TFile &f : Files.List)
        deletedTxt += f.FileInfo.aDriveNumber == drive && f.FileInfo.blnDeleted
                      && f.FileInfo.strName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
    EXPECT_GT(deletedTxt, 0);
    EXPECT_EQ(List()->Model()->rowCount(), 313 - deletedTxt);
    for (const TShownItem &item : List()->Model()->Items())
        EXPECT_FALSE(Files.List[size_t(item.FileNumber)].FileInfo.blnDeleted);
    w->actShowDeleted->trigger();

    // Below one folder only, folders listed like files.
    TTreeNode *documents = FindNodeByPath(GetNodePath(root) + QStringLiteral("\\Documents"));
    ASSERT_NE(documents, nullptr);
    w->SelectNode(documents);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking && CurrentViewCategory == vcFiles; }));
    Find(Text(""));
    const QStringList below = NamesBelow(Files.List[size_t(documents->Data)].FileInfo.FirstCluster, drive);
    EXPECT_EQ(ResultNames(), below);
    EXPECT_TRUE(below.contains(QStringLiteral("Reports")));
    EXPECT_FALSE(below.contains(QStringLiteral("beach.jpg")));
    // The address box holds one search item, the newest.
    int searchItems = 0;
    for (int i = 0; i < w->cbPath->count(); ++i)
        searchItems += !w->cbPath->itemData(i).value<QPersistentModelIndex>().isValid();
    EXPECT_EQ(searchItems, 1);
}

TEST_F(MainWindowSearch, NoMatchSaysSoOnceWithTheTextAsTyped)
{
    Find(Text("  %s%d [nothing  "));
    EXPECT_EQ(List()->Model()->rowCount(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), Fmt(Message[0], QStringLiteral("%s%d [nothing")));
    EXPECT_EQ(captions.front(), Fmt(Message[1], root->Text));
    EXPECT_FALSE(blnSearching);
}

TEST_F(MainWindowSearch, StoppedSearchKeepsItsResultsAndSaysNothing)
{
    const struct {
        const char *What;
        std::function<void()> Stop;
        bool ResultsStay;
    } cases[] = {
        {"Find again", [this] { w->actFindFile->trigger(); }, true},
        {"Esc in the list", [this] { List()->lvFilesKeyDown(Qt::Key_Escape, Qt::NoModifier); }, true},
        {"an analysis starting",
         [this] {
             w->ChangeAnalysingStatus(drive, true);
             w->ChangeAnalysingStatus(drive, false);
         },
         true},
        {"another folder selected",
         [this] { w->SelectNode(Folders.GetDriveRootNode(drive)->Parent()); }, false},
        // The drive's found files go and the rest are renumbered.
        {"the drive cleared", [this] { Files.Clear(drive, false); }, false},
    };
    // A second volume analysed after the first: clearing the first renumbers its entries, so
    // a number kept from before would name one of them.
    const int other = Mount(QStringLiteral("fat12.img"));
    ASSERT_GE(other, 0);
    w->Analyse(Folders.GetDriveRootNode(other)->Data, false, false, false, Folders.GetDriveRootNode(other));
    ASSERT_FALSE(Drives.GetParentClusters(other, pcDriveRoot).empty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        messages.clear();
        if (Folders.NodeCanBeAnalysed(Folders.GetDriveRootNode(drive)))
            w->Analyse(Folders.GetDriveRootNode(drive)->Data, false, false, false, Folders.GetDriveRootNode(drive));
        w->SelectNode(Folders.GetDriveRootNode(drive));
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
        Find(Text(""), c.Stop);
        ASSERT_TRUE(midwayRan);
        EXPECT_EQ(searchingCaption, Menu[20]);
        EXPECT_FALSE(blnSearching);
        EXPECT_EQ(w->actFindFile->text(), Menu[18]);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
        List()->FlushPendingFiles();
        const int rows = List()->Model()->rowCount();
        if (c.ResultsStay) {
            EXPECT_EQ(CurrentViewCategory, vcSearchResults);
            EXPECT_GE(rows, 1);
            EXPECT_LT(rows, 341);
        }
        // Whatever folder or results the list shows now, every row is an entry of the searched
        // drive (the drives view lists the drives themselves).
        for (int r = 0; r < rows && (CurrentViewCategory == vcFiles || CurrentViewCategory == vcSearchResults); ++r) {
            const int n = List()->Model()->FileNumberAt(r);
            ASSERT_FALSE(Files.IsWrongNumber(n));
            EXPECT_EQ(Files.List[size_t(n)].FileInfo.aDriveNumber, drive) << Files.List[size_t(n)].FileInfo.strName.toStdString();
        }
    }
}

TEST_F(MainWindowSearch, ClosingTheWindowWaitsForTheSearchToReturn)
{
    Find(Text(""), [this] { w->close(); });
    ASSERT_TRUE(midwayRan);
    EXPECT_FALSE(blnSearching);
    EXPECT_TRUE(WaitUntil([&] { return !w->isVisible(); }));
}

TEST_F(MainWindowSearch, FromAResultToItsFolder)
{
    Find(Text("q4.*"));
    ASSERT_EQ(ResultNames(), QStringList{QStringLiteral("q4.csv")});
    const int q4 = List()->Model()->FileNumberAt(0);
    List()->SelectItem(q4);
    w->actFoundFileLocation->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    ASSERT_NE(w->SelectedNode(), nullptr);
    EXPECT_EQ(w->SelectedNode()->Text, QStringLiteral("2023"));
    EXPECT_EQ(CurrentViewCategory, vcFiles);
    EXPECT_EQ(List()->GetSelected(), q4);
    EXPECT_EQ(List()->CurrentView()->currentIndex().data(TFileListModel::FileNumberRole).toInt(), q4);

    // Opening a folder among the results goes to that folder.
    w->SelectNode(root);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    Find([](TfFind &d) {
        d.cmbText->setEditText(QStringLiteral("reports"));
        d.cbWholeWords->setChecked(true);
    });
    ASSERT_EQ(ResultNames(), QStringList{QStringLiteral("Reports")});
    List()->SelectItem(List()->Model()->FileNumberAt(0));
    w->OpenListEntry(List()->Model()->FileNumberAt(0), false);
    ASSERT_TRUE(WaitUntil([&] { return !w->IsFunctionWorking; }));
    ASSERT_NE(w->SelectedNode(), nullptr);
    EXPECT_EQ(w->SelectedNode()->Text, QStringLiteral("Reports"));
}
