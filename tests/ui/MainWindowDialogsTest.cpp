// The main window's commands of its small dialogs, on the real window and engine: each dialog
// shows modally with the status bar's clock paused; the where dialog's links follow what the
// analyses found, its choice is carried out once it has closed, and the where bar ends as
// stored; OK in the settings redoes the window's preview only for a changed value. The
// dialogs are worked from a timer while their modal loop runs.
#include "tests/ui/WindowOnFakeMachine.h"

#include "ui/uAbout.h"
#include "ui/uCommunity.h"
#include "ui/uDialogParts.h"
#include "ui/uMainDialogs.h"
#include "ui/uSettingsDialog.h"
#include "ui/uStatusBar.h"
#include "ui/uStatusBarPictures.h"
#include "ui/uWhere.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

using plendor::test::WaitUntil;

class MainWindowDialogs : public WindowOnFakeMachine {
protected:
    void SetUp() override
    {
        WindowOnFakeMachine::SetUp();
        if (IsSkipped())
            return;
        Open();
        image = Mount(QStringLiteral("fat16.img"));
        ASSERT_GE(image, 0);
        root = Folders.GetDriveRootNode(image);
        ASSERT_NE(root, nullptr);
        w->SelectNode(root);
        w->Analyse(root->Data, false, true, false, root);
        ASSERT_NE(Drives.List[size_t(image)].Analysed, aiNone);
        // The where bar comes a moment after the first analysis, as stored.
        ASSERT_TRUE(WaitUntil([&] { return WhereBar()->isVisible(); }));
    }

    void TearDown() override
    {
        blnSearching = false;
        WindowOnFakeMachine::TearDown();
    }

    QToolBar *WhereBar() const { return w->findChild<QToolBar *>(QStringLiteral("tbWhere")); }

    // Triggers the action; Act gets the modal window it opened once it shows. A window that
    // Act leaves open is closed, so a test never waits on it.
    QWidget *RunModal(QAction *Action, const std::function<void(QWidget *)> &Act)
    {
        QWidget *seen = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || seen)
                return;
            seen = modal;
            Act(modal);
            if (QApplication::activeModalWidget() == modal)
                modal->close();
        });
        poll.start(10);
        Action->trigger();
        poll.stop();
        return seen;
    }

    // Opens the where dialog, lets Act work it and returns the links it offered.
    std::vector<bool> RunWhere(const std::function<void(TfWhere *)> &Act)
    {
        std::vector<bool> links;
        QWidget *seen = RunModal(w->actWhere, [&](QWidget *modal) {
            auto *where = qobject_cast<TfWhere *>(modal);
            if (!where)
                return;
            for (int i = 0; i < TfWhere::BlockCount; ++i)
                links.push_back(where->InfoBlock(i).Link->isVisible());
            Act(where);
        });
        EXPECT_EQ(seen, fWhere);
        return links;
    }

    TTreeNode *DeepNode(int Drive) const
    {
        if (TTreeNode *r = Folders.GetDriveRootNode(Drive))
            for (int i = 0; i < r->Count(); ++i)
                if (Files.IsDeepAnalyse(r->Item(i)->Data))
                    return r->Item(i);
        return nullptr;
    }

    int image = -1;
    TTreeNode *root = nullptr;
};

TEST_F(MainWindowDialogs, EachDialogShowsModallyWithTheClockPaused)
{
    const struct {
        const char *Name;
        QAction *Action;
        QDialog *Dialog;
    } cases[] = {
        {"settings", w->actSettings, fSettings},
        {"about", w->actAbout, fAbout},
        {"community", w->actCommunity, fCommunity},
        {"where", w->actWhere, fWhere},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Dialog, nullptr);
        bool paused = false;
        QWidget *seen = RunModal(c.Action, [&](QWidget *) { paused = w->frStatusBar->Clock().IsPaused(); });
        EXPECT_EQ(seen, c.Dialog);
        EXPECT_TRUE(paused);
        EXPECT_FALSE(w->frStatusBar->Clock().IsPaused());
        EXPECT_FALSE(c.Dialog->isVisible());
    }
}

// After a normal analysis: no lost-and-found folder and a deep-analysis folder no scan has
// read, so only the search is offered, and only while no search runs. The search opens once
// the dialog has gone.
TEST_F(MainWindowDialogs, WhereOffersTheSearchAndOpensItAfterClosing)
{
    blnSearching = true;
    EXPECT_EQ(RunWhere([](TfWhere *) {}), (std::vector<bool>{false, false, false, false}));
    blnSearching = false;
    int finds = 0;
    bool dialogGone = false;
    QObject::connect(w->actFindFile, &QAction::triggered, w.get(), [&] {
        ++finds;
        dialogGone = !fWhere->isVisible();
    });
    TTreeNode *selected = w->SelectedNode();
    // The find command opens the find dialog: it is closed as a user who changed their mind would.
    QTimer closeFind;
    closeFind.setInterval(20);
    QObject::connect(&closeFind, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d != fWhere)
            d->reject();
    });
    closeFind.start();
    EXPECT_EQ(RunWhere([](TfWhere *d) { QTest::mouseClick(d->InfoBlock(3).Link, Qt::LeftButton); }),
              (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(finds, 1);
    EXPECT_TRUE(dialogGone);
    EXPECT_EQ(w->SelectedNode(), selected);
    // Closed without a link: nothing happens.
    RunWhere([](TfWhere *d) { d->btnOk->click(); });
    EXPECT_EQ(finds, 1);
}

// Deep-analysis results are offered once a scan has read the folder; the link selects it. A
// drive that was never analysed leads to the first other drive's results; an analysed one
// without results leads nowhere.
TEST_F(MainWindowDialogs, WhereLeadsToTheDeepAnalysisResults)
{
    TTreeNode *deep = DeepNode(image);
    ASSERT_NE(deep, nullptr);
    ASSERT_TRUE(Folders.NodeCanBeAnalysed(deep));
    w->Analyse(deep->Data, true, false, false, deep);
    ASSERT_NE(Drives.List[size_t(image)].DeepAnalysed, aiNone);
    ASSERT_FALSE(Folders.NodeCanBeAnalysed(deep));

    w->SelectNode(root);
    EXPECT_EQ(RunWhere([](TfWhere *d) { QTest::mouseClick(d->InfoBlock(2).Link, Qt::LeftButton); }),
              (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(w->SelectedNode(), deep);

    const int other = Mount(QStringLiteral("fat12.img"));
    ASSERT_GE(other, 0);
    TTreeNode *otherRoot = Folders.GetDriveRootNode(other);
    ASSERT_NE(otherRoot, nullptr);
    w->SelectNode(otherRoot);
    ASSERT_EQ(Drives.Current, other);
    ASSERT_EQ(Drives.List[size_t(other)].Analysed, aiNone);
    EXPECT_EQ(RunWhere([](TfWhere *d) { QTest::mouseClick(d->InfoBlock(2).Link, Qt::LeftButton); }),
              (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(w->SelectedNode(), deep);

    otherRoot = Folders.GetDriveRootNode(other);
    w->SelectNode(otherRoot);
    w->Analyse(otherRoot->Data, false, true, false, otherRoot);
    ASSERT_NE(Drives.List[size_t(other)].Analysed, aiNone);
    EXPECT_EQ(RunWhere([](TfWhere *) {}), (std::vector<bool>{false, false, false, true}));
}

// Whatever the user did with the where bar before, after the dialog the bar shows exactly
// when "don't show" was left cleared, however the dialog closed.
TEST_F(MainWindowDialogs, TheWhereBarEndsAsTheDialogLeftTheSetting)
{
    const struct {
        const char *Name;
        bool BarBefore, DontShow, ByTitleBar;
    } cases[] = {
        {"shown, don't show checked, OK", true, true, false},
        {"shown, don't show checked, title-bar button", true, true, true},
        {"hidden by the user, don't show cleared, title-bar button", false, false, true},
        {"hidden, don't show left checked, OK", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (w->actWhereBar->isChecked() != c.BarBefore)
            w->actWhereBar->trigger();
        ASSERT_EQ(WhereBar()->isVisible(), c.BarBefore);
        RunWhere([&](TfWhere *d) {
            EXPECT_EQ(d->cbDontShow->isChecked(), !c.BarBefore);
            d->cbDontShow->setChecked(c.DontShow);
            if (c.ByTitleBar)
                d->close();
            else
                d->btnOk->click();
        });
        EXPECT_EQ(Main_WhereBar, !c.DontShow);
        EXPECT_EQ(w->actWhereBar->isChecked(), !c.DontShow);
        EXPECT_EQ(WhereBar()->isVisible(), !c.DontShow);
    }
}

// OK redoes the window's preview only when "preview pictures in the status bar" changed:
// switched off, the photo the status bar showed gives way to the selection's picture.
TEST_F(MainWindowDialogs, SettingsRedoThePreviewOnlyForAChangedValue)
{
    const struct {
        const char *Name;
        bool TogglePreview, ToggleColour, Ok, PhotoStays;
    } cases[] = {
        {"OK without a change", false, false, true, true},
        {"colours changed", false, true, true, true},
        {"preview changed, then Cancel", true, false, false, true},
        {"preview switched off", true, false, true, false},
    };
    QImage photo(200, 150, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Main_PreviewInStatusBar = true;
        const bool colour = Main_EncryptedInColor;
        w->frStatusBar->SetPhotoPreview(photo);
        ASSERT_FALSE(w->frStatusBar->imgMain->IsEmpty());
        RunModal(w->actSettings, [&](QWidget *modal) {
            auto *d = qobject_cast<TfSettings *>(modal);
            ASSERT_NE(d, nullptr);
            if (c.TogglePreview)
                d->cbPreviewInStatusBar->click();
            if (c.ToggleColour)
                d->cbEncryptedInColor->click();
            (c.Ok ? d->btnOk : d->btnCancel)->click();
        });
        QApplication::processEvents();
        EXPECT_EQ(!w->frStatusBar->imgMain->IsEmpty(), c.PhotoStays);
        EXPECT_EQ(Main_PreviewInStatusBar, !(c.Ok && c.TogglePreview));
        EXPECT_EQ(Main_EncryptedInColor, c.Ok && c.ToggleColour ? !colour : colour);
    }
}

}  // namespace
