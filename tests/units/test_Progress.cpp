// The modal progress window: how an operation ends (done, cancelled, failed), the cancel
// question, and the progress figures.
#include "_shared_units/units/uMessages.h"
#include "_shared_units/units/widgets/uProgress.h"
#include "_shared_units/units/widgets/uTaskbarProgressBar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

enum class TWork { Succeeds, ReturnsFalse, Throws };

struct TOutcomeCase {
    const char *Name;
    TWork Work;
    bool ClickCancel;
    bool CanAskOnClose;
    TMsgButton Answer;  // to the cancel question
    TProgressResult Expected;
    int Questions;
    bool WorkStopped;   // the work's stop flag was set
};

class ProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FPrevious = SetMessageHandler([this](const TMsgRequest &r) {
            ++FQuestions;
            FLastQuestion = r;
            return FAnswer;
        });
    }
    void TearDown() override { SetMessageHandler(FPrevious); }

    TfProgress FWindow;
    TMsgHandler FPrevious;
    TMsgButton FAnswer = mbOK;
    int FQuestions = 0;
    TMsgRequest FLastQuestion;
};

TEST_F(ProgressTest, OperationEndsDoneCancelledOrFailed)
{
    const TOutcomeCase cases[] = {
        {"done", TWork::Succeeds, false, true, mbOK, TProgressResult::prDone, 0, false},
        {"work fails", TWork::ReturnsFalse, false, true, mbOK, TProgressResult::prFailed, 0, false},
        {"work throws", TWork::Throws, false, true, mbOK, TProgressResult::prFailed, 0, false},
        {"cancel confirmed", TWork::Succeeds, true, true, mbOK, TProgressResult::prCancelled, 1, true},
        {"cancel declined: work goes on", TWork::Succeeds, true, true, mbCancel, TProgressResult::prDone, 1, false},
        {"cancel without question", TWork::Succeeds, true, false, mbCancel, TProgressResult::prCancelled, 0, true},
        {"cancelled work that then fails", TWork::ReturnsFalse, true, true, mbOK, TProgressResult::prCancelled, 1, true},
        {"cancelled work that then throws", TWork::Throws, true, true, mbOK, TProgressResult::prFailed, 1, true},
    };
    for (const TOutcomeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        FQuestions = 0;
        FAnswer = c.Answer;
        bool stop = false;
        bool clicked = false;
        bool ran = false;
        TProgressOnProgressChanged progress;
        if (c.ClickCancel)
            QTimer::singleShot(10, &FWindow, [&] {
                FWindow.btnCancel->click();
                clicked = true;
            });
        auto work = [&]() -> bool {
            ran = true;
            // Pumps between steps, as long operations do; runs until stopped, or a few steps
            // past the click when one is due.
            for (int step = 0; !stop; ++step) {
                progress(step / 100.0);
                QCoreApplication::processEvents();
                QThread::msleep(1);
                if ((!c.ClickCancel || clicked) && step >= 5)
                    break;
            }
            if (c.Work == TWork::Throws)
                throw std::runtime_error("read error");
            return c.Work == TWork::Succeeds;
        };
        const TProgressResult r =
            FWindow.ShowProgress(nullptr, QStringLiteral("Saving..."), work, [&] { stop = true; }, progress, false,
                                 c.CanAskOnClose);
        EXPECT_TRUE(ran);
        EXPECT_EQ(r, c.Expected);
        EXPECT_EQ(FQuestions, c.Questions);
        EXPECT_EQ(stop, c.WorkStopped);
        EXPECT_FALSE(FWindow.isVisible());
        if (c.Questions > 0) {
            EXPECT_EQ(FLastQuestion.Icon, TMsgIcon::Question);
            EXPECT_EQ(FLastQuestion.Buttons, unsigned(mbOK | mbCancel));
            EXPECT_EQ(FLastQuestion.Caption, QStringLiteral("Plendor 4.1"));
        }
    }
}

TEST_F(ProgressTest, WithoutWorkTheWindowOpensAndClosesDone)
{
    TProgressOnProgressChanged progress;
    EXPECT_EQ(FWindow.ShowProgress(nullptr, QStringLiteral("Nothing"), nullptr, nullptr, progress, false, true),
              TProgressResult::prDone);
    EXPECT_FALSE(FWindow.isVisible());
    // The handed-out progress method does nothing once the window is closed.
    ASSERT_TRUE(progress);
    progress(0.5);
    EXPECT_EQ(FWindow.lblProgress->text(), QStringLiteral("0%"));
}

TEST_F(ProgressTest, ProgressIsClampedAndTruncated)
{
    struct Case {
        double Position;
        int Bar;  // of 100
        const char *Text;
    } cases[] = {
        {1.5, 100, "100%"}, {-0.2, 0, "0%"}, {0.999, 99, "99%"}, {0.5, 50, "50%"}, {0.0049, 0, "0%"},
    };
    TProgressOnProgressChanged progress;
    auto work = [&]() -> bool {
        for (const Case &c : cases) {
            progress(c.Position);
            EXPECT_EQ(FWindow.pbMain->value(), c.Bar) << c.Position;
            EXPECT_EQ(FWindow.lblProgress->text(), QString::fromLatin1(c.Text)) << c.Position;
        }
        return true;
    };
    ASSERT_EQ(FWindow.pbMain->maximum(), 100);
    EXPECT_EQ(FWindow.ShowProgress(nullptr, QStringLiteral("Loading..."), work, nullptr, progress, false, true),
              TProgressResult::prDone);
    EXPECT_EQ(FWindow.lblInfo->text(), QStringLiteral("Loading..."));
}

}  // namespace
