/*
 * Answers each deep-scan dialog for the whole test run: a filter on the application sees the
 * dialog show, a zero-delay timer then runs the answer set through Set inside the dialog's modal
 * loop, and any dialog still open is rejected. Shown counts the answered showings since the last
 * Set.
 */
#include "tests/ui/DeepScanAnswer.h"

#include "ui/uDeepAnalyseMessage.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

DeepScanAnswer::TAnswer gAnswer;
int gShown = 0;

// Watches every object of the application for a deep-scan dialog that shows and answers it
// once its modal loop runs.
class TAnswerFilter : public QObject
{
public:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show && !Event->spontaneous())
            if (auto *dialog = qobject_cast<TfDeepAnalyseMessage *>(Watched))
                QTimer::singleShot(0, dialog, [d = QPointer<TfDeepAnalyseMessage>(dialog)] {
                    // The dialog may have closed or been destroyed before the timer fired.
                    if (!d || !d->isVisible())
                        return;
                    ++gShown;
                    if (gAnswer)
                        gAnswer(*d);
                    else
                        d->btnOk->click();
                    // The QPointer check covers an answer that destroyed the dialog.
                    if (d && d->isVisible())
                        d->reject();
                });
        // Every event goes on to the dialog untouched.
        return false;
    }
};

class AnswerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { qApp->installEventFilter(&FFilter); }
    void TearDown() override { qApp->removeEventFilter(&FFilter); }

private:
    TAnswerFilter FFilter;
};

// Registered during static initialisation, so the filter is installed before any test runs.
[[maybe_unused]] ::testing::Environment *const kAnswer = ::testing::AddGlobalTestEnvironment(new AnswerEnvironment);

}  // namespace

namespace DeepScanAnswer {
void Set(TAnswer Answer)
{
    gAnswer = std::move(Answer);
    gShown = 0;
}

int Shown()
{
    return gShown;
}
}  // namespace DeepScanAnswer
