/*
 * Runs a caller's short piece of work behind a modal, borderless busy window and closes that
 * window when the work returns. Showing the window resets its flags, centres it on the parent's
 * point, and starts two timers: the bar's 12 ms tick and a 1 ms single-shot timer whose timeout
 * runs RunCode, so the work starts only after the window is up. Every way out goes through Finish,
 * which sets aCanClose before calling done; done and closeEvent refuse to close without it. done
 * then clears the text, Cancel's hiding, both callbacks and the auto-close choice.
 * RecoveryMasterProgress hands out one shared instance.
 */
#include "recovery/uRecoveryMasterProgress.h"

#include "_shared_units/units/uMessages.h"
#include "core/uLanguage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>


TBusyBar::TBusyBar(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kTrackWidth, kHeight);
}

// Worked example with a 302-wide track and a 50-wide block: moving right from 250, the step gives
// 252, and 252 + 50 >= 302 pins it at 252 and turns it left; moving left, any value below 1 is
// pinned at 0 and turns it right.
void TBusyBar::Step()
{
    if (IsProgressToRight) {
        ProgressLeft += 2;
        if (ProgressLeft + kBlockWidth >= kTrackWidth) {
            ProgressLeft = kTrackWidth - kBlockWidth;
            IsProgressToRight = false;
        }
    } else {
        ProgressLeft -= 2;
        if (ProgressLeft < 1) {
            ProgressLeft = 0;
            IsProgressToRight = true;
        }
    }
    update();
}

void TBusyBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QLinearGradient g(0, 0, 0, height());
    const QColor c = pal.color(QPalette::Highlight);
    g.setColorAt(0, c.lighter(140));
    g.setColorAt(1, c);
    // The block sits one pixel inside its slot on each side and two pixels from top and bottom, so
    // it never covers the one-pixel frame.
    p.fillRect(QRect(ProgressLeft + 1, 2, kBlockWidth - 2, height() - 4), g);
}

TfRecoveryMasterProgress::TfRecoveryMasterProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fRecoveryMasterProgress"));
    setModal(true);
    setFixedWidth(320);
    setStyleSheet(QStringLiteral("#fRecoveryMasterProgress { border: 1px solid palette(shadow); }"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(9, 9, 9, 9);
    lblComments = new QLabel(this);
    lblComments->setTextFormat(Qt::PlainText);
    lblComments->setWordWrap(true);
    lblComments->setFixedSize(300, 27);
    bar = new TBusyBar(this);
    btnCancel = new QPushButton(this);
    btnCancel->setAutoDefault(false);
    l->addWidget(lblComments);
    l->addWidget(bar);
    l->addWidget(btnCancel, 0, Qt::AlignHCenter);
    l->addStretch(1);
    tmrRunCode = new QTimer(this);
    // A 1 ms single shot puts the work behind the show, so the event loop can put the window on
    // screen before the work blocks it.
    tmrRunCode->setSingleShot(true);
    tmrRunCode->setInterval(1);
    tmrProgress = new QTimer(this);
    tmrProgress->setInterval(12);
    connect(tmrRunCode, &QTimer::timeout, this, [this] { tmrRunCodeTimer(); });
    // The bar is the context object, so the tick is dropped once the bar is destroyed.
    connect(tmrProgress, &QTimer::timeout, bar, [this] { bar->Step(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    ChangeLanguage();
}

void TfRecoveryMasterProgress::ChangeLanguage()
{
    btnCancel->setText(TextOr(e_Controls[1], "Cancel"));
}

void TfRecoveryMasterProgress::SetAutoClose(bool Value)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, Value] { SetAutoClose(Value); }, Qt::QueuedConnection);
        return;
    }
    FAutoClose = Value;
    // If auto-close is turned on after the work has returned, the window closes here; if the work
    // is still running, tmrRunCodeTimer closes it afterwards.
    if (Value && isVisible()) {
        // The work may still be on the stack (a call from inside RunCode): the window closes
        // once it has returned.
        if (FWorkDone)
            Finish(QDialog::Accepted);
    }
}

void TfRecoveryMasterProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // While aCanClose is false, Escape, the close button and any done call not made through Finish
    // are all refused.
    aCanClose = false;
    FWorkDone = false;
    QApplication::restoreOverrideCursor();
    // The window is shorter when the caller has hidden Cancel, dropping that button's row.
    setFixedHeight(btnCancel->isHidden() ? 82 : 114);
    if (OnGetParentCenter) {
        QPoint c;
        OnGetParentCenter(c);
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
    // Each showing starts the block at the left edge, moving right.
    bar->ProgressLeft = 0;
    bar->IsProgressToRight = true;
    tmrProgress->start();
    tmrRunCode->start();
}

void TfRecoveryMasterProgress::tmrRunCodeTimer()
{
    tmrRunCode->stop();
    // With no work, the window closes at once: Accepted under auto-close, Rejected otherwise.
    if (!RunCode) {
        Finish(FAutoClose ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    // A copy runs: closing clears RunCode while the work may still be on the stack.
    const std::function<void()> work = RunCode;
    // An exception from the work is swallowed, so FWorkDone is still set and the window can still
    // close.
    try {
        work();
    } catch (...) {
    }
    FWorkDone = true;
    // After a Cancel during the work the window is already hidden, so Finish is not called a
    // second time.
    if (isVisible() && FAutoClose)
        Finish(QDialog::Accepted);
}

void TfRecoveryMasterProgress::btnCancelClick()
{
    // Escape also arrives here, so work whose Cancel the caller hid cannot be stopped.
    if (btnCancel->isHidden() || !isVisible())
        return;
    // The bar stands still while the question is open and moves again if the user keeps going.
    tmrProgress->stop();
    if (AskUser({TextOr(e_Message[4], "Do you want to stop the current operation?"), {}, TMsgIcon::Question,
                 mbOK | mbCancel, mbCancel})
        != mbOK) {
        tmrProgress->start();
        return;
    }
    // StopCode must run before Finish, because done clears it.
    if (StopCode)
        StopCode();
    Finish(QDialog::Rejected);
}

void TfRecoveryMasterProgress::Finish(int Result)
{
    aCanClose = true;
    done(Result);
}

void TfRecoveryMasterProgress::done(int r)
{
    // Any close not made through Finish is dropped, so the window cannot vanish under running
    // work.
    if (!aCanClose)
        return;
    QDialog::done(r);
    // Each showing starts clean.
    tmrProgress->stop();
    lblComments->clear();
    btnCancel->setVisible(true);
    RunCode = nullptr;
    StopCode = nullptr;
    FAutoClose = true;
}

void TfRecoveryMasterProgress::reject()
{
    // Escape presses Cancel when it is shown; without it the user cannot close the window.
    btnCancelClick();
}

void TfRecoveryMasterProgress::closeEvent(QCloseEvent *event)
{
    if (!aCanClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

TfRecoveryMasterProgress *RecoveryMasterProgress()
{
    // The QPointer turns null if the dialog is deleted, so the next call makes a new one.
    static QPointer<TfRecoveryMasterProgress> dialog;
    if (!dialog)
        dialog = new TfRecoveryMasterProgress;
    return dialog;
}
