// The busy dialog: it runs its work once shown, closes by itself unless told to stay, keeps
// a window without Cancel open against the user, and a cancelled question lets the work go on.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/uPump.h"
#include "recovery/uRecoveryMasterProgress.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Answers every message request with b while the object lives and counts the requests in asked;
// the handler captures this, so the object has to stay where it was made.
struct Answer {
    TMsgHandler previous;
    int asked = 0;
    explicit Answer(TMsgButton b)
    {
        previous = SetMessageHandler([this, b](const TMsgRequest &) {
            ++asked;
            return b;
        });
    }
    // Puts back the handler that was set before, so later tests get their own answers again.
    ~Answer() { SetMessageHandler(previous); }
};

// Pumps until Done (the bound only ends a hang).
template <typename F>
void pumpUntil(F Done)
{
    // The bound inside WaitUntil only keeps a wait from hanging forever; Done decides when the
    // pumping stops.
    plendor::test::WaitUntil(Done);
}

}  // namespace

TEST(BusyDialog, RunsTheWorkAndClosesItselfWithOk)
{
    TfRecoveryMasterProgress d;
    int runs = 0;
    d.RunCode = [&] { ++runs; };
    // The work returned and auto close is on when nothing has been set, so exec ends with
    // Accepted.
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(d.RunCode) << "a closed window forgets its work";
    EXPECT_FALSE(d.btnCancel->isHidden()) << "Cancel is shown again for the next showing";
}

TEST(BusyDialog, HeightFollowsCancelAndWithoutCancelTheUserCannotClose)
{
    struct Case {
        bool cancel;
        int height;
    };
    // The window is 114 tall with Cancel and 82 without it, so Cancel takes up 32 of its height.
    for (const Case c : {Case{true, 114}, Case{false, 82}}) {
        TfRecoveryMasterProgress d;
        d.btnCancel->setVisible(c.cancel);
        int height = 0;
        bool stayed = false;
        // Any question would be answered OK; without Cancel, asked staying 0 shows that Escape and
        // closing the window ask nothing.
        Answer ok(mbOK);
        d.RunCode = [&] {
            height = d.height();
            // The user presses Escape and closes the window while the work runs.
            QTest::keyClick(&d, Qt::Key_Escape);
            d.close();
            // This is read inside RunCode, while exec is still running, so it shows whether the
            // close request was refused.
            stayed = d.isVisible();
        };
        const int result = d.exec();
        EXPECT_EQ(height, c.height);
        if (c.cancel) {
            EXPECT_FALSE(stayed);
            EXPECT_EQ(result, QDialog::Rejected);
        } else {
            EXPECT_TRUE(stayed) << "no Cancel: neither Escape nor closing ends the work";
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(ok.asked, 0);
        }
    }
}

TEST(BusyDialog, CancelAnsweredCancelLetsTheWorkGoOnAndOkStopsIt)
{
    for (const TMsgButton answer : {mbCancel, mbOK}) {
        TfRecoveryMasterProgress d;
        Answer a(answer);
        bool stopped = false, finished = false;
        d.StopCode = [&] { stopped = true; };
        d.RunCode = [&] {
            d.btnCancel->click();
            // Answering Cancel starts the progress timer again, while answering OK leaves it
            // stopped.
            EXPECT_EQ(d.tmrProgress->isActive(), answer == mbCancel) << "the bar moves again after Cancel";
            // The work ends when it is stopped or after its own steps.
            for (int i = 0; i < 20 && !stopped; ++i)
                ProcessMessages(true);
            finished = true;
        };
        const int result = d.exec();
        EXPECT_EQ(a.asked, 1);
        EXPECT_TRUE(finished);
        EXPECT_EQ(stopped, answer == mbOK);
        EXPECT_EQ(result, answer == mbOK ? QDialog::Rejected : QDialog::Accepted);
    }
}

TEST(BusyDialog, NoWorkClosesWithOkUnlessAutoCloseIsOff)
{
    TfRecoveryMasterProgress d;
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    d.SetAutoClose(false);
    EXPECT_EQ(d.exec(), QDialog::Rejected);
}

TEST(BusyDialog, StaysAfterTheWorkUntilAWorkerThreadSetsAutoClose)
{
    TfRecoveryMasterProgress d;
    d.btnCancel->hide();
    d.SetAutoClose(false);
    // The worker is joined only after exec returns, and before d goes away, because its lambda
    // holds d by reference.
    std::thread worker;
    bool visibleAfterWork = false;
    d.RunCode = [&] {
        worker = std::thread([&] {
            QThread::msleep(100);
            d.SetAutoClose(true);  // arrives as a queued call on the user-interface thread
        });
    };
    // This fires at 50 ms, after RunCode has returned but before the worker's SetAutoClose at 100
    // ms, so it sees the window in that gap.
    QTimer::singleShot(50, &d, [&] { visibleAfterWork = d.isVisible(); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    worker.join();
    EXPECT_TRUE(visibleAfterWork) << "the window stays after RunCode returned";
}

TEST(BusyDialog, TheBarBouncesBetweenTheEndsOfTheTrack)
{
    TBusyBar bar;
    int rightmost = 0, turns = 0;
    bool dir = bar.IsProgressToRight;
    // 400 steps are enough to reach both ends more than once, and every step keeps the block's
    // left edge between 0 and kTrackWidth minus kBlockWidth.
    for (int i = 0; i < 400; ++i) {
        bar.Step();
        rightmost = std::max(rightmost, bar.ProgressLeft);
        EXPECT_GE(bar.ProgressLeft, 0);
        EXPECT_LE(bar.ProgressLeft + TBusyBar::kBlockWidth, TBusyBar::kTrackWidth);
        if (bar.IsProgressToRight != dir) {
            ++turns;
            dir = bar.IsProgressToRight;
        }
    }
    // Reaching exactly that rightmost position proves the block touches the far end of the track
    // and is not turned back early.
    EXPECT_EQ(rightmost, TBusyBar::kTrackWidth - TBusyBar::kBlockWidth);
    EXPECT_GE(turns, 2);
}
